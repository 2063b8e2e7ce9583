#pragma once

#include <QIcon>
#include <QString>

// The commands that many windows offer on their buttons. Each has one picture wherever it stands,
// so that a user who has learnt the Close button's picture in one dialog finds it in the next.
enum class DialogCommand {
    OK,
    Cancel,
    Close,
    Save, // also a wizard's Finished, which saves what the pages set
    Apply,
    Back,
    Forward, // a wizard's Next, the help window's Forward
    New,
    Edit,
    Remove,
    Open,
    Help,
    Continue,
    ExitProgram,
    Yes,
    No,
    Abort,
    Retry,
    Ignore,
};

// The picture of command: the style's standard dialog pictures for the dialog commands (OK,
// Cancel, Close, Save, Apply, the steps and the message boxes' answers), the program's own icons
// for the rest, as the main window's menus show them.
QIcon CommandIcon(DialogCommand command);

// The program's icon for an icon key of the object model or of the commands ("RENAME",
// "UNDELETE", ...), as the main window shows it; for windows that are opened without the main
// window's services.
QIcon ProgramIcon(const QString &key);
