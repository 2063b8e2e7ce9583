#pragma once

#include "platform/localdb/LocalDb.h"

#include <QVariant>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace localdb {

// Registers the server's built-ins that SQLite lacks or that differ there, under names the query
// translator writes: kv_concat(...), kv_choose(index, ...), kv_datefromparts(y, m, d),
// kv_eomonth(date [, months]), kv_convert(value, type, style), kv_try_convert(value, type, style),
// kv_format(value, format [, culture]) and the aggregate kv_string_agg(value, separator [, 'A'|'D',
// key ...]). Their errors reach SQLite as "kv_error <number> <severity> <text>" (errorFromSqlite).
void registerBuiltins(sqlite3 *db);
// The string built-ins of TextBuiltins.cpp (registerBuiltins calls it): kv_concat_ws(separator,
// ...), kv_translate, kv_left, kv_right, kv_charindex(sought, text [, start]), kv_replicate,
// kv_reverse, kv_stuff and kv_space.
void registerTextBuiltins(sqlite3 *db);

// The value of a function's argument, and a function's result or error as the built-ins give them.
QVariant argumentValue(sqlite3_value *value);
void resultValue(sqlite3_context *ctx, const QVariant &value);
void resultError(sqlite3_context *ctx, const ServerMessage &message);

} // namespace localdb
