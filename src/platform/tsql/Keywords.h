#pragma once

#include <string_view>

namespace tsql {

// True when `upper` (an ASCII word in capitals) is one of SQL Server's reserved keywords, which
// cannot serve as an unquoted name.
bool isReservedKeyword(std::string_view upper);

} // namespace tsql
