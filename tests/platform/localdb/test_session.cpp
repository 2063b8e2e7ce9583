#include "LocalDbFixture.h"

#include "platform/localdb/EmbeddedSession.h"
#include "platform/localdb/Instance.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QThread>
#include <optional>
#include <thread>

using namespace localdb;

namespace {

QString osUser()
{
    return Instance::osUserName();
}

} // namespace

TEST_F(LocalDbFixture, TrustedSessionOpensTheRequestedDatabaseAsTheOperatingSystemUser)
{
    EXPECT_EQ(m_session->database(), QStringLiteral("KovraTest"));
    EXPECT_EQ(m_session->login(), osUser());
    auto master = openTrusted(QString());
    EXPECT_EQ(master->database(), QStringLiteral("master"));
}

TEST_F(LocalDbFixture, DatabaseNamesListMasterFirstThenByName)
{
    createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Alpha"));
    EXPECT_EQ(databaseNames(QStringLiteral("(localdb)")),
              (QStringList{QStringLiteral("master"), QStringLiteral("Alpha"), QStringLiteral("KovraTest")}));
}

TEST_F(LocalDbFixture, UnknownDatabaseGives4060)
{
    try {
        openTrusted(QStringLiteral("NoSuchDb"));
        FAIL() << "opened an unknown database";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message().number, 4060);
        EXPECT_EQ(e.message().severity, 11);
        EXPECT_EQ(e.message().text,
                  QStringLiteral("Cannot open database \"NoSuchDb\" requested by the login. The login failed."));
    }
}

TEST_F(LocalDbFixture, SqlLoginOpensWithItsPasswordAndFailsWithAnother)
{
    createLogin(QStringLiteral("(localdb)"), QStringLiteral("tester"), QStringLiteral("s3cret;pw"));
    ConnectOptions options;
    options.login = QStringLiteral("tester");
    options.password = QStringLiteral("s3cret;pw");
    options.database = QStringLiteral("KovraTest");
    auto session = Session::open(options);
    EXPECT_EQ(session->login(), QStringLiteral("tester"));
    EXPECT_EQ(session->database(), QStringLiteral("KovraTest"));

    for (const QString &password : {QStringLiteral("wrong"), QStringLiteral(""), QStringLiteral("s3cret;pw ")}) {
        options.password = password;
        try {
            Session::open(options);
            ADD_FAILURE() << "opened with password " << password.toStdString();
        } catch (const ServerError &e) {
            EXPECT_EQ(e.message().number, 18456);
            EXPECT_EQ(e.message().severity, 14);
            EXPECT_EQ(e.message().text, QStringLiteral("Login failed for user 'tester'."));
        }
    }
    options.login = QStringLiteral("nobody");
    try {
        Session::open(options);
        ADD_FAILURE() << "unknown login opened";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message().text, QStringLiteral("Login failed for user 'nobody'."));
    }
}

TEST_F(LocalDbFixture, CreatedProcedureIsListedAndItsTextReadBack)
{
    const QString text =
        QStringLiteral("CREATE PROCEDURE uspOrders @CustomerID int, @Name nvarchar(40) = NULL OUTPUT\r\n"
                       "AS\r\nSELECT 1\r\n");
    EXPECT_TRUE(run(text).items.isEmpty());
    const auto listed =
        rows(QStringLiteral("SELECT id, name FROM sysobjects WHERE OBJECTPROPERTY(id, N'IsProcedure') = 1 "
                            "AND category <> 2 ORDER BY name"));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0][1].toString(), QStringLiteral("uspOrders"));
    EXPECT_GT(listed[0][0].toInt(), 0);

    const auto help = rows(QStringLiteral("sp_helptext  '[dbo].[uspOrders]'"));
    QString joined;
    for (const auto &row : help)
        joined += row[0].toString();
    EXPECT_EQ(joined, text);
    EXPECT_EQ(help.size(), 3);
}

TEST(LocalDbNames, ServerNamesSelectInstances)
{
    struct Case
    {
        const char *server;
        bool embedded;
        const char *instance;
    };
    const Case cases[] = {{"(localdb)", true, "default"},   {"(LocalDB)\\Projects", true, "Projects"},
                          {"(localdb)\\", true, "default"}, {"(localdb)x", false, ""},
                          {"myserver", false, ""},          {"myserver\\(localdb)", false, ""}};
    for (const Case &c : cases) {
        const QString server = QString::fromUtf8(c.server);
        EXPECT_EQ(isEmbeddedServerName(server), c.embedded) << c.server;
        if (c.embedded)
            EXPECT_EQ(instanceName(server), QString::fromUtf8(c.instance)) << c.server;
    }
}

TEST_F(LocalDbFixture, DefaultInstanceAnswersUnderBothNamesAndMissingInstancesAreRefused)
{
    ConnectOptions options;
    options.trusted = true;
    options.server = QStringLiteral("(localdb)\\DEFAULT");
    options.database = QStringLiteral("KovraTest");
    EXPECT_EQ(Session::open(options)->database(), QStringLiteral("KovraTest"));
    for (const char *server : {"(localdb)\\missing", "(localdb)\\..", "(localdb)\\a/b", "elsewhere"}) {
        options.server = QString::fromUtf8(server);
        try {
            Session::open(options);
            ADD_FAILURE() << server;
        } catch (const ServerError &e) {
            EXPECT_EQ(e.message().number, 17) << server;
            EXPECT_EQ(e.message().text, QStringLiteral("SQL Server does not exist or access denied."));
        }
    }
    EXPECT_EQ(instanceNames(), QStringList{QStringLiteral("default")});
}

TEST_F(LocalDbFixture, LoginsKeepOnlySaltedHashes)
{
    createLogin(QStringLiteral("(localdb)"), QStringLiteral("a"), QStringLiteral("same password"));
    createLogin(QStringLiteral("(localdb)"), QStringLiteral("b"), QStringLiteral("same password"));
    const auto r =
        rows(QStringLiteral("SELECT name, password FROM master.dbo.syslogins WHERE isntname = 0 ORDER BY name"));
    EXPECT_EQ(texts(r), (QList<QStringList>{{"a", "NULL"}, {"b", "NULL"}}));
    QFile master(dataFolder() + QStringLiteral("/default/master.sqlite"));
    ASSERT_TRUE(master.open(QIODevice::ReadOnly));
    const QByteArray bytes = master.readAll();
    QFile wal(master.fileName() + QStringLiteral("-wal"));
    const QByteArray walBytes = wal.open(QIODevice::ReadOnly) ? wal.readAll() : QByteArray();
    EXPECT_FALSE(bytes.contains("same password"));
    EXPECT_FALSE(walBytes.contains("same password"));
    EXPECT_TRUE(bytes.contains("$argon2") || walBytes.contains("$argon2"));
    // The files holding the hashes and the rows are the user's alone, like their folder.
    const QDir folder(dataFolder() + QStringLiteral("/default"));
    const QStringList files = folder.entryList(QDir::Files);
    EXPECT_TRUE(files.contains(QStringLiteral("master.sqlite-wal"))) << files.join(u' ').toStdString();
    for (const QString &file : files) {
        const auto others =
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        EXPECT_FALSE(QFile::permissions(folder.filePath(file)) & others) << file.toStdString();
    }
    try {
        createLogin(QStringLiteral("(localdb)"), QStringLiteral("A"), QStringLiteral("x"));
        FAIL();
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message().number, 15025);
    }
}

namespace {

// A session that groups its commits (ConnectOptions::groupCommits) beside the fixture's own
// session, which reads what has been committed.
class GroupedCommits : public LocalDbFixture
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE dbo.Log (n int NOT NULL)"));
        createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Other"));
        ConnectOptions options;
        options.trusted = true;
        options.database = QStringLiteral("KovraTest");
        options.groupCommits = true;
        m_grouped = Session::open(options);
    }
    void TearDown() override
    {
        m_grouped.reset();
        LocalDbFixture::TearDown();
    }
    QStringList logged() // as another session sees the table
    {
        QStringList out;
        for (const QVariantList &row : rows(QStringLiteral("SELECT n FROM dbo.Log ORDER BY n")))
            out << row[0].toString();
        return out;
    }

    // The grouped session's own connection: it holds the group's uncommitted writes.
    SqliteConnection &groupedDb() { return dynamic_cast<EmbeddedSession &>(*m_grouped).context().db(); }
    qint64 sequence() // the id sequence's stored value, as the group sees it
    {
        auto q = groupedDb().prepare(QStringLiteral("SELECT next FROM kovra_sequence"));
        return q.step() ? q.integer(0) : -1;
    }
    qint64 idOf(const QString &name)
    {
        auto q = groupedDb().prepare(QStringLiteral("SELECT id FROM sysobjects WHERE name = ?"));
        q.bind(1, name);
        return q.step() ? q.integer(0) : -1;
    }

    std::unique_ptr<Session> m_grouped;
};

// The id a new object takes for a value of the sequence (Catalogue::allocateId).
qint64 idForSequenceValue(qint64 value)
{
    return (245575913LL + value * 97LL) % 2147483648LL;
}

} // namespace

TEST_F(GroupedCommits, BatchesCommitTogetherWhenSynced)
{
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (1)"));
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (2)"));
    // The group holds the write lock: another session reads the committed state meanwhile.
    EXPECT_EQ(logged(), QStringList());
    m_grouped->syncCommitted();
    EXPECT_EQ(logged(), (QStringList{"1", "2"}));
    m_grouped->syncCommitted(); // nothing held: nothing to do
    EXPECT_EQ(logged(), (QStringList{"1", "2"}));
}

TEST_F(GroupedCommits, AFailingStatementUndoesItselfOnly)
{
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (1)"));
    EXPECT_THROW(m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (2)\nINSERT INTO dbo.Log VALUES "
                                                   "(NULL)\nINSERT INTO dbo.Log VALUES (3)")),
                 ServerError);
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (4)"));
    m_grouped->syncCommitted();
    EXPECT_EQ(logged(), (QStringList{"1", "2", "3", "4"})); // the NULL insert fails alone, as on the server
}

// An INSERT with OUTPUT INTO stands or falls with the rows it writes there, also when the table's
// trigger makes the group commit first.
TEST_F(GroupedCommits, AnOutputIntoStandsOrFallsWithItsChangeBesideATrigger)
{
    m_grouped->execute(QStringLiteral("CREATE TRIGGER dbo.trLog ON dbo.Log AFTER INSERT AS SET NOCOUNT ON"));
    m_grouped->execute(
        QStringLiteral("DECLARE @t TABLE (n int)\nINSERT INTO dbo.Log OUTPUT inserted.n INTO @t VALUES (1)"));
    EXPECT_THROW(m_grouped->execute(QStringLiteral("DECLARE @t TABLE (n int NOT NULL)\nINSERT INTO dbo.Log OUTPUT NULL "
                                                   "INTO @t VALUES (2)")),
                 ServerError);
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (3)"));
    m_grouped->syncCommitted();
    EXPECT_EQ(logged(), (QStringList{"1", "3"}));
}

// New objects take growing ids, also when the group counts them off the sequence ahead: a batch
// that fails after counting off undoes that with its savepoint, and after the group's commit
// another session's objects follow the group's.
TEST_F(GroupedCommits, NewObjectsKeepGrowingIdsAcrossAFailedBatchAndAnotherSession)
{
    const auto create = [](Session &session, const char *name) {
        session.execute(QStringLiteral("CREATE PROCEDURE dbo.%1 AS SELECT 1").arg(QLatin1String(name)));
    };
    create(*m_grouped, "p1");
    EXPECT_THROW(create(*m_grouped, "p1"), ServerError); // the name is taken once the new id is counted off
    create(*m_grouped, "p2");
    create(*m_grouped, "p3");
    m_grouped->syncCommitted();
    run(QStringLiteral("CREATE PROCEDURE dbo.q1 AS SELECT 1")); // the fixture's own session
    create(*m_grouped, "p4");
    m_grouped->syncCommitted();
    QStringList byId;
    for (const QVariantList &row : rows(QStringLiteral("SELECT name FROM sysobjects WHERE xtype = 'P' ORDER BY id")))
        byId << row[0].toString();
    EXPECT_EQ(byId, (QStringList{"p1", "p2", "p3", "q1", "p4"}));
}

// A refused CREATE leaves the id sequence as it found it: where it counted off a block of values,
// the stored value goes back and the next object counts off afresh; where it took a value of a
// block counted off before, that value stays taken. Each object's id follows from the values.
TEST_F(GroupedCommits, ARefusedCreateGivesBackTheSequenceValuesItWrote)
{
    const auto create = [this](const char *name) {
        m_grouped->execute(QStringLiteral("CREATE PROCEDURE dbo.%1 AS SELECT 1").arg(QLatin1String(name)));
    };
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (1)")); // opens the group
    const qint64 start = sequence();
    create("p1"); // a block of one
    EXPECT_EQ(sequence(), start + 1);
    EXPECT_THROW(create("p1"), ServerError); // counted off a block of two, then refused
    EXPECT_EQ(sequence(), start + 1);
    create("p2"); // a block of one again, from the value given back
    create("p3"); // a block of two
    EXPECT_EQ(sequence(), start + 4);
    EXPECT_THROW(create("p2"), ServerError); // took the block's last value, wrote nothing
    EXPECT_EQ(sequence(), start + 4);
    create("p4"); // a block of four
    EXPECT_EQ(sequence(), start + 8);
    m_grouped->syncCommitted();
    EXPECT_EQ(idOf(QStringLiteral("p1")), idForSequenceValue(start));
    EXPECT_EQ(idOf(QStringLiteral("p2")), idForSequenceValue(start + 1));
    EXPECT_EQ(idOf(QStringLiteral("p3")), idForSequenceValue(start + 2));
    EXPECT_EQ(idOf(QStringLiteral("p4")), idForSequenceValue(start + 4));
    EXPECT_EQ(sequence(), start + 8);
    EXPECT_EQ(logged(), QStringList{"1"});
}

// An id that an object of an older file holds is passed over in the group as well.
TEST_F(GroupedCommits, AnIdAnOlderObjectHoldsIsPassedOver)
{
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (1)"));
    const qint64 start = sequence();
    auto older = groupedDb().prepare(QStringLiteral("INSERT INTO sysobjects (id, name, xtype, type, crdate, refdate) "
                                                    "VALUES (?, 'older', 'P', 'P', '2001-01-01', '2001-01-01')"));
    older.bind(1, idForSequenceValue(start));
    older.run();
    m_grouped->execute(QStringLiteral("CREATE PROCEDURE dbo.p1 AS SELECT 1"));
    m_grouped->syncCommitted();
    EXPECT_EQ(idOf(QStringLiteral("older")), idForSequenceValue(start));
    EXPECT_EQ(idOf(QStringLiteral("p1")), idForSequenceValue(start + 1));
}

// A CREATE that fails after its first row (here a module row left under the id it takes, which
// no release writes) cannot be undone alone without a savepoint: the whole group goes back and
// the sync says so, and no half-written object remains.
TEST_F(GroupedCommits, ACreateFailingAfterItsFirstRowTakesTheGroupBack)
{
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (1)"));
    m_grouped->execute(QStringLiteral("CREATE PROCEDURE dbo.p1 AS SELECT 1"));
    const qint64 next = sequence(); // the block of one is used up: the next CREATE counts off afresh
    auto orphan = groupedDb().prepare(QStringLiteral("INSERT INTO kovra_modules (id, definition) VALUES (?, 'x')"));
    orphan.bind(1, idForSequenceValue(next));
    orphan.run();
    EXPECT_THROW(m_grouped->execute(QStringLiteral("CREATE PROCEDURE dbo.p2 AS SELECT 2")), ServerError);
    try {
        m_grouped->syncCommitted();
        ADD_FAILURE() << "the group was committed";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message().text, QStringLiteral("The storage rolled back the batches run since the last sync: "
                                                   "none of them took effect."));
    }
    EXPECT_EQ(logged(), QStringList());
    EXPECT_EQ(rows(QStringLiteral("SELECT name FROM sysobjects WHERE xtype = 'P'")).size(), 0);
    // The session goes on with a group of its own.
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (2)"));
    m_grouped->syncCommitted();
    EXPECT_EQ(logged(), QStringList{"2"});
}

TEST_F(GroupedCommits, TheUsersTransactionStandsAloneInTheGroup)
{
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (1)"));
    m_grouped->execute(QStringLiteral("BEGIN TRANSACTION\nINSERT INTO dbo.Log VALUES (2)\nROLLBACK"));
    EXPECT_EQ(logged(), QStringList{"1"}) << "the user's BEGIN commits the batches before it";
    m_grouped->execute(QStringLiteral("BEGIN TRANSACTION\nINSERT INTO dbo.Log VALUES (3)"));
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (4)\nCOMMIT"));
    m_grouped->syncCommitted();
    EXPECT_EQ(logged(), (QStringList{"1", "3", "4"}));
    EXPECT_EQ(m_grouped->execute(QStringLiteral("SELECT @@TRANCOUNT")).items[0].rows[0][0].toInt(), 0);
}

TEST_F(GroupedCommits, AnotherDatabaseIsReachedAfterTheGroupIsCommitted)
{
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (1)"));
    // Reaching another database's tables attaches it, which SQLite does outside a transaction.
    const BatchResult other = m_grouped->execute(QStringLiteral("SELECT COUNT(*) FROM Other.dbo.sysobjects"));
    EXPECT_GT(other.items[0].rows[0][0].toInt(), 0);
    EXPECT_EQ(logged(), QStringList{"1"});
    m_grouped->execute(QStringLiteral("INSERT INTO dbo.Log VALUES (2)"));
    m_grouped->execute(QStringLiteral("USE Other"));
    EXPECT_EQ(logged(), (QStringList{"1", "2"}));
    m_grouped->execute(QStringLiteral("CREATE TABLE dbo.T (a int)"));
    m_grouped.reset(); // a session that ends commits what it holds
    auto other2 = openTrusted(QStringLiteral("Other"));
    EXPECT_EQ(
        other2->execute(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE name = 'T'")).items[0].rows[0][0].toInt(),
        1);
}

// The slow-server setting of the responsiveness tests: each command first waits the delay, and an
// interrupt ends the wait as it ends a running command.
TEST_F(LocalDbFixture, ACommandDelayHoldsEveryCommandUntilInterrupted)
{
    struct DelayReset
    {
        ~DelayReset() { localdb::setCommandDelay(0); }
    } reset;
    run(QStringLiteral("CREATE TABLE D (i int)"));

    localdb::setCommandDelay(150);
    QElapsedTimer timer;
    timer.start();
    run(QStringLiteral("INSERT INTO D VALUES (1)"));
    EXPECT_GE(timer.elapsed(), 150);

    // Left alone, the next command would wait ten minutes before it ran.
    localdb::setCommandDelay(600000);
    std::optional<localdb::ServerMessage> failure;
    std::atomic_bool done{false};
    std::thread worker([&] {
        try {
            m_session->execute(QStringLiteral("INSERT INTO D VALUES (2)"));
        } catch (const localdb::ServerError &e) {
            failure = e.message();
        }
        done.store(true);
    });
    // A request that arrives before the command starts is forgotten: repeat it until it lands.
    while (!done.load()) {
        m_session->interrupt();
        QThread::msleep(10);
    }
    worker.join();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, 3617);

    localdb::setCommandDelay(0);
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT i FROM D"))), QList<QStringList>{{QStringLiteral("1")}});
}

// The hold of the responsiveness tests: a command waits for as long as a hold stands (holds nest),
// and an interrupt ends the wait at once with the command not run.
TEST_F(LocalDbFixture, AHoldKeepsEveryCommandWaitingUntilReleasedOrInterrupted)
{
    run(QStringLiteral("CREATE TABLE H (i int)"));
    int holds = 0;
    const auto releaseAll = qScopeGuard([&holds] {
        while (holds-- > 0)
            localdb::releaseCommands();
    });
    auto hold = [&holds] {
        localdb::holdCommands();
        ++holds;
    };
    auto release = [&holds] {
        localdb::releaseCommands();
        --holds;
    };
    auto waitUntilHeld = [] {
        QElapsedTimer waited;
        waited.start();
        while (localdb::heldCommands() == 0 && waited.elapsed() < 10000)
            QThread::msleep(1);
        return localdb::heldCommands() == 1;
    };

    hold();
    hold();
    std::atomic_bool done{false};
    std::thread worker([&] {
        m_session->execute(QStringLiteral("INSERT INTO H VALUES (1)"));
        done.store(true);
    });
    ASSERT_TRUE(waitUntilHeld());
    release();
    QThread::msleep(50);
    EXPECT_FALSE(done.load()) << "the second hold still stands";
    EXPECT_EQ(localdb::heldCommands(), 1);
    release();
    worker.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(localdb::heldCommands(), 0);

    hold();
    std::optional<localdb::ServerMessage> failure;
    std::thread cancelled([&] {
        try {
            m_session->execute(QStringLiteral("INSERT INTO H VALUES (2)"));
        } catch (const localdb::ServerError &e) {
            failure = e.message();
        }
    });
    ASSERT_TRUE(waitUntilHeld());
    m_session->interrupt();
    cancelled.join();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->number, 3617);
    EXPECT_EQ(localdb::heldCommands(), 0);
    release();
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT i FROM H"))), QList<QStringList>{{QStringLiteral("1")}});
}
