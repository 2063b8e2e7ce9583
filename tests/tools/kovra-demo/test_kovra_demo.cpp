#include "core/database/KOVRADatabase.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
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
