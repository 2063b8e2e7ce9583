#include "platform/base/Clock.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFile.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const QString kKey = QStringLiteral("Software\\Zenquil");

class RegistryFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.path() + QStringLiteral("/kovra/registry.json");
        m_file = std::make_shared<RegistryFile>(m_path);
        m_file->setProblemHandler([this](const QString &message) { m_reports.append(message); });
        Clock::install(std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))));
    }
    void TearDown() override { Clock::install(nullptr); }

    void writeRaw(const QByteArray &bytes)
    {
        QDir().mkpath(m_dir.path() + QStringLiteral("/kovra"));
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readRaw(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::shared_ptr<RegistryFile> m_file;
    QStringList m_reports;
};

TEST_F(RegistryFileTest, WritesAPrivateFileThatAnotherInstanceReadsBack)
{
    Registry registry(m_file);
    ASSERT_TRUE(
        registry.WriteValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("WinHeight"), QStringLiteral("9000")));

    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the registry file must be readable and writable by its owner only";
    Registry other(std::make_shared<RegistryFile>(m_path));
    EXPECT_EQ(other.GetValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("WinHeight")), QStringLiteral("9000"));
    EXPECT_TRUE(m_reports.isEmpty());
    EXPECT_FALSE(QFile::exists(m_path + QStringLiteral(".lock")));
}

TEST_F(RegistryFileTest, AChangeReplacesTheFileInsteadOfRewritingIt)
{
    Registry registry(m_file);
    ASSERT_TRUE(registry.WriteValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("A"), QStringLiteral("old")));
    QFile before(m_path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray oldContent = readRaw(m_path);

    ASSERT_TRUE(
        registry.WriteValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("A"), QString(5000, QLatin1Char('n'))));
    // The file opened before the change still holds the old content whole: the new content went
    // to a new file that took the old one's name.
    EXPECT_EQ(before.readAll(), oldContent);
    EXPECT_EQ(registry.GetValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("A")).size(), 5000);
    EXPECT_EQ(QDir(m_dir.path() + QStringLiteral("/kovra")).entryList(QDir::Files),
              QStringList{QStringLiteral("registry.json")})
        << "no temporary file is left behind";
}

TEST_F(RegistryFileTest, AMissingFileIsAnEmptyRegistryAndNoProblem)
{
    EXPECT_TRUE(m_file->read().keys().empty());
    EXPECT_TRUE(m_reports.isEmpty());
    EXPECT_FALSE(QFile::exists(m_path)) << "reading must not create the file";
}

TEST_F(RegistryFileTest, LongNamesAndDataReadBackWholeAndHideNothingAfterThem)
{
    Registry registry(m_file);
    const QString longFolder = QStringLiteral("/home/user/") + QString(989, QLatin1Char('w'));
    ASSERT_EQ(longFolder.size(), 1000);
    const QString longName(300, QLatin1Char('N'));
    const auto hkcu = Registry::HKEY_CURRENT_USER;
    ASSERT_TRUE(registry.WriteValue(hkcu, kKey, QStringLiteral("PathInit"), longFolder));
    ASSERT_TRUE(registry.WriteValue(hkcu, kKey, longName, QStringLiteral("x")));
    ASSERT_TRUE(registry.WriteValue(hkcu, kKey, QStringLiteral("After"), QStringLiteral("still here")));

    const auto key = registry.GetKeyData(hkcu, kKey);
    EXPECT_EQ(key->GetValueData(QStringLiteral("PathInit")), longFolder);
    EXPECT_EQ(key->GetValueData(longName), QStringLiteral("x"));
    EXPECT_EQ(key->GetValueData(QStringLiteral("After")), QStringLiteral("still here"));
    EXPECT_EQ(key->Values().Count(), 3);
}

struct UnreadableCase
{
    const char *what;
    QByteArray content;
};

class UnreadableFileTest : public RegistryFileTest, public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(UnreadableFileTest, IsReportedKeptAsideAndNotOverwritten)
{
    const QByteArray content = GetParam().content;
    writeRaw(content);
    Registry registry(m_file);

    EXPECT_EQ(registry.GetValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("WinHeight")), QString());
    ASSERT_EQ(m_reports.size(), 1);
    const QString aside = m_path + QStringLiteral(".unreadable-20260304-050607");
    EXPECT_TRUE(m_reports[0].contains(m_path)) << m_reports[0].toStdString();
    EXPECT_TRUE(m_reports[0].contains(aside)) << m_reports[0].toStdString();
    EXPECT_EQ(readRaw(aside), content) << "the unreadable file must be kept as it was";

    // The registry starts afresh; the kept file is not touched again.
    ASSERT_TRUE(
        registry.WriteValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("WinHeight"), QStringLiteral("1")));
    EXPECT_EQ(registry.GetValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("WinHeight")), QStringLiteral("1"));
    EXPECT_EQ(readRaw(aside), content);
    EXPECT_EQ(m_reports.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, UnreadableFileTest,
    ::testing::Values(
        UnreadableCase{"notJson", QByteArray("this is no registry\x01\x02")}, UnreadableCase{"empty", QByteArray()},
        UnreadableCase{"truncated", QByteArray(R"({"format":"KOVRA registry","version":1,"root":{"name":"HKEY_CU)")},
        UnreadableCase{"otherFormat", QByteArray(R"({"format":"something else","version":1,"root":{}})")},
        UnreadableCase{"newerVersion",
                       QByteArray(R"({"format":"KOVRA registry","version":2,"root":{"name":"HKEY_CURRENT_USER"}})")},
        UnreadableCase{"duplicateKey",
                       QByteArray(R"({"format":"KOVRA registry","version":1,"root":{"name":"HKEY_CURRENT_USER",)"
                                  R"("keys":[{"name":"Software"},{"name":"SOFTWARE"}]}})")},
        UnreadableCase{"badBinary",
                       QByteArray(R"({"format":"KOVRA registry","version":1,"root":{"name":"HKEY_CURRENT_USER",)"
                                  R"("values":[{"name":"B","type":3,"hex":"zz"}]}})")},
        UnreadableCase{"valueWithoutType",
                       QByteArray(R"({"format":"KOVRA registry","version":1,"root":{"name":"HKEY_CURRENT_USER",)"
                                  R"("values":[{"name":"B","text":"x"}]}})")}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(RegistryFileTest, AFileThatCannotBeOpenedIsKeptAsideToo)
{
    // A folder where the file should be cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(m_path));
    EXPECT_TRUE(m_file->read().keys().empty());
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(QFileInfo(m_path + QStringLiteral(".unreadable-20260304-050607")).isDir());
}

TEST_F(RegistryFileTest, AReportMadeBeforeAHandlerIsSetIsDeliveredLater)
{
    writeRaw("garbage");
    RegistryFile file(m_path);
    file.read();
    QStringList late;
    file.setProblemHandler([&](const QString &m) { late.append(m); });
    EXPECT_EQ(late.size(), 1);
}

TEST_F(RegistryFileTest, AProblemFoundDuringAChangeIsReportedAfterTheLockIsReleased)
{
    // The handler shows a message and runs an event loop; a change made meanwhile (a window
    // saving its size) must not wait for the lock of the change that found the problem.
    writeRaw("garbage");
    Registry registry(m_file);
    bool lockFree = false;
    QString written;
    m_file->setProblemHandler([&](const QString &) {
        QLockFile probe(m_path + QStringLiteral(".lock"));
        lockFree = probe.tryLock(0);
        if (lockFree)
            probe.unlock();
        if (registry.WriteValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("Meanwhile"), QStringLiteral("1")))
            written = QStringLiteral("1");
    });
    ASSERT_TRUE(registry.WriteValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_TRUE(lockFree) << "the problem was reported while the lock was held";
    EXPECT_EQ(written, QStringLiteral("1"));
    EXPECT_EQ(registry.GetValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(registry.GetValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("Meanwhile")), QStringLiteral("1"));
}

TEST_F(RegistryFileTest, AFileKeptAsideTwiceTheSameSecondGetsADistinctName)
{
    writeRaw("first");
    m_file->read();
    writeRaw("second");
    m_file->read();
    const QString aside = m_path + QStringLiteral(".unreadable-20260304-050607");
    EXPECT_EQ(readRaw(aside), QByteArray("first"));
    EXPECT_EQ(readRaw(aside + QStringLiteral("-2")), QByteArray("second"));
    EXPECT_EQ(m_reports.size(), 2);
}

TEST_F(RegistryFileTest, AWriteThatCannotReachTheDiskReportsFalseAndWhy)
{
    // The folder of the file cannot be made: a plain file stands in its place.
    QFile blocker(m_dir.path() + QStringLiteral("/kovra"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Registry registry(m_file);
    EXPECT_FALSE(registry.WriteValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_FALSE(m_file->lastError().isEmpty());
}

TEST_F(RegistryFileTest, AChangeThatDeclinesLeavesTheFileAsItWas)
{
    Registry registry(m_file);
    ASSERT_TRUE(registry.WriteValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("A"), QStringLiteral("1")));
    const QByteArray before = readRaw(m_path);
    EXPECT_FALSE(m_file->update([](RegistryNode &root) {
        root.ensure(RegistryNode::splitPath(kKey))
            .setValue({QStringLiteral("A"), RegistryNode::REG_SZ, QStringLiteral("2"), {}});
        return false;
    }));
    EXPECT_EQ(readRaw(m_path), before);
}

// Written behind, a change costs an append to the journal; the file is rewritten later. Until
// then every reader (another process, or the next start after a crash) sees the change through the
// journal, so nothing is lost between the two.
TEST_F(RegistryFileTest, WrittenBehindAChangeReachesEveryReaderBeforeTheFileIsRewritten)
{
    const auto hkcu = Registry::HKEY_CURRENT_USER;
    auto behind = std::make_shared<RegistryFile>(m_path, RegistryFile::WriteMode::Behind);
    Registry registry(behind);
    ASSERT_TRUE(registry.WriteValue(hkcu, kKey, QStringLiteral("A"), QStringLiteral("1")));
    ASSERT_TRUE(registry.WriteValue(hkcu, kKey + QStringLiteral("\\Old"), QStringLiteral("X"), QStringLiteral("x")));
    ASSERT_TRUE(behind->flush());
    EXPECT_FALSE(QFile::exists(behind->journalPath()));
    const QByteArray flushed = readRaw(m_path);

    ASSERT_TRUE(registry.WriteValue(hkcu, kKey, QStringLiteral("A"), QStringLiteral("2")));
    ASSERT_TRUE(registry.WriteValue(hkcu, kKey, QStringLiteral("B"), QStringLiteral("3")));
    ASSERT_TRUE(registry.DeleteKey(hkcu, kKey + QStringLiteral("\\Old")));
    EXPECT_EQ(readRaw(m_path), flushed) << "a change written behind must not rewrite the file";
    EXPECT_TRUE(QFile::exists(behind->journalPath()));

    // What a process started now (after a crash of the writer) reads.
    Registry other(std::make_shared<RegistryFile>(m_path));
    EXPECT_EQ(other.GetValue(hkcu, kKey, QStringLiteral("A")), QStringLiteral("2"));
    EXPECT_EQ(other.GetValue(hkcu, kKey, QStringLiteral("B")), QStringLiteral("3"));
    EXPECT_FALSE(other.KeyExists(hkcu, kKey + QStringLiteral("\\Old")));

    ASSERT_TRUE(behind->flush());
    EXPECT_FALSE(QFile::exists(behind->journalPath()));
    EXPECT_NE(readRaw(m_path), flushed);
    EXPECT_EQ(Registry(std::make_shared<RegistryFile>(m_path)).GetValue(hkcu, kKey, QStringLiteral("A")),
              QStringLiteral("2"));
}

TEST_F(RegistryFileTest, AWriterThatRewritesTheFileTakesTheJournalOfAnotherAlong)
{
    const auto hkcu = Registry::HKEY_CURRENT_USER;
    auto behind = std::make_shared<RegistryFile>(m_path, RegistryFile::WriteMode::Behind);
    ASSERT_TRUE(Registry(behind).WriteValue(hkcu, kKey, QStringLiteral("Behind"), QStringLiteral("1")));
    ASSERT_TRUE(Registry(m_file).WriteValue(hkcu, kKey, QStringLiteral("AtOnce"), QStringLiteral("2")));
    EXPECT_FALSE(QFile::exists(behind->journalPath()));
    ASSERT_TRUE(behind->flush());
    const QByteArray content = readRaw(m_path);
    EXPECT_TRUE(content.contains("Behind"));
    EXPECT_TRUE(content.contains("AtOnce"));
}

TEST_F(RegistryFileTest, AJournalLineCutShortByACrashIsSkipped)
{
    const auto hkcu = Registry::HKEY_CURRENT_USER;
    {
        auto behind = std::make_shared<RegistryFile>(m_path, RegistryFile::WriteMode::Behind);
        ASSERT_TRUE(Registry(behind).WriteValue(hkcu, kKey, QStringLiteral("A"), QStringLiteral("1")));
        QFile journal(behind->journalPath());
        ASSERT_TRUE(journal.open(QIODevice::Append));
        journal.write(R"([{"op":"set","path":["Software","Zenquil"],"name":"A","type":1,"te)");
        // The object going away flushes: the half line must not stop that.
    }
    EXPECT_EQ(Registry(m_file).GetValue(hkcu, kKey, QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_TRUE(m_reports.isEmpty());
}

TEST_F(RegistryFileTest, WrittenBehindTheFileIsRewrittenAMomentAfterTheLastChange)
{
    auto behind = std::make_shared<RegistryFile>(m_path, RegistryFile::WriteMode::Behind);
    ASSERT_TRUE(
        Registry(behind).WriteValue(Registry::HKEY_CURRENT_USER, kKey, QStringLiteral("A"), QStringLiteral("1")));
    ASSERT_TRUE(QFile::exists(behind->journalPath()));
    const QDeadlineTimer deadline(10000);
    while (QFile::exists(behind->journalPath()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(QFile::exists(behind->journalPath())) << "the pending change was never written to the file";
    EXPECT_TRUE(readRaw(m_path).contains("\"A\""));
}

} // namespace
