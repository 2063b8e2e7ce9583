#include "StoreFixture.h"

#include "platform/versionstore/VssError.h"
#include "support/QtPrinters.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <functional>
#include <sqlite3.h>

namespace {
QByteArray digestOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void setUserVersion(const QString &path, int version)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, QByteArray("PRAGMA user_version = " + QByteArray::number(version)).constData(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}
} // namespace

using StoreOpen = StoreFixture;
using StoreOpening = StoreOnBothKinds;

TEST_P(StoreOpening, OpensWithStoredNameAndRootProject)
{
    VssDatabase db = open(QStringLiteral("ANNA"), kAnnaPassword);
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(db.Username(), QStringLiteral("anna"));
    EXPECT_EQ(db.CurrentProject(), QStringLiteral("$/"));
    EXPECT_EQ(db.SrcSafeIni(), QFileInfo(m_ini).absoluteFilePath());
    EXPECT_EQ(QFileInfo(m_ini).fileName(), QStringLiteral("srcsafe.ini"));
}

TEST_F(StoreOpen, PasswordsAreKeptAsSaltedHashesOnly)
{
    const QByteArray data = readFile(dataFile());
    EXPECT_FALSE(data.contains(kAnnaPassword.toUtf8()));
    EXPECT_FALSE(data.contains(kAdminPassword.toUtf8()));
    EXPECT_TRUE(data.contains("$argon2id$"));
    // Blanks are part of a password: " ben " trimmed does not log in.
    EXPECT_THROW(open(QStringLiteral("Ben"), QStringLiteral("ben")), KovraError);
    EXPECT_NO_THROW(ben());
}

// Every bad input gives its error number, leaves the object closed and the store's files as they
// were.
TEST_F(StoreOpen, BadInputIsRefusedAndChangesNothing)
{
    const QString otherIni = m_dir.filePath(QStringLiteral("other/srcsafe.ini"));
    QDir().mkpath(QFileInfo(otherIni).path());
    const QString notAStoreData = QFileInfo(otherIni).dir().filePath(QStringLiteral("data.db"));

    struct Case
    {
        const char *what;
        std::function<QString()> prepare; // answers the ini file to open
        QString user;
        QString password;
        qint32 number;
    };
    const QString admin = QStringLiteral("Admin");
    const std::vector<Case> cases = {
        {"missing ini", [&] { return m_dir.filePath(QStringLiteral("nowhere/srcsafe.ini")); }, admin, kAdminPassword,
         VssError::kIniUnreadable},
        {"ini is a folder",
         [&] {
             const QString p = m_dir.filePath(QStringLiteral("folder/srcsafe.ini"));
             QDir().mkpath(p);
             return p;
         },
         admin, kAdminPassword, VssError::kIniUnreadable},
        {"ini names no data file",
         [&] {
             writeFile(otherIni, "; nothing here\n");
             return otherIni;
         },
         admin, kAdminPassword, VssError::kNotAStore},
        {"ini points outside its folder",
         [&] {
             writeFile(otherIni, "Data_File = ../store/kovra-store.db\n");
             return otherIni;
         },
         admin, kAdminPassword, VssError::kNotAStore},
        {"data file is text",
         [&] {
             writeFile(notAStoreData, "this is not a database, just words that go on for a while\n");
             writeFile(otherIni, "Data_File = data.db\n");
             return otherIni;
         },
         admin, kAdminPassword, VssError::kNotAStore},
        {"data file is another program's database",
         [&] {
             QFile::remove(notAStoreData);
             sqlite3 *db = nullptr;
             sqlite3_open(QFile::encodeName(notAStoreData).constData(), &db);
             sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             writeFile(otherIni, "Data_File = data.db\n");
             return otherIni;
         },
         admin, kAdminPassword, VssError::kNotAStore},
        {"data file missing",
         [&] {
             QFile::remove(notAStoreData);
             writeFile(otherIni, "Data_File = data.db\n");
             return otherIni;
         },
         admin, kAdminPassword, VssError::kNotAStore},
        {"unknown user", [&] { return m_ini; }, QStringLiteral("zoe"), kAdminPassword, VssError::kBadLogin},
        {"wrong password", [&] { return m_ini; }, admin, QStringLiteral("guess"), VssError::kBadLogin},
        {"empty password", [&] { return m_ini; }, admin, QString(), VssError::kBadLogin},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString ini = c.prepare();
        const QByteArray before = digestOf(dataFile());
        const QByteArray otherBefore = digestOf(notAStoreData);
        VssDatabase db = anna(); // an open connection that the failed open must close
        try {
            db.Open(ini, c.user, c.password);
            ADD_FAILURE() << "opened";
        } catch (const KovraError &e) {
            EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
            EXPECT_FALSE(e.description().isEmpty());
            if (!c.password.isEmpty())
                EXPECT_FALSE(e.description().contains(c.password)) << "the password is shown";
        }
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(digestOf(dataFile()), before);
        EXPECT_EQ(digestOf(notAStoreData), otherBefore);
    }
    // A missing data file is not created by the attempt.
    EXPECT_FALSE(QFileInfo::exists(notAStoreData));
}

TEST_F(StoreOpen, NewerStoreIsRefusedWithItsLayout)
{
    setUserVersion(dataFile(), 7);
    const QByteArray before = digestOf(dataFile());
    try {
        anna();
        FAIL() << "opened";
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), VssError::kNewerStore);
        EXPECT_TRUE(e.description().contains(QStringLiteral("newer"))) << e.description().toStdString();
    }
    EXPECT_EQ(digestOf(dataFile()), before);
}

TEST_P(StoreOpening, SpecsTolerateSeparatorsAndLetterCase)
{
    VssDatabase db = anna();
    db.VSSItem(QStringLiteral("$/")).NewSubproject(QStringLiteral("Sales"), QString());
    db.VSSItem(QStringLiteral("$/Sales")).NewSubproject(QStringLiteral("Procedures"), QString());
    addFile(db, QStringLiteral("$/Sales/Procedures"), QStringLiteral("12.SP"), "text");

    const QStringList paths = {"$/Sales/Procedures/12.SP", "$\\Sales\\Procedures\\12.sp", "$//sales//PROCEDURES//12.sp",
                               "$/Sales/Procedures/12.sp/", "$\\SALES\\Procedures\\\\12.Sp\\"};
    for (const QString &itemPath : paths) {
        SCOPED_TRACE(itemPath.toStdString());
        const VssItem item = db.VSSItem(itemPath);
        EXPECT_EQ(item.Name(), QStringLiteral("12.SP"));
        EXPECT_EQ(item.Type(), 1);
        EXPECT_EQ(item.Spec(), QStringLiteral("$/Sales/Procedures/12.SP"));
    }
    db.SetCurrentProject(QStringLiteral("$\\sales\\procedures\\"));
    EXPECT_EQ(db.CurrentProject(), QStringLiteral("$/Sales/Procedures"));
    EXPECT_EQ(db.VSSItem(QStringLiteral("12.sp")).Name(), QStringLiteral("12.SP"));
    EXPECT_EQ(db.VSSItem(db.CurrentProject() + QStringLiteral("/12.sp")).Name(), QStringLiteral("12.SP"));

    const QStringList missing = {"$/Sales/Nothing", "$/Nothing/12.sp", "$/Sales/Procedures/12.sp/more", "$/12.sp"};
    for (const QString &itemPath : missing) {
        SCOPED_TRACE(itemPath.toStdString());
        try {
            db.VSSItem(itemPath);
            ADD_FAILURE() << "found";
        } catch (const KovraError &e) {
            EXPECT_EQ(e.number(), VssError::kNotFound);
        }
    }
    try {
        db.SetCurrentProject(QStringLiteral("$/Sales/Procedures/12.sp"));
        FAIL() << "a file became the current project";
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), VssError::kWrongType);
    }
    EXPECT_EQ(db.CurrentProject(), QStringLiteral("$/Sales/Procedures"));
    EXPECT_THROW(VssDatabase().VSSItem(QStringLiteral("$/")), KovraError);
}

TEST_P(StoreOpening, ItemsInTheCurrentProjectResolveAsTheirWholePathDoes)
{
    VssDatabase db = anna();
    db.VSSItem(QStringLiteral("$/")).NewSubproject(QStringLiteral("Sales"), QString());
    db.VSSItem(QStringLiteral("$/Sales")).NewSubproject(QStringLiteral("Sub"), QString());
    db.VSSItem(QStringLiteral("$/")).NewSubproject(QStringLiteral("12.sp"), QString());
    addFile(db, QStringLiteral("$/Sales"), QStringLiteral("12.SP"), "text");
    addFile(db, QStringLiteral("$/Sales/Sub"), QStringLiteral("x.sp"), "text");
    addFile(db, QStringLiteral("$/Sales"), QStringLiteral("gone.sp"), "old");
    db.VSSItem(QStringLiteral("$/Sales/gone.sp")).SetDeleted(true);
    addFile(db, QStringLiteral("$/Sales"), QStringLiteral("gone.sp"), "new");
    db.SetCurrentProject(QStringLiteral("$/Sales"));

    // The answer (the item's spec and number of versions) or the error (number and text).
    const auto answer = [](const std::function<VssItem()> &resolve) {
        try {
            const VssItem item = resolve();
            return item.Spec() + QStringLiteral(" v") + QString::number(item.VersionNumber());
        } catch (const KovraError &e) {
            return QString::number(e.number()) + QLatin1Char(' ') + e.description();
        }
    };
    const QStringList relative = {"12.sp",   "12.SP  ", "",     "Sub/x.sp", "Sub\\x.sp", "/12.sp",  "Sub//x.sp/",
                                  "$/12.sp", " 12.sp",  "none", "12.sp/x",  "Sub",       "gone.sp", "none/x.sp"};
    for (const bool deleted : {false, true})
        for (const QString &path : relative) {
            SCOPED_TRACE(path.toStdString() + (deleted ? " deleted" : ""));
            const QString expected =
                answer([&] { return db.VSSItem(db.CurrentProject() + QLatin1Char('/') + path, deleted); });
            EXPECT_EQ(answer([&] { return db.VSSItemInCurrentProject(path, deleted); }), expected);
        }
    EXPECT_EQ(answer([&] { return db.VSSItemInCurrentProject(QStringLiteral("gone.sp"), true); }),
              QStringLiteral("$/Sales/gone.sp v1"));
}

TEST_P(StoreOpening, NewSubprojectNamesAreChecked)
{
    VssDatabase db = anna();
    VssItem root = db.VSSItem(QStringLiteral("$/"));
    root.NewSubproject(QStringLiteral("Sales"), QString());
    const std::vector<std::pair<QString, qint32>> cases = {
        {QStringLiteral("sales"), VssError::kAlreadyExists}, {QStringLiteral("a/b"), VssError::kNameStructure},
        {QStringLiteral("a\\b"), VssError::kNameStructure},  {QString(), VssError::kInvalidName},
        {QStringLiteral(".."), VssError::kInvalidName},      {QStringLiteral("a:b"), VssError::kInvalidName},
        {QStringLiteral(" lead"), VssError::kInvalidName},   {QStringLiteral("tab\there"), VssError::kInvalidName},
    };
    for (const auto &[name, number] : cases) {
        SCOPED_TRACE(name.toStdString());
        try {
            root.NewSubproject(name, QString());
            ADD_FAILURE() << "created";
        } catch (const KovraError &e) {
            EXPECT_EQ(e.number(), number) << e.description().toStdString();
        }
    }
    const QList<VssItem> items = root.Items(true);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].Name(), QStringLiteral("Sales"));
}

KOVRA_ON_BOTH_KINDS(StoreOpening);
