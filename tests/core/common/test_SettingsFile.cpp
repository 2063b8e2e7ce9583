#include "core/common/SettingsFile.h"
#include "platform/base/KovraError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsFileTest : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("settings.xml")); }
    void put(const QByteArray &bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray bytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir m_dir;
};

TEST_F(SettingsFileTest, ReadTellsMissingUnparsableForeignAndLoadedApart)
{
    const struct
    {
        const char *name;
        const char *content; // nullptr: no file
        SettingsFileState state;
        const char *rootAttribute; // the root's "a" when loaded
    } cases[] = {
        {"no file", nullptr, SettingsFileState::Missing, ""},
        {"not XML", "<Root a='1'", SettingsFileState::Unreadable, ""},
        {"empty", "", SettingsFileState::Unreadable, ""},
        {"another root", "<Other a='1'/>", SettingsFileState::NotSettings, ""},
        {"root in other case", "<root a='1'/>", SettingsFileState::NotSettings, ""},
        {"settings", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root a='\xc3\xa9'/>", SettingsFileState::Loaded,
         "\xc3\xa9"},
    };
    for (const auto &c : cases) {
        QFile::remove(path());
        if (c.content)
            put(c.content);
        const SettingsFileRead read = ReadSettingsFile(path(), QStringLiteral("Root"));
        EXPECT_EQ(read.state, c.state) << c.name;
        EXPECT_EQ(read.root().attribute(QStringLiteral("a")), QString::fromUtf8(c.rootAttribute)) << c.name;
    }
}

TEST_F(SettingsFileTest, WriteReplacesAWholeFileAndKeepsAnUnparsableOne)
{
    ASSERT_TRUE(WriteSettingsFile(path(), QStringLiteral("<Root a=\"\u00e9\"/>")));
    EXPECT_EQ(bytes(), QByteArray("<Root a=\"\xc3\xa9\"/>"));
    ASSERT_TRUE(WriteSettingsFile(path(), QStringLiteral("<Root/>")));
    EXPECT_EQ(bytes(), QByteArray("<Root/>"));
    // A foreign but well-formed file may be replaced.
    put("<Other/>");
    EXPECT_TRUE(WriteSettingsFile(path(), QStringLiteral("<Root/>")));
    EXPECT_EQ(bytes(), QByteArray("<Root/>"));

    put("<Root><Module name='kept'");
    EXPECT_FALSE(WriteSettingsFile(path(), QStringLiteral("<Root/>")));
    EXPECT_EQ(bytes(), QByteArray("<Root><Module name='kept'"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"settings.xml"}) << "no temporary file left";
}

TEST_F(SettingsFileTest, AFolderWhereTheFileShouldBeIsMissingToReadAndRefusedToWrite)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("settings.xml")));
    EXPECT_EQ(ReadSettingsFile(path(), QStringLiteral("Root")).state, SettingsFileState::Missing);
    EXPECT_THROW(WriteSettingsFile(path(), QStringLiteral("<Root/>")), KovraError);
}

} // namespace
