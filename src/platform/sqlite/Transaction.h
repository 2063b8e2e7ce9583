#pragma once

namespace sqlite {

class Connection;

// A write transaction. BEGIN IMMEDIATE takes the write lock at the start, so two processes that
// read-then-write the same rows are serialised (queueing on the busy timeout) instead of both
// acting on what they read. Rolled back unless commit() was reached. Inside a read snapshot of
// the connection it ends the snapshot's transaction first and opens it again afterwards. On a
// connection already inside a write transaction (an outer guard, or a BEGIN TRANSACTION of the
// user) it is a savepoint instead: commit() releases it, destruction without commit() undoes only
// what happened since.
class Transaction
{
public:
    explicit Transaction(Connection &db);
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    ~Transaction();
    void commit();

private:
    void resumeReadQuietly();

    Connection &m_db;
    enum class State { Done, Transaction, Savepoint } m_state = State::Done;
};

} // namespace sqlite
