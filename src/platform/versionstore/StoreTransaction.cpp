#include "platform/versionstore/StoreTransaction.h"

#include "platform/base/KovraError.h"
#include "platform/versionstore/StoreConnection.h"

StoreTransaction::StoreTransaction(StoreConnection &db) : m_db(db)
{
    m_db.pauseRead();
    try {
        m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (...) {
        resumeReadQuietly();
        throw;
    }
}

void StoreTransaction::resumeReadQuietly()
{
    try {
        m_db.resumeRead();
    } catch (const KovraError &) {
        // The next read runs in a transaction of its own then, as it would without a snapshot.
    }
}

StoreTransaction::~StoreTransaction()
{
    if (!m_done) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (const KovraError &) {
            // SQLite has already rolled back when the failing step ended the transaction.
        }
        resumeReadQuietly();
    }
}

void StoreTransaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    m_done = true;
    resumeReadQuietly();
}
