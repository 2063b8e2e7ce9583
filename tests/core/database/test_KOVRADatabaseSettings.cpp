#include "DatabaseFixture.h"
#include "support/QtPrinters.h"

#include <QSet>
#include <functional>

namespace {

using Getter = std::function<QString(const KOVRADatabase &)>;
QString text(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
QString text(qint32 n)
{
    return QString::number(n);
}
QString text(const QString &s)
{
    return s;
}
QString text(ChildWindowShow s)
{
    return text(qint32(s));
}

#define GET(Property) [](const KOVRADatabase &db) { return text(db.Property()); }
#define GET_NUMBER(Setting) [](const KOVRADatabase &db) { return text(db.Settings().number(DatabaseSetting::Setting)); }
#define GET_FLAG(Setting) [](const KOVRADatabase &db) { return text(db.Settings().flag(DatabaseSetting::Setting)); }
#define GET_TEXT(Setting) [](const KOVRADatabase &db) { return text(db.Settings().text(DatabaseSetting::Setting)); }

struct Setting
{
    const char *property;
    Getter get;
    QString fallback;
};

// Every setting with its default, as read from a registry that has no settings key at all.
const Setting kSettings[] = {
    {"OpenMostRecent", GET(OpenMostRecent), "false"},
    {"WindowHeight", GET(WindowHeight), "8580"},
    {"WindowWidth", GET(WindowWidth), "10320"},
    {"WindowState", GET(WindowState), "0"},
    {"DBTWidth", GET(DBTWidth), "2865"},
    {"DBTVisible", GET(DBTVisible), "true"},
    {"ExtraPanelVisible", GET(ExtraPanelVisible), "true"},
    {"ExtraPanelHeight", GET(ExtraPanelHeight), "-1"},
    {"diffRect", [](const KOVRADatabase &db) { return db.Settings().diffRect(); }, "100, 100, 600, 400"},
    {"diffLeft", GET_NUMBER(DiffLeft), "100"},
    {"diffTop", GET_NUMBER(DiffTop), "100"},
    {"diffRight", GET_NUMBER(DiffRight), "600"},
    {"diffBottom", GET_NUMBER(DiffBottom), "400"},
    {"diffMaximized", GET_FLAG(DiffMaximized), "false"},
    {"ShowMainStatusBar", GET(ShowMainStatusBar), "true"},
    {"ShowDescriptionPrompt", GET(ShowDescriptionPrompt), "false"},
    {"ShowDescriptionInDBT", GET(ShowDescriptionInDBT), "false"},
    {"ShowOwnerNameInName", GET(ShowOwnerNameInName), "false"},
    {"ShowOwnerNameInProp", GET(ShowOwnerNameInProp), "false"},
    {"DocGenType", GET_NUMBER(DocGenType), "0"},
    {"DocGenFileName", GET_TEXT(DocGenFileName), ""},
    {"DocGenTempalte", GET_TEXT(DocGenTempalte), ""},
    {"ShowSaveChangesNew", GET(ShowSaveChangesNew), "true"},
    {"ShowSaveChangesEdit", GET(ShowSaveChangesEdit), "true"},
    {"ShowSaveChangesPermission", GET(ShowSaveChangesPermission), "0"},
    {"SaveChangesEditDefault", GET(SaveChangesEditDefault), "0"},
    {"SaveChangesNewDefault", GET(SaveChangesNewDefault), "0"},
    {"ShowPermissionsOnNewObjectCreate", GET(ShowPermissionsOnNewObjectCreate), "false"},
    {"ShowCommentPrompt", GET(ShowCommentPrompt), "true"},
    {"ChildWindowState", GET(ChildWindowState), "0"},
    {"ChildWindowWidth", GET(ChildWindowWidth), "5000"},
    {"ChildWindowHeight", GET(ChildWindowHeight), "5000"},
    {"ShowPermissionsInDBT", GET(ShowPermissionsInDBT), "0"},
    {"ShowPermissionsInEditor", GET(ShowPermissionsInEditor), "0"},
};

using SettingsTest = DatabaseFixture;

TEST_F(SettingsTest, EverySettingReadsItsDefaultFromAnEmptyRegistry)
{
    for (const Setting &s : kSettings)
        EXPECT_EQ(s.get(*m_db), s.fallback) << s.property;
    EXPECT_FALSE(QFile::exists(m_registryPath)) << "reading never writes";
}

struct Change
{
    const char *property;
    std::function<void(KOVRADatabase &)> set;
    Getter get;
    const char *valueName;
    QString storedText; // what the registry holds afterwards
    QString readBack;
};

#define CHANGE(Property, Setter, Value, ValueName, Stored, ReadBack)                                                   \
    Change                                                                                                             \
    {                                                                                                                  \
#Property, [](KOVRADatabase & db) { db.Setter(Value); }, GET(Property), ValueName, Stored, ReadBack            \
    }

// A setting without a member of its own on the database object, changed through its table.
// clang-format off
#define CHANGE_IN_TABLE(Setting, Setter, Get, Value, ValueName, Stored, ReadBack)                                      \
    Change{#Setting, [](KOVRADatabase &db) { db.Settings().Setter(DatabaseSetting::Setting, Value); }, Get(Setting),    \
           ValueName, Stored, ReadBack}
// clang-format on

// Every setting written with a value other than its default, the text it is stored as, and what
// it reads back as.
const Change kChanges[] = {
    CHANGE(OpenMostRecent, SetOpenMostRecent, true, "ProjectToOpen", "1", "true"),
    CHANGE(WindowHeight, SetWindowHeight, 9000, "WinHeight", "9000", "9000"),
    CHANGE(WindowWidth, SetWindowWidth, 12000, "WinWidth", "12000", "12000"),
    CHANGE(WindowState, SetWindowState, 2, "WinState", "2", "2"),
    CHANGE(DBTWidth, SetDBTWidth, 3000, "DatabaseListWidth", "3000", "3000"),
    CHANGE(DBTVisible, SetDBTVisible, false, "DatabaseList", "0", "false"),
    CHANGE(ExtraPanelVisible, SetExtraPanelVisible, false, "ExtraInfo", "0", "false"),
    CHANGE(ExtraPanelHeight, SetExtraPanelHeight, 240, "ExtraInfoHeight", "240", "240"),
    CHANGE_IN_TABLE(DiffLeft, setNumber, GET_NUMBER, 50, "DiffLeft", "50", "50"),
    CHANGE_IN_TABLE(DiffTop, setNumber, GET_NUMBER, 60, "DiffTop", "60", "60"),
    CHANGE_IN_TABLE(DiffRight, setNumber, GET_NUMBER, 700, "DiffRight", "700", "700"),
    CHANGE_IN_TABLE(DiffBottom, setNumber, GET_NUMBER, 500, "DiffBottom", "500", "500"),
    CHANGE_IN_TABLE(DiffMaximized, setFlag, GET_FLAG, true, "DiffMax", "1", "true"),
    CHANGE(ShowMainStatusBar, SetShowMainStatusBar, false, "ShowMainStatusBar", "0", "false"),
    CHANGE(ShowDescriptionPrompt, SetShowDescriptionPrompt, true, "ShowDescriptionPrompt", "1", "true"),
    CHANGE(ShowDescriptionInDBT, SetShowDescriptionInDBT, true, "ShowDescriptionInDBT", "1", "true"),
    CHANGE(ShowOwnerNameInName, SetShowOwnerNameInName, true, "ItemOwnerName", "1", "true"),
    CHANGE(ShowOwnerNameInProp, SetShowOwnerNameInProp, true, "ItemPropOwnerName", "1", "true"),
    CHANGE_IN_TABLE(DocGenType, setNumber, GET_NUMBER, 1, "DocGenType", "1", "1"),
    CHANGE_IN_TABLE(DocGenFileName, setText, GET_TEXT, QStringLiteral("/docs/db.html"), "DocGenFileName",
                    "/docs/db.html", "/docs/db.html"),
    CHANGE_IN_TABLE(DocGenTempalte, setText, GET_TEXT, QStringLiteral("/t/a.dotx"), "DocGenTempalte", "/t/a.dotx",
                    "/t/a.dotx"),
    CHANGE(ShowSaveChangesNew, SetShowSaveChangesNew, false, "ShowSaveChangesPromptNew", "0", "false"),
    CHANGE(ShowSaveChangesEdit, SetShowSaveChangesEdit, false, "ShowSaveChangesPromptEdit", "0", "false"),
    CHANGE(ShowSaveChangesPermission, SetShowSaveChangesPermission, 2, "ShowSaveChangesPermission", "2", "2"),
    CHANGE(SaveChangesEditDefault, SetSaveChangesEditDefault, 5, "SaveChangesEditDefault", "5", "5"),
    CHANGE(SaveChangesNewDefault, SetSaveChangesNewDefault, 3, "SaveChangesNewDefault", "3", "3"),
    CHANGE(ShowPermissionsOnNewObjectCreate, SetShowPermissionsOnNewObjectCreate, true,
           "ShowPermissionsOnNewObjectCreate", "1", "true"),
    CHANGE(ShowCommentPrompt, SetShowCommentPrompt, false, "ShowCommentPrompt", "0", "false"),
    CHANGE(ChildWindowState, SetChildWindowState, ChildWindowShow::Maximised, "ChildWindowState", "2", "2"),
    CHANGE(ChildWindowWidth, SetChildWindowWidth, 7000, "ChildWindowWidth", "7000", "7000"),
    CHANGE(ChildWindowHeight, SetChildWindowHeight, 6000, "ChildWindowHeight", "6000", "6000"),
    CHANGE(ShowPermissionsInDBT, SetShowPermissionsInDBT, 1, "ShowPermissionsInDBT", "1", "1"),
    CHANGE(ShowPermissionsInEditor, SetShowPermissionsInEditor, 2, "ShowPermissionsInEditor", "2", "2"),
    // Values the rules do not take back.
    CHANGE(WindowState, SetWindowState, 0, "WinState", "0", "0"),
    CHANGE_IN_TABLE(ChildWindowState, setNumber, GET_NUMBER, 1, "ChildWindowState", "1", "0"),
    CHANGE_IN_TABLE(DocGenType, setNumber, GET_NUMBER, 2, "DocGenType", "2", "0"),
    CHANGE(ExtraPanelHeight, SetExtraPanelHeight, -1, "ExtraInfoHeight", "-1", "-1"),
    CHANGE(WindowHeight, SetWindowHeight, 20000, "WinHeight", "20000", "8580"),
};

TEST_F(SettingsTest, EverySettingIsStoredAtOnceAndReadsBack)
{
    int n = 0;
    for (const Change &c : kChanges) {
        SCOPED_TRACE(c.property);
        auto db = makeDatabase(QStringLiteral("change-%1.json").arg(++n));
        c.set(*db);
        EXPECT_EQ(stored(QLatin1String(c.valueName)), c.storedText);
        EXPECT_EQ(c.get(*db), c.readBack);
        // A second object on the same file sees the change: nothing is cached.
        auto again = std::make_unique<KOVRADatabase>(m_registryFile, m_secrets, userFolder());
        EXPECT_EQ(c.get(*again), c.readBack);
    }
}

struct Rule
{
    const char *valueName;
    const char *storedText;
    Getter get;
    QString expected;
};

// Stored texts and what their settings read: bounds are strict, flags and choices exact, numbers
// in the forms the settings accept.
const Rule kRules[] = {
    {"WinHeight", "1000", GET(WindowHeight), "8580"},
    {"WinHeight", "1001", GET(WindowHeight), "1001"},
    {"WinHeight", "16199", GET(WindowHeight), "16199"}, // below 1080 px * 15
    {"WinHeight", "16200", GET(WindowHeight), "8580"},
    {"WinHeight", " 2000 ", GET(WindowHeight), "2000"},
    {"WinHeight", "2000.5", GET(WindowHeight), "2000"}, // halves go to the even neighbour
    {"WinHeight", "2001.5", GET(WindowHeight), "2002"},
    {"WinHeight", "1e4", GET(WindowHeight), "10000"},
    {"WinHeight", "abc", GET(WindowHeight), "8580"},
    {"WinHeight", "", GET(WindowHeight), "8580"},
    {"WinHeight", "0x2000", GET(WindowHeight), "8580"},
    {"WinHeight", "99999999999", GET(WindowHeight), "8580"},
    {"winheight", "9000", GET(WindowHeight), "8580"}, // names are matched exactly
    {"WinWidth", "28799", GET(WindowWidth), "28799"},
    {"WinWidth", "28800", GET(WindowWidth), "10320"},
    {"DatabaseListWidth", "0", GET(DBTWidth), "2865"},
    {"DatabaseListWidth", "1", GET(DBTWidth), "1"},
    {"ExtraInfoHeight", "1079", GET(ExtraPanelHeight), "1079"},
    {"ExtraInfoHeight", "1080", GET(ExtraPanelHeight), "-1"},
    {"ExtraInfoHeight", "0", GET(ExtraPanelHeight), "-1"},
    {"DiffLeft", "1919", GET_NUMBER(DiffLeft), "1919"},
    {"DiffLeft", "1920", GET_NUMBER(DiffLeft), "100"},
    {"DiffRight", "90", GET_NUMBER(DiffRight), "600"}, // not beyond the default left edge of 100
    {"DiffBottom", "101", GET_NUMBER(DiffBottom), "101"},
    {"DiffBottom", "100", GET_NUMBER(DiffBottom), "400"},
    {"WinState", "1", GET(WindowState), "0"},
    {"WinState", "2", GET(WindowState), "2"},
    {"WinState", "2.4", GET(WindowState), "2"},
    {"WinState", "3", GET(WindowState), "0"},
    {"ChildWindowState", "2", GET(ChildWindowState), "2"},
    {"ChildWindowState", "1", GET(ChildWindowState), "0"},
    {"ChildWindowState", "2.4", GET(ChildWindowState), "0"},
    {"ChildWindowWidth", "0", GET(ChildWindowWidth), "5000"},
    {"ChildWindowWidth", " 1 ", GET(ChildWindowWidth), "1"},
    {"SaveChangesEditDefault", "0", GET(SaveChangesEditDefault), "0"},
    {"SaveChangesEditDefault", "-3", GET(SaveChangesEditDefault), "0"},
    {"SaveChangesEditDefault", "abc", GET(SaveChangesEditDefault), "0"},
    {"SaveChangesEditDefault", "2.5", GET(SaveChangesEditDefault), "0"},
    {"SaveChangesEditDefault", " 4 ", GET(SaveChangesEditDefault), "4"},
    {"SaveChangesEditDefault", "4.0", GET(SaveChangesEditDefault), "4"},
    {"SaveChangesNewDefault", "   ", GET(SaveChangesNewDefault), "0"},
    {"ShowCommentPrompt", "yes", GET(ShowCommentPrompt), "true"},
    {"ShowCommentPrompt", "0", GET(ShowCommentPrompt), "false"},
    {"ShowDescriptionPrompt", "yes", GET(ShowDescriptionPrompt), "false"},
    {"ShowDescriptionPrompt", " 1", GET(ShowDescriptionPrompt), "false"},
    {"ProjectToOpen", "2", GET(OpenMostRecent), "false"},
    {"ShowPermissionsInDBT", "3", GET(ShowPermissionsInDBT), "0"},
    {"ShowPermissionsInDBT", "2", GET(ShowPermissionsInDBT), "2"},
    {"ShowPermissionsInEditor", "1", GET(ShowPermissionsInEditor), "1"},
    {"ShowSaveChangesPermission", " 1", GET(ShowSaveChangesPermission), "0"},
    {"DocGenType", "1.0", GET_NUMBER(DocGenType), "0"},
};

TEST_F(SettingsTest, StoredTextsAreReadByTheirSettingsRule)
{
    int n = 0;
    for (const Rule &r : kRules) {
        SCOPED_TRACE(
            QStringLiteral("%1 = \"%2\"").arg(QLatin1String(r.valueName), QLatin1String(r.storedText)).toStdString());
        auto db = makeDatabase(QStringLiteral("rule-%1.json").arg(++n));
        store(QLatin1String(r.valueName), QLatin1String(r.storedText));
        EXPECT_EQ(r.get(*db), r.expected);
        EXPECT_EQ(stored(QLatin1String(r.valueName)), QLatin1String(r.storedText)) << "reading changes nothing";
    }
}

TEST_F(SettingsTest, ScreenBoundsComeFromTheInstalledScreen)
{
    store(QStringLiteral("WinHeight"), QStringLiteral("9500"));
    store(QStringLiteral("WinWidth"), QStringLiteral("11000"));
    store(QStringLiteral("ExtraInfoHeight"), QStringLiteral("700"));
    store(QStringLiteral("DiffRight"), QStringLiteral("900"));
    EXPECT_EQ(m_db->WindowHeight(), 9500);
    EXPECT_EQ(m_db->ExtraPanelHeight(), 700);

    // 800 x 600 pixels at 12 twips per pixel: 9600 x 7200 twips.
    ScreenMetrics::install(std::make_unique<FixedScreenMetrics>(800, 600, 12, 12));
    EXPECT_EQ(m_db->WindowHeight(), 8580);
    EXPECT_EQ(m_db->WindowWidth(), 10320);
    EXPECT_EQ(m_db->ExtraPanelHeight(), -1);
    EXPECT_EQ(m_db->Settings().number(DatabaseSetting::DiffRight), 600);
    store(QStringLiteral("WinHeight"), QStringLiteral("7199"));
    EXPECT_EQ(m_db->WindowHeight(), 7199);
}

TEST_F(SettingsTest, AMinimisedMainWindowIsNotStored)
{
    m_db->SetWindowState(2);
    m_db->SetWindowState(1);
    EXPECT_EQ(stored(QStringLiteral("WinState")), QStringLiteral("2"));
    EXPECT_EQ(m_db->WindowState(), 2);
    m_db->SetWindowState(0);
    m_db->SetWindowState(1);
    EXPECT_EQ(m_db->WindowState(), 0);
}

TEST_F(SettingsTest, TheDiffRectangleSetsTheEdgesItsPartsGive)
{
    m_db->Settings().SetDiffRect(QStringLiteral("10,20"));
    EXPECT_EQ(m_db->Settings().diffRect(), QStringLiteral("10, 20, 600, 400"));
    EXPECT_FALSE(isStored(QStringLiteral("DiffRight")));

    m_db->Settings().SetDiffRect(QStringLiteral("x, 30 , 700,500, 9"));
    EXPECT_EQ(m_db->Settings().diffRect(), QStringLiteral("10, 30, 700, 500"));

    m_db->Settings().SetDiffRect(QStringLiteral(",,,"));
    m_db->Settings().SetDiffRect(QString());
    EXPECT_EQ(m_db->Settings().diffRect(), QStringLiteral("10, 30, 700, 500"));

    // The right and bottom edges are checked against the left and top edges as they read now.
    m_db->Settings().SetDiffRect(QStringLiteral("800, 600"));
    EXPECT_EQ(m_db->Settings().diffRect(), QStringLiteral("800, 600, 600, 400"));
}

TEST(SettingsTable, EachValueNameBelongsToOneSetting)
{
    QSet<QString> names;
    for (const SettingSpec &row : KOVRADatabaseSettings::table()) {
        EXPECT_EQ(&KOVRADatabaseSettings::spec(row.setting), &row);
        EXPECT_FALSE(names.contains(QLatin1String(row.valueName))) << row.valueName;
        names.insert(QLatin1String(row.valueName));
    }
}

TEST_F(SettingsTest, TheTableLimitsFollowTheScreenAndTheLeftAndTopEdges)
{
    struct Limits
    {
        DatabaseSetting setting;
        double lower;
        double upper;
    };
    // 1920 x 1080 pixels at 15 twips per pixel, and the diff rectangle's left and top edges as they read.
    store(QStringLiteral("DiffLeft"), QStringLiteral("300"));
    const Limits expected[] = {
        {DatabaseSetting::WindowHeight, 1000, 16200}, {DatabaseSetting::WindowWidth, 1000, 28800},
        {DatabaseSetting::DBTWidth, 0, 28800},        {DatabaseSetting::ExtraPanelHeight, 0, 1080},
        {DatabaseSetting::DiffLeft, 0, 1920},         {DatabaseSetting::DiffTop, 0, 1080},
        {DatabaseSetting::DiffRight, 300, 1920},      {DatabaseSetting::DiffBottom, 100, 1080},
    };
    int bounded = 0;
    for (const SettingSpec &row : KOVRADatabaseSettings::table())
        bounded += row.rule == SettingRule::Bounded ? 1 : 0;
    EXPECT_EQ(bounded, int(std::size(expected)));
    for (const Limits &e : expected) {
        const SettingSpec &row = KOVRADatabaseSettings::spec(e.setting);
        SCOPED_TRACE(row.valueName);
        EXPECT_EQ(row.rule, SettingRule::Bounded);
        EXPECT_EQ(m_db->Settings().limit(row.lower, row.lowerValue), e.lower);
        EXPECT_EQ(m_db->Settings().limit(row.upper, 0), e.upper);
    }
}

TEST_F(SettingsTest, SettingsSitBesideTheProjectList)
{
    KOVRAProject p;
    p.SetName(QStringLiteral("Prod"));
    p.SetSequence(-1);
    m_db->SaveProject(p);
    m_db->SetWindowHeight(9000);
    m_db->SetOpenMostRecent(true);
    EXPECT_EQ(m_db->WindowHeight(), 9000);
    EXPECT_EQ(m_db->FindAllProjects()->Count(), 1);
    ASSERT_TRUE(m_db->GetDefaultProject());
    m_db->SetOpenMostRecent(false);
    EXPECT_FALSE(m_db->GetDefaultProject());
}

// Window geometries are kept apart from the settings table, in the key the windows have always used,
// as the bytes given, one value per window.
TEST_F(SettingsTest, WindowGeometriesAreKeptPerWindowUnderTheWindowsKey)
{
    KOVRADatabaseSettings &settings = m_db->Settings();
    EXPECT_TRUE(settings.windowGeometry(QStringLiteral("Help")).isEmpty());
    const QByteArray help("\x01\xd9\xd0\xcb\x00\x03geometry", 14);
    settings.setWindowGeometry(QStringLiteral("Help"), help);
    settings.setWindowGeometry(QStringLiteral("Other"), QByteArray("other"));
    EXPECT_EQ(settings.windowGeometry(QStringLiteral("Help")), help);
    EXPECT_EQ(settings.windowGeometry(QStringLiteral("Other")), QByteArray("other"));
    EXPECT_EQ(Registry(m_registryFile)
                  .GetValue(Registry::HKEY_CURRENT_USER, QStringLiteral("Software\\Zenquil\\Windows"),
                            QStringLiteral("Help")),
              QString::fromLatin1(help.toBase64()));
}

} // namespace
