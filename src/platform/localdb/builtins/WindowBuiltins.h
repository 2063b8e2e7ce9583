#pragma once

struct sqlite3;

namespace localdb {

// The checks of window functions' arguments that SQLite makes otherwise, with the server's errors
// (QueryWindows.cpp writes the calls): kv_ntile_groups(n) answers n for a positive number of
// groups and fails with 4116 for another; kv_window_offset(n) answers LAG's or LEAD's offset as a
// bigint and fails with 8730 for a negative one (40517 for NULL); kv_as_type_of(value, like)
// answers value in the type of like (an integer, a fraction or a text), as LAG and LEAD convert
// their default to their value's type.
void registerWindowBuiltins(sqlite3 *db);
// kv_percentile_cont(x, p, descending) and kv_percentile_disc(x, p, descending): window aggregates
// over the partition's values of x in exact numeric order (Percentiles.cpp), NULLs passed over.
// CONT interpolates a float between the two values around position p * (n - 1); DISC answers the
// first value whose cumulative distribution reaches p, as it stands.
void registerPercentiles(sqlite3 *db);

} // namespace localdb
