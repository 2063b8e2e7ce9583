#pragma once

// The process entry: creates the help service, installs the user interface, shows the start-up
// window and runs the event loop until the last window has closed. Returns the exit code.
int Main(int argc, char *argv[]);
