#pragma once

#include <QString>
#include <QStringList>

// Item names and item paths of the version store.
namespace ItemName {
// Throws kNameStructure for a name holding "/" or "\" and kInvalidName for an empty or reserved
// name, control characters, characters a file name may not hold on common systems, edge blanks,
// or more than 255 characters.
void check(const QString &name);
// The comparison key of a name: names compare without regard to letter case.
QString key(const QString &name);
// Splits an item path into names. "$" starts an absolute item path; "/" and "\" both separate, and empty
// parts (doubled or trailing separators) are skipped. absolute tells whether the item path began
// with "$".
QStringList split(const QString &itemPath, bool &absolute);
} // namespace ItemName
