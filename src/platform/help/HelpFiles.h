#pragma once

#include <QString>

// The program's help: HTML topic pages in one folder. "KovraHelp.htm" is the help file itself,
// opened at its default topic; every other topic is a page of the same folder, optionally followed
// by "#" and an anchor.
namespace HelpFiles {

// The topic of a context number (1 to 67), "" for any other number.
QString topicForContextId(int contextId);

// The help folder: the source tree's help folder for a program that runs from its build tree,
// else <prefix>/share/kovra/help beside the program (<prefix>/bin): the installed one never
// reads a source or build tree. An override (tests) wins.
QString helpFolder();
void setHelpFolderOverride(const QString &folder);

// The full name of the help file, whether or not it exists.
QString helpFilePath();

} // namespace HelpFiles
