/*
 * Exercises store administration on each kind of store the fixture offers: creating a store,
 * managing users, removing users, and finishing or redoing a create that was cut off. Each test
 * works through VssStoreAdmin and VssDatabase against the fixture's store. It checks the VssError
 * number that errorOf reports for a refused step, where zero means the step did not throw. User
 * names are matched without regard to letter case yet keep the case they were given. The cut-off
 * test imitates an interrupted create by renaming or rewriting the pending store file between runs
 * of the same command.
 */
#include "StoreFixture.h"

#include "platform/versionstore/StoreIni.h"
#include "platform/versionstore/VssError.h"

#include <QFileInfo>
#include <optional>
#include "support/QtPrinters.h"

using StoreAdmin = StoreOnBothKinds;

// Create on a folder that already holds a store fails with kStoreExists and leaves it usable,
// since anna() still opens it. On a file store the mask drops ReadUser and WriteUser, which Qt
// reports for the current user and which would repeat the owner bits; what remains must be exactly
// owner and group read and write.
TEST_P(StoreAdmin, CreateRefusesAFolderThatHoldsAStore)
{
    EXPECT_EQ(errorOf([&] {
                  VssStoreAdmin::Create(m_storeFolder, QStringLiteral("x"), QStringLiteral("y"), false,
                                        PasswordHash::Cost::Minimal);
              }),
              VssError::kStoreExists);
    EXPECT_NO_THROW(anna());
    // The data file holds the password hashes: the owner and the group that shares the store may
    // read it, nobody else.
    if (!onServer())
        EXPECT_EQ(QFile::permissions(dataFile()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
}

TEST_P(StoreAdmin, UsersAreManagedByAdministratorsOnly)
{
    // The login name "admin" reaches the account listed as "Admin": logins ignore letter case,
    // while the listing keeps the case each name was given.
    VssStoreAdmin admin(m_ini, QStringLiteral("admin"), kAdminPassword);
    EXPECT_TRUE(admin.IsAdmin());
    QStringList names;
    for (const auto &u : admin.Users())
        names << u.name + (u.admin ? QStringLiteral("*") : QString());
    // The expected list pins the order Users() returns and marks administrators with a star, so
    // only Admin carries one.
    EXPECT_EQ(names, QStringList({"Admin*", "anna", "Ben"}));

    VssStoreAdmin asAnna(m_ini, QStringLiteral("anna"), kAnnaPassword);
    // anna is not an administrator, so each user-management call below is refused with kNoRight,
    // including setting another user's password; setting her own is allowed further down.
    EXPECT_FALSE(asAnna.IsAdmin());
    const auto minimal = PasswordHash::Cost::Minimal;
    EXPECT_EQ(errorOf([&] { asAnna.AddUser(QStringLiteral("eve"), QStringLiteral("e"), true, minimal); }),
              VssError::kNoRight);
    EXPECT_EQ(errorOf([&] { asAnna.RemoveUser(QStringLiteral("Ben")); }), VssError::kNoRight);
    EXPECT_EQ(errorOf([&] { asAnna.SetPassword(QStringLiteral("Ben"), QStringLiteral("b"), minimal); }),
              VssError::kNoRight);
    // Adding ANNA collides with anna because names are compared without letter case; the comma in
    // a,b makes the name invalid.
    EXPECT_EQ(errorOf([&] { admin.AddUser(QStringLiteral("ANNA"), QStringLiteral("a"), false, minimal); }),
              VssError::kUserExists);
    EXPECT_EQ(errorOf([&] { admin.AddUser(QStringLiteral("a,b"), QStringLiteral("a"), false, minimal); }),
              VssError::kInvalidName);

    // A user changes their own password; the old one stops working.
    asAnna.SetPassword(QStringLiteral("anna"), QStringLiteral("new one"), minimal);
    // anna() logs in with the original password, which the change just replaced, so it must fail
    // as a bad login while the new password opens the store.
    EXPECT_EQ(errorOf([&] { anna(); }), VssError::kBadLogin);
    EXPECT_NO_THROW(open(QStringLiteral("anna"), QStringLiteral("new one")));
}

TEST_P(StoreAdmin, RemovedUsersCannotLogInButHistoryKeepsTheirName)
{
    // Ben takes a check-out first so that removing him can be shown to fail while he holds work.
    VssDatabase b = ben();
    addFile(b, QStringLiteral("$/"), QStringLiteral("1.sp"), "x");
    b.VSSItem(QStringLiteral("$/1.sp")).Checkout(QString(), workFile(QStringLiteral("1.sp")));

    VssStoreAdmin admin(m_ini, QStringLiteral("Admin"), kAdminPassword);
    // Each refusal is tried before the real removal: a user with a check-out gives kCheckedOut,
    // the administrator account gives kNoRight, and an unknown name gives kNotFound; ben matches
    // Ben despite the case.
    EXPECT_EQ(errorOf([&] { admin.RemoveUser(QStringLiteral("ben")); }), VssError::kCheckedOut);
    EXPECT_EQ(errorOf([&] { admin.RemoveUser(QStringLiteral("admin")); }), VssError::kNoRight);
    EXPECT_EQ(errorOf([&] { admin.RemoveUser(QStringLiteral("nobody")); }), VssError::kNotFound);
    // Releasing the check-out is what lets the removal below succeed.
    b.VSSItem(QStringLiteral("$/1.sp")).UndoCheckout(workFile(QStringLiteral("1.sp")));
    admin.RemoveUser(QStringLiteral("ben"));

    EXPECT_EQ(errorOf([&] { ben(); }), VssError::kBadLogin);
    // The only version of 1.sp, made by Ben, still names him after his account is gone; adding Ben
    // again gives a new password, which the lower-case login accepts.
    EXPECT_EQ(anna().VSSItem(QStringLiteral("$/1.sp")).Versions().first().Username(), QStringLiteral("Ben"));
    admin.AddUser(QStringLiteral("Ben"), QStringLiteral("back"), false, PasswordHash::Cost::Minimal);
    EXPECT_NO_THROW(open(QStringLiteral("ben"), QStringLiteral("back")));
}

KOVRA_ON_BOTH_KINDS(StoreAdmin);

// A run of create killed anywhere leaves the store file or nothing a user could pick; the same
// command again finishes it (the store was committed) or starts afresh (it was not), and refuses
// to take over a store that is not the one the unfinished store file names.
TEST_P(StoreAdmin, ACreateCutOffIsFinishedOrRedoneByTheSameCommand)
{
    // A server store is made only when the fixture runs on a server; the create lambda then picks
    // CreateOnServer or Create, so every step below reads the same for both kinds.
    const std::optional<ServerStore> server = onServer() ? std::optional(freshServerStore()) : std::nullopt;
    const auto create = [&](const QString &folder, const QString &password) {
        return server ? VssStoreAdmin::CreateOnServer(folder, *server, QStringLiteral("Admin"), password, false,
                                                      PasswordHash::Cost::Minimal)
                      : VssStoreAdmin::Create(folder, QStringLiteral("Admin"), password, false,
                                              PasswordHash::Cost::Minimal);
    };
    const QString folder = m_dir.filePath(QStringLiteral("cut-off"));
    // create returns the path of the store file it wrote; the pending name and the committed
    // storeId are derived from it.
    const QString ini = create(folder, QStringLiteral("first"));
    const QString pending = ini + QStringLiteral(".pending");
    const QString storeId = StoreIni::read(ini).storeId();

    // Killed after the commit, before the store file took its name.
    ASSERT_TRUE(QFile::rename(ini, pending));
    // With only the pending file left, the store file path is unreadable, so no user can open a
    // half-named store.
    EXPECT_EQ(errorOf([&] { VssDatabase().Open(ini, QStringLiteral("Admin"), QStringLiteral("first")); }),
              VssError::kIniUnreadable);
    // Running create again with another password returns the same path, removes the pending file
    // and keeps the committed storeId; the first password still opens it, so the second password
    // is not applied.
    EXPECT_EQ(create(folder, QStringLiteral("second")), ini);
    EXPECT_FALSE(QFileInfo::exists(pending));
    EXPECT_EQ(StoreIni::read(ini).storeId(), storeId);
    EXPECT_NO_THROW(VssDatabase().Open(ini, QStringLiteral("Admin"), QStringLiteral("first")))
        << "the committed store is the one adopted";

    // A pending store file whose store holds another id, or that names another store, is not
    // taken over.
    const auto pendingNaming = [&](const QString &dataFileName, const std::optional<ServerStore> &where,
                                   const QString &id) {
        // pendingNaming replaces the pending file with one that names either a data file or a
        // server store, together with the given store id.
        QFile::remove(pending);
        if (where)
            StoreIni::write(pending, *where, id);
        else
            StoreIni::write(pending, dataFileName, id);
    };
    ASSERT_TRUE(QFile::rename(ini, pending));
    // Right data file, wrong id: the store is not adopted and create refuses with kStoreExists.
    pendingNaming(QStringLiteral("kovra-store.db"), server, QStringLiteral("not-this-store"));
    EXPECT_EQ(errorOf([&] { create(folder, QStringLiteral("third")); }), VssError::kStoreExists);
    // Right id, but another data file or a newly made server store: also refused, so both the
    // place and the id must match.
    pendingNaming(QStringLiteral("other.db"), server ? std::optional(freshServerStore()) : std::nullopt, storeId);
    EXPECT_EQ(errorOf([&] { create(folder, QStringLiteral("third")); }), VssError::kStoreExists);
    QFile::remove(pending);

    // Killed before the commit: nothing of the store, and the next run makes it afresh.
    const QString fresh = m_dir.filePath(QStringLiteral("fresh"));
    // A fresh folder gets a pending file for a store that was never committed; on a file store an
    // empty data file sits beside it, as a create killed before its commit could leave.
    QDir().mkpath(fresh);
    const QString freshPending = QDir(fresh).filePath(QStringLiteral("srcsafe.ini.pending"));
    std::optional<ServerStore> freshServer;
    if (server) {
        freshServer = freshServerStore();
        StoreIni::write(freshPending, *freshServer, QStringLiteral("never-committed"));
        const QString made = VssStoreAdmin::CreateOnServer(fresh, *freshServer, QStringLiteral("Admin"),
                                                           QStringLiteral("again"), false, PasswordHash::Cost::Minimal);
        // The server create makes a new store rather than adopting the pending one, so its id
        // differs from never-committed.
        EXPECT_NE(StoreIni::read(made).storeId(), QStringLiteral("never-committed"));
    } else {
        StoreIni::write(freshPending, QStringLiteral("kovra-store.db"), QStringLiteral("never-committed"));
        QFile empty(QDir(fresh).filePath(QStringLiteral("kovra-store.db")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        // On a file store create runs over the pending file and the empty data file; its returned
        // path is already known here.
        create(fresh, QStringLiteral("again"));
    }
    // Either way the new store opens with this run's password, and the pending file is gone.
    EXPECT_NO_THROW(VssDatabase().Open(QDir(fresh).filePath(QStringLiteral("srcsafe.ini")), QStringLiteral("Admin"),
                                       QStringLiteral("again")));
    EXPECT_FALSE(QFileInfo::exists(freshPending));
}
