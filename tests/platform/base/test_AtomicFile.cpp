#include "platform/base/AtomicFile.h"
#include "support/ScopedFileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

mode_t modeOf(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Only the written file may be left in the folder: no temporary file after success or failure.
QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}
} // namespace

TEST(AtomicFile, ReplacesTheWholeContentAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.sql"));
    for (const auto durability : {AtomicFile::Durability::Synced, AtomicFile::Durability::Unsynced}) {
        ASSERT_TRUE(AtomicFile::write(path, "first, longer content\r\n", {.durability = durability}));
        ASSERT_TRUE(AtomicFile::write(path, "second", {.durability = durability}));
        EXPECT_EQ(contentOf(path), QByteArray("second"));
        ASSERT_TRUE(AtomicFile::write(path, QByteArray(), {.durability = durability}));
        EXPECT_EQ(contentOf(path), QByteArray());
        EXPECT_EQ(entries(dir), QStringList{QStringLiteral("a.sql")});
    }
}

TEST(AtomicFile, WriteMarksAndModes)
{
    struct Case
    {
        const char *name;
        mode_t before; // 0: no file yet
        AtomicFile::Options options;
        mode_t expected;
    };
    const mode_t fresh = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mode_t(0666 & ~mask);
    }();
    const Case cases[] = {
        {"new file keeps the usual mode", 0, {}, fresh},
        {"existing mode kept", 0640, {}, 0640},
        {"read-only file replaced and kept read-only", 0444, {}, 0444},
        {"read-only asked", 0664, {.writeMark = AtomicFile::WriteMark::ReadOnly}, 0444},
        {"writable asked of a read-only file", 0444, {.writeMark = AtomicFile::WriteMark::Writable}, 0644},
        {"owner only", 0644, {.ownerOnly = true}, 0600},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        if (c.before) {
            ASSERT_TRUE(AtomicFile::write(path, "old", {}));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.before), 0);
        }
        ASSERT_TRUE(AtomicFile::write(path, "new", c.options)) << c.name;
        EXPECT_EQ(modeOf(path), c.expected) << c.name;
        EXPECT_EQ(contentOf(path), QByteArray("new")) << c.name;
    }
}

TEST(AtomicFile, FailureLeavesTheOldFileWholeAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    ASSERT_TRUE(AtomicFile::write(path, "old content", {}));
    // A file-size limit makes the write of the new content fail half way, for root too.
    QString why;
    {
        const ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isSet());
        EXPECT_FALSE(AtomicFile::write(path, QByteArray(10000, 'x'), {}, &why));
    }
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(contentOf(path), QByteArray("old content"));
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("kept.txt")});
}

TEST(AtomicFile, MissingFolderAndFolderTargetFail)
{
    QTemporaryDir dir;
    QString why;
    EXPECT_FALSE(AtomicFile::write(dir.filePath(QStringLiteral("no/such/file")), "x", {}, &why));
    EXPECT_FALSE(why.isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    why.clear();
    EXPECT_FALSE(AtomicFile::write(dir.filePath(QStringLiteral("sub")), "x", {}, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(entries(dir), QStringList());
    // A name as long as a folder entry may be: the temporary name beside it is shortened.
    const QString longName = dir.filePath(QString(255, QLatin1Char('n')));
    EXPECT_TRUE(AtomicFile::write(longName, "long", {}, &why)) << why.toStdString();
    EXPECT_EQ(contentOf(longName), QByteArray("long"));
    QFile::remove(longName);
    EXPECT_TRUE(AtomicFile::syncFolder(dir.path()));
    EXPECT_FALSE(AtomicFile::syncFolder(dir.filePath(QStringLiteral("none"))));
}

TEST(AtomicFile, SymbolicLinkTargetIsReplaced)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(AtomicFile::write(target, "old", {}));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(AtomicFile::write(link, "through the link", {}));
    EXPECT_EQ(contentOf(target), QByteArray("through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}
