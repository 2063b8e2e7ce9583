#pragma once

#include "app/common/KOVRAWindowRoutes.h"

// The process entry: creates the help service, installs the user interface, shows the start-up
// window and runs the event loop until the last window has closed. Returns the exit code.
// The routes open the editor, synchronisation and generator windows from the main window.
int Main(int argc, char *argv[], KOVRAWindowRoutes routes = {});

// Connected to QGuiApplication::lastWindowClosed: ends the event loop of QApplication::exec() once
// no top-level window is visible. The check is made from the main event loop only. A step in
// progress may run a nested event loop while no window shows (a secret-store wait between closing
// the main window and opening the next project); a check that fell into it is made again once
// that loop has ended, when the step has shown its next window or has shown none.
void QuitWhenNoWindowIsLeft();

// The end of the process, after its windows and its database are gone: gives the work still
// running in the background (cancelled with the windows that started it) a moment to end, and
// ends the process at once with rc when some of it is still waiting (on a lock another connection
// holds, on a driver); returns when nothing is left.
void EndWithoutStragglers(int rc);
