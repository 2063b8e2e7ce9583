#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct pg_result;
struct pg_conn;

namespace pg {

// One run of a prepared statement: values are bound by 1-based position (as text, blobs as binary
// bytea), the statement runs at the first step(), and the rows are read from its result. Values
// never become part of the SQL text.
class Statement
{
public:
    Statement(pg_conn *conn, QByteArray name, int params);
    Statement(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    Statement &bind(int index, qint64 value);
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const QByteArray &value); // as bytea
    Statement &bindNull(int index);

    // Runs the statement on the first call; true while a row is there. Throws pg::Error.
    bool step();
    void run();
    // Rows the statement changed (UPDATE, DELETE, INSERT).
    qint64 changes() const;

    bool isNull(int col) const;
    qint64 integer(int col) const;
    QString text(int col) const;
    QByteArray blob(int col) const;

private:
    struct Param
    {
        QByteArray value;
        bool null = true;
        bool binary = false;
    };
    Param &param(int index);

    pg_conn *m_conn;
    QByteArray m_name;
    QList<Param> m_params;
    pg_result *m_result = nullptr;
    int m_row = -1;
};

// Raises the error of a failed result (or of the connection when there is no result).
[[noreturn]] void raise(pg_conn *conn, pg_result *result);

} // namespace pg
