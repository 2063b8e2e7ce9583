#pragma once

class StoreConnection;

// A write transaction: BEGIN IMMEDIATE takes the write lock at the start, so two processes that
// read-then-write the same rows are serialised instead of both acting on what they read. Rolled
// back unless commit() was reached. Inside a read snapshot of the connection it ends the snapshot's
// transaction first and opens it again afterwards.
class StoreTransaction
{
public:
    explicit StoreTransaction(StoreConnection &db);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction &) = delete;
    StoreTransaction &operator=(const StoreTransaction &) = delete;

    void commit();

private:
    void resumeReadQuietly();

    StoreConnection &m_db;
    bool m_done = false;
};
