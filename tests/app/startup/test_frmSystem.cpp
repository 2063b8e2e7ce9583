#include "app/startup/frmSystem.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {
SystemComponent component(const char *name, bool present)
{
    const QString n = QString::fromLatin1(name);
    return {n, QStringLiteral("1.0"), QStringLiteral("https://example.invalid/") + n,
            [present] { return present ? QStringLiteral("1.2") : QString(); }};
}

// Runs action once the modal window is up.
void whenShown(frmSystem &w, std::function<void()> action)
{
    QTimer::singleShot(0, &w, [&w, action] {
        ASSERT_TRUE(w.isVisible());
        action();
    });
}

QPushButton *button(frmSystem &w, const char *name)
{
    return w.findChild<QPushButton *>(QString::fromLatin1(name));
}
} // namespace

TEST(frmSystem, AllPresentIsSilent)
{
    ScopedScriptedUI ui;
    frmSystem w({component("A", true), component("B", true)});
    EXPECT_TRUE(w.SystemRequirementsOK());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.ErrorCount(), 0);
}

TEST(frmSystem, TheRealComponentsOfThisMachineArePresent)
{
    ScopedScriptedUI ui;
    frmSystem w;
    EXPECT_TRUE(w.SystemRequirementsOK());
}

TEST(frmSystem, MissingComponentListedAndCloseEndsStartup)
{
    ScopedScriptedUI ui;
    frmSystem w({component("Store", true), component("XML Parser", false)});
    whenShown(w, [&] {
        const QAbstractItemModel *rows = w.errorList()->model();
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("XML Parser"));
        EXPECT_EQ(rows->index(0, 1).data().toString(), QStringLiteral("1.0"));
        EXPECT_EQ(rows->index(0, 2).data().toString(), QStringLiteral("https://example.invalid/XML Parser"));
        ASSERT_EQ(rows->columnCount(), 3);
        EXPECT_EQ(rows->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Missing Component"));
        EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Min Version Required"));
        EXPECT_EQ(rows->headerData(2, Qt::Horizontal).toString(), QStringLiteral("URL"));
        EXPECT_FALSE(rows->flags(rows->index(0, 0)) & Qt::ItemIsEditable);
        EXPECT_EQ(w.errorList()->selectionBehavior(), QAbstractItemView::SelectRows);
        button(w, "cmdClose")->click();
    });
    EXPECT_FALSE(w.SystemRequirementsOK());
}

TEST(frmSystem, ContinueAsksAndNoKeepsTheWindowOpen)
{
    ScopedScriptedUI ui;
    ui->answerMsgBox(Msg::No);
    ui->answerMsgBox(Msg::Yes);
    frmSystem w({component("A", false)});
    whenShown(w, [&] {
        button(w, "cmdContinue")->click();
        EXPECT_TRUE(w.isVisible());
        // Clicking an entry, in any column, opens its page and leaves the window open.
        const QModelIndex version = w.errorList()->model()->index(0, 1);
        QTest::mouseClick(w.errorList()->viewport(), Qt::LeftButton, {}, w.errorList()->visualRect(version).center());
        EXPECT_TRUE(w.isVisible());
        button(w, "cmdContinue")->click();
    });
    EXPECT_TRUE(w.SystemRequirementsOK());
    const auto msgs = ui->messages();
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_EQ(msgs[0].title, QStringLiteral("Continue Anyway?"));
    EXPECT_EQ(msgs[0].text,
              QStringLiteral(
                  "WARNING: If you continue, KOVRA may crash at any time!\r\n\r\nAre you sure you wish to continue?"));
    EXPECT_EQ(msgs[0].style, Msg::YesNo | Msg::Exclamation);
    EXPECT_EQ(ui->openedUrls, QStringList{QStringLiteral("https://example.invalid/A")});
}
