#pragma once

#include <QString>

struct sqlite3;

namespace localdb {

// AT TIME ZONE, which the translator writes as kv_at_time_zone(value, zone, type): type names the
// value's type as DateBuiltins.h does ("datetime2(3)", "datetime", "datetimeoffset(7)"). The zone
// is a Windows time zone name ("Pacific Standard Time", any case), mapped to the machine's time
// zone database by QTimeZone; another name is error 9820. The answer is a datetimeoffset of the
// value's fractional digits: a datetimeoffset's instant at the zone's offset then, another value's
// local time at the zone's offset at that time. A local time the clocks skipped moves forward by
// the gap; one they passed twice takes the offset before the change.
void registerTimeZoneBuiltins(sqlite3 *db);

// sys.time_zone_info as a SQLite query: each Windows zone name the database answers to, with its
// offset at the clock's present time ("+01:00") and whether that is daylight time (1, else 0).
QString timeZoneInfoQuery();

} // namespace localdb
