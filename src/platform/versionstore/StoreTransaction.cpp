#include "platform/versionstore/StoreTransaction.h"

#include "platform/base/KovraError.h"
#include "platform/versionstore/StoreConnection.h"

StoreTransaction::StoreTransaction(StoreConnection &db) : m_db(db)
{
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

StoreTransaction::~StoreTransaction()
{
    if (!m_done) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (const KovraError &) {
            // SQLite has already rolled back when the failing step ended the transaction.
        }
    }
}

void StoreTransaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    m_done = true;
}
