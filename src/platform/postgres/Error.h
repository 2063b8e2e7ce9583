#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace pg {

// A failure of the server or of the link to it: the server's SQLSTATE ("" when the link failed
// before the server could answer) and its message. connectionLost tells a dead link (server
// stopped, network gone) from a refused statement.
class Error : public std::exception
{
public:
    Error(QString sqlState, QString message, bool connectionLost)
        : m_sqlState(std::move(sqlState)), m_message(std::move(message)), m_connectionLost(connectionLost),
          m_what(m_message.toUtf8())
    {}
    const QString &sqlState() const { return m_sqlState; }
    const QString &message() const { return m_message; }
    bool connectionLost() const { return m_connectionLost; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_sqlState;
    QString m_message;
    bool m_connectionLost;
    QByteArray m_what;
};

} // namespace pg
