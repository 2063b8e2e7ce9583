#pragma once

namespace localdb {

class SqliteConnection;

// BEGIN IMMEDIATE on construction (so concurrent writers queue on the busy timeout instead of
// failing half-way), ROLLBACK on destruction unless commit() ran. On a connection already inside a
// transaction (an outer guard, or a BEGIN TRANSACTION of the user) it is a savepoint instead:
// commit() releases it, destruction without commit() undoes only what happened since, so one
// failing statement does not undo the statements before it.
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
    enum { Done, Transaction, Savepoint } m_state = Done;
};

} // namespace localdb
