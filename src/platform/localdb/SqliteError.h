#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace localdb {

// A failure reported by SQLite itself, with its result code and message. The session turns the
// ones a user can cause into SQL Server errors; the rest surface as they are.
class SqliteError : public std::exception
{
public:
    SqliteError(int code, QString message) : m_code(code), m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    int code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_code;
    QString m_message;
    QByteArray m_what;
};

} // namespace localdb
