#include "LocalDbFixture.h"
#include "platform/base/Clock.h"
#include "platform/localdb/EmbeddedSession.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/types/SqlTypes.h"

using namespace localdb;

namespace {

QString helpText(LocalDbFixture *, const QList<QVariantList> &rows)
{
    QString joined;
    for (const auto &row : rows)
        joined += row[0].toString();
    return joined;
}

class Ddl : public LocalDbFixture
{
protected:
    QString textOf(const QString &name)
    {
        return helpText(this, rows(QStringLiteral("EXEC sp_helptext N'%1'").arg(name)));
    }
    int count(const QString &where)
    {
        return rows(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE ") + where)[0][0].toInt();
    }
};

} // namespace

TEST_F(Ddl, ObjectIdsArePositiveDistinctAndLarge)
{
    loadSampleObjects();
    // The sample's objects, its tables' two primary keys and the default of one of their columns.
    const auto ids = rows(QStringLiteral("SELECT id FROM sysobjects WHERE xtype <> 'S'"));
    ASSERT_EQ(ids.size(), 13);
    QSet<qint64> seen;
    for (const auto &row : ids) {
        const qint64 id = row[0].toLongLong();
        EXPECT_GT(id, 1000);
        EXPECT_LE(id, 2147483647);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 13);
}

// New objects take growing ids (the catalogue's id-keyed tables grow at their end), and an id that
// an object of an older file already holds is passed over, not refused.
TEST_F(Ddl, ObjectIdsGrowAndPassOverOneAlreadyTaken)
{
    run(QStringLiteral("CREATE PROCEDURE dbo.first AS SELECT 1"));
    // The id the next object would get: a CREATE undone gives it back.
    run(QStringLiteral("BEGIN TRANSACTION"));
    run(QStringLiteral("CREATE PROCEDURE dbo.probe AS SELECT 1"));
    const qint64 next = idOf(QStringLiteral("dbo.probe")).toLongLong();
    run(QStringLiteral("ROLLBACK"));
    EXPECT_GT(next, idOf(QStringLiteral("dbo.first")).toLongLong());
    auto *session = dynamic_cast<EmbeddedSession *>(m_session.get());
    ASSERT_NE(session, nullptr);
    auto older = session->context().db().prepare(
        QStringLiteral("INSERT INTO sysobjects (id, name, xtype, type, crdate, refdate) "
                       "VALUES (?, 'older', 'P', 'P', '2001-01-01', '2001-01-01')"));
    older.bind(1, next);
    older.run();

    run(QStringLiteral("CREATE PROCEDURE dbo.second AS SELECT 2"));
    const qint64 second = idOf(QStringLiteral("dbo.second")).toLongLong();
    EXPECT_GT(second, next);
    EXPECT_EQ(rows(QStringLiteral("SELECT OBJECT_NAME(%1), OBJECT_NAME(%2)").arg(next).arg(second)),
              (QList<QVariantList>{{QStringLiteral("older"), QStringLiteral("second")}}));
}

TEST_F(Ddl, ModuleTextIsKeptAsSubmitted)
{
    const QString text =
        QStringLiteral("-- leading comment\r\n\r\nCREATE   VIEW [dbo].[vwA]\r\nAS\r\n\tSELECT 1 AS one  \r\n\r\n");
    run(text);
    EXPECT_EQ(textOf(QStringLiteral("vwA")), text);
    EXPECT_EQ(textOf(QStringLiteral("[dbo].[vwA]")), text);
}

TEST_F(Ddl, AlteredModuleReadsBackWithItsFirstAlterAsCreate)
{
    run(QStringLiteral("CREATE PROCEDURE uspA AS SELECT 1"));
    const QString id = idOf(QStringLiteral("uspA"));
    run(QStringLiteral("/* ALTER here stays */\nalter  PROCEDURE uspA @x int AS SELECT 'ALTER' -- ALTER\n"));
    EXPECT_EQ(textOf(QStringLiteral("uspA")),
              QStringLiteral("/* ALTER here stays */\nCREATE  PROCEDURE uspA @x int AS SELECT 'ALTER' -- ALTER\n"));
    EXPECT_EQ(idOf(QStringLiteral("uspA")), id);
    const auto params = rows(QStringLiteral("SELECT name FROM syscolumns WHERE id = %1").arg(id));
    EXPECT_EQ(texts(params), (QList<QStringList>{{QStringLiteral("@x")}}));
}

TEST_F(Ddl, CreateOrAlterCreatesThenAltersInPlace)
{
    run(QStringLiteral("CREATE OR ALTER PROCEDURE uspA @x int = DEFAULT AS SELECT @x"));
    const QString id = idOf(QStringLiteral("uspA"));
    EXPECT_FALSE(id.isEmpty());
    run(QStringLiteral("create or  alter PROCEDURE uspA @y int AS SELECT @y + 1"));
    EXPECT_EQ(idOf(QStringLiteral("uspA")), id);
    EXPECT_EQ(textOf(QStringLiteral("uspA")), QStringLiteral("CREATE PROCEDURE uspA @y int AS SELECT @y + 1"));
    EXPECT_EQ(texts(rows(QStringLiteral("EXEC uspA 1"))), (QList<QStringList>{{QStringLiteral("2")}}));
    run(QStringLiteral("CREATE OR ALTER VIEW vwA AS SELECT 1 AS one"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT one FROM vwA"))), (QList<QStringList>{{QStringLiteral("1")}}));
    EXPECT_EQ(fail(QStringLiteral("SELECT 1\nCREATE OR ALTER VIEW vwB AS SELECT 1 AS one")).number, 111);
}

TEST_F(Ddl, HelpTextSplitsLinesLongerThan255Characters)
{
    struct Case
    {
        int lineLength;
        QList<int> rowLengths;
    };
    const Case cases[] = {{10, {12, 10}}, {253, {255, 10}}, {255, {255, 2, 10}}, {600, {255, 255, 92, 10}}};
    int n = 0;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("uspLong%1").arg(++n);
        const QString header = QStringLiteral("CREATE PROC %1 AS\r\n").arg(name);
        const QString line = QStringLiteral("--") + QString(c.lineLength - 2, u'x') + QStringLiteral("\r\n");
        const QString text = header + line + QStringLiteral("SELECT 1\r\n");
        run(text);
        const auto r = rows(QStringLiteral("sp_helptext  '[dbo].[%1]'").arg(name));
        QList<int> lengths;
        for (const auto &row : r)
            lengths << int(row[0].toString().size());
        QList<int> expected{int(header.size())};
        expected << c.rowLengths;
        EXPECT_EQ(lengths, expected) << c.lineLength;
        EXPECT_EQ(helpText(this, r), text);
    }
}

TEST_F(Ddl, HelpTextColumnIsNamedText)
{
    run(QStringLiteral("CREATE PROC uspA AS SELECT 1"));
    for (const char *call : {"EXEC master..sp_helptext 'uspA'", "EXECUTE [dbo].[sp_helptext] @objname = N'dbo.uspA'",
                             "exec sp_helptext uspA"})
        EXPECT_EQ(texts(rows(QString::fromUtf8(call))), (QList<QStringList>{{"CREATE PROC uspA AS SELECT 1"}})) << call;
    const BatchResult result = run(QStringLiteral("sp_helptext 'uspA'"));
    ASSERT_EQ(result.items.size(), 1);
    ASSERT_EQ(result.items[0].columns.size(), 1);
    EXPECT_EQ(result.items[0].columns[0].name, QStringLiteral("Text"));
    EXPECT_EQ(result.items[0].columns[0].type, ColumnType::NVarChar);
    EXPECT_EQ(result.items[0].columns[0].size, 255);
}

TEST_F(Ddl, ConditionalDropScriptsDropOnlyTheirKind)
{
    loadSampleObjects();
    struct Case
    {
        const char *name;
        const char *tail;
    };
    const Case cases[] = {
        {"uspGetCustomer", "') AND OBJECTPROPERTY(id, N'IsProcedure') = 1) \r\n\t DROP PROCEDURE "},
        {"vwCustomerOrders", "') AND OBJECTPROPERTY(id, N'IsView') = 1) \r\n\t DROP VIEW "},
        {"fnOrdersOf", "') AND xtype IN (N'FN', N'IF', N'TF') ) \r\n\t DROP FUNCTION "},
        {"trOrdersInsert", "') AND OBJECTPROPERTY(id, N'IsTrigger') = 1) \r\n\t DROP TRIGGER "},
    };
    const QString head = QStringLiteral("IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'");
    for (const Case &c : cases) {
        const QString q = QStringLiteral("[dbo].[%1]").arg(QString::fromUtf8(c.name));
        // Another kind's script leaves the object alone.
        const Case &other = cases[(&c - cases + 1) % 4];
        EXPECT_TRUE(run(head + q + QString::fromUtf8(other.tail) + q).items.isEmpty());
        EXPECT_FALSE(idOf(QString::fromUtf8(c.name)).isEmpty()) << c.name;
        run(head + q + QString::fromUtf8(c.tail) + q);
        EXPECT_TRUE(idOf(QString::fromUtf8(c.name)).isEmpty()) << c.name;
        // Running it again finds nothing and does nothing.
        EXPECT_TRUE(run(head + q + QString::fromUtf8(c.tail) + q).items.isEmpty());
    }
}

TEST_F(Ddl, FunctionProbeCreatesAndDrops)
{
    EXPECT_TRUE(run(QStringLiteral("CREATE FUNCTION udfCheck_SQL_SERVER_VERSION () RETURNS INT AS BEGIN RETURN 1 END"))
                    .items.isEmpty());
    EXPECT_EQ(count(QStringLiteral("xtype = 'FN'")), 1);
    run(QStringLiteral("DROP FUNCTION udfCheck_SQL_SERVER_VERSION"));
    EXPECT_EQ(count(QStringLiteral("xtype = 'FN'")), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM syscolumns WHERE name = ''"))[0][0].toInt(), 0);
}

TEST_F(Ddl, ThrowAwayCopyIsCreatedAndDroppedInOneCheck)
{
    run(QStringLiteral("CREATE PROCEDURE [sptmp_20261214051700_17] AS SELECT 1"));
    run(QStringLiteral("IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[sptmp_20261214051700_17]') "
                       "AND OBJECTPROPERTY(id, N'IsProcedure') = 1) \r\n\t DROP PROCEDURE [sptmp_20261214051700_17]"));
    EXPECT_EQ(count(QStringLiteral("name LIKE 'sptmp%'")), 0);
}

TEST_F(Ddl, DroppingATableDropsItsTriggersAndColumns)
{
    loadSampleObjects();
    const QString orders = idOf(QStringLiteral("Orders"));
    run(QStringLiteral("DROP TABLE dbo.Orders"));
    EXPECT_EQ(count(QStringLiteral("xtype = 'TR'")), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM syscolumns WHERE id = %1").arg(orders))[0][0].toInt(), 0);
}

TEST_F(Ddl, AlterOfTriggerChangesItsEvents)
{
    loadSampleObjects();
    run(QStringLiteral("ALTER TRIGGER trOrdersInsert ON Orders FOR DELETE AS PRINT 1"));
    const auto r = rows(QStringLiteral("SELECT OBJECTPROPERTY(id, 'ExecIsInsertTrigger'), OBJECTPROPERTY(id, "
                                       "'ExecIsDeleteTrigger') FROM sysobjects WHERE name = 'trOrdersInsert'"));
    EXPECT_EQ(texts(r), (QList<QStringList>{{QStringLiteral("0"), QStringLiteral("1")}}));
}

TEST_F(Ddl, ParseOnlyChecksWithoutRunning)
{
    ServerMessage error;
    EXPECT_TRUE(m_session->parseOnly(QStringLiteral("CREATE PROCEDURE uspA AS SELECT 1"), &error));
    EXPECT_FALSE(m_session->parseOnly(QStringLiteral("CREATE PROCEDURE uspA AS SELECT 'x"), &error));
    EXPECT_EQ(error.number, 105);
    EXPECT_TRUE(idOf(QStringLiteral("uspA")).isEmpty());

    run(QStringLiteral("SET PARSEONLY ON"));
    EXPECT_TRUE(run(QStringLiteral("CREATE PROCEDURE uspA AS SELECT 1")).items.isEmpty());
    EXPECT_TRUE(run(QStringLiteral("SELECT 1")).items.isEmpty());
    run(QStringLiteral("SET PARSEONLY OFF"));
    EXPECT_TRUE(idOf(QStringLiteral("uspA")).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT 1")).size(), 1);
}

TEST_F(Ddl, UseSwitchesDatabaseAndPrintGivesMessages)
{
    const BatchResult result = run(QStringLiteral("USE master\nPRINT 'hello'\nPRINT N'it''s'"));
    ASSERT_EQ(result.items.size(), 3);
    EXPECT_EQ(result.items[0].message.number, 5701);
    EXPECT_EQ(result.items[0].message.text, QStringLiteral("Changed database context to 'master'."));
    EXPECT_EQ(result.items[1].kind, ResultItem::Message);
    EXPECT_EQ(result.items[1].message.text, QStringLiteral("hello"));
    EXPECT_EQ(result.items[1].message.severity, 0);
    EXPECT_EQ(result.items[1].message.line, 2);
    EXPECT_EQ(result.items[2].message.text, QStringLiteral("it's"));
    EXPECT_EQ(m_session->database(), QStringLiteral("master"));
}

TEST_F(Ddl, SessionsOfTheSameDatabaseSeeEachOthersObjects)
{
    auto other = openTrusted();
    other->execute(QStringLiteral("CREATE PROCEDURE uspShared AS SELECT 1"));
    EXPECT_FALSE(idOf(QStringLiteral("uspShared")).isEmpty());
    try {
        other->execute(QStringLiteral("CREATE PROCEDURE uspShared AS SELECT 2"));
        FAIL();
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message().number, 2714);
    }
}

TEST_F(Ddl, HeaderOptionsAreAccepted)
{
    const char *const batches[] = {
        "CREATE PROCEDURE uspOpt1 @a int = -1, @b varchar(max) = 'x' WITH RECOMPILE, ENCRYPTION AS SELECT 1",
        "CREATE PROC uspOpt2 (@a int OUT) WITH EXECUTE AS OWNER FOR REPLICATION AS SELECT 1",
        "CREATE VIEW vwOpt (a, b) WITH SCHEMABINDING AS SELECT 1 AS a, 2 AS b",
        "CREATE FUNCTION fnOpt () RETURNS nvarchar(10) WITH SCHEMABINDING AS BEGIN RETURN N'x' END",
        "CREATE TRIGGER trOpt ON T WITH ENCRYPTION AFTER UPDATE, DELETE NOT FOR REPLICATION AS PRINT 1",
    };
    run(QStringLiteral("CREATE TABLE T (a int)"));
    for (const char *batch : batches)
        EXPECT_TRUE(run(QString::fromUtf8(batch)).items.isEmpty()) << batch;
    EXPECT_EQ(count(QStringLiteral("name LIKE '%Opt%'")), 5);
    EXPECT_EQ(
        texts(rows(QStringLiteral("SELECT length FROM syscolumns WHERE id = OBJECT_ID('uspOpt1') ORDER BY colid"))),
        (QList<QStringList>{{"4"}, {"-1"}}));
    const BatchResult printed = run(QStringLiteral("PRINT 'a' + 'b'"));
    ASSERT_EQ(printed.items.size(), 1);
    EXPECT_EQ(printed.items[0].message.text, QStringLiteral("ab"));
}

// A module's parameters and text chunks are replaced, not added to, whether it is created, altered
// or dropped and created again.
TEST_F(Ddl, ModulesKeepOneSetOfColumnAndTextRows)
{
    const auto counts = [&](const QString &name) {
        const QString id = idOf(name);
        return texts(rows(QStringLiteral("SELECT (SELECT COUNT(*) FROM syscolumns WHERE id = %1), (SELECT COUNT(*) "
                                         "FROM syscomments WHERE id = %1)")
                              .arg(id)));
    };
    run(QStringLiteral("CREATE PROCEDURE dbo.pRows @a int, @b int AS SELECT @a + @b"));
    EXPECT_EQ(counts(QStringLiteral("dbo.pRows")), (QList<QStringList>{{"2", "1"}}));
    run(QStringLiteral("ALTER PROCEDURE dbo.pRows @a int AS SELECT @a"));
    EXPECT_EQ(counts(QStringLiteral("dbo.pRows")), (QList<QStringList>{{"1", "1"}}));
    run(QStringLiteral("CREATE OR ALTER PROCEDURE dbo.pRows @a int, @b int, @c int AS SELECT @a"));
    EXPECT_EQ(counts(QStringLiteral("dbo.pRows")), (QList<QStringList>{{"3", "1"}}));
    run(QStringLiteral("DROP PROCEDURE dbo.pRows"));
    run(QStringLiteral("CREATE PROCEDURE dbo.pRows AS SELECT 1"));
    EXPECT_EQ(counts(QStringLiteral("dbo.pRows")), (QList<QStringList>{{"0", "1"}}));
    EXPECT_EQ(textOf(QStringLiteral("dbo.pRows")), QStringLiteral("CREATE PROCEDURE dbo.pRows AS SELECT 1"));
}

namespace {

// Puts the system clock back however a test ends.
struct ClockGuard
{
    ~ClockGuard() { Clock::install(nullptr); }
};

// A datetime column reads as a date and time, GETDATE() as the text the server keeps.
QDateTime serverTime(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    return QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

// Creation dates and GETDATE() read the program's clock: a fixed one exactly, the system clock as
// the local time of the moment they are asked.
TEST_F(Ddl, CreationDatesAndGetDateReadTheClock)
{
    ClockGuard guard;
    const QDateTime fixed(QDate(2026, 12, 14), QTime(9, 5, 3, 250));
    Clock::install(std::make_unique<FixedClock>(fixed));
    run(QStringLiteral("CREATE PROCEDURE dbo.pFixed AS SELECT 1"));
    const auto stamped = rows(QStringLiteral("SELECT crdate, refdate, GETDATE() FROM sysobjects WHERE name = 'pFixed'"));
    ASSERT_EQ(stamped.size(), 1);
    for (const QVariant &value : stamped[0])
        EXPECT_EQ(serverTime(value), fixed) << value.toString().toStdString();

    Clock::install(nullptr);
    const QDateTime before = QDateTime::currentDateTime();
    run(QStringLiteral("CREATE PROCEDURE dbo.pNow AS SELECT 1"));
    const auto now = rows(QStringLiteral("SELECT crdate, GETDATE(), GETDATE() FROM sysobjects WHERE name = 'pNow'"));
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_EQ(now.size(), 1);
    for (const QVariant &value : now[0]) {
        const QDateTime t = serverTime(value);
        ASSERT_TRUE(t.isValid()) << value.toString().toStdString();
        EXPECT_LE(before, t);
        EXPECT_LE(t, after);
    }
}

// Type names are found in any case, synonyms included; names that merely look alike are not.
TEST(SqlTypeNames, FoundInAnyCaseWithTheirSynonyms)
{
    const std::pair<QString, const char *> cases[] = {
        {QStringLiteral("int"), "int"},
        {QStringLiteral("INT"), "int"},
        {QStringLiteral("Integer"), "int"},
        {QStringLiteral("DEC"), "decimal"},
        {QStringLiteral("RowVersion"), "timestamp"},
        {QStringLiteral("character"), "char"},
        {QStringLiteral("NVarChar"), "nvarchar"},
        {QStringLiteral("SQL_VARIANT"), "sql_variant"},
        {QStringLiteral("datetime2"), "datetime2"},
        {QStringLiteral("sysname"), "sysname"},
        {QString(), nullptr},
        {QStringLiteral("intx"), nullptr},
        {QStringLiteral("n varchar"), nullptr},
        {QStringLiteral("XML"), "xml"},
        {QStringLiteral("geometry"), nullptr},
        {QStringLiteral("\u0131nt"), nullptr}, // a dotless i
        {QStringLiteral("uniqueidentifieruniqueidentifier1"), nullptr},
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name.toStdString());
        const SqlType *type = SqlTypes::find(name);
        if (!expected) {
            EXPECT_EQ(type, nullptr);
            continue;
        }
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->name, expected);
    }
}
