#pragma once

#include <QString>
#include <QStringList>

// Item names and specs of the version store.
namespace ItemName {
// Throws kNameStructure for a name holding "/" or "\" and kInvalidName for an empty or reserved
// name, control characters, characters a file name may not hold on common systems, edge blanks,
// or more than 255 characters.
void check(const QString &name);
// The comparison key of a name: names compare without regard to letter case.
QString key(const QString &name);
// Splits a spec into names. "$" starts an absolute spec; "/" and "\" both separate, and empty
// parts (doubled or trailing separators) are skipped. absolute tells whether the spec began
// with "$".
QStringList split(const QString &spec, bool &absolute);
} // namespace ItemName
