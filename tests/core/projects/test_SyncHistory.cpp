#include "core/connections/VssConnectionFixture.h"
#include "core/projects/KOVRAProject.h"
#include "platform/base/Clock.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class SyncHistoryTest : public VssConnectionFixture
{
protected:
    void SetUp() override
    {
        VssConnectionFixture::SetUp();
        m_project.SetVSS(m_vss);
        Clock::install(std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4))));
    }
    void TearDown() override { Clock::install(nullptr); }

    QString history() { return m_vss->ItemContent(QStringLiteral("SyncHistory")); }

    KOVRAProject m_project;
};

} // namespace

TEST_F(SyncHistoryTest, FirstUserUntilALineIsWritten)
{
    KOVRAProject closed;
    EXPECT_TRUE(closed.IsFirstUserToConnect()); // connection not open

    EXPECT_TRUE(m_project.IsFirstUserToConnect()); // no item
    ASSERT_TRUE(m_vss->AddItem(QStringLiteral("SyncHistory"), QString()));
    EXPECT_TRUE(m_project.IsFirstUserToConnect()); // empty item

    m_project.ProjectWasSyncronized(QStringLiteral("Synchronization"));
    EXPECT_FALSE(m_project.IsFirstUserToConnect());
}

TEST_F(SyncHistoryTest, NewestLineFirstEachEndingInCrLf)
{
    m_project.ProjectWasSyncronized(QStringLiteral("Synchronization"));
    dynamic_cast<FixedClock &>(Clock::current()).advanceSecs(3600 * 15);
    m_project.ProjectWasSyncronized(QStringLiteral("NoSyncWanted"));
    EXPECT_EQ(history(), QStringLiteral("NoSyncWanted: 08.03.2026 00:05:04 - anna\r\n"
                                        "Synchronization: 07.03.2026 09:05:04 - anna\r\n"));
    EXPECT_FALSE(m_vss->Item(QStringLiteral("SyncHistory")).IsCheckedOut());
}

TEST_F(SyncHistoryTest, CheckedOutByAnotherUserWritesNothingAndShowsNothing)
{
    m_project.ProjectWasSyncronized(QStringLiteral("Synchronization"));
    const QString before = history();
    VssDatabase ben = other(QStringLiteral("Ben"), kBenPassword);
    ben.VSSItem(QStringLiteral("SyncHistory")).Checkout(QString(), workFile(QStringLiteral("ben-copy")));
    m_ui->clear();

    m_project.ProjectWasSyncronized(QStringLiteral("NoSyncWanted"));
    EXPECT_EQ(history(), before);
    EXPECT_TRUE(m_ui->messages().isEmpty());
}
