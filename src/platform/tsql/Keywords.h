#pragma once

#include <QString>

namespace tsql {

// True when `upper` (a word in capitals) is one of SQL Server's reserved keywords, which cannot
// serve as an unquoted name.
bool isReservedKeyword(const QString &upper);

} // namespace tsql
