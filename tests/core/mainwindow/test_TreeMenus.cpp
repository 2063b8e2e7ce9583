#include "core/mainwindow/TreeMenus.h"

#include <gtest/gtest.h>

namespace {
KOVRAContextMenu inBothPlaces()
{
    KOVRAContextMenu m;
    m.Edit = m.Rename = m.Delete = true;
    m.GetLatestVersion = m.CheckOut = true;
    m.EditPermissions = true;
    m.DisplayName = QStringLiteral("MyProc");
    return m;
}
QSet<QString> keys(std::initializer_list<const char *> list)
{
    QSet<QString> out;
    for (const char *k : list)
        out.insert(QLatin1String(k));
    return out;
}
} // namespace

TEST(PopupItems, FollowTheRecord)
{
    KOVRAContextMenu onlyVSS;
    onlyVSS.AddToSQL = onlyVSS.DeleteFromVSS = true;
    KOVRAContextMenu table;
    table.EditPermissions = true;
    const struct
    {
        const char *name;
        KOVRAContextMenu menu;
        bool overNode;
        QSet<QString> shown;
    } cases[] = {
        {"empty space", KOVRAContextMenu(), false, {}},
        {"root", KOVRAContextMenu(), true, keys({"mnuRefreshNode"})},
        {"table", table, true, keys({"mnuPopupEditPermission", "mnuSpacer_4", "mnuRefreshNode"})},
        {"object in both places", inBothPlaces(), true,
         keys({"mnuPopupGetLatest", "mnuPopupCheckOut", "mnuSpacer_1", "mnuEditItem", "mnuRenameItem", "mnuDeleteItem",
               "mnuSpacer_3", "mnuPopupEditPermission", "mnuSpacer_4", "mnuRefreshNode"})},
        {"object only in VSS", onlyVSS, true, keys({"mnuSQLAdd", "mnuVSSRemove", "mnuSpacer_5", "mnuRefreshNode"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VisiblePopupItems(c.menu, c.overNode), c.shown) << c.name;
}

TEST(ExtraPanelLines, InPanelOrderWithTheName)
{
    KOVRAContextMenu m = inBothPlaces();
    m.AddToVSS = true;
    QStringList order;
    for (const ExtraPanelLine &line : ItemBarLines(m))
        order << line.key;
    EXPECT_EQ(order, (QStringList{"mnuPopupEditItem", "mnuPopupRenameItem", "mnuPopupDeleteItem", "mnuPopupGetLatest",
                                  "mnuPopupCheckOut", "mnuPopupEditPermission", "mnuPopupAddToVSS"}));
    const QList<ExtraPanelLine> lines = ItemBarLines(m);
    EXPECT_EQ(lines[0].text, QStringLiteral("Edit MyProc"));
    EXPECT_EQ(int(lines[0].command), 2);
    EXPECT_EQ(lines[2].text, QStringLiteral("Delete MyProc"));
    EXPECT_EQ(lines[6].iconKey, QStringLiteral("SYNC:ADDVSS"));
    EXPECT_EQ(int(lines[6].command), 18);
    EXPECT_TRUE(ItemBarLines(KOVRAContextMenu()).isEmpty());
}

TEST(ExtraPanelLines, SameNodeKeepsTheBarWhileTheStateMatches)
{
    const QStringList notCheckedOut{"mnuPopupEditItem", "mnuPopupCheckOut", "RefreshNode"};
    const QStringList onlyInSQL{"mnuPopupAddToVSS", "RefreshNode"};
    PanelObjectState both{true, true, true, false};
    EXPECT_TRUE(ItemBarStillMatches(std::nullopt, notCheckedOut)) << "a node without object";
    EXPECT_TRUE(ItemBarStillMatches(PanelObjectState{false, false, false, false}, {})) << "a table";
    EXPECT_TRUE(ItemBarStillMatches(both, notCheckedOut));
    PanelObjectState checkedOut = both;
    checkedOut.checkedOutByMe = true;
    EXPECT_FALSE(ItemBarStillMatches(checkedOut, notCheckedOut)) << "checked out since";
    EXPECT_TRUE(ItemBarStillMatches(checkedOut, {"mnuPopupCheckIn", "RefreshNode"}));
    EXPECT_TRUE(ItemBarStillMatches(PanelObjectState{true, false, true, false}, onlyInSQL));
    EXPECT_FALSE(ItemBarStillMatches(both, onlyInSQL)) << "added to VSS since";
}
