#pragma once

#include "platform/postgres/Statement.h"
#include "platform/sqlite/Statement.h"

#include <QByteArray>
#include <QString>
#include <variant>

class StoreConnection;

// One run of a prepared statement of the store, on either kind of store. Binding is by 1-based
// position; every refusal (a value the store cannot take, a lost server) is thrown as a VssError.
class StoreStatement
{
public:
    StoreStatement(const StoreConnection &db, sqlite::Statement statement);
    StoreStatement(const StoreConnection &db, pg::Statement statement);

    StoreStatement &bind(int pos, qint64 value);
    StoreStatement &bind(int pos, const QString &value);
    StoreStatement &bind(int pos, const QByteArray &value); // as a blob
    StoreStatement &bindNull(int pos);

    // True while a row is available.
    bool step();
    // Runs a statement that answers no rows.
    void run();

    qint64 integer(int col) const;
    QString text(int col) const;
    QByteArray blob(int col) const; // a null QByteArray for NULL and an empty blob
    bool isNull(int col) const;

private:
    template<typename F>
    auto onEither(F &&f);
    template<typename F>
    auto onEither(F &&f) const;

    const StoreConnection &m_db;
    std::variant<sqlite::Statement, pg::Statement> m_statement;
};
