#include "core/database/KOVRADatabase.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Runs the demo set-up with every per-user folder inside home; returns its exit code.
int runDemo(const QTemporaryDir &home, QString *output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KOVRA_DEMO_TOOL), {});
    p.waitForFinished(60000);
    *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
}
} // namespace

TEST(KovraDemo, SetsUpAReadyProjectOnceAndChangesNothingTheSecondTime)
{
    QTemporaryDir home;
    QString output;
    ASSERT_EQ(runDemo(home, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Added 9 objects")));

    const QString work = home.filePath(QStringLiteral("data/kovra/demo/work"));
    const QStringList items = QDir(work).entryList(QDir::Files);
    EXPECT_EQ(items.filter(QStringLiteral(".sp")).size(), 3);
    EXPECT_EQ(items.filter(QStringLiteral(".vw")).size(), 2);
    EXPECT_EQ(items.filter(QStringLiteral(".udf")).size(), 2);
    EXPECT_EQ(items.filter(QStringLiteral(".trg")).size(), 2);
    EXPECT_TRUE(items.contains(QStringLiteral("SyncHistory")));

    KOVRADatabase database(std::make_shared<RegistryFile>(home.filePath(QStringLiteral("config/kovra/registry.json"))),
                           std::make_shared<MemorySecretStore>(), home.filePath(QStringLiteral("user")));
    const auto project = database.FindProjectByID(1);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->Name(), QStringLiteral("KOVRA Demo"));
    EXPECT_EQ(project->SQL()->Server(), QStringLiteral("(localdb)"));
    EXPECT_EQ(project->VSS()->Project(), QStringLiteral("$/KovraDemo"));

    ASSERT_EQ(runDemo(home, &output), 0) << output.toStdString();
    EXPECT_EQ(output.trimmed(), QStringLiteral("The demo project \"KOVRA Demo\" is ready."));
    EXPECT_EQ(database.GetRegistryProjectCount(), 1);
}

// A project list that cannot be read is left to the program: the demo set-up neither sets it
// aside nor overwrites it, and says why the project was not added; the program sets it aside with
// one message that names the copy it keeps; the next set-up adds the project.
TEST(KovraDemo, LeavesAnUnreadableProjectListToTheProgramWhichSaysWhereItKeptIt)
{
    QTemporaryDir home;
    const QString registry = home.filePath(QStringLiteral("config/kovra/registry.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(registry).absolutePath()));
    {
        QFile damaged(registry);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"format\": \"kovra-registry\", \"ver");
    }
    QString output;
    ASSERT_EQ(runDemo(home, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("could not be read"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("is ready"))) << output.toStdString();
    EXPECT_EQ(QDir(QFileInfo(registry).absolutePath()).entryList(QDir::Files), QStringList{"registry.json"});

    {
        ScopedScriptedUI ui;
        KOVRADatabase database(std::make_shared<RegistryFile>(registry), std::make_shared<MemorySecretStore>(),
                               home.filePath(QStringLiteral("user")));
        EXPECT_EQ(database.GetRegistryProjectCount(), 0);
        database.GetRegistryProjectCount();
        const QStringList kept =
            QDir(QFileInfo(registry).absolutePath()).entryList({QStringLiteral("registry.json.unreadable-*")});
        ASSERT_EQ(kept.size(), 1);
        ASSERT_EQ(ui->messages().size(), 1) << "said once";
        EXPECT_EQ(ui->messages()[0].title, QStringLiteral("Settings Not Readable"));
        EXPECT_TRUE(ui->messages()[0].text.contains(QDir(QFileInfo(registry).absolutePath()).filePath(kept[0])))
            << ui->messages()[0].text.toStdString();
    }

    ASSERT_EQ(runDemo(home, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Added the project"))) << output.toStdString();
}
