#pragma once

#include <QString>

// Opens a web address (http, https) or a mail link (mailto) with the desktop's program for it.
// Any other kind of address is refused with a message and opened nowhere. When the desktop has no
// such program, "Could not find associated Browser" is shown and nothing opens.
void OpenURL(const QString &url);

// Whether the desktop has a program that opens web and mail links. Asks the desktop; writes no
// probe file.
bool BrowserAvailable();
