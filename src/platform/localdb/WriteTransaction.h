#pragma once

namespace localdb {

class SqliteConnection;

// BEGIN IMMEDIATE on construction (so concurrent writers queue on the busy timeout instead of
// failing half-way), ROLLBACK on destruction unless commit() ran. Nested use on a connection that
// is already inside a transaction is a no-op, so callers can compose.
class WriteTransaction
{
public:
    explicit WriteTransaction(SqliteConnection &db);
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    ~WriteTransaction();
    void commit();

private:
    SqliteConnection &m_db;
    bool m_active = false;
};

} // namespace localdb
