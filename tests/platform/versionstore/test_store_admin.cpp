#include "StoreFixture.h"

#include "platform/versionstore/VssError.h"
#include "support/QtPrinters.h"

using StoreAdmin = StoreOnBothKinds;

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
    VssStoreAdmin admin(m_ini, QStringLiteral("admin"), kAdminPassword);
    EXPECT_TRUE(admin.IsAdmin());
    QStringList names;
    for (const auto &u : admin.Users())
        names << u.name + (u.admin ? QStringLiteral("*") : QString());
    EXPECT_EQ(names, QStringList({"Admin*", "anna", "Ben"}));

    VssStoreAdmin asAnna(m_ini, QStringLiteral("anna"), kAnnaPassword);
    EXPECT_FALSE(asAnna.IsAdmin());
    const auto minimal = PasswordHash::Cost::Minimal;
    EXPECT_EQ(errorOf([&] { asAnna.AddUser(QStringLiteral("eve"), QStringLiteral("e"), true, minimal); }),
              VssError::kNoRight);
    EXPECT_EQ(errorOf([&] { asAnna.RemoveUser(QStringLiteral("Ben")); }), VssError::kNoRight);
    EXPECT_EQ(errorOf([&] { asAnna.SetPassword(QStringLiteral("Ben"), QStringLiteral("b"), minimal); }),
              VssError::kNoRight);
    EXPECT_EQ(errorOf([&] { admin.AddUser(QStringLiteral("ANNA"), QStringLiteral("a"), false, minimal); }),
              VssError::kUserExists);
    EXPECT_EQ(errorOf([&] { admin.AddUser(QStringLiteral("a,b"), QStringLiteral("a"), false, minimal); }),
              VssError::kInvalidName);

    // A user changes their own password; the old one stops working.
    asAnna.SetPassword(QStringLiteral("anna"), QStringLiteral("new one"), minimal);
    EXPECT_EQ(errorOf([&] { anna(); }), VssError::kBadLogin);
    EXPECT_NO_THROW(open(QStringLiteral("anna"), QStringLiteral("new one")));
}

TEST_P(StoreAdmin, RemovedUsersCannotLogInButHistoryKeepsTheirName)
{
    VssDatabase b = ben();
    addFile(b, QStringLiteral("$/"), QStringLiteral("1.sp"), "x");
    b.VSSItem(QStringLiteral("$/1.sp")).Checkout(QString(), workFile(QStringLiteral("1.sp")));

    VssStoreAdmin admin(m_ini, QStringLiteral("Admin"), kAdminPassword);
    EXPECT_EQ(errorOf([&] { admin.RemoveUser(QStringLiteral("ben")); }), VssError::kCheckedOut);
    EXPECT_EQ(errorOf([&] { admin.RemoveUser(QStringLiteral("admin")); }), VssError::kNoRight);
    EXPECT_EQ(errorOf([&] { admin.RemoveUser(QStringLiteral("nobody")); }), VssError::kNotFound);
    b.VSSItem(QStringLiteral("$/1.sp")).UndoCheckout(workFile(QStringLiteral("1.sp")));
    admin.RemoveUser(QStringLiteral("ben"));

    EXPECT_EQ(errorOf([&] { ben(); }), VssError::kBadLogin);
    EXPECT_EQ(anna().VSSItem(QStringLiteral("$/1.sp")).Versions().first().Username(), QStringLiteral("Ben"));
    admin.AddUser(QStringLiteral("Ben"), QStringLiteral("back"), false, PasswordHash::Cost::Minimal);
    EXPECT_NO_THROW(open(QStringLiteral("ben"), QStringLiteral("back")));
}

KOVRA_ON_BOTH_KINDS(StoreAdmin);
