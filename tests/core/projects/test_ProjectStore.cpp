#include "core/projects/ProjectSecrets.h"
#include "core/projects/ProjectStore.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint32 HKCU = Registry::HKEY_CURRENT_USER;
const QString kKey = QStringLiteral("Software\\Zenquil");
using Kind = ProjectSecrets::Kind;

class ProjectStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.path() + QStringLiteral("/kovra/registry.json");
        m_registry = std::make_shared<Registry>(std::make_shared<RegistryFile>(m_path));
        m_secrets = std::make_shared<ProjectSecrets>(m_secretStore);
        m_store = std::make_unique<ProjectStore>(m_registry, m_secrets);
    }

    // A project as the wizard hands it over: not yet stored, every setting distinct.
    static KOVRAProject wizardProject(const QString &name, bool savePasswords = false)
    {
        KOVRAProject p;
        p.SetName(name);
        p.SetSequence(-1);
        SQLConnectionSettings sql;
        sql.Server = name + QStringLiteral("-server");
        sql.Database = name + QStringLiteral("-db");
        sql.UseWinNTAuth = !savePasswords;
        sql.UserName = name + QStringLiteral("-login");
        sql.Password = name + QStringLiteral("-Sql-S3cret!");
        sql.StorePassword = savePasswords;
        p.ApplySQLSettings(sql);
        VSSConnectionSettings vss;
        vss.IniFile = QStringLiteral("/stores/") + name + QStringLiteral("/srcsafe.ini");
        vss.UserName = name + QStringLiteral("-vssuser");
        vss.Password = name + QStringLiteral("-Vss-S3cret!");
        vss.StorePassword = savePasswords;
        vss.Project = QStringLiteral("$/") + name;
        vss.GeneralWorkingFolder = QStringLiteral("/work/") + name;
        p.ApplyVSSSettings(vss);
        return p;
    }

    void saveFour()
    {
        for (const char *name : {"One", "Two", "Three", "Four"}) {
            KOVRAProject p = wizardProject(QLatin1String(name), true);
            m_store->SaveProject(p);
        }
    }

    QStringList listedNames()
    {
        QStringList names;
        const auto all = m_store->FindAllProjects();
        for (const auto &p : *all)
            names.append(QStringLiteral("%1:%2").arg(p->Sequence()).arg(p->Name()));
        return names;
    }
    QStringList subKeyNames()
    {
        QStringList names;
        const auto root = m_registry->GetKeyData(HKCU, kKey, false, true);
        for (const auto &k : root->SubKeys())
            names.append(k->Name());
        return names;
    }
    QByteArray fileBytes()
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void put(const QString &subKey, const QString &name, const QString &value)
    {
        ASSERT_TRUE(m_registry->WriteValue(HKCU, kKey + QLatin1Char('\\') + subKey, name, value));
    }

    ScopedScriptedUI m_ui;
    QTemporaryDir m_dir;
    QString m_path;
    std::shared_ptr<Registry> m_registry;
    std::shared_ptr<MemorySecretStore> m_secretStore = std::make_shared<MemorySecretStore>();
    std::shared_ptr<ProjectSecrets> m_secrets;
    std::unique_ptr<ProjectStore> m_store;
};

TEST_F(ProjectStoreTest, NewProjectsTakeTheNextNumbersAndReadBackWhole)
{
    saveFour();
    KOVRAProject fifth = wizardProject(QStringLiteral("Five"));
    m_store->SaveProject(fifth);
    EXPECT_EQ(fifth.Sequence(), 5) << "the record handed in takes its number";
    EXPECT_EQ(m_store->GetRegistryProjectCount(), 5);

    QStringList order;
    const auto fifthKey = m_registry->GetKeyData(HKCU, kKey + QStringLiteral("\\5"));
    for (const auto &v : fifthKey->Values())
        order.append(v->Name());
    EXPECT_EQ(order, (QStringList{"PrjName", "LastServer", "LastDatabase", "SQLUseWinAuth", "LastUserName",
                                  "SavePassword", "VSSFile", "VSSUser", "VSSProject", "VSSSavePassword", "PathInit"}));

    for (const bool saved : {true, false}) {
        KOVRAProject expected =
            saved ? wizardProject(QStringLiteral("Two"), true) : wizardProject(QStringLiteral("Five"));
        if (!saved) {
            expected.SQL()->SetPassword(QString());
            expected.VSS()->SetPassword(QString());
        }
        const auto read = m_store->FindProjectByID(saved ? 2 : 5);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Name(), expected.Name());
        EXPECT_EQ(read->Sequence(), saved ? 2 : 5);
        EXPECT_FALSE(read->Default());
        EXPECT_TRUE(read->SQLSettings() == expected.SQLSettings()) << expected.Name().toStdString();
        EXPECT_TRUE(read->VSSSettings() == expected.VSSSettings()) << expected.Name().toStdString();
        EXPECT_EQ(read->SQLSettings().StorePassword, saved);
    }
    EXPECT_FALSE(m_store->FindProjectByID(6));
}

TEST_F(ProjectStoreTest, OpeningAndRemovingRenumberTheWholeListWithoutGaps)
{
    saveFour();
    m_store->MoveProjectToTop(3);
    EXPECT_EQ(listedNames(), (QStringList{"1:Three", "2:One", "3:Two", "4:Four"}));

    const auto second = m_store->FindProjectByID(2);
    m_store->RemoveProject(*second);
    EXPECT_EQ(listedNames(), (QStringList{"1:Three", "2:Two", "3:Four"}));
    EXPECT_EQ(subKeyNames(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(m_store->GetRegistryProjectCount(), 3);

    // Each project kept its own settings and passwords through the renumbering.
    const auto four = m_store->FindProjectByID(3);
    EXPECT_EQ(four->SQLSettings().Server, QStringLiteral("Four-server"));
    EXPECT_EQ(four->VSSSettings().Password, QStringLiteral("Four-Vss-S3cret!"));
    QString gone;
    EXPECT_EQ(m_secretStore->read(QStringLiteral("project:One:sql"), gone), SecretStore::Status::NotFound)
        << "the removed project's passwords go with it";
    EXPECT_EQ(m_secretStore->count(), 6);
}

TEST_F(ProjectStoreTest, OpeningTheFirstProjectChangesNothing)
{
    saveFour();
    const QByteArray before = fileBytes();
    m_store->MoveProjectToTop(1);
    m_store->MoveProjectToTop(0);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(ProjectStoreTest, ANumberOrProjectThatIsNotStoredIsAnErrorAndChangesNothing)
{
    saveFour();
    const QByteArray before = fileBytes();
    EXPECT_THROW(m_store->MoveProjectToTop(7), KovraError);
    KOVRAProject stranger = wizardProject(QStringLiteral("Stranger"));
    stranger.SetSequence(2);
    EXPECT_THROW(m_store->RemoveProject(stranger), KovraError);
    KOVRAProject unnumbered = wizardProject(QStringLiteral("Zero"));
    unnumbered.SetSequence(0);
    EXPECT_THROW(m_store->SaveProject(unnumbered), KovraError);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(ProjectStoreTest, RemovingARecordWhoseNumberMovedFindsItByName)
{
    saveFour();
    const auto three = m_store->FindProjectByID(3);
    m_store->MoveProjectToTop(3); // another window opened it meanwhile: it is number 1 now
    m_store->RemoveProject(*three);
    EXPECT_EQ(listedNames(), (QStringList{"1:One", "2:Two", "3:Four"}));
}

TEST_F(ProjectStoreTest, NoPasswordReachesTheRegistryFile)
{
    saveFour();
    put(QStringLiteral("2"), QStringLiteral("Password"), QStringLiteral("old plain text"));
    KOVRAProject two = *m_store->FindProjectByID(2);
    m_store->SaveProject(two);
    m_store->MoveProjectToTop(4);

    const QByteArray file = fileBytes();
    for (const char *name : {"One", "Two", "Three", "Four"}) {
        const KOVRAProject p = wizardProject(QLatin1String(name), true);
        EXPECT_FALSE(file.contains(p.SQLSettings().Password.toUtf8())) << name;
        EXPECT_FALSE(file.contains(p.VSSSettings().Password.toUtf8())) << name;
    }
    EXPECT_FALSE(file.contains("old plain text")) << "a password left by an older save is cleared";
    EXPECT_FALSE(file.contains("\"Password\""));
    EXPECT_TRUE(file.contains("\"SavePassword\""));
}

TEST_F(ProjectStoreTest, ThePasswordFlagsDecideWhatTheSecretStoreKeeps)
{
    KOVRAProject p = wizardProject(QStringLiteral("Prod"), true);
    m_store->SaveProject(p);
    EXPECT_EQ(m_secrets->Read(QStringLiteral("Prod"), Kind::SQL), QStringLiteral("Prod-Sql-S3cret!"));

    p.SQL()->SetStorePassword(false);
    m_store->SaveProject(p);
    EXPECT_EQ(m_registry->GetValue(HKCU, kKey + QStringLiteral("\\1"), QStringLiteral("SavePassword")),
              QStringLiteral("0"));
    EXPECT_EQ(m_secrets->Read(QStringLiteral("Prod"), Kind::SQL), QString()) << "clearing the flag deletes the secret";
    EXPECT_EQ(m_secrets->Read(QStringLiteral("Prod"), Kind::VSS), QStringLiteral("Prod-Vss-S3cret!"));

    // A stale secret is not read while the flag is off.
    m_secrets->Write(QStringLiteral("Prod"), Kind::SQL, QStringLiteral("stale"));
    EXPECT_EQ(m_store->FindProjectByID(1)->SQLSettings().Password, QString());

    // Renaming takes the saved password along.
    p.SetName(QStringLiteral("Production"));
    m_store->SaveProject(p);
    EXPECT_EQ(m_secrets->Read(QStringLiteral("Production"), Kind::VSS), QStringLiteral("Prod-Vss-S3cret!"));
    EXPECT_EQ(m_secrets->Read(QStringLiteral("Prod"), Kind::VSS), QString());
    EXPECT_EQ(m_secrets->Read(QStringLiteral("Prod"), Kind::SQL), QString());
    EXPECT_EQ(m_store->GetRegistryProjectCount(), 1);
}

TEST_F(ProjectStoreTest, TheDefaultProjectIsTheOneProjectToOpenNames)
{
    saveFour();
    struct Case
    {
        const char *stored; // nullptr: no value
        const char *expected;
    };
    const Case cases[] = {{nullptr, nullptr}, {"0", nullptr}, {"abc", nullptr}, {"", nullptr},
                          {"-1", nullptr},    {"9", nullptr}, {"1", "One"},     {"3", "Three"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        if (c.stored)
            put(QString(), QStringLiteral("ProjectToOpen"), QLatin1String(c.stored));
        const auto p = m_store->GetDefaultProject();
        if (!c.expected) {
            EXPECT_FALSE(p);
            continue;
        }
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Name(), QLatin1String(c.expected));
        EXPECT_TRUE(p->Default());
        EXPECT_EQ(p->SQLSettings().Password, p->Name() + QStringLiteral("-Sql-S3cret!"));
    }
}

TEST_F(ProjectStoreTest, TheRecentListHoldsAtMostFourNamesAfterAnEmptyFirst)
{
    EXPECT_EQ(m_store->GetMostRecentProject(), QStringList{QString()});
    saveFour();
    for (const char *name : {"Five", "Six"}) {
        KOVRAProject p = wizardProject(QLatin1String(name));
        m_store->SaveProject(p);
    }
    m_store->MoveProjectToTop(6);
    EXPECT_EQ(m_store->GetMostRecentProject(), (QStringList{"", "Six", "One", "Two", "Three"}));
}

TEST_F(ProjectStoreTest, NameExistsIgnoresCaseButNotARenameToItself)
{
    saveFour();
    struct Case
    {
        const char *newName, *oldName;
        bool exists;
    };
    const Case cases[] = {
        {"Two", "Two", false}, {"two", "Two", true}, {"TWO", "", true}, {"Seven", "", false}, {"Seven", "One", false}};
    for (const Case &c : cases)
        EXPECT_EQ(m_store->ProjectNameExists(QLatin1String(c.newName), QLatin1String(c.oldName)), c.exists)
            << c.newName << " / " << c.oldName;
}

TEST_F(ProjectStoreTest, AnUntidyListIsStillListedAndTidiedByTheNextRenumbering)
{
    put(QStringLiteral("1"), QStringLiteral("PrjName"), QStringLiteral("Prod"));
    put(QStringLiteral("2"), QStringLiteral("PrjName"), QStringLiteral("PROD"));
    put(QStringLiteral("5"), QStringLiteral("PrjName"), QStringLiteral("Gap"));
    put(QStringLiteral("Backup"), QStringLiteral("PrjName"), QStringLiteral("Not a number"));
    put(QStringLiteral("7"), QStringLiteral("LastServer"), QStringLiteral("no name"));

    EXPECT_EQ(listedNames(), (QStringList{"1:Prod", "2:PROD", "5:Gap"}));
    EXPECT_EQ(m_store->GetRegistryProjectCount(), 5);
    EXPECT_EQ(m_store->FindAllProjects()->Item(QStringLiteral("prod"))->Sequence(), 1);

    m_store->MoveProjectToTop(5);
    EXPECT_EQ(listedNames(), (QStringList{"1:Gap", "2:Prod", "3:PROD"}));
    EXPECT_EQ(subKeyNames(), (QStringList{"1", "2", "3", "7", "Backup"}));
}

TEST_F(ProjectStoreTest, FindAllProjectsWithAFlagOffFindsNothing)
{
    saveFour();
    EXPECT_EQ(m_store->FindAllProjects(false, true)->Count(), 0);
    EXPECT_EQ(m_store->FindAllProjects(true, false)->Count(), 0);
    EXPECT_EQ(m_store->FindAllProjects()->Count(), 4);
}

TEST_F(ProjectStoreTest, ARegistryThatCannotBeWrittenIsAnError)
{
    // A plain file where the registry's folder should be.
    QFile blocker(m_dir.path() + QStringLiteral("/kovra"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KOVRAProject p = wizardProject(QStringLiteral("Prod"), true);
    EXPECT_THROW(m_store->SaveProject(p), KovraError);
    EXPECT_EQ(m_secretStore->count(), 0) << "nothing is saved when the project is not";
}

} // namespace
