#pragma once

struct sqlite3;

namespace localdb {

// Registers the server's built-ins that SQLite lacks or that differ there, under names the query
// translator writes: kv_concat(...), kv_choose(index, ...), kv_datefromparts(y, m, d),
// kv_eomonth(date [, months]), kv_convert(value, type, style), kv_try_convert(value, type, style),
// kv_format(value, format [, culture]) and the aggregate kv_string_agg(value, separator [, 'A'|'D',
// key ...]). Their errors reach SQLite as "kv_error <number> <severity> <text>" (errorFromSqlite).
void registerBuiltins(sqlite3 *db);

} // namespace localdb
