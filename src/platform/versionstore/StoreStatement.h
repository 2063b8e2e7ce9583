#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3_stmt;
class StoreConnection;

// One run of a cached prepared statement. Binding is by 1-based position and throws when SQLite
// refuses the value; the statement is reset and its bindings cleared when this object goes away,
// so the cache can hand it out again.
class StoreStatement
{
public:
    StoreStatement(StoreConnection &db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) {}
    ~StoreStatement();
    StoreStatement(const StoreStatement &) = delete;
    StoreStatement &operator=(const StoreStatement &) = delete;

    StoreStatement &bind(int pos, qint64 value);
    StoreStatement &bind(int pos, const QString &value);
    StoreStatement &bindBlob(int pos, const QByteArray &value);
    StoreStatement &bindNull(int pos);

    // True while a row is available; throws on an error of the data file.
    bool next();
    // Runs a statement that answers no rows.
    void run();

    qint64 integer(int col) const;
    QString text(int col) const;
    QByteArray blob(int col) const;
    bool isNull(int col) const;

private:
    void checkBind(int rc);

    StoreConnection &m_db;
    sqlite3_stmt *m_stmt;
};
