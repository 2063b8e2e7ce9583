#include "HelpContexts.h"
#include "WindowCatalogue.h"
#include "core/common/modShortcutKeys.h"
#include "core/mainwindow/KOVRACommandTable.h"
#include "platform/help/HelpFiles.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

// Each window's help topic names the window's commands as the window shows them, with their
// shortcuts, so that the pages and the program cannot drift apart.
namespace {
// A help page as plain text: tags removed, entities decoded, runs of white space made one space.
QString pageText(const QString &page)
{
    QFile f(QDir(HelpFiles::helpFolder()).filePath(page));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    const std::pair<const char *, const char *> entities[] = {
        {"&nbsp;", " "}, {"&mdash;", "\u2014"}, {"&ndash;", "\u2013"}, {"&lt;", "<"},
        {"&gt;", ">"},   {"&quot;", "\""},      {"&hellip;", "..."},  {"&amp;", "&"}};
    for (const auto &[entity, character] : entities)
        text.replace(QLatin1String(entity), QString::fromUtf8(character));
    return text.simplified();
}

QString pageOfContext(int context) { return HelpFiles::topicForContextId(context).section(QLatin1Char('#'), 0, 0); }

// A caption as the user reads it: without its mnemonic marks and trailing dots.
QString shownCaption(QString caption)
{
    caption.replace(QLatin1String("&&"), QLatin1String("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    caption = caption.section(QLatin1Char('\t'), 0, 0).trimmed();
    while (caption.endsWith(QLatin1Char('.')) || caption.endsWith(QChar(0x2026)))
        caption.chop(1);
    return caption.trimmed();
}

bool hasLetter(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

// The shortcut a tool tip names at its end, as in "Execute Selected SQL (Alt+X)"; "" when none.
QString shortcutInToolTip(const QString &tip)
{
    static const QRegularExpression key(QStringLiteral("\\(((Shift\\+|Ctrl\\+|Alt\\+)*(F\\d+|[A-Z]|Esc|Enter))\\)$"));
    const QRegularExpressionMatch m = key.match(tip.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

// The commands a window offers: the captions of its visible buttons and of its actions (menu
// titles and the toolbars' show/hide switches aside), and the shortcuts of its actions, also
// those their tool tips name.
QStringList commandsOf(QWidget *window)
{
    QStringList names;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        const bool command = qobject_cast<QPushButton *>(b) || qobject_cast<QToolButton *>(b);
        const QString caption = shownCaption(b->text());
        if (command && b->isVisible() && hasLetter(caption))
            names << caption;
    }
    QList<QAction *> switches;
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        switches << bar->toggleViewAction();
    for (QAction *a : window->findChildren<QAction *>()) {
        const QString caption = shownCaption(a->text());
        if (!a->isVisible() || !hasLetter(caption) || a->isSeparator() || a->menu() || switches.contains(a))
            continue;
        names << caption;
        for (const QKeySequence &key : a->shortcuts())
            names << key.toString(QKeySequence::NativeText);
        if (const QString key = shortcutInToolTip(a->toolTip()); !key.isEmpty())
            names << key;
    }
    names.removeDuplicates();
    return names;
}

// The rows of a page's tables, each as plain text.
QStringList tableRows(const QString &page)
{
    QFile f(QDir(HelpFiles::helpFolder()).filePath(page));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList rows;
    for (const QString &row : QString::fromUtf8(f.readAll()).split(QStringLiteral("<tr>")).mid(1))
        rows << row.section(QStringLiteral("</tr>"), 0, 0)
                    .replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "))
                    .simplified();
    return rows;
}

// Whether a row names the command and, when it has one, its shortcut as a word of its own.
bool someRowNames(const QStringList &rows, const QString &caption, const QString &key)
{
    const QRegularExpression word(QStringLiteral("(^| )%1( |,|$)").arg(QRegularExpression::escape(key)));
    for (const QString &row : rows)
        if (row.contains(caption) && (key.isEmpty() || row.contains(word)))
            return true;
    return false;
}

QStringList missingFrom(const QString &text, const QStringList &names)
{
    QStringList missing;
    for (const QString &name : names)
        if (!text.contains(name))
            missing << name;
    return missing;
}
} // namespace

TEST_F(WindowCatalogue, EachTopicNamesTheCommandsOfItsWindow)
{
    const QMap<QString, int> contexts = helpContextsOfWindows();
    for (const Window &entry : windows()) {
        const int context = contexts.value(QString::fromLatin1(entry.name), 0);
        if (context == 0)
            continue;
        QStringList commands;
        withWindow(entry, [&](QWidget *w) { commands = commandsOf(w); });
        const QString page = pageOfContext(context);
        const QString text = pageText(page);
        ASSERT_FALSE(text.isEmpty()) << page.toStdString();
        EXPECT_EQ(missingFrom(text, commands), QStringList()) << entry.name << " in " << page.toStdString();
    }
}

// The main window's topic lists every menu command and every shortcut of the command table, each
// shortcut in the row of its command; the database tree's topic lists the tree's popup menu.
TEST(MainWindowHelpTopic, ListsEveryCommandAndShortcutOfTheCommandTable)
{
    const QString ide = pageText(QStringLiteral("TheIDE.htm"));
    const QString tree = pageText(QStringLiteral("DBT.htm"));
    ASSERT_FALSE(ide.isEmpty());
    ASSERT_FALSE(tree.isEmpty());
    QStringList menu;
    QStringList popup;
    QHash<CommandId, QString> captionOf;
    for (const CommandItem &item : KOVRACommandTable::Items()) {
        const QString caption = shownCaption(item.caption);
        if (item.isSeparator() || item.hidden || caption.isEmpty() || item.placement == CommandPlacement::Toolbar)
            continue;
        // The web site's caption names the site the build was configured with.
        if (item.key == QLatin1String("mnuVisitWebsite")) {
            EXPECT_TRUE(ide.contains(QStringLiteral("Visit "))) << "the web site command";
            continue;
        }
        (item.placement == CommandPlacement::MainMenu ? menu : popup) << caption;
        // A command's name: its first main-menu caption, else its popup caption (New); the table
        // lists the main menu first.
        if (item.command != CommandId::None && !captionOf.contains(item.command))
            captionOf.insert(item.command, caption);
    }
    EXPECT_EQ(missingFrom(ide, menu), QStringList()) << "main menu";
    EXPECT_EQ(missingFrom(tree, popup), QStringList()) << "tree popup menu";

    // The shortcut table of the main window's topic: one row per shortcut, "command shortcut ...".
    const QStringList rows = tableRows(QStringLiteral("TheIDE.htm"));
    for (const ShortcutEntry &s : KOVRACommandTable::Shortcuts()) {
        const QString key = GetShortcutText(s.KeyCode, s.Shift);
        EXPECT_TRUE(someRowNames(rows, captionOf.value(s.CommandId), key))
            << key.toStdString() << " (" << captionOf.value(s.CommandId).toStdString() << ")";
    }
}

// The editor's topic lists the commands of the Edit menu, which act on the active editor window,
// each in a row with the shortcut the command table gives it.
TEST(EditorHelpTopic, ListsTheEditMenuWithItsShortcuts)
{
    const QStringList rows = tableRows(QStringLiteral("TheEditor.htm"));
    ASSERT_FALSE(rows.isEmpty());
    for (const CommandItem &item : KOVRACommandTable::ItemsOf(CommandPlacement::MainMenu)) {
        if (item.parent != QLatin1String("mnuEdit") || item.isSeparator() || item.hidden)
            continue;
        const QString shown = KOVRACommandTable::GetMenuCaption(KOVRACommandTable::Shortcuts(), item.command, item.caption);
        const QString key = shown.section(QLatin1Char('\t'), 1);
        EXPECT_TRUE(someRowNames(rows, shownCaption(item.caption), key))
            << shownCaption(item.caption).toStdString() << " " << key.toStdString();
    }
}

// The contents page links every page of the help.
TEST(HelpContents, LinksEveryPage)
{
    QFile f(HelpFiles::helpFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString contents = QString::fromUtf8(f.readAll());
    const QStringList pages = QDir(HelpFiles::helpFolder()).entryList({QStringLiteral("*.htm")}, QDir::Files);
    ASSERT_GT(pages.size(), 10);
    for (const QString &page : pages)
        if (page != QFileInfo(HelpFiles::helpFilePath()).fileName())
            EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1\"").arg(page))) << page.toStdString();
}
