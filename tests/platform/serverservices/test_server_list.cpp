#include "platform/serverservices/ServerList.h"
#include "platform/serverservices/SqlServerSession.h"

#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}
} // namespace

TEST(ServerList, EmbeddedFirstThenFreeTdsThenOdbcEachOnce)
{
    QTemporaryDir dir;
    const QString tds = writeFile(dir, QStringLiteral("freetds.conf"),
                                  "[global]\n\ttds version = auto\n; [commented]\n[Sales]\n\thost = s1\n"
                                  "#[hidden]\n[  Reports ]\n\thost = r1\n");
    const QString odbc = writeFile(dir, QStringLiteral("odbc.ini"),
                                   "[ODBC]\nServer = notadsn\n[dsn1]\nDriver = SQL Server\nServer = hr-db\n"
                                   "[dsn2]\nServer = SALES\n[dsn3]\nDriver = SQLite3\nDatabase = /tmp/x\n");
    const QStringList got = ServerList::collect({QStringLiteral("dev"), QStringLiteral("default")},
                                                {tds, dir.filePath(QStringLiteral("missing.conf"))}, {odbc});
    EXPECT_EQ(got, (QStringList{QStringLiteral("(localdb)"), QStringLiteral("(localdb)\\dev"), QStringLiteral("Sales"),
                                QStringLiteral("Reports"), QStringLiteral("hr-db")}));
}

TEST(ServerList, NothingConfigured)
{
    EXPECT_TRUE(ServerList::collect({}, {}, {}).isEmpty());
}

TEST(SqlServerSession, UnreachableServerIsServerNotFound)
{
    SqlServerSession s;
    try {
        s.Connect(QStringLiteral("127.0.0.1,1"), QStringLiteral("u"), QStringLiteral("p"), false);
        FAIL();
    } catch (const KovraError &e) {
        EXPECT_EQ(e.number(), SqlServerSession::kServerNotFound) << e.description().toStdString();
    }
    EXPECT_FALSE(s.IsConnected());
}
