#include "HelpContexts.h"
#include "MainWindowFixture.h"
#include "WindowCatalogue.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QApplication>
#include <QMap>
#include <QMdiArea>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// F1 opens the topic of the window, or of the control, that has the focus: whichever control of a
// window holds it, the topic opens once, and the same one.
namespace {
// The help contexts F1 reached while each focusable control of window had the focus, one entry a
// control: "control: contexts". The editor windows hand F1 to the main window with their context.
QStringList helpByControl(QWidget *window, ScriptedUserInterface &ui, RecordingMainServices *services)
{
    window->show();
    window->activateWindow();
    QTest::qWait(20);
    QStringList reached;
    QList<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            controls << w;
    // A window without controls takes the key itself.
    if (controls.isEmpty())
        controls << window;
    for (QWidget *w : controls) {
        w->setFocus(Qt::TabFocusReason);
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        ui.helpTopics.clear();
        if (services)
            services->keys.clear();
        QTest::keyPress(focus, Qt::Key_F1);
        QTest::keyRelease(focus, Qt::Key_F1);
        QList<int> contexts = ui.helpTopics;
        if (services)
            for (const auto &key : services->keys)
                if (!key.press && key.key == Qt::Key_F1)
                    contexts << key.helpContext;
        QStringList texts;
        for (int c : contexts)
            texts << QString::number(c);
        reached << QStringLiteral("%1: %2").arg(
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
            texts.join(QLatin1Char(' ')));
    }
    return reached;
}

QStringList expectedByControl(const QStringList &reached, int context)
{
    QStringList expected;
    for (const QString &entry : reached)
        expected << entry.section(QLatin1String(": "), 0, 0) + QStringLiteral(": ") + QString::number(context);
    return expected;
}
} // namespace

TEST_F(WindowCatalogue, F1OpensTheTopicOfTheWindowWhereverTheFocusIs)
{
    const QMap<QString, int> contexts = helpContextsOfWindows();
    for (const Window &entry : windows()) {
        const QString name = QString::fromLatin1(entry.name);
        if (!contexts.contains(name))
            continue;
        QStringList reached;
        withWindow(entry, [&](QWidget *w) { reached = helpByControl(w, *m_ui, m_services.get()); });
        EXPECT_FALSE(reached.isEmpty()) << entry.name;
        EXPECT_EQ(reached, expectedByControl(reached, contexts.value(name))) << entry.name;
    }
}

// In the main window the tree has a topic of its own; the extra panel, the split buttons and the
// client area's background open the main window's; an editor window inside it opens its own, once.
TEST(MainWindowHelp, F1OpensTheTopicOfTheFocusedControl)
{
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    mdiMain window{mdiMain::ProjectBrowserHooks{}, MakeWindowRoutes()};
    ASSERT_NO_FATAL_FAILURE(openAndActivate(window, env, *ui));
    const struct
    {
        const char *control;
        int context;
    } cases[] = {{"tvwDBT", 34}, {"cmdSplitDBT", 23}, {"ebcExtraInfo", 23}, {"cmdSplit", 23}, {"mdiArea", 23}};
    for (const auto &c : cases) {
        auto *control = window.findChild<QWidget *>(QLatin1String(c.control));
        ASSERT_NE(control, nullptr) << c.control;
        control->setFocus(Qt::MouseFocusReason);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << c.control;
        ui->helpTopics.clear();
        QTest::keyPress(focus, Qt::Key_F1);
        QTest::keyRelease(focus, Qt::Key_F1);
        EXPECT_EQ(ui->helpTopics, QList<int>{c.context}) << c.control;
    }

    window.ExecuteCommand(CommandId::SQLQueryWindow);
    auto *query = window.findChild<frmSQLQuery *>();
    ASSERT_NE(query, nullptr);
    query->Editor()->setFocus(Qt::MouseFocusReason);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && query->isAncestorOf(focus));
    ui->helpTopics.clear();
    QTest::keyPress(focus, Qt::Key_F1);
    QTest::keyRelease(focus, Qt::Key_F1);
    EXPECT_EQ(ui->helpTopics, QList<int>{56}) << "the query window's topic";
}
