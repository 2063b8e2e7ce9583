#include "ObjectOperationsFixture.h"
#include "core/common/modFSO.h"
#include "core/objects/KOVRATrigger.h"
#include "core/objects/KOVRATriggers.h"
#include "platform/base/Clock.h"
#include "platform/base/RandomSource.h"

using CheckIn = ObjectOperationsFixture;

TEST_F(CheckIn, ChangedTextRunsInTheDatabaseAndBecomesVersionTwo)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    ASSERT_TRUE(p);
    const QString item = p->DBID() + QStringLiteral(".sp");
    ASSERT_TRUE(p->CheckOut());
    EXPECT_TRUE(p->IsCheckedOutByMe());

    const QString changed = QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 2 AS two");
    ASSERT_TRUE(told([&] { return p->CheckIn(changed, QStringLiteral("second")); }));
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_EQ(serverText(QStringLiteral("P1")), changed);
    EXPECT_EQ(versions(item), 2);
    EXPECT_EQ(latestComment(item), QStringLiteral("second"));
    EXPECT_EQ(stored(item), changed) << "the store keeps the CREATE form";
    EXPECT_FALSE(p->SQLAndVSSDiffer());
    EXPECT_FALSE(p->IsCheckedOut());
}

TEST_F(CheckIn, SyntaxErrorIsReportedByTheTestAndChangesNothing)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    const QString before = serverText(QStringLiteral("P1"));
    ASSERT_TRUE(p->CheckOut());

    EXPECT_FALSE(told([&] { return p->CheckIn(QStringLiteral("CREATE PROCEDURE dbo.P1\r\nAS\r\nSELEC 2 FROM")); }));
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Syntax Error"));
    EXPECT_EQ(m_ui->lastMessage().style, Msg::Critical);
    EXPECT_FALSE(m_ui->lastMessage().text.startsWith(QStringLiteral("[Microsoft]")));
    EXPECT_TRUE(m_ui->lastMessage().text.startsWith(QStringLiteral("Incorrect syntax near")))
        << m_ui->lastMessage().text.toStdString();
    EXPECT_TRUE(m_ui->lastMessage().text.endsWith(QStringLiteral("Line 3"))) << m_ui->lastMessage().text.toStdString();
    EXPECT_EQ(serverText(QStringLiteral("P1")), before);
    EXPECT_EQ(versions(item), 1);
    EXPECT_TRUE(p->IsCheckedOutByMe());
    EXPECT_EQ(objectsNamed(QStringLiteral("sptmp%")), QStringList());
}

TEST_F(CheckIn, ServerRefusingTheAlterLeavesTheItemCheckedOut)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    ASSERT_TRUE(p->CheckOut());
    // Someone drops the procedure behind the program's back: the test still passes, the ALTER
    // does not.
    exec(QStringLiteral("DROP PROCEDURE dbo.P1"));
    const QString text = QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 2 AS two");
    const QString expected = serverError(QStringLiteral("ALTER PROCEDURE dbo.P1 AS SELECT 2 AS two"), WithLine::Shown);

    EXPECT_FALSE(told([&] { return p->CheckIn(text); }));
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Could not Check In Item"));
    EXPECT_EQ(m_ui->lastMessage().text, expected) << "the server's sentence without the driver prefix";
    EXPECT_EQ(versions(item), 1);
    EXPECT_EQ(m_vss->CheckedOutBy(item), QStringLiteral("anna"));
}

TEST_F(CheckIn, StoreRefusingAfterTheDatabaseTookTheTextTellsBothStatesAndKeepsTheText)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    ASSERT_TRUE(p->CheckOut());
    // The check-out is undone elsewhere while the user edits.
    ASSERT_TRUE(m_vss->UndoCheckout(item));
    const QString text = QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 3 AS three");

    EXPECT_FALSE(told([&] { return p->CheckIn(text); }));
    EXPECT_EQ(serverText(QStringLiteral("P1")), text) << "the database runs the new text";
    EXPECT_EQ(versions(item), 1) << "the store holds the previous version";
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Could not Check In Item"));
    EXPECT_TRUE(m_ui->lastMessage().text.contains(QStringLiteral("still holds the previous version")));
    EXPECT_TRUE(m_ui->lastMessage().text.contains(working(item)));
    EXPECT_EQ(ReadTextFile(working(item), false), text);
}

TEST_F(CheckIn, TextOfAnotherOwnerOrNameIsRefusedAfterTheTest)
{
    auto p = storedProcedure(QStringLiteral("MyProc"), QStringLiteral("SELECT 1 AS one"));
    ASSERT_TRUE(p->CheckOut());
    struct Case
    {
        const char *text;
        bool passes;
        const char *message;
    };
    const Case cases[] = {
        {"CREATE PROCEDURE [dbo].[myproc] AS SELECT 1 AS one", true, ""},
        {"CREATE PROCEDURE other.MyProc AS SELECT 1 AS one", false, "The Owner of the object cannot be changed!"},
        {"CREATE PROCEDURE dbo.OtherProc AS SELECT 1 AS one", false, "The Name of the object cannot be changed!"},
        {"CREATE VIEW dbo.MyProc AS SELECT 1 AS one", false,
         "The \"CREATE PROC\" or \"CREATE PROCEDURE\" could not be found!"},
    };
    for (const Case &c : cases) {
        m_ui->clear();
        EXPECT_EQ(told([&] { return p->TestItem(QLatin1String(c.text)); }), c.passes) << c.text;
        if (!c.passes) {
            ASSERT_EQ(m_ui->messages().size(), 1) << c.text;
            EXPECT_EQ(m_ui->lastMessage().text, QLatin1String(c.message));
            EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Syntax Error"));
        }
        EXPECT_EQ(objectsNamed(QStringLiteral("sptmp%")), QStringList()) << c.text;
    }
}

TEST_F(CheckIn, ThrowAwayNameIsDateTimeAndNumberAndATakenNameIsNeverDropped)
{
    Clock::install(std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 14), QTime(9, 5, 9))));
    RandomSource::install(std::make_unique<SequenceRandom>(std::vector<int>{7}));
    exec(QStringLiteral("CREATE PROCEDURE sptmp_20260314090509_7 AS SELECT 1 AS one"));
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString expected =
        serverError(QStringLiteral("CREATE PROCEDURE [sptmp_20260314090509_7] AS SELECT 2 AS two"), WithLine::Shown);

    EXPECT_FALSE(told([&] { return p->TestItem(QStringLiteral("CREATE PROCEDURE dbo.P1 AS SELECT 2 AS two")); }));
    EXPECT_EQ(m_ui->lastMessage().text, expected);
    EXPECT_EQ(objectsNamed(QStringLiteral("sptmp%")), QStringList{"sptmp_20260314090509_7"});
    Clock::install(nullptr);
    RandomSource::install(nullptr);
}

TEST_F(CheckIn, NewObjectIsCreatedFoundByIdAndAddedToTheStore)
{
    auto made = std::dynamic_pointer_cast<KOVRAVersionedItem>(m_db->NewItemOfType(QStringLiteral("StoredProcedure")));
    ASSERT_TRUE(made);
    const QString temp = workingFileOf(*made);
    ASSERT_TRUE(FileExists(temp));
    const QString text = QStringLiteral("CREATE PROCEDURE dbo.NewProc AS SELECT 5 AS five");

    ASSERT_TRUE(told([&] { return made->CheckIn(text, QStringLiteral("first")); }));
    const QString id = idOf(QStringLiteral("NewProc"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(made->DBID(), id);
    EXPECT_FALSE(made->IsNew());
    EXPECT_TRUE(made->InSQL());
    EXPECT_TRUE(made->InVSS());
    EXPECT_EQ(stored(id + QStringLiteral(".sp")), text);
    EXPECT_EQ(latestComment(id + QStringLiteral(".sp")), QStringLiteral("first"));
    EXPECT_FALSE(FileExists(temp)) << "the temporary file is gone";
    EXPECT_EQ(m_db->StoredProcedures()->Item(id), made) << "the collection took the new object";
    EXPECT_EQ(objectsNamed(QStringLiteral("sptmp%")), QStringList());
}

TEST_F(CheckIn, NewObjectRefusals)
{
    exec(QStringLiteral("CREATE PROCEDURE dbo.Taken AS SELECT 1 AS one"));
    struct Case
    {
        const char *text;
        const char *message; // "" for the server's own sentence
    };
    const Case cases[] = {
        {"CREATE PROCEDURE [dbo].[Taken] AS SELECT 2 AS two",
         "Item Name specified ('[dbo].[Taken]') already exists in the database!"},
        // The test creates the throw-away copy without the owner; the real creation fails.
        {"CREATE PROCEDURE nobody.Fresh AS SELECT 1 AS one", ""},
    };
    for (const Case &c : cases) {
        auto made = m_db->StoredProcedures()->newItem();
        m_ui->clear();
        EXPECT_FALSE(told([&] { return made->CheckIn(QLatin1String(c.text)); })) << c.text;
        EXPECT_TRUE(made->IsNew());
        ASSERT_FALSE(m_ui->messages().isEmpty()) << c.text;
        if (*c.message)
            EXPECT_EQ(m_ui->lastMessage().text, QLatin1String(c.message));
        else
            EXPECT_EQ(m_ui->lastMessage().text, serverError(QLatin1String(c.text), WithLine::Shown));
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Could not Check In Item"));
        EXPECT_FALSE(m_ui->lastMessage().text.startsWith(QStringLiteral("[Microsoft]")));
    }
    EXPECT_EQ(idOf(QStringLiteral("Fresh")), QString());
}

TEST_F(CheckIn, NewObjectTheStoreRefusesStaysInTheDatabaseWithItsTextKept)
{
    auto made = m_db->StoredProcedures()->newItem();
    const QString text = QStringLiteral("CREATE PROCEDURE dbo.Lonely AS SELECT 1 AS one");
    // With the store connection gone, the add fails after the database created the object.
    m_vss->CloseConnection();
    EXPECT_FALSE(told([&] { return made->CheckIn(text); }));
    const QString id = idOf(QStringLiteral("Lonely"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_FALSE(made->IsNew());
    EXPECT_TRUE(made->InSQL());
    EXPECT_FALSE(made->InVSS());
    EXPECT_EQ(m_db->StoredProcedures()->Item(id, false, true), made);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Could not Check In Item"));
    EXPECT_TRUE(m_ui->lastMessage().text.contains(QStringLiteral("was created in the database")));
    EXPECT_EQ(ReadTextFile(working(id + QStringLiteral(".sp")), false), text);
}

TEST_F(CheckIn, CheckOutAndUndoOfANewObjectDoNothing)
{
    auto made = m_db->StoredProcedures()->newItem();
    EXPECT_FALSE(made->CheckOut());
    EXPECT_FALSE(made->UndoCheckout());
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

TEST_F(CheckIn, UndoCheckoutFetchesTheLatestVersion)
{
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    EXPECT_FALSE(p->UndoCheckout()) << "not checked out";
    ASSERT_TRUE(p->CheckOut());
    OverwriteTextFile(working(item), QStringLiteral("edited"));
    EXPECT_TRUE(p->UndoCheckout());
    EXPECT_FALSE(p->IsCheckedOut());
    EXPECT_EQ(ReadTextFile(working(item), false), stored(item));
}

TEST_F(CheckIn, NewTriggerFindsItsTable)
{
    exec(QStringLiteral("CREATE TABLE dbo.Orders (id int)"));
    reloaded(QStringLiteral("Triggers"));
    auto made = std::dynamic_pointer_cast<KOVRATrigger>(m_db->Triggers()->newItem());
    ASSERT_TRUE(made);
    EXPECT_FALSE(told([&] {
        return made->CheckIn(QStringLiteral("CREATE TRIGGER trgA ON dbo.Nowhere FOR INSERT AS SELECT 1 AS one"));
    }));
    EXPECT_EQ(made->ParentTableDBID(), QString()) << "a failed first check-in looks nothing up";
    ASSERT_TRUE(told([&] {
        return made->CheckIn(QStringLiteral("CREATE TRIGGER trgA ON dbo.Orders FOR INSERT AS SELECT 1 AS one"));
    }));
    EXPECT_EQ(made->ParentTableDBID(), idOf(QStringLiteral("Orders")));
}

TEST_F(CheckIn, TextWithoutOwnerIsQualifiedWithTheObjectsOwner)
{
    // The connection's database user is not dbo here, so the owner is written into the text.
    ASSERT_NE(m_sql->DatabaseUserName().toLower(), QStringLiteral("dbo"));
    auto p = storedProcedure(QStringLiteral("P1"), QStringLiteral("SELECT 1 AS one"));
    const QString item = p->DBID() + QStringLiteral(".sp");
    ASSERT_TRUE(p->CheckOut());
    ASSERT_TRUE(
        told([&] { return p->CheckIn(QStringLiteral("/* CREATE */ CREATE PROCEDURE P1 AS SELECT 2 AS two")); }));
    EXPECT_EQ(stored(item), QStringLiteral("/* CREATE */ CREATE PROCEDURE [dbo].[P1] AS SELECT 2 AS two"));
    EXPECT_EQ(serverText(QStringLiteral("P1")), stored(item));
}

namespace {

// One kind's first text and changed text; the throw-away copy and its drop use the kind's own
// statements.
struct KindCase
{
    const char *collection;
    const char *name;
    const char *first;
    const char *changed;
};

class CheckInEveryKind : public ObjectOperationsFixture, public ::testing::WithParamInterface<KindCase>
{
};

} // namespace

TEST_P(CheckInEveryKind, NewThenChangedTextLeavesNoThrowAwayObject)
{
    exec(QStringLiteral("CREATE TABLE dbo.Orders (id int)"));
    const KindCase c = GetParam();
    const auto collection = std::dynamic_pointer_cast<KOVRAVersionedCollection>(reloaded(QLatin1String(c.collection)));
    ASSERT_TRUE(collection);
    auto made = collection->newItem();
    ASSERT_TRUE(told([&] { return made->CheckIn(QLatin1String(c.first)); })) << m_ui->lastMessage().text.toStdString();
    const QString id = idOf(QLatin1String(c.name));
    ASSERT_EQ(made->DBID(), id);
    ASSERT_TRUE(made->CheckOut());
    ASSERT_TRUE(told([&] { return made->CheckIn(QLatin1String(c.changed)); }))
        << m_ui->lastMessage().text.toStdString();
    EXPECT_EQ(serverText(QLatin1String(c.name)), QLatin1String(c.changed));
    EXPECT_EQ(versions(id + made->FileExtension()), 2);
    EXPECT_EQ(objectsNamed(QStringLiteral("sptmp%")), QStringList());
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CheckInEveryKind,
    ::testing::Values(KindCase{"Views", "V1", "CREATE VIEW dbo.V1 AS SELECT id FROM dbo.Orders",
                               "CREATE VIEW dbo.V1 AS SELECT id AS ident FROM dbo.Orders"},
                      KindCase{"UserDefinedFunctions", "F1",
                               "CREATE FUNCTION dbo.F1 () RETURNS int AS BEGIN RETURN 1 END",
                               "CREATE FUNCTION dbo.F1 () RETURNS int AS BEGIN RETURN 2 END"},
                      KindCase{"Triggers", "TR1", "CREATE TRIGGER dbo.TR1 ON dbo.Orders FOR INSERT AS SELECT 1 AS one",
                               "CREATE TRIGGER dbo.TR1 ON dbo.Orders FOR INSERT, UPDATE AS SELECT 1 AS one"},
                      KindCase{"StoredProcedures", "P1", "CREATE PROC dbo.P1 AS SELECT 1 AS one",
                               "CREATE PROC dbo.P1 @a int AS SELECT @a AS a"}),
    [](const auto &info) { return std::string(info.param.collection); });

TEST_F(CheckIn, NewObjectsOpenedInTheSameSecondWithTheSameNumberKeepTheirOwnFiles)
{
    Clock::install(std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 14), QTime(9, 5, 9))));
    RandomSource::install(std::make_unique<SequenceRandom>(std::vector<int>{7, 7, 8}));
    auto first = m_db->StoredProcedures()->newItem();
    const QString firstFile = workingFileOf(*first);
    const QString text = QStringLiteral("CREATE PROCEDURE dbo.First AS SELECT 1 AS one");
    OverwriteTextFile(firstFile, text);

    {
        KOVRAStoredProcedure second;
        second.SetActiveDBConnection(m_sql);
        second.SetActiveVSSConnection(m_vss);
        second.SetIsNew(true);
        EXPECT_NE(workingFileOf(second), firstFile);
        EXPECT_TRUE(workingFileOf(second).endsWith(QStringLiteral("StoredProcedure_20260314090509_8.sp")));
        EXPECT_EQ(ReadTextFile(firstFile, false), text) << "the first object's unsaved text is not emptied";
    }
    EXPECT_EQ(ReadTextFile(firstFile, false), text) << "nor deleted when the other object ends";
    Clock::install(nullptr);
    RandomSource::install(nullptr);
}
