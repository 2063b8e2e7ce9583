#include "platform/versionstore/StoreStatement.h"

#include "platform/postgres/Error.h"
#include "platform/versionstore/StoreConnection.h"

StoreStatement::StoreStatement(const StoreConnection &db, sqlite::Statement statement)
    : m_db(db), m_statement(std::move(statement))
{}

StoreStatement::StoreStatement(const StoreConnection &db, pg::Statement statement)
    : m_db(db), m_statement(std::move(statement))
{}

// The SQLite side reports through the store's failure policy already; the server's errors are
// put in the store's words here.
template<typename F>
auto StoreStatement::onEither(F &&f)
{
    try {
        return std::visit(f, m_statement);
    } catch (const pg::Error &e) {
        m_db.serverFailed(e);
    }
}

template<typename F>
auto StoreStatement::onEither(F &&f) const
{
    return std::visit(f, m_statement);
}

StoreStatement &StoreStatement::bind(int pos, qint64 value)
{
    onEither([&](auto &s) { s.bind(pos, value); });
    return *this;
}

StoreStatement &StoreStatement::bind(int pos, const QString &value)
{
    onEither([&](auto &s) { s.bind(pos, value); });
    return *this;
}

StoreStatement &StoreStatement::bind(int pos, const QByteArray &value)
{
    onEither([&](auto &s) { s.bind(pos, value); });
    return *this;
}

StoreStatement &StoreStatement::bindNull(int pos)
{
    onEither([&](auto &s) { s.bindNull(pos); });
    return *this;
}

bool StoreStatement::step()
{
    return onEither([](auto &s) { return s.step(); });
}

void StoreStatement::run()
{
    onEither([](auto &s) { s.run(); });
}

qint64 StoreStatement::integer(int col) const
{
    return onEither([col](const auto &s) { return s.integer(col); });
}

QString StoreStatement::text(int col) const
{
    return onEither([col](const auto &s) { return s.text(col); });
}

QByteArray StoreStatement::blob(int col) const
{
    return onEither([col](const auto &s) { return s.blob(col); });
}

bool StoreStatement::isNull(int col) const
{
    return onEither([col](const auto &s) { return s.isNull(col); });
}
