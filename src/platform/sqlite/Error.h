#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace sqlite {

// A failure reported by SQLite itself, with its (extended) result code and message: what a
// connection throws unless its owner installed a FailurePolicy of its own.
class Error : public std::exception
{
public:
    Error(int code, QString message) : m_code(code), m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    int code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_code;
    QString m_message;
    QByteArray m_what;
};

} // namespace sqlite
