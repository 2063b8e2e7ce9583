// AT TIME ZONE and sys.time_zone_info with the results of SQL Server's reference: the zones are
// Windows names, a local time the clocks skipped moves forward by the gap, one they passed twice
// takes the offset before the change, and a datetimeoffset keeps its instant.

#include "BatchCases.h"
#include "LocalDbFixture.h"

#include "platform/base/Clock.h"

using namespace localdb;

namespace {

// A datetime2(0) local time in Central European Standard Time, as the reference's examples write it.
#define KOVRA_CET(t) "CONVERT(datetime2(0), '" t "', 126) AT TIME ZONE 'Central European Standard Time'"

// Runs each entry of a table of T-SQL batches through a parameterised fixture that pins the clock,
// and checks what the session returns against SQL Server's results: the expected rows, or an error
// number, a second number and a message. SetUp pins the time before any batch runs, and TearDown
// undoes that after. For example, in Central European time 02:01 on 2022-03-27 never happened, so
// it moves forward by the one-hour gap to 03:01 +02:00. 02:00 on 2022-10-30 happened twice, so it
// keeps the earlier +02:00. Noon UTC in Tokyo reads 21:00 +09:00.
const QueryCase kTimeZoneCases[] = {
    {"a local time the clocks skipped moves forward by the gap, at the summer offset",
     "SELECT " KOVRA_CET("2022-03-27T01:01:00") " AS before_gap, " KOVRA_CET("2022-03-27T02:01:00") " AS in_gap, "
     KOVRA_CET("2022-03-27T03:01:00") " AS after_gap",
     {"cols before_gap,in_gap,after_gap",
      "row 2022-03-27 01:01:00 +01:00,2022-03-27 03:01:00 +02:00,2022-03-27 03:01:00 +02:00"}},
    {"a local time the clocks passed twice takes the offset before the change",
     "SELECT " KOVRA_CET("2022-10-30T01:01:00") " AS before_overlap, " KOVRA_CET("2022-10-30T02:00:00")
     " AS in_overlap, " KOVRA_CET("2022-10-30T03:01:00") " AS after_overlap",
     {"cols before_overlap,in_overlap,after_overlap",
      "row 2022-10-30 01:01:00 +02:00,2022-10-30 02:00:00 +02:00,2022-10-30 03:01:00 +01:00"}},
    {"the same rules in the zone of New York",
     "DECLARE @gap datetime2(0) = '2024-03-10 02:30:00', @overlap datetime2(0) = '2024-11-03 01:30:00';\n"
     "SELECT @gap AT TIME ZONE 'Eastern Standard Time' AS gap, @overlap AT TIME ZONE 'eastern standard time' AS "
     "overlap",
     {"cols gap,overlap", "row 2024-03-10 03:30:00 -04:00,2024-11-03 01:30:00 -04:00"}},
    {"a datetimeoffset keeps its instant at the zone's offset of the day",
     "DECLARE @winter datetimeoffset(0) = '2024-01-15 12:00:00 +00:00', @summer datetimeoffset(0) = '2024-07-15 "
     "12:00:00 +00:00';\n"
     "SELECT @winter AT TIME ZONE 'Pacific Standard Time' AS pst, @summer AT TIME ZONE 'Pacific Standard Time' AS "
     "pdt, @summer AT TIME ZONE 'Tokyo Standard Time' AS tokyo, @summer AT TIME ZONE 'India Standard Time' AS "
     "india, @summer AT TIME ZONE 'GMT Standard Time' AS london",
     {"cols pst,pdt,tokyo,india,london",
      "row 2024-01-15 04:00:00 -08:00,2024-07-15 05:00:00 -07:00,2024-07-15 21:00:00 +09:00,2024-07-15 17:30:00 "
      "+05:30,2024-07-15 13:00:00 +01:00"}},
    {"chained conversions read from the left, keeping the value's fraction",
     "SELECT CAST('2024-03-01 10:00:00.1234567' AS datetime2) AT TIME ZONE 'UTC' AT TIME ZONE 'Pacific Standard "
     "Time' AS chained, CAST('2024-07-01 12:30:00.123' AS datetime) AT TIME ZONE 'W. Europe Standard Time' AS dt",
     {"cols chained,dt", "row 2024-03-01 02:00:00.1234567 -08:00,2024-07-01 12:30:00.123 +02:00"}},
    {"columns, a zone named by a column, and the answer's offset as DATEPART reads it",
     "CREATE TABLE #Visits (seen datetime2(3), zone varchar(60));\n"
     "INSERT INTO #Visits VALUES ('2024-07-01 09:00:00.250', 'Pacific Standard Time'), ('2024-07-01 09:00:00.250', "
     "'Tokyo Standard Time'), (NULL, 'UTC'), ('2024-07-01 09:00:00', NULL);\n"
     "SELECT seen AT TIME ZONE zone AS local_at, DATEPART(tzoffset, seen AT TIME ZONE zone) AS minutes FROM #Visits "
     "ORDER BY zone",
     {"(4 rows)", "cols local_at,minutes", "row NULL,NULL", "row 2024-07-01 09:00:00.250 -07:00,-420",
      "row 2024-07-01 09:00:00.250 +09:00,540", "row NULL,NULL"}},
    {"a conversion compares by its instant, a text on either side read as a datetimeoffset",
     "DECLARE @utc datetimeoffset(0) = '2024-07-01 12:00:00 +00:00';\n"
     "SELECT CASE WHEN @utc AT TIME ZONE 'Tokyo Standard Time' = @utc THEN 'same' ELSE 'different' END AS instant;\n"
     "CREATE TABLE #Events (id int, o datetimeoffset(0));\n"
     "INSERT INTO #Events VALUES (1, '2024-07-31 20:00:00 -05:00'), (2, '2024-07-31 23:00:00 +00:00');\n"
     "SELECT id FROM #Events WHERE o AT TIME ZONE 'Tokyo Standard Time' >= '2024-08-01';\n"
     "SELECT id FROM #Events WHERE '2024-08-01' > o AT TIME ZONE 'Tokyo Standard Time'",
     {"cols instant", "row same", "(2 rows)", "cols id", "row 1", "cols id", "row 2"}},
    {"sys.time_zone_info shows each zone's offset at the present time",
     "SELECT name, current_utc_offset, is_currently_dst FROM sys.time_zone_info WHERE name IN ('UTC', 'Pacific "
     "Standard Time', 'Tokyo Standard Time', 'W. Europe Standard Time', 'India Standard Time') ORDER BY name",
     {"cols name,current_utc_offset,is_currently_dst", "row India Standard Time,+05:30,0",
      "row Pacific Standard Time,-07:00,1", "row Tokyo Standard Time,+09:00,0", "row UTC,+00:00,0",
      "row W. Europe Standard Time,+02:00,1"}},
    {"a zone the server does not know is error 9820",
     "DECLARE @zone nvarchar(60) = N'Mars Standard Time';\nSELECT 1 AS a\nSELECT CAST('2024-01-01' AS datetime2) "
     "AT TIME ZONE @zone",
     {"cols a", "row 1"}, 9820, 3,
     "The time zone parameter 'Mars Standard Time' provided to AT TIME ZONE clause is invalid."},
    {"a text value is refused by name, not read as a date",
     "SELECT '2024-01-01 10:00' AT TIME ZONE 'UTC'", {}, 40517, 1,
     "Keyword or statement option 'AT TIME ZONE of type varchar' is not supported in this version of SQL Server."},
    {"a number as the zone is refused by name",
     "SELECT SYSDATETIMEOFFSET() AT TIME ZONE 5", {}, 40517, 1,
     "Keyword or statement option 'AT TIME ZONE with a zone that is no text' is not supported in this version of "
     "SQL Server."},
};

// In summer: sys.time_zone_info shows the offsets of daylight time where there is one.
class TimeZones : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    // The base fixture is set up first, and only then is the clock replaced, so a batch run in
    // this test sees the fixed instant.
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        // 2026-07-01 12:00 UTC falls in northern summer, so sys.time_zone_info must report Pacific
        // Standard Time at -07:00 and W. Europe Standard Time at +02:00, each with
        // is_currently_dst 1. India and Tokyo keep +05:30 and +09:00 with 0. Without a fixed
        // instant, that expected row would hold only on summer days.
        Clock::install(std::make_unique<FixedClock>(QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC)));
    }
    // Teardown runs in the reverse order of SetUp: the clock installed there is cleared before the
    // base fixture is torn down.
    void TearDown() override
    {
        Clock::install(nullptr);
        LocalDbFixture::TearDown();
    }
};

} // namespace

TEST_P(TimeZones, ConvertAsTheServerDoes)
{
    // GetParam yields the current QueryCase, and it is checked against the session the fixture
    // holds. In the #Visits case, a NULL time or a NULL zone gives NULL in both columns. ORDER BY
    // zone puts the NULL zone first and UTC last, so the expected rows begin and end with
    // NULL,NULL.
    expectOutcome(*m_session, GetParam());
}

// One test is made for each array entry. Its name comes from the entry's title through testName,
// so GoogleTest needs every title to map to a distinct, valid test name.
INSTANTIATE_TEST_SUITE_P(Batches, TimeZones, ::testing::ValuesIn(kTimeZoneCases),
                         [](const auto &info) { return testName(info.param.title); });
