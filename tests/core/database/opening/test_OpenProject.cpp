#include "core/database/DatabaseFixture.h"
#include "support/QtPrinters.h"
#include "support/RecordingMainWindow.h"

namespace {

class OpenProjectTest : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        m_db->SetMainWindowFactory([this] {
            ++m_made;
            return &m_window;
        });
        for (const char *name : {"One", "Two", "Three"}) {
            KOVRAProject p;
            p.SetName(QLatin1String(name));
            p.SetSequence(-1);
            m_db->SaveProject(p);
        }
        m_db->SetDBTWidth(3000);
        m_db->SetWindowHeight(9000);
        m_db->SetWindowWidth(12000);
        m_db->SetWindowState(2);
        m_db->SetExtraPanelVisible(false);
    }
    RecordingMainWindow m_window;
    int m_made = 0;
};
} // namespace

TEST_F(OpenProjectTest, BuildsTheWindowInOrderAndRenumbers)
{
    const auto third = m_db->FindProjectByID(3);
    ASSERT_TRUE(third);
    EXPECT_TRUE(m_db->OpenProject(third));
    EXPECT_EQ(m_window.calls, (QStringList{"Loading=true", "Init", "Caption=Three - KOVRA", "InitDBT(3000)",
                                           "Height=9000", "Width=12000", "State=2", "DBTVisible=true",
                                           "ExtraVisible=false", "Loading=false", "Visible=true", "CheckSync"}));
    EXPECT_EQ(m_db->Project(), third);
    EXPECT_EQ(third->Sequence(), 3) << "the record keeps its old number";
    EXPECT_EQ(m_db->GetMostRecentProject(), (QStringList{"", "Three", "One", "Two"}));
}

TEST_F(OpenProjectTest, LaterOpeningReusesTheWindowWithoutInit)
{
    m_db->OpenProject(m_db->FindProjectByID(1));
    m_window.calls.clear();
    m_db->OpenProject(m_db->FindProjectByID(2));
    EXPECT_EQ(m_made, 1);
    ASSERT_GE(m_window.calls.size(), 3);
    EXPECT_EQ(m_window.calls.mid(0, 3), (QStringList{"Loading=true", "Visible=false", "Caption=Two - KOVRA"}));
    EXPECT_FALSE(m_window.calls.contains(QStringLiteral("Init")));
    EXPECT_EQ(m_db->GetMostRecentProject(), (QStringList{"", "Two", "One", "Three"}));
}

TEST_F(OpenProjectTest, NumberOneIsNotRenumberedAndNoWindowIsAnError)
{
    const QByteArray before = [&] {
        QFile f(m_registryPath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    m_db->OpenProject(m_db->FindProjectByID(1));
    QFile f(m_registryPath);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);

    auto other = makeDatabase(QStringLiteral("other.json"));
    EXPECT_THROW(other->OpenProject(std::make_shared<KOVRAProject>()), KovraError);
}
