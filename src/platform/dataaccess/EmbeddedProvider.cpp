#include "platform/dataaccess/EmbeddedProvider.h"

#include "platform/dataaccess/DataAccessErrors.h"
#include "platform/localdb/LocalDb.h"

namespace {

// Takes the batch by value: the rows of a result just run move into the record set instead of
// being copied.
void appendItems(localdb::BatchResult batch, ResultData &data, QList<KovraError> &records)
{
    for (localdb::ResultItem &item : batch.items) {
        switch (item.kind) {
        case localdb::ResultItem::ResultSet: {
            ResultTable table;
            table.columns.reserve(item.columns.size());
            for (const localdb::Column &c : item.columns)
                table.columns.append(c.name);
            table.rows = std::move(item.rows);
            table.streamed = item.streamed;
            table.streamedRows = item.streamed ? item.rowsAffected : 0;
            table.countShown = item.countShown;
            data.addTable(std::move(table));
            break;
        }
        case localdb::ResultItem::RowCount:
            data.addRowsAffected(item.rowsAffected);
            break;
        case localdb::ResultItem::Message: {
            const KovraError info = EmbeddedProvider::toError(item.message, DataAccess::kCommandError);
            data.addMessage(info);
            records.append(info);
            break;
        }
        }
    }
}

// Records and throws a failure of the embedded server that is not a server message (its storage
// failed): the caller gets a KovraError like every other failure, never a foreign exception.
[[noreturn]] void throwRecorded(const KovraError &err, QList<KovraError> &records)
{
    records.append(err);
    throw err;
}

KovraError storageError(const std::exception &e, qint32 number)
{
    return KovraError(number, DataAccess::errorSource(), QString::fromUtf8(e.what()), 0, QStringLiteral("HY000"));
}

} // namespace

QString EmbeddedProvider::sqlStateFor(int messageNumber)
{
    switch (messageNumber) {
    case 0: // PRINT
        return QStringLiteral("01000");
    case 18456:
        return QStringLiteral("28000");
    case 208:
        return QStringLiteral("42S02");
    case 207:
        return QStringLiteral("42S22");
    case 2714:
        return QStringLiteral("42S01");
    case 2601:
    case 2627:
    case 547:
    case 515:
        return QStringLiteral("23000");
    case 8134:
        return QStringLiteral("22012");
    case 245:
        return QStringLiteral("22018");
    default:
        return QStringLiteral("42000");
    }
}

KovraError EmbeddedProvider::toError(const localdb::ServerMessage &message, qint32 number)
{
    QString state = sqlStateFor(message.number);
    if (message.severity <= 10 && message.number != 0)
        state = QStringLiteral("01000");
    KovraError error(number, DataAccess::errorSource(), DataAccess::serverMessagePrefix() + message.text,
                     message.number, state);
    error.setLine(message.line);
    return error;
}

std::unique_ptr<EmbeddedProvider> EmbeddedProvider::open(const ConnectionText &text, QList<KovraError> &records)
{
    localdb::ConnectOptions options;
    options.server = text.value(QStringLiteral("Server")).trimmed();
    options.database = text.value(QStringLiteral("Database"));
    const QString trusted = text.value(QStringLiteral("Trusted_Connection"));
    options.trusted =
        trusted.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
        trusted.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        text.value(QStringLiteral("Integrated Security")).compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0;
    options.login = text.contains(QStringLiteral("Uid")) ? text.value(QStringLiteral("Uid"))
                                                         : text.value(QStringLiteral("User ID"));
    options.password = text.contains(QStringLiteral("Pwd")) ? text.value(QStringLiteral("Pwd"))
                                                            : text.value(QStringLiteral("Password"));

    // An instance that does not exist is a server that cannot be reached, as for a host name
    // nobody answers on.
    const QString instance = localdb::instanceName(options.server);
    if (!localdb::instanceNames().contains(instance, Qt::CaseInsensitive)) {
        const KovraError refused(DataAccess::kConnectFailed, DataAccess::errorSource(),
                                 QStringLiteral("[Microsoft][ODBC SQL Server Driver][DBNETLIB]SQL Server does not "
                                                "exist or access denied."),
                                 17, QStringLiteral("08001"));
        throwRecorded(refused, records);
    }

    std::unique_ptr<EmbeddedProvider> s(new EmbeddedProvider);
    s->m_server = options.server;
    try {
        s->m_session = localdb::Session::open(options);
    } catch (const localdb::ServerError &e) {
        throwRecorded(toError(e.message(), DataAccess::kConnectFailed), records);
    } catch (const std::exception &e) {
        throwRecorded(storageError(e, DataAccess::kConnectFailed), records);
    }
    return s;
}

EmbeddedProvider::~EmbeddedProvider() = default;

void EmbeddedProvider::close()
{
    m_session.reset();
}

ResultData EmbeddedProvider::execute(const QString &command, QList<KovraError> &records)
{
    return executeStreaming(command, records, nullptr);
}

ResultData EmbeddedProvider::executeStreaming(const QString &command, QList<KovraError> &records, const RowSink &rows)
{
    if (!m_session)
        throw DataAccess::objectClosedError(DataAccess::connectionSource());
    ResultData data;
    m_failedPart = ResultData();
    try {
        if (rows) {
            const localdb::RowSink names = [&rows](const QList<localdb::Column> &columns, QList<QVariantList> &chunk,
                                                   bool first) {
                QStringList columnNames;
                columnNames.reserve(columns.size());
                for (const localdb::Column &c : columns)
                    columnNames.append(c.name);
                return rows(columnNames, chunk, first);
            };
            appendItems(m_session->execute(command, names), data, records);
        } else {
            appendItems(m_session->execute(command), data, records);
        }
    } catch (const localdb::ServerError &e) {
        // The records keep the server's order: the error stands where the batch raised it.
        appendItems(e.inOrder(), m_failedPart, records);
        throw toError(e.message(), DataAccess::kCommandError);
    } catch (const std::exception &e) {
        throwRecorded(storageError(e, DataAccess::kCommandError), records);
    }
    return data;
}

void EmbeddedProvider::cancel()
{
    if (m_session)
        m_session->interrupt();
}

void EmbeddedProvider::parseOnly(const QString &batch, QList<KovraError> &records)
{
    if (!m_session)
        throw DataAccess::objectClosedError(DataAccess::connectionSource());
    localdb::ServerMessage error;
    bool parsed = false;
    try {
        parsed = m_session->parseOnly(batch, &error);
    } catch (const std::exception &e) {
        throwRecorded(storageError(e, DataAccess::kCommandError), records);
    }
    if (!parsed)
        throwRecorded(toError(error, DataAccess::kCommandError), records);
}

QStringList EmbeddedProvider::databaseNames(QList<KovraError> &records)
{
    try {
        return localdb::databaseNames(m_server);
    } catch (const std::exception &e) {
        throwRecorded(storageError(e, DataAccess::kCommandError), records);
    }
}
