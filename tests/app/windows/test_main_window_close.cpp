#include "MainWindowFixture.h"
#include "app/editors/SQLTextEditor.h"
#include "app/editors/frmSQLQuery.h"
#include "app/routes/WindowRoutes.h"
#include "support/QtPrinters.h"

#include <Qsci/qsciscintilla.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

// Closing the project asks every editor window first; when one of them refuses, every window stays
// open, those that had agreed included, and they ask again the next time.
namespace {
struct CloseCase
{
    const char *how;
    std::function<void(mdiMain &)> close;
};

class RefusedClose : public ::testing::TestWithParam<int>
{
protected:
    static std::vector<CloseCase> cases()
    {
        return {
            {"Exit", [](mdiMain &w) { w.ExecuteCommand(CommandId::Exit); }},
            {"project switch", [](mdiMain &w) { w.SwitchProject(-1, QStringLiteral("Elsewhere")); }},
        };
    }
};

// Opens a query window through the main window's command and types into it.
frmSQLQuery *openTypedQueryWindow(mdiMain &window, const QString &text)
{
    const qsizetype before = window.findChildren<frmSQLQuery *>().size();
    window.ExecuteCommand(CommandId::SQLQueryWindow);
    const QList<frmSQLQuery *> all = window.findChildren<frmSQLQuery *>();
    if (all.size() != before + 1)
        return nullptr;
    frmSQLQuery *q = all.constLast();
    QWidget *editor = q->Editor()->findChild<QsciScintilla *>();
    editor->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(editor, text);
    return q;
}
} // namespace

TEST_P(RefusedClose, TheMiddleWindowRefusingKeepsAllThreeOpen)
{
    const CloseCase c = cases().at(size_t(GetParam()));
    SCOPED_TRACE(c.how);
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    int switches = 0;
    mdiMain::ProjectBrowserHooks hooks;
    hooks.openRecent = [&](const QString &) {
        ++switches;
        return true;
    };
    mdiMain window{hooks, MakeWindowRoutes()};
    ASSERT_NO_FATAL_FAILURE(openProjectIn(window, env, *ui));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QList<frmSQLQuery *> queries;
    for (const char *text : {"SELECT 1", "SELECT 2", "SELECT 3"}) {
        queries << openTypedQueryWindow(window, QString::fromLatin1(text));
        ASSERT_NE(queries.constLast(), nullptr);
    }
    auto *area = window.findChild<QMdiArea *>();
    ASSERT_EQ(area->subWindowList().size(), 3);

    // The first agrees to lose its text, the second cancels: the third is not asked.
    ui->clear();
    ui->answerMsgBox(Msg::No);
    ui->answerMsgBox(Msg::Cancel);
    c.close(window);
    ASSERT_EQ(ui->messages().size(), 2);
    EXPECT_EQ(ui->lastMessage().title, QStringLiteral("Save SQL"));
    EXPECT_EQ(area->subWindowList().size(), 3);
    for (frmSQLQuery *q : queries)
        EXPECT_TRUE(q->isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(switches, 0);

    // The next close asks all three again, and goes when all agree.
    ui->clear();
    for (int i = 0; i < 3; ++i)
        ui->answerMsgBox(Msg::No);
    c.close(window);
    EXPECT_EQ(ui->messages().size(), 3);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    EXPECT_EQ(switches, GetParam() == 1 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, RefusedClose, ::testing::Values(0, 1));
