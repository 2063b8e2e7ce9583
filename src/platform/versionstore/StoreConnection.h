#pragma once

#include "platform/sqlite/Connection.h"
#include "platform/sqlite/Transaction.h"

#include <QString>

// The store's SQLite data file. Statements are prepared once per connection and reused; every
// refusal of SQLite is thrown as a VssError with the data file's own message. Read snapshots
// (beginRead/endRead) and write transactions (StoreTransaction) are the SQLite layer's.
class StoreConnection : public sqlite::Connection
{
public:
    // Opens an existing data file, or creates it when create is true.
    StoreConnection(const QString &path, bool create);
};

using StoreStatement = sqlite::Statement;
using StoreTransaction = sqlite::Transaction;
