#include "core/common/modFSO.h"
#include "platform/base/KovraError.h"

#include "support/QtPrinters.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FileHelpers : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    static QByteArray bytes(const QString &p)
    {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

} // namespace

TEST_F(FileHelpers, ExistenceTests)
{
    WriteNewTextFile(path("f.txt"), QStringLiteral("x"));
    EXPECT_TRUE(FileExists(path("f.txt")));
    EXPECT_FALSE(FolderExists(path("f.txt")));
    EXPECT_TRUE(FolderExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(path("missing")));
    EXPECT_FALSE(FileExists(QString()));
}

TEST_F(FileHelpers, RoundTripKeepsTextExactlyAsUtf8WithoutBom)
{
    const QString texts[] = {QStringLiteral("line 1\r\nline 2\r\n"), QStringLiteral("no final break"),
                             QStringLiteral("unix\nbreaks\n"), QStringLiteral("Größe – 名前 'x'")};
    for (const QString &t : texts) {
        WriteNewTextFile(path("t.sql"), t);
        EXPECT_EQ(ReadTextFile(path("t.sql"), false), t);
        EXPECT_EQ(bytes(path("t.sql")), t.toUtf8());
        OverwriteTextFile(path("t.sql"), t + QStringLiteral("!"));
        EXPECT_EQ(ReadTextFile(path("t.sql"), false), t + QStringLiteral("!"));
    }
    WriteNewTextFile(path("t.sql"), QString());
    EXPECT_EQ(QFileInfo(path("t.sql")).size(), 0);
}

TEST_F(FileHelpers, ReadMissingAndEmptyFiles)
{
    EXPECT_EQ(ReadTextFile(path("missing"), false), QString());
    EXPECT_EQ(ReadTextFile(path("missing"), true), QString());
    WriteNewTextFile(path("empty"), QString());
    EXPECT_EQ(ReadTextFile(path("empty"), true), QString());
    EXPECT_FALSE(FileExists(path("empty")));
}

TEST_F(FileHelpers, ReadOnlyFilesAreWrittenAndStayReadOnly)
{
    WriteNewTextFile(path("ro.sql"), QStringLiteral("old"));
    SetReadOnlyFile(path("ro.sql"), true);
    ASSERT_TRUE(IsReadOnlyFile(path("ro.sql")));

    WriteNewTextFile(path("ro.sql"), QStringLiteral("new"));
    EXPECT_EQ(ReadTextFile(path("ro.sql"), false), QStringLiteral("new"));
    EXPECT_TRUE(IsReadOnlyFile(path("ro.sql")));
    OverwriteTextFile(path("ro.sql"), QStringLiteral("newer"));
    EXPECT_EQ(ReadTextFile(path("ro.sql"), false), QStringLiteral("newer"));
    EXPECT_TRUE(IsReadOnlyFile(path("ro.sql")));

    WriteNewTextFile(path("rw.sql"), QStringLiteral("a"));
    WriteNewTextFile(path("rw.sql"), QStringLiteral("b"));
    EXPECT_FALSE(IsReadOnlyFile(path("rw.sql")));

    EXPECT_EQ(ReadTextFile(path("ro.sql"), true), QStringLiteral("newer"));
    EXPECT_FALSE(FileExists(path("ro.sql")));
}

TEST_F(FileHelpers, DeleteAndFolders)
{
    EXPECT_NO_THROW(DeleteFileIfExists(path("missing"), true));
    WriteNewTextFile(path("ro"), QStringLiteral("x"));
    SetReadOnlyFile(path("ro"), true);
    DeleteFileIfExists(path("ro"), true);
    EXPECT_FALSE(FileExists(path("ro")));

    CreateFolderIfMissing(path("sub"));
    EXPECT_TRUE(FolderExists(path("sub")));
    WriteNewTextFile(path("sub/keep"), QStringLiteral("k"));
    CreateFolderIfMissing(path("sub"));
    EXPECT_TRUE(FileExists(path("sub/keep")));

    try {
        CreateFolderIfMissing(path("no/parent"));
        FAIL() << "a missing parent must fail";
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), KovraError::kFileError);
        EXPECT_TRUE(e.description().contains(QStringLiteral("parent")));
    }
}

TEST_F(FileHelpers, WriteIntoMissingFolderFailsAndLeavesNothing)
{
    EXPECT_THROW(WriteNewTextFile(path("nowhere/x.sql"), QStringLiteral("x")), KovraError);
    EXPECT_FALSE(FolderExists(path("nowhere")));
}

TEST(TempFolder, EndsWithExactlyOneSeparator)
{
    const QString t = GetTempFolder();
    EXPECT_TRUE(t.endsWith(QLatin1Char('/')));
    EXPECT_FALSE(t.endsWith(QLatin1String("//")));
    EXPECT_TRUE(FolderExists(t));
}
