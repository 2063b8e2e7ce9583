#pragma once

#include <QString>

// The program's help: HTML topic pages in one folder. "KovraHelp.htm" is the help file itself,
// opened at its default topic; every other topic is a page of the same folder, optionally followed
// by "#" and an anchor.
namespace HelpFiles {

// The topic of a context number (1 to 67), "" for any other number.
QString topicForContextId(int contextId);

// The help folder: <prefix>/share/kovra/help beside an installed program, else the source tree's
// help folder of the build. An override (tests) wins when set.
QString helpFolder();
void setHelpFolderOverride(const QString &folder);

// The full name of the help file, whether or not it exists.
QString helpFilePath();

} // namespace HelpFiles
