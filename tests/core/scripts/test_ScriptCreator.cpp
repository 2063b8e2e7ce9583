#include "core/common/modFSO.h"
#include "core/connections/KOVRASQL.h"
#include "core/scripts/ScriptCreator.h"
#include "platform/base/KovraError.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class SettingsFile : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("Shop_scripts.xml")); }
    void write(const QString &text) { OverwriteTextFile(path(), text); }
    QString read() const { return ReadTextFile(path(), false); }
    // A creator holding a value in every field, so that a test sees what a file leaves alone.
    void fill(ScriptCreator &c)
    {
        c.SetOptionSelected(ScriptType::Custom);
        c.SetFileName(QStringLiteral("/tmp/old.sql"));
        c.SetDropObjects(true);
        c.SetCreatePermission(true);
        c.SetVSSStart(QStringLiteral("2026.01.02 03:04:05"));
        c.SetVSSEnd(QStringLiteral("2026.02.03 04:05:06"));
        c.SetVSSIsToday(true);
        c.SQLConnection()->SetServer(QStringLiteral("old-server"));
        c.SQLConnection()->SetDatabase(QStringLiteral("OldDb"));
    }

    QTemporaryDir m_dir;
};
} // namespace

TEST_F(SettingsFile, NewCreatorSavesDefaultsAsUtf8XmlWithDeclarationAndReadsThemBack)
{
    ScriptCreator fresh;
    EXPECT_EQ(fresh.OptionSelected(), ScriptType::None);
    EXPECT_EQ(fresh.ObjectsToScript().Count(), 0);
    ASSERT_TRUE(fresh.SaveDocumentSettings(path()));
    EXPECT_EQ(read(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                     "<ScriptCreator><Settings option=\"0\" filename=\"\" dropobjects=\"no\" "
                                     "createpermission=\"no\"/><Database server=\"\" username=\"\" usewinauth=\"no\" "
                                     "database=\"\"/><VSS from=\"\" until=\"\" today=\"no\"/></ScriptCreator>\n"));

    ScriptCreator c;
    fill(c);
    c.SetFileName(QStringLiteral("/tmp/Änderungen <&> \"neu\".sql"));
    c.SQLConnection()->SetUserName(QStringLiteral("ben"));
    c.SQLConnection()->SetPassword(QStringLiteral("pa55-Secret"));
    ASSERT_TRUE(c.SaveDocumentSettings(path()));
    EXPECT_FALSE(read().contains(QStringLiteral("pa55-Secret")));

    ScriptCreator back;
    ASSERT_EQ(back.LoadDocumentSettings(path()), ScriptCreator::FileState::Loaded);
    EXPECT_EQ(back.OptionSelected(), ScriptType::Custom);
    EXPECT_EQ(back.FileName(), c.FileName());
    EXPECT_TRUE(back.DropObjects());
    EXPECT_TRUE(back.CreatePermission());
    EXPECT_EQ(back.VSSStart(), c.VSSStart());
    EXPECT_EQ(back.VSSEnd(), c.VSSEnd());
    EXPECT_TRUE(back.VSSIsToday());
    EXPECT_EQ(back.SQLConnection()->Server(), QStringLiteral("old-server"));
    EXPECT_EQ(back.SQLConnection()->UserName(), QStringLiteral("ben"));
    EXPECT_EQ(back.SQLConnection()->Database(), QStringLiteral("OldDb"));
    EXPECT_EQ(back.SQLConnection()->Password(), QString());
}

TEST_F(SettingsFile, WindowsAuthenticationStoresAnEmptyUserName)
{
    ScriptCreator c;
    c.SQLConnection()->SetUserName(QStringLiteral("ben"));
    c.SQLConnection()->SetUseWinNTAuth(true);
    ASSERT_TRUE(c.SaveDocumentSettings(path()));
    EXPECT_TRUE(read().contains(QStringLiteral("username=\"\" usewinauth=\"yes\"")));

    // A file of an earlier version that holds the on-screen placeholder reads as no user name.
    write(QStringLiteral("<ScriptCreator><Database username=\"(Windows authentication)\" usewinauth=\"yes\"/>"
                         "</ScriptCreator>"));
    ScriptCreator back;
    back.LoadDocumentSettings(path());
    EXPECT_TRUE(back.SQLConnection()->UseWinNTAuth());
    back.SQLConnection()->SetUseWinNTAuth(false);
    EXPECT_EQ(back.SQLConnection()->UserName(), QString());
}

// How each attribute text of a file reads into a creator that already holds values.
struct ReadRule
{
    const char *file;
    ScriptType option;
    bool dropObjects;
    const char *fileName;
    const char *vssStart;
    bool today;
};

class SettingsReadRules : public SettingsFile, public ::testing::WithParamInterface<ReadRule>
{
};

TEST_P(SettingsReadRules, TakeOnlyWhatTheRuleAccepts)
{
    const ReadRule rule = GetParam();
    write(QString::fromUtf8(rule.file));
    ScriptCreator c;
    fill(c);
    c.LoadDocumentSettings(path());
    EXPECT_EQ(c.OptionSelected(), rule.option);
    EXPECT_EQ(c.DropObjects(), rule.dropObjects);
    EXPECT_EQ(c.FileName(), QString::fromUtf8(rule.fileName));
    EXPECT_EQ(c.VSSStart(), QString::fromUtf8(rule.vssStart));
    EXPECT_EQ(c.VSSIsToday(), rule.today);
}

// fill() holds: option 4, dropobjects yes, "/tmp/old.sql", from "2026.01.02 03:04:05", today yes.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsReadRules,
    ::testing::Values(ReadRule{"<ScriptCreator><Settings option=\"2\"/></ScriptCreator>", ScriptType::CompareDatabase,
                               true, "/tmp/old.sql", "2026.01.02 03:04:05", true},
                      ReadRule{"<ScriptCreator><Settings option=\"0\"/></ScriptCreator>", ScriptType::Custom, true,
                               "/tmp/old.sql", "2026.01.02 03:04:05", true},
                      ReadRule{"<ScriptCreator><Settings option=\"5\"/></ScriptCreator>", ScriptType::Custom, true,
                               "/tmp/old.sql", "2026.01.02 03:04:05", true},
                      ReadRule{"<ScriptCreator><Settings option=\"two\"/></ScriptCreator>", ScriptType::Custom, true,
                               "/tmp/old.sql", "2026.01.02 03:04:05", true},
                      ReadRule{"<ScriptCreator><Settings option=\"\"/></ScriptCreator>", ScriptType::Custom, true,
                               "/tmp/old.sql", "2026.01.02 03:04:05", true},
                      // Halves round to even: 2.5 is 2, 3.5 is 4; 0.5 rounds to 0 and is refused.
                      ReadRule{"<ScriptCreator><Settings option=\"2.5\"/></ScriptCreator>", ScriptType::CompareDatabase,
                               true, "/tmp/old.sql", "2026.01.02 03:04:05", true},
                      ReadRule{"<ScriptCreator><Settings option=\"3.5\"/></ScriptCreator>", ScriptType::Custom, true,
                               "/tmp/old.sql", "2026.01.02 03:04:05", true},
                      ReadRule{"<ScriptCreator><Settings option=\"0.5\" dropobjects=\"YES\"/></ScriptCreator>",
                               ScriptType::Custom, false, "/tmp/old.sql", "2026.01.02 03:04:05", true},
                      ReadRule{"<ScriptCreator><Settings DropObjects=\"Yes\" FileName=\"a.sql\"/></ScriptCreator>",
                               ScriptType::Custom, false, "a.sql", "2026.01.02 03:04:05", true},
                      // Element names are matched exactly.
                      ReadRule{"<ScriptCreator><settings filename=\"a.sql\" dropobjects=\"no\"/></ScriptCreator>",
                               ScriptType::Custom, true, "/tmp/old.sql", "2026.01.02 03:04:05", true},
                      ReadRule{"<ScriptCreator><VSS from=\"soon\" today=\"no\"/></ScriptCreator>", ScriptType::Custom,
                               true, "/tmp/old.sql", "2026.01.02 03:04:05", false},
                      ReadRule{"<ScriptCreator><VSS from=\"2025.12.31 23:59:59\"/></ScriptCreator>", ScriptType::Custom,
                               true, "/tmp/old.sql", "2025.12.31 23:59:59", true},
                      ReadRule{"<Other><Settings option=\"1\" filename=\"a.sql\"/></Other>", ScriptType::Custom, true,
                               "/tmp/old.sql", "2026.01.02 03:04:05", true}));

TEST_F(SettingsFile, MissingFileChangesNothing)
{
    ScriptCreator c;
    fill(c);
    EXPECT_EQ(c.LoadDocumentSettings(path()), ScriptCreator::FileState::Missing);
    EXPECT_EQ(c.FileName(), QStringLiteral("/tmp/old.sql"));
}

TEST_F(SettingsFile, FileThatDoesNotParseIsReportedAndNeverOverwritten)
{
    const QString broken = QStringLiteral("<ScriptCreator><Settings option=\"3\"");
    write(broken);
    ScriptCreator c;
    fill(c);
    EXPECT_EQ(c.LoadDocumentSettings(path()), ScriptCreator::FileState::Unreadable);
    EXPECT_EQ(c.OptionSelected(), ScriptType::Custom);
    EXPECT_FALSE(c.SaveDocumentSettings(path()));
    EXPECT_EQ(read(), broken);
}

TEST(ScriptSettingsPath, ProjectNameBecomesAPlainFileNameInTheUserFolder)
{
    EXPECT_EQ(
        ScriptCreator::SettingsFilePath(QStringLiteral("/home/u/.local/share/kovra/anna"), QStringLiteral("Shop")),
        QStringLiteral("/home/u/.local/share/kovra/anna/Shop_scripts.xml"));
    EXPECT_EQ(ScriptCreator::SafeFileNamePart(QStringLiteral("../../etc/passwd")), QStringLiteral("_._.._etc_passwd"));
    EXPECT_EQ(ScriptCreator::SafeFileNamePart(QStringLiteral("a\\b:c*d")), QStringLiteral("a_b_c_d"));
    EXPECT_EQ(ScriptCreator::SafeFileNamePart(QStringLiteral("..")), QStringLiteral("_."));
    EXPECT_EQ(ScriptCreator::SafeFileNamePart(QString()), QStringLiteral("_"));
    EXPECT_EQ(ScriptCreator::SafeFileNamePart(QStringLiteral("Sales (2026)")), QStringLiteral("Sales (2026)"));
}

TEST(ScriptCreatorObjectList, PositionsStayNumberedAfterAddAndRemove)
{
    ScriptCreatorObjects list;
    list.Add();
    list.Add();
    const auto third = list.Add();
    list.Remove(1);
    EXPECT_EQ(third->Index(), 1);
    EXPECT_EQ(list.Item(1), third);
    EXPECT_THROW(list.Item(2), KovraError);
    EXPECT_THROW(list.Remove(-1), KovraError);
    list.Clear();
    const auto first = list.Add();
    EXPECT_EQ(first->Index(), 0);
    EXPECT_EQ(first->VersionNumber(), -1);
    EXPECT_EQ(first->Action(), ScriptAction::NotSet);
}
