#pragma once

#include "platform/dataaccess/ConnectionText.h"
#include "platform/dataaccess/ProviderSession.h"

#include <memory>

// The provider for real servers: unixODBC with the driver the connection text names. The driver
// name "SQL Server" is the FreeTDS driver registered under that name (or, when no driver of that
// name is registered, the driver FreeTDS registers itself as). With FreeTDS every connection is
// pinned to TDS 7.4, UTF-8 on the client side and a login timeout, because the "auto" protocol
// version hangs on a server that accepts but never answers.
//
// Texts cross the driver as UTF-8 through the narrow ODBC calls: unixODBC's wide-to-narrow
// mapping for drivers without wide entry points would lose characters.
class OdbcProvider : public ProviderSession
{
public:
    // Connects; throws kConnectFailed with the driver's own text on failure.
    static std::unique_ptr<OdbcProvider> open(const ConnectionText &text, QList<KovraError> &records);
    ~OdbcProvider() override;

    ResultData execute(const QString &command, QList<KovraError> &records) override;
    ResultData executeStreaming(const QString &command, QList<KovraError> &records, const RowSink &rows) override;
    void parseOnly(const QString &batch, QList<KovraError> &records) override;
    QStringList databaseNames(QList<KovraError> &records) override;
    void close() override;

    bool isFreeTds() const { return m_freeTds; }

    // Seconds a FreeTDS connection waits for the server's login answer.
    static constexpr int kLoginTimeoutSeconds = 15;

    // The connection text actually sent to the driver manager (password included: never log it).
    static QString driverConnectionText(const ConnectionText &text, bool *isFreeTds);

private:
    OdbcProvider() = default;
    struct Handles;
    std::unique_ptr<Handles> m_h;
    bool m_freeTds = false;
};
