#include "platform/versionstore/StoreConnection.h"

#include "platform/versionstore/VssError.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace {

// SQLite's refusals in the store's words: a busy file is another user's work, a damaged or foreign
// file is named as such, so that the user knows what to run or whom to ask.
class StoreFailures : public sqlite::FailurePolicy
{
public:
    [[noreturn]] void raise(sqlite::Stage stage, int code, const QString &message,
                            const QString &path) const override
    {
        const QString file = QDir::toNativeSeparators(path);
        if (stage == sqlite::Stage::Open)
            VssError::raise(VssError::kNotAStore,
                            QStringLiteral("The store's data file '%1' cannot be opened: %2").arg(file, message));
        QString why = message;
        switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            why = QStringLiteral("the store is busy with another user's work; try again");
            break;
        case SQLITE_CORRUPT:
            VssError::raise(VssError::kDamaged,
                            QStringLiteral("The version store's data file '%1' is damaged (%2); run 'kovra-store "
                                           "check' on the store to see what is affected")
                                .arg(file, why));
        case SQLITE_NOTADB:
            VssError::raise(VssError::kNotAStore, QStringLiteral("'%1' is not a version store (%2)").arg(file, why));
        default:
            break;
        }
        VssError::raise(VssError::kStoreFailure, QStringLiteral("%1: %2").arg(whatFailed(stage), why));
    }

private:
    static QString whatFailed(sqlite::Stage stage)
    {
        switch (stage) {
        case sqlite::Stage::Prepare:
            return QStringLiteral("The version store could not read its data file");
        case sqlite::Stage::Bind:
            return QStringLiteral("The version store could not take the value");
        default:
            return QStringLiteral("The version store could not complete the step");
        }
    }
};

const StoreFailures kStoreFailures;

} // namespace

StoreConnection::StoreConnection(const QString &path, bool create)
    : sqlite::Connection(path, create ? sqlite::OpenMode::Create : sqlite::OpenMode::Existing, kStoreFailures)
{
    // The data file holds the users' password hashes: never readable by others. The group keeps
    // access, as a team shares a store on one machine through it; SQLite gives its journal the
    // same mode.
    if (create)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::WriteGroup);
}
