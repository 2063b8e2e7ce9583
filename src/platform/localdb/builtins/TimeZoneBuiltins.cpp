// AT TIME ZONE as SQL Server runs it, by the rules of the machine's time zone database: the
// server's zone names are Windows ones, which QTimeZone maps to the database's (see
// TimeZoneBuiltins.h).

#include "platform/localdb/builtins/TimeZoneBuiltins.h"

#include "platform/base/Clock.h"
#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/builtins/DateBuiltins.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <sqlite3.h>

namespace localdb {

namespace {

// The database's zone names: those Qt lists, and the older ones its files keep as links
// ("Asia/Calcutta", "Etc/UTC"), by which Qt's table names some Windows zones.
QList<QByteArray> databaseZoneIds()
{
    QList<QByteArray> ids = QTimeZone::availableTimeZoneIds();
    const QString root = qEnvironmentVariableIsSet("TZDIR") ? qEnvironmentVariable("TZDIR")
                                                            : QStringLiteral("/usr/share/zoneinfo");
    QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString id = QDir(root).relativeFilePath(files.next());
        if (!id.startsWith(QLatin1String("posix/")) && !id.startsWith(QLatin1String("right/")))
            ids.append(id.toUtf8());
    }
    return ids;
}

// The Windows names of the database's zones, by their lower-case form.
const QHash<QString, QByteArray> &windowsNames()
{
    static const QHash<QString, QByteArray> names = [] {
        QHash<QString, QByteArray> m;
        for (const QByteArray &iana : databaseZoneIds()) {
            const QByteArray windows = QTimeZone::ianaIdToWindowsId(iana);
            if (!windows.isEmpty())
                m.insert(QString::fromUtf8(windows).toLower(), windows);
        }
        return m;
    }();
    return names;
}

QByteArray windowsName(const QString &name)
{
    return windowsNames().value(name.toLower());
}

int offsetAt(const QTimeZone &zone, qint64 instant)
{
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(instant, QTimeZone::utc()));
}

// The instant a local time (its seconds since the epoch as if at UTC) names in a zone. Where the
// clocks went forward past it, the time moves forward by the gap; where they went back over it,
// it is the earlier of its two instants (at the offset before the change).
qint64 instantOfLocal(const QTimeZone &zone, qint64 local)
{
    const int before = offsetAt(zone, local - 86400);
    const int after = offsetAt(zone, local + 86400);
    if (offsetAt(zone, local - before) == before)
        return local - before;
    if (offsetAt(zone, local - after) == after)
        return local - after;
    return local - before; // in the gap: shown at the offset after it, later by the gap
}

struct Moment
{
    qint64 instant = 0; // seconds since the epoch at UTC
    QString fraction;   // ".1234567", or empty
};

Moment momentOf(const QString &value, const QString &type, const QTimeZone &zone)
{
    const bool offset = type.startsWith(QLatin1String("datetimeoffset"));
    const QString text = *dateCastText(value, type);
    const qsizetype space = offset ? text.lastIndexOf(u' ') : text.size();
    const qsizetype dot = text.indexOf(u'.');
    Moment m;
    m.fraction = dot > 0 ? text.mid(dot, space - dot) : QString();
    QDateTime local = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    local.setTimeZone(QTimeZone::utc());
    const qint64 seconds = local.toSecsSinceEpoch();
    if (!offset) {
        m.instant = instantOfLocal(zone, seconds);
        return m;
    }
    const int own = (text.mid(space + 2, 2).toInt() * 60 + text.mid(space + 5, 2).toInt()) *
                    (text[space + 1] == u'-' ? -1 : 1);
    m.instant = seconds - qint64(own) * 60;
    return m;
}

QString offsetText(int seconds)
{
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(QChar(seconds < 0 ? u'-' : u'+'))
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

// Before 1970 the database keeps zones' local histories (local mean times of odd seconds, early
// rules) where the server's Windows rules know none: such a value is refused, not answered
// differently, unless the zone never changed its offset then.
void checkHistory(const QTimeZone &zone, qint64 instant)
{
    static const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    if (instant < 0 && zone.previousTransition(epoch).atUtc.isValid())
        raise(Messages::notSupported(0, QStringLiteral("AT TIME ZONE of a time before 1970")));
}

// kv_at_time_zone(value, zone, type): the value (of type, as the translator read it) at the zone
// named: a datetimeoffset's instant at the zone's offset then, another value's local time in the
// zone with the zone's offset.
void atTimeZone(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        if (sqlite3_value_type(argv[1]) != SQLITE_TEXT)
            raise(Messages::notSupported(0, QStringLiteral("AT TIME ZONE with a zone that is no text")));
        const QString name = argumentValue(argv[1]).toString();
        const QByteArray windows = windowsName(name);
        const QTimeZone zone(QTimeZone::windowsIdToDefaultIanaId(windows));
        if (windows.isEmpty() || !zone.isValid())
            raise(Messages::error(9820, 16, 0,
                                  QStringLiteral("The time zone parameter '%1' provided to AT TIME ZONE clause is "
                                                 "invalid.")
                                      .arg(name)));
        const Moment m = momentOf(argumentValue(argv[0]).toString(), argumentValue(argv[2]).toString(), zone);
        checkHistory(zone, m.instant);
        const int offset = offsetAt(zone, m.instant);
        if (offset % 60 != 0)
            raise(Messages::notSupported(0, QStringLiteral("AT TIME ZONE at an offset of seconds")));
        const QDateTime local = QDateTime::fromSecsSinceEpoch(m.instant + offset, QTimeZone::utc());
        if (local.date().year() < 1 || local.date().year() > 9999)
            raise(Messages::notSupported(0, QStringLiteral("AT TIME ZONE beyond the years 1 to 9999")));
        resultValue(ctx, local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + m.fraction + u' ' +
                             offsetText(offset));
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

} // namespace

QString timeZoneInfoQuery()
{
    const QDateTime now = Clock::current().now().toUTC();
    QList<QByteArray> names = windowsNames().values();
    std::sort(names.begin(), names.end());
    QStringList rows;
    for (const QByteArray &name : names) {
        const QTimeZone zone(QTimeZone::windowsIdToDefaultIanaId(name));
        rows << QStringLiteral("(%1, %2, %3)")
                    .arg(sqliteLiteral(QString::fromUtf8(name)), sqliteLiteral(offsetText(zone.offsetFromUtc(now))))
                    .arg(zone.isDaylightTime(now) ? 1 : 0);
    }
    return QStringLiteral("SELECT column1 AS name, column2 AS current_utc_offset, column3 AS is_currently_dst FROM "
                          "(VALUES %1)")
        .arg(rows.join(QStringLiteral(", ")));
}

void registerTimeZoneBuiltins(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "kv_at_time_zone", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, atTimeZone,
                               nullptr, nullptr, nullptr);
}

} // namespace localdb
