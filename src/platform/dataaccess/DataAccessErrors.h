#pragma once

#include "platform/base/KovraError.h"

#include <QString>
#include <QtGlobal>

// The numbers and texts callers of the data-access layer rely on. They are those of the
// Windows data-access components the system was written against, so that code comparing error
// numbers or removing message prefixes keeps working.
namespace DataAccess {

// An error raised by the server while running a command (the provider's "errors in command").
constexpr qint32 kCommandError = qint32(0x80040E14u);
// A connection that could not be opened (unspecified provider failure).
constexpr qint32 kConnectFailed = qint32(0x80004005u);
// Record-set misuse, numbered as the classic data-access library numbers them.
constexpr qint32 kNoCurrentRecord = qint32(0x800A0BCDu); // 3021
constexpr qint32 kItemNotFound = qint32(0x800A0CC1u);    // 3265
constexpr qint32 kObjectClosed = qint32(0x800A0E78u);    // 3704

inline QString errorSource()
{
    return QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers");
}
inline QString recordsetSource()
{
    return QStringLiteral("ADODB.Recordset");
}
inline QString connectionSource()
{
    return QStringLiteral("ADODB.Connection");
}

// The prefix every server message carries, whichever provider reached the server.
inline QString serverMessagePrefix()
{
    return QStringLiteral("[Microsoft][ODBC SQL Server Driver][SQL Server]");
}

// The errors of using a closed object, a missing field and a record set at BOF/EOF.
inline KovraError objectClosedError(const QString &source)
{
    return KovraError(kObjectClosed, source, QStringLiteral("Operation is not allowed when the object is closed."));
}
inline KovraError itemNotFoundError()
{
    return KovraError(kItemNotFound, recordsetSource(),
                      QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                     "ordinal."));
}
inline KovraError noCurrentRecordError()
{
    return KovraError(kNoCurrentRecord, recordsetSource(),
                      QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                                     "operation requires a current record."));
}

} // namespace DataAccess
