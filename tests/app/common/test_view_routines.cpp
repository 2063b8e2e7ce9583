#include "app/common/WindowPlacement.h"
#include "app/common/modGlobal.h"
#include "app/common/modListViews.h"
#include "app/common/modTreeviews.h"

#include "support/QtPrinters.h"
#include <QLineEdit>
#include <QScreen>
#include <QTreeWidget>

#include <gtest/gtest.h>

TEST(RemoveChildNodes, RemovesAllDescendantsOnly)
{
    QTreeWidget tree;
    SetupStandardTreeView(&tree);
    auto *root = new QTreeWidgetItem(&tree, {QStringLiteral("root")});
    auto *other = new QTreeWidgetItem(&tree, {QStringLiteral("other")});
    new QTreeWidgetItem(other, {QStringLiteral("other child")});
    auto *a = new QTreeWidgetItem(root, {QStringLiteral("a")});
    new QTreeWidgetItem(root, {QStringLiteral("b")});
    new QTreeWidgetItem(root, {QStringLiteral("c")});
    new QTreeWidgetItem(a, {QStringLiteral("a1")});

    RemoveChildNodes(&tree, a->child(0)); // a node without children: nothing changes
    EXPECT_EQ(a->childCount(), 1);

    RemoveChildNodes(&tree, root);
    EXPECT_EQ(root->childCount(), 0);
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(other->childCount(), 1);
}

TEST(SetupTreeView, StandardTreeIsEmptiedAndReadOnly)
{
    QTreeWidget tree;
    new QTreeWidgetItem(&tree, {QStringLiteral("x")});
    SetupStandardTreeView(&tree);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_EQ(tree.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(tree.property("pathSeparator").toString(), QStringLiteral("\\"));
    EXPECT_TRUE(tree.rootIsDecorated());
}

TEST(SetupListView, ClearFlagAndHeaders)
{
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("State")});
    new QTreeWidgetItem(&list, {QStringLiteral("keep")});
    SetupListView(
        &list,
        {.fullRowSelect = true, .hotTracking = true, .labelEdit = LabelEdit::Manual, .multiSelect = true, .view = 3});
    EXPECT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    SetupListView(&list, {.fullRowSelect = true,
                          .hotTracking = true,
                          .labelEdit = LabelEdit::Manual,
                          .view = 3,
                          .bClearItems = true,
                          .hideColumnHeaders = true});
    EXPECT_EQ(list.topLevelItemCount(), 0);
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("State"));
    EXPECT_TRUE(list.isHeaderHidden());
}

TEST(SelectAllText, SelectsWholeTextAndToleratesEmpty)
{
    QLineEdit edit;
    SelectAllText(&edit);
    EXPECT_FALSE(edit.hasSelectedText());
    edit.setText(QStringLiteral("sa_login"));
    edit.setCursorPosition(3);
    SelectAllText(&edit);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("sa_login"));
}

// A report list with grid lines shows its selected row in the palette's highlight colour: the user
// must be able to see which row is picked.
TEST(SetupListView, GridLinesKeepThePaletteSelectionColours)
{
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("Project")});
    SetupListView(&list, {.fullRowSelect = true,
                          .gridLines = true,
                          .hotTracking = true,
                          .labelEdit = LabelEdit::Manual,
                          .view = 3,
                          .bClearItems = true});
    auto *first = new QTreeWidgetItem(&list, {QStringLiteral("KOVRA Demo")});
    new QTreeWidgetItem(&list, {QStringLiteral("Other")});
    list.resize(300, 200);
    list.show();
    list.setCurrentItem(first);

    const QRect row = list.visualItemRect(first);
    const QPoint probe(row.right() - 10, row.center().y()); // right of the text, inside the row
    const QColor seen = list.viewport()->grab().toImage().pixelColor(probe);
    const QColor group = list.isActiveWindow() ? list.palette().color(QPalette::Active, QPalette::Highlight)
                                               : list.palette().color(QPalette::Inactive, QPalette::Highlight);
    EXPECT_NE(seen, list.palette().color(QPalette::Base)) << "the selected row is drawn like an unselected one";
    EXPECT_LE(std::abs(seen.red() - group.red()) + std::abs(seen.green() - group.green()) +
                  std::abs(seen.blue() - group.blue()),
              30)
        << "expected the highlight colour " << group.name().toStdString() << ", saw " << seen.name().toStdString();
}

TEST(WindowPlacement, FitInsideKeepsTheWindowOnTheScreen)
{
    const QRect screen(0, 0, 1280, 800);
    const struct
    {
        QRect window;
        QRect expected;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},  // inside: unchanged
        {{100, 600, 400, 300}, {100, 500, 400, 300}},  // past the bottom: moved up
        {{1100, 100, 400, 300}, {880, 100, 400, 300}}, // past the right edge: moved left
        {{-50, -20, 400, 300}, {0, 0, 400, 300}},      // above and left of the screen
        {{10, 10, 2000, 1000}, {0, 0, 1280, 800}},     // larger than the screen: shrunk
        {{0, 700, 720, 560}, {0, 240, 720, 560}},      // the help window's case
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitInside(c.window, screen), c.expected) << c.window.x() << "," << c.window.y();
    // A screen that does not start at 0,0 (a second monitor to the right).
    EXPECT_EQ(FitInside({1200, 50, 400, 300}, {1280, 0, 1024, 768}), QRect(1280, 50, 400, 300));
}

TEST(WindowPlacement, GeometryIsRememberedAndKeptOnTheScreen)
{
    QWidget window;
    window.setGeometry(120, 90, 500, 400);
    SaveWindowPlacement(&window, QStringLiteral("TestWindow"));

    QWidget again;
    again.resize(200, 200);
    RestoreWindowPlacement(&again, QStringLiteral("TestWindow"));
    EXPECT_EQ(again.size(), QSize(500, 400));
    const QRect available = again.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(again.frameGeometry())) << available.width() << "x" << available.height();
}
