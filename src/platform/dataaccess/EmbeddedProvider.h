#pragma once

#include "platform/dataaccess/ConnectionText.h"
#include "platform/dataaccess/ProviderSession.h"

#include <memory>

namespace localdb {
class Session;
struct ServerMessage;
} // namespace localdb

// The provider for the embedded server ("(localdb)" server names). It answers as the ODBC
// driver answers for a real server: server errors become kCommandError with the driver's message
// prefix, the message number as native error and the SQLSTATE the driver would give; a refused
// login reads "Login failed for user '<login>'." with SQLSTATE 28000.
class EmbeddedProvider : public ProviderSession
{
public:
    static std::unique_ptr<EmbeddedProvider> open(const ConnectionText &text, QList<KovraError> &records);
    ~EmbeddedProvider() override;

    ResultData execute(const QString &command, QList<KovraError> &records) override;
    ResultData executeStreaming(const QString &command, QList<KovraError> &records, const RowSink &rows) override;
    ResultData failedPart() const override { return m_failedPart; }
    void cancel() override;
    void parseOnly(const QString &batch, QList<KovraError> &records) override;
    QStringList databaseNames(QList<KovraError> &records) override;
    void close() override;

    // The error a caller sees for a server message (exposed for the server-services layer).
    static KovraError toError(const localdb::ServerMessage &message, qint32 number);
    // The SQLSTATE the SQL Server ODBC driver reports for a message number.
    static QString sqlStateFor(int messageNumber);

private:
    EmbeddedProvider() = default;
    std::unique_ptr<localdb::Session> m_session;
    QString m_server;
    ResultData m_failedPart;
};
