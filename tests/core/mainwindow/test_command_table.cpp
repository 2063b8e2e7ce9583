#include "core/mainwindow/KOVRACommandTable.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {
const QList<ShortcutEntry> &rows()
{
    return KOVRACommandTable::Shortcuts();
}

int commandFor(int keyCode, int shift, bool catchAltF4 = false)
{
    const int row = KOVRACommandTable::FindShortcut(rows(), keyCode, shift, catchAltF4);
    return row < 0 ? -1 : int(rows()[row].CommandId);
}
} // namespace

TEST(CommandTable, CaptionsShowTheShortcutOfTheFirstRowOfTheirCommand)
{
    struct Case
    {
        int command;
        const char *caption;
        const char *expected;
    } cases[] = {
        {11, "&Redo", "&Redo\tShift+Ctrl+Z"},
        {30, "&Previous Window", "&Previous Window\tShift+Ctrl+F6"},
        {69, "D&rag Subnodes", "D&rag Subnodes\tCtrl+Alt+D"},
        {60, "&Contents", "&Contents\tF1"},
        {4, "", "\tCtrl+L"},
        {41, "Open Project &Browser", "Open Project &Browser"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KOVRACommandTable::GetMenuCaption(rows(), CommandId(c.command), QLatin1String(c.caption)),
                  QLatin1String(c.expected))
            << c.command;
}

TEST(CommandTable, MenuItemsShowShortcutsExceptExitAndTheRunTimeCaptions)
{
    using P = CommandPlacement;
    EXPECT_EQ(int(KOVRACommandTable::Find(P::MainMenu, QStringLiteral("mnuRedo"))->shortcutOf), 11);
    EXPECT_EQ(int(KOVRACommandTable::Find(P::MainMenu, QStringLiteral("mnuNew"))->shortcutOf), 1);
    EXPECT_EQ(int(KOVRACommandTable::Find(P::MainMenu, QStringLiteral("mnuExit"))->shortcutOf), 0);
    EXPECT_EQ(int(KOVRACommandTable::Find(P::MainMenu, QStringLiteral("mnuOpenFile"))->shortcutOf), 0);
    EXPECT_TRUE(KOVRACommandTable::Find(P::MainMenu, QStringLiteral("mnuFindNext"))->hidden);
    EXPECT_EQ(KOVRACommandTable::Find(P::MainMenu, QStringLiteral("mnuVisitWebsite"))->caption,
              QStringLiteral("&Visit kovra.invalid"));
}

TEST(CommandTable, ShortcutLookupMatchesKeyAndMaskExactly)
{
    EXPECT_EQ(rows().size(), 26);
    EXPECT_EQ(commandFor('D', 2), 34);
    EXPECT_EQ(commandFor('D', 6), 69);
    EXPECT_EQ(commandFor('D', 4), -1);
    EXPECT_EQ(commandFor('Z', 3), 11);
    EXPECT_EQ(commandFor(117, 3), 30);
    EXPECT_EQ(commandFor(114, 0), 56);
    EXPECT_EQ(commandFor(114, 1), 57);
    EXPECT_TRUE(rows()[KOVRACommandTable::FindShortcut(rows(), 112, 0, false)].OnKeyUp);
    EXPECT_FALSE(rows()[KOVRACommandTable::FindShortcut(rows(), 'N', 2, false)].OnKeyUp);

    // Ctrl+F4 is never a shortcut; Alt+F4 is Exit unless an editor control holds the focus.
    EXPECT_EQ(commandFor(115, 2, false), -1);
    EXPECT_EQ(commandFor(115, 2, true), -1);
    EXPECT_EQ(commandFor(115, 4, false), 32);
    EXPECT_EQ(commandFor(115, 4, true), -1);
}

TEST(CommandTable, EntryNumbersComeFromTheTextAfterTheLastColon)
{
    EXPECT_EQ(KOVRACommandTable::EntryNumber(QStringLiteral("NEWITEM:3")), 3);
    EXPECT_EQ(KOVRACommandTable::EntryNumber(QStringLiteral("DBTBAR:NEWITEM:2")), 2);
    EXPECT_EQ(KOVRACommandTable::EntryNumber(QStringLiteral("WINLIST:CHILD:Spacer")), 0);
    EXPECT_EQ(KOVRACommandTable::EntryNumber(QStringLiteral("DBTBAR:NEWITEM")), 0);
    EXPECT_EQ(KOVRACommandTable::EntryNumber(QStringLiteral("12")), 12);
    EXPECT_EQ(KOVRACommandTable::EntryNumber(QString()), 0);
}

TEST(CommandTable, EveryCommandItemHasAnIconAndUniqueKeys)
{
    QSet<QString> keys;
    for (const CommandItem &item : KOVRACommandTable::Items()) {
        const QString full = QString::number(int(item.placement)) + item.key;
        EXPECT_FALSE(keys.contains(full)) << item.key.toStdString();
        keys.insert(full);
        if (item.command != CommandId::None)
            EXPECT_FALSE(KOVRACommandTable::CommandIconKey(item.command).isEmpty()) << item.key.toStdString();
    }
    EXPECT_EQ(KOVRACommandTable::ItemsOf(CommandPlacement::Popup).size(), 20);
}
