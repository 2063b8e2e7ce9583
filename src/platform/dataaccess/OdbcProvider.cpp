#include "platform/dataaccess/OdbcProvider.h"

#include "platform/dataaccess/DataAccessErrors.h"

#include <QDateTime>
#include <sql.h>
#include <sqlext.h>

namespace {

struct DriverEntry
{
    QString name;
    QString library;
};

// The drivers the driver manager knows, with the library each one loads.
QList<DriverEntry> installedDrivers()
{
    QList<DriverEntry> out;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return out;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR desc[512];
    SQLCHAR attrs[4096];
    SQLSMALLINT descLen = 0, attrLen = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env, direction, desc, sizeof desc, &descLen, attrs, sizeof attrs, &attrLen))) {
        direction = SQL_FETCH_NEXT;
        DriverEntry e;
        e.name = QString::fromUtf8(reinterpret_cast<const char *>(desc));
        // Attributes come as "key=value\0key=value\0\0".
        const char *p = reinterpret_cast<const char *>(attrs);
        const char *end = p + qMin<int>(attrLen, int(sizeof attrs));
        while (p < end && *p) {
            const QString kv = QString::fromUtf8(p);
            if (kv.startsWith(QLatin1String("Driver="), Qt::CaseInsensitive))
                e.library = kv.mid(7);
            p += qstrlen(p) + 1;
        }
        out.append(e);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}

bool isFreeTdsLibrary(const DriverEntry &e)
{
    return e.library.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive) ||
           e.name.compare(QLatin1String("FreeTDS"), Qt::CaseInsensitive) == 0;
}

QString serverMessage(const QString &driverText, const QString &sqlState)
{
    // FreeTDS marks server messages "[FreeTDS][SQL Server]"; callers expect the prefix of the
    // driver the system was written for. Client-side failures (connection refused, timeouts:
    // classes 08 and HY) keep the driver's own text.
    static const QString freeTds = QStringLiteral("[FreeTDS][SQL Server]");
    if (driverText.startsWith(freeTds) && !sqlState.startsWith(QLatin1String("08")) &&
        !sqlState.startsWith(QLatin1String("HY")))
        return DataAccess::serverMessagePrefix() + driverText.mid(freeTds.size());
    return driverText;
}

// Reads every diagnostic record of a handle: their order differs between drivers, so none may
// be skipped.
QList<KovraError> readDiagnostics(SQLSMALLINT type, SQLHANDLE handle, qint32 number)
{
    QList<KovraError> out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {0};
        SQLINTEGER native = 0;
        QByteArray msg(1024, '\0');
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, reinterpret_cast<SQLCHAR *>(msg.data()),
                                     SQLSMALLINT(msg.size()), &len);
        if (rc == SQL_SUCCESS_WITH_INFO && len >= msg.size()) {
            // The buffer length is a 16-bit count: a longer message is read up to what fits.
            msg.resize(qMin<int>(int(len) + 1, 32767));
            rc = SQLGetDiagRec(type, handle, i, state, &native, reinterpret_cast<SQLCHAR *>(msg.data()),
                               SQLSMALLINT(msg.size()), &len);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        const QString sqlState = QString::fromLatin1(reinterpret_cast<const char *>(state));
        const QString text = QString::fromUtf8(msg.constData(), qMin<int>(len, int(msg.size()) - 1));
        out.append(KovraError(number, DataAccess::errorSource(), serverMessage(text, sqlState), native, sqlState));
    }
    return out;
}

// The record a caller is shown: the first error that is neither a warning (01xxx) nor the generic
// "could not connect" (08001) that drivers add beside the specific reason.
KovraError primaryError(const QList<KovraError> &records, qint32 number)
{
    const KovraError *fallback = nullptr;
    for (const KovraError &e : records) {
        if (e.sqlState().startsWith(QLatin1String("01")))
            continue;
        if (e.sqlState() == QLatin1String("08001")) {
            if (!fallback)
                fallback = &e;
            continue;
        }
        return e;
    }
    if (fallback)
        return *fallback;
    if (!records.isEmpty())
        return records.first();
    return KovraError(number, DataAccess::errorSource(), QStringLiteral("Unspecified error"));
}

[[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE handle, qint32 number, QList<KovraError> &records)
{
    const QList<KovraError> diag = readDiagnostics(type, handle, number);
    records += diag;
    throw primaryError(diag, number);
}

class StatementHandle
{
public:
    explicit StatementHandle(SQLHDBC dbc, QList<KovraError> &records)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt)))
            fail(SQL_HANDLE_DBC, dbc, DataAccess::kCommandError, records);
    }
    ~StatementHandle() { SQLFreeHandle(SQL_HANDLE_STMT, m_stmt); }
    StatementHandle(const StatementHandle &) = delete;
    StatementHandle &operator=(const StatementHandle &) = delete;
    SQLHSTMT get() const { return m_stmt; }

private:
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};

struct ColumnInfo
{
    SQLSMALLINT type = SQL_VARCHAR;
    SQLSMALLINT scale = 0;
};

// Reads a long value in pieces. Returns false for NULL.
bool readPieces(SQLHSTMT stmt, SQLUSMALLINT col, SQLSMALLINT cType, QByteArray &out, QList<KovraError> &records)
{
    out.clear();
    char buf[8192];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(stmt, col, cType, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_STMT, stmt, DataAccess::kCommandError, records);
        if (ind == SQL_NULL_DATA)
            return false;
        const qsizetype room = cType == SQL_C_CHAR ? qsizetype(sizeof buf) - 1 : qsizetype(sizeof buf);
        const qsizetype got = (ind == SQL_NO_TOTAL || ind > room) ? room : qsizetype(ind);
        out.append(buf, got);
        if (rc == SQL_SUCCESS)
            return true;
    }
}

QVariant readValue(SQLHSTMT stmt, SQLUSMALLINT col, const ColumnInfo &info, QList<KovraError> &records)
{
    SQLLEN ind = 0;
    auto check = [&](SQLRETURN rc) {
        if (!SQL_SUCCEEDED(rc))
            fail(SQL_HANDLE_STMT, stmt, DataAccess::kCommandError, records);
    };
    switch (info.type) {
    case SQL_BIT: {
        SQLINTEGER v = 0;
        check(SQLGetData(stmt, col, SQL_C_SLONG, &v, 0, &ind));
        return ind == SQL_NULL_DATA ? QVariant() : QVariant(v != 0);
    }
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER: {
        SQLINTEGER v = 0;
        check(SQLGetData(stmt, col, SQL_C_SLONG, &v, 0, &ind));
        return ind == SQL_NULL_DATA ? QVariant() : QVariant(int(v));
    }
    case SQL_BIGINT: {
        SQLBIGINT v = 0;
        check(SQLGetData(stmt, col, SQL_C_SBIGINT, &v, 0, &ind));
        return ind == SQL_NULL_DATA ? QVariant() : QVariant(qlonglong(v));
    }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: {
        double v = 0;
        check(SQLGetData(stmt, col, SQL_C_DOUBLE, &v, 0, &ind));
        return ind == SQL_NULL_DATA ? QVariant() : QVariant(v);
    }
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_DATETIME: {
        SQL_TIMESTAMP_STRUCT ts{};
        check(SQLGetData(stmt, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind));
        if (ind == SQL_NULL_DATA)
            return {};
        const QDate d(ts.year, ts.month, ts.day);
        const QTime t(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000));
        if (info.type == SQL_TYPE_DATE)
            return d;
        if (info.type == SQL_TYPE_TIME)
            return t;
        return QDateTime(d, t);
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: {
        QByteArray bytes;
        if (!readPieces(stmt, col, SQL_C_BINARY, bytes, records))
            return {};
        return bytes;
    }
    default:
        break;
    }
    QByteArray bytes;
    if (!readPieces(stmt, col, SQL_C_CHAR, bytes, records))
        return {};
    QString text = QString::fromUtf8(bytes);
    if (text.isNull())
        text = QLatin1String(""); // an empty text is not NULL
    if (info.type == SQL_DECIMAL || info.type == SQL_NUMERIC) {
        bool ok = false;
        if (info.scale == 0) {
            const qlonglong v = text.toLongLong(&ok);
            if (ok)
                return v;
        }
        const double d = text.toDouble(&ok);
        if (ok)
            return d;
    }
    return text;
}

constexpr qsizetype kFirstChunkRows = 100;
constexpr qsizetype kChunkRows = 5000;

// Hands rows to the sink and empties them; a sink that answers false ends the statement.
void deliver(SQLHSTMT stmt, const RowSink &sink, const QStringList &columns, QList<QVariantList> &rows, bool first,
             QList<KovraError> &records)
{
    if (!sink(columns, rows, first)) {
        SQLCancel(stmt);
        const KovraError cancelled(DataAccess::kCommandError, DataAccess::errorSource(),
                                   DataAccess::serverMessagePrefix() + QStringLiteral("Query was cancelled by user."),
                                   3617, QStringLiteral("HY008"));
        records.append(cancelled);
        throw cancelled;
    }
    rows.clear();
}

// Reads the current result set into data, or with a sink hands its rows over in chunks as they
// are fetched (a small first chunk) and records only their number.
void readTable(SQLHSTMT stmt, SQLSMALLINT cols, ResultData &data, QList<KovraError> &records, const RowSink &sink)
{
    ResultTable table;
    QList<ColumnInfo> infos;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(cols); ++c) {
        SQLCHAR name[512] = {0};
        SQLSMALLINT nameLen = 0, type = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeCol(stmt, c, name, sizeof name, &nameLen, &type, &size, &scale, &nullable)))
            fail(SQL_HANDLE_STMT, stmt, DataAccess::kCommandError, records);
        table.columns.append(QString::fromUtf8(reinterpret_cast<const char *>(name)));
        infos.append({type, scale});
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        if (rc == SQL_SUCCESS_WITH_INFO) {
            const QList<KovraError> info = readDiagnostics(SQL_HANDLE_STMT, stmt, DataAccess::kCommandError);
            records += info;
            for (const KovraError &message : info)
                data.addMessage(message);
        } else if (rc != SQL_SUCCESS) {
            fail(SQL_HANDLE_STMT, stmt, DataAccess::kCommandError, records);
        }
        QVariantList row;
        row.reserve(cols);
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(cols); ++c)
            row.append(readValue(stmt, c, infos.at(c - 1), records));
        table.rows.append(std::move(row));
        if (sink && table.rows.size() >= (table.streamedRows == 0 ? kFirstChunkRows : kChunkRows)) {
            const bool first = table.streamedRows == 0;
            table.streamedRows += table.rows.size();
            deliver(stmt, sink, table.columns, table.rows, first, records);
        }
    }
    if (sink) {
        if (!table.rows.isEmpty()) {
            const bool first = table.streamedRows == 0;
            table.streamedRows += table.rows.size();
            deliver(stmt, sink, table.columns, table.rows, first, records);
        }
        table.streamed = true;
    }
    data.addTable(std::move(table));
}

} // namespace

struct OdbcProvider::Handles
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
};

QString OdbcProvider::driverConnectionText(const ConnectionText &text, bool *isFreeTds)
{
    ConnectionText out = text;
    bool freeTds = false;
    const QString driver = text.value(QStringLiteral("Driver"));
    if (!driver.isEmpty()) {
        const QList<DriverEntry> drivers = installedDrivers();
        const DriverEntry *found = nullptr;
        for (const DriverEntry &e : drivers)
            if (e.name.compare(driver, Qt::CaseInsensitive) == 0)
                found = &e;
        if (!found && driver.compare(QLatin1String("SQL Server"), Qt::CaseInsensitive) == 0) {
            for (const DriverEntry &e : drivers)
                if (isFreeTdsLibrary(e)) {
                    found = &e;
                    out.set(QStringLiteral("Driver"), e.name);
                    break;
                }
        }
        freeTds = found && isFreeTdsLibrary(*found);
    }
    if (freeTds) {
        if (!out.contains(QStringLiteral("TDS_Version")))
            out.set(QStringLiteral("TDS_Version"), QStringLiteral("7.4"));
        if (!out.contains(QStringLiteral("ClientCharset")))
            out.set(QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"));
        // "host,port" is how SQL Server's own clients name a port; FreeTDS wants it apart.
        const QString server = out.value(QStringLiteral("Server"));
        const qsizetype comma = server.lastIndexOf(QLatin1Char(','));
        if (comma > 0 && !out.contains(QStringLiteral("Port"))) {
            bool ok = false;
            const int port = server.mid(comma + 1).trimmed().toInt(&ok);
            if (ok && port > 0) {
                out.set(QStringLiteral("Server"), server.left(comma).trimmed());
                out.set(QStringLiteral("Port"), QString::number(port));
            }
        }
    }
    if (isFreeTds)
        *isFreeTds = freeTds;
    return out.toString();
}

std::unique_ptr<OdbcProvider> OdbcProvider::open(const ConnectionText &text, QList<KovraError> &records)
{
    std::unique_ptr<OdbcProvider> s(new OdbcProvider);
    s->m_h = std::make_unique<Handles>();
    Handles &h = *s->m_h;
    const qint32 number = DataAccess::kConnectFailed;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env)))
        throw KovraError(number, DataAccess::errorSource(), QStringLiteral("The ODBC driver manager could not start."));
    SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc)))
        fail(SQL_HANDLE_ENV, h.env, number, records);

    const QByteArray in = driverConnectionText(text, &s->m_freeTds).toUtf8();
    if (s->m_freeTds)
        SQLSetConnectAttr(h.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLLEN(kLoginTimeoutSeconds)), 0);
    SQLCHAR outText[2048];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc =
        SQLDriverConnect(h.dbc, nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(in.constData())), SQL_NTS,
                         outText, sizeof outText, &outLen, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        fail(SQL_HANDLE_DBC, h.dbc, number, records);
    h.connected = true;
    if (rc == SQL_SUCCESS_WITH_INFO)
        records += readDiagnostics(SQL_HANDLE_DBC, h.dbc, number);
    return s;
}

OdbcProvider::~OdbcProvider()
{
    close();
}

void OdbcProvider::close()
{
    if (!m_h)
        return;
    if (m_h->connected)
        SQLDisconnect(m_h->dbc);
    if (m_h->dbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_h->dbc);
    if (m_h->env != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_h->env);
    m_h.reset();
}

ResultData OdbcProvider::execute(const QString &command, QList<KovraError> &records)
{
    return executeStreaming(command, records, nullptr);
}

ResultData OdbcProvider::executeStreaming(const QString &command, QList<KovraError> &records, const RowSink &rows)
{
    if (!m_h)
        throw DataAccess::objectClosedError(DataAccess::connectionSource());
    ResultData data;
    StatementHandle stmt(m_h->dbc, records);
    const QByteArray sql = command.toUtf8();
    SQLRETURN rc = SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql.constData())),
                                 SQLINTEGER(sql.size()));
    for (;;) {
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE)
            fail(SQL_HANDLE_STMT, stmt.get(), DataAccess::kCommandError, records);
        if (rc == SQL_SUCCESS_WITH_INFO) {
            const QList<KovraError> info = readDiagnostics(SQL_HANDLE_STMT, stmt.get(), DataAccess::kCommandError);
            records += info;
            for (const KovraError &message : info)
                data.addMessage(message);
        }
        if (rc != SQL_NO_DATA) {
            SQLSMALLINT cols = 0;
            if (!SQL_SUCCEEDED(SQLNumResultCols(stmt.get(), &cols)))
                fail(SQL_HANDLE_STMT, stmt.get(), DataAccess::kCommandError, records);
            if (cols > 0) {
                readTable(stmt.get(), cols, data, records, rows);
            } else {
                SQLLEN count = -1;
                if (SQL_SUCCEEDED(SQLRowCount(stmt.get(), &count)))
                    data.addRowsAffected(count);
            }
        } else {
            data.addRowsAffected(0);
        }
        rc = SQLMoreResults(stmt.get());
        if (rc == SQL_NO_DATA)
            break;
    }
    return data;
}

void OdbcProvider::parseOnly(const QString &batch, QList<KovraError> &records)
{
    execute(QStringLiteral("SET PARSEONLY ON"), records);
    try {
        execute(batch, records);
    } catch (...) {
        QList<KovraError> ignored;
        try {
            execute(QStringLiteral("SET PARSEONLY OFF"), ignored);
        } catch (const KovraError &) {
        }
        throw;
    }
    execute(QStringLiteral("SET PARSEONLY OFF"), records);
}

QStringList OdbcProvider::databaseNames(QList<KovraError> &records)
{
    const ResultData data = execute(QStringLiteral("SELECT name FROM master.dbo.sysdatabases ORDER BY name"), records);
    QStringList names;
    if (!data.tables.isEmpty())
        for (const QVariantList &row : data.tables.first().rows)
            names.append(row.value(0).toString());
    return names;
}
