#pragma once

#include <QString>

// The login name of the user running the program, "" when the system gives none. It names the
// per-user folder of the side files.
QString GetWindowsUserName();
