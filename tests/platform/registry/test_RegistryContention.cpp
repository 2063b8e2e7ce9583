#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFile.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("Software\\Zenquil\\Contention");

int exitCodeOf(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Settings changed by several processes at once, each through its own file object: every change is
// kept, however long the others hold the lock.
class RegistryContention : public ::testing::TestWithParam<RegistryFile::WriteMode>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("kovra/registry.json"));
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_P(RegistryContention, SixProcessesChangingAtOnceLoseNoValue)
{
    constexpr int kProcesses = 6;
    constexpr int kChanges = 60;
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        children[p] = fork();
        if (children[p] == 0) {
            int failed = 0;
            {
                Registry registry(std::make_shared<RegistryFile>(m_path, GetParam()));
                for (int c = 0; c < kChanges; ++c)
                    failed += !registry.WriteValue(Registry::HKEY_CURRENT_USER, kKey,
                                                   QStringLiteral("p%1-%2").arg(p).arg(c), QString::number(c));
            }
            _exit(failed == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children)
        EXPECT_EQ(exitCodeOf(child), 0) << "a change was refused";
    Registry registry(std::make_shared<RegistryFile>(m_path));
    int missing = 0;
    for (int p = 0; p < kProcesses; ++p)
        for (int c = 0; c < kChanges; ++c)
            missing += registry.GetValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("p%1-%2").arg(p).arg(c)) !=
                       QString::number(c);
    EXPECT_EQ(missing, 0);
}

// A process that holds the lock longer than any writer would (stopped, swapped out) is waited for
// while it lives; the lock of one that died is taken over.
TEST_P(RegistryContention, ALiveHolderIsWaitedForAndADeadOnesLockTakenOver)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    for (const bool dies : {false, true}) {
        SCOPED_TRACE(dies ? "dead holder" : "live holder");
        int taken[2];
        ASSERT_EQ(pipe(taken), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            QLockFile lock(m_path + QStringLiteral(".lock"));
            lock.lock();
            (void)!write(taken[1], "L", 1);
            if (dies)
                _exit(0); // the lock file stays behind, naming a process that is gone
            QThread::msleep(5500);
            lock.unlock();
            _exit(0);
        }
        char got = 0;
        ASSERT_EQ(read(taken[0], &got, 1), 1);
        Registry registry(std::make_shared<RegistryFile>(m_path, GetParam()));
        EXPECT_TRUE(registry.WriteValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("after"),
                                        dies ? QStringLiteral("dead") : QStringLiteral("live")));
        EXPECT_EQ(exitCodeOf(holder), 0);
        EXPECT_EQ(Registry(std::make_shared<RegistryFile>(m_path))
                      .GetValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("after")),
                  dies ? QStringLiteral("dead") : QStringLiteral("live"));
        close(taken[0]);
        close(taken[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RegistryContention,
                         ::testing::Values(RegistryFile::WriteMode::Immediate, RegistryFile::WriteMode::Behind),
                         [](const ::testing::TestParamInfo<RegistryFile::WriteMode> &info) {
                             return info.param == RegistryFile::WriteMode::Immediate ? "Immediate" : "Behind";
                         });

} // namespace
