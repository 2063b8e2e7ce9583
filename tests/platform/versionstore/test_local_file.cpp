#include "platform/versionstore/LocalFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace {
void overwriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Settles the file's last change beyond the window in which a check does not remember it.
void settle() { QThread::msleep(120); }
} // namespace

// A working copy is written only when it does not hold the text with the asked mark already, and
// any change to the file since it was last checked is seen, however it was made.
TEST(LocalFile, HoldsSeesEveryChangeSinceTheLastCheck)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("1.sp"));
    const QByteArray text("CREATE PROCEDURE p AS SELECT 1");
    EXPECT_FALSE(LocalFile::holds(path, text, true)) << "missing";
    LocalFile::write(path, text, true);
    EXPECT_TRUE(LocalFile::holds(path, text, true));
    EXPECT_FALSE(LocalFile::holds(path, text, false)) << "read-only, asked writable";
    EXPECT_FALSE(LocalFile::holds(path, "CREATE PROCEDURE p AS SELECT 2", true)) << "other text, same size";

    struct Change
    {
        const char *name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"same size, other bytes", [&] { overwriteInPlace(path, "CREATE PROCEDURE p AS SELECT 9"); }},
        {"same size and times put back",
         [&] {
             struct stat before{};
             ::stat(QFile::encodeName(path).constData(), &before);
             overwriteInPlace(path, "CREATE PROCEDURE q AS SELECT 1");
             const struct utimbuf times{before.st_atime, before.st_mtime};
             ::utime(QFile::encodeName(path).constData(), &times);
         }},
        {"replaced by another file", [&] {
             QFile::remove(path);
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("CREATE PROCEDURE r AS SELECT 1");
             f.close();
             QFile::setPermissions(path, QFileDevice::ReadOwner);
         }}};
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        LocalFile::write(path, text, true);
        settle();
        ASSERT_TRUE(LocalFile::holds(path, text, true)); // checked, and remembered as settled
        ASSERT_TRUE(LocalFile::holds(path, text, true));
        c.apply();
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        EXPECT_FALSE(LocalFile::holds(path, text, true));
        LocalFile::write(path, text, true);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), text) << "written again";
    }
}
