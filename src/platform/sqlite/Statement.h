#pragma once

#include "platform/sqlite/FailurePolicy.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

// One prepared statement. Owns the handle unless it was lent by a statement cache (onLoan is then
// the cache's flag for it), in which case destruction only resets it, clears its bindings and
// hands it back for the next user. Every value SQLite refuses
// to bind is reported: a refused value would otherwise stay NULL and the statement would run with
// it, storing nothing in its place.
class Statement
{
public:
    Statement(sqlite3 *db, sqlite3_stmt *stmt, bool *onLoan, const FailurePolicy &policy = FailurePolicy::throwing(),
              const QString &path = QString());
    Statement(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    // Binding is by 1-based position.
    Statement &bind(int index, const QVariant &value);
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, qint64 value);
    Statement &bind(int index, const QByteArray &value); // as a blob
    Statement &bindNull(int index);

    // Advances to the next row: true while a row is there. Reports any other outcome as a failure.
    bool step();
    // Runs to completion and resets, so the statement can be bound and run again.
    void run();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;
    bool isNull(int i) const;
    int columnStorage(int i) const; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    qint64 integer(int i) const;
    double real(int i) const;
    QString text(int i) const;     // a null QString for NULL
    QByteArray blob(int i) const;  // a null QByteArray for NULL and for an empty blob

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    void checkBind(int rc) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt;
    bool *m_onLoan; // null for a statement of its own
    const FailurePolicy *m_policy;
    QString m_path;
};

} // namespace sqlite
