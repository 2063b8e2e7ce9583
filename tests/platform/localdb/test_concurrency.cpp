#include "LocalDbFixture.h"

#include <QThread>
#include <atomic>

using namespace localdb;

// Sessions on their own threads (as sessions of several processes would) create objects in the
// same database at once: every creation succeeds and every id is distinct.
TEST_F(LocalDbFixture, ConcurrentSessionsCreateObjectsWithoutConflicts)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 40;
    std::atomic<int> failures{0};
    QString firstError;
    QList<QThread *> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads << QThread::create([t, &failures] {
            try {
                auto session = [] {
                    ConnectOptions options;
                    options.trusted = true;
                    options.database = QStringLiteral("KovraTest");
                    return Session::open(options);
                }();
                for (int i = 0; i < kEach; ++i) {
                    session->execute(QStringLiteral("CREATE PROCEDURE usp_%1_%2 AS SELECT 1").arg(t).arg(i));
                    session->execute(
                        QStringLiteral("SELECT id FROM sysobjects WHERE name = 'usp_%1_%2'").arg(t).arg(i));
                }
            } catch (const std::exception &) {
                ++failures;
            }
        });
    }
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(failures.load(), 0);
    const auto r = rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT id) FROM sysobjects WHERE xtype = 'P'"));
    EXPECT_EQ(texts(r), (QList<QStringList>{{QString::number(kThreads * kEach), QString::number(kThreads * kEach)}}));
}
