#pragma once

class StoreConnection;

// A write transaction: BEGIN IMMEDIATE takes the write lock at the start, so two processes that
// read-then-write the same rows are serialised instead of both acting on what they read. Rolled
// back unless commit() was reached.
class StoreTransaction
{
public:
    explicit StoreTransaction(StoreConnection &db);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction &) = delete;
    StoreTransaction &operator=(const StoreTransaction &) = delete;

    void commit();

private:
    StoreConnection &m_db;
    bool m_done = false;
};
