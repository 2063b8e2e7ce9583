#pragma once

#include <QStringList>
#include <QTextStream>

#include <optional>

// The questions the program answers on the command line without opening a window (and so without
// a display): "--version" and "--help" ("-h"). Any other argument is left to Qt and the program.
namespace CommandLine {

// The process's arguments as text, without the program name.
QStringList argumentsOf(int argc, char *argv[]);

// When the arguments ask one of those questions: writes the answer to out and returns the exit
// code; otherwise nothing is written and nullopt comes back.
std::optional<int> answer(const QStringList &arguments, QTextStream &out);

} // namespace CommandLine
