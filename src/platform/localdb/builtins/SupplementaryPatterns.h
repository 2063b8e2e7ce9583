#pragma once

#include <QString>

namespace localdb {

// Whether a LIKE or PATINDEX pattern holds a character beyond the Basic Multilingual Plane, and
// the name such a pattern is refused by.
bool holdsSupplementary(const QString &pattern);
QString supplementaryPatternRefusal();

} // namespace localdb
