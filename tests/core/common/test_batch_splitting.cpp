// The two ways a script is cut into batches, side by side on one table of scripts: the query window
// cuts at every code token "go" wherever it stands (SplitSQLBatches); the script tools cut at lines
// holding only GO, an optional repeat count and a line comment (tsql::splitScript).

#include "core/common/modParser.h"
#include "platform/tsql/ScriptSplitter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase
{
    QString script;
    QStringList anyToken;                 // SplitSQLBatches, elements 1..n
    QList<tsql::ScriptBatch> ownLine;     // splitScript: text, first line, repeat count
};

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QList<SplitCase> splitCases()
{
    const QString longName(129, u'n'); // longer than a name may be: the server's fault, not the splitter's
    return {
        // strings, also one spanning a GO line
        {s("SELECT 'go'\nGO\nSELECT 'a\nGO\nb'"),
         {s("SELECT 'go'\n"), s("\nSELECT 'a\nGO\nb'")},
         {{s("SELECT 'go'\n"), 1, 1}, {s("SELECT 'a\nGO\nb'"), 3, 1}}},
        // comments
        {s("-- go\nSELECT 1 /* go */\ngo\nSELECT 2"),
         {s("-- go\nSELECT 1 /* go */\n"), s("\nSELECT 2")},
         {{s("-- go\nSELECT 1 /* go */\n"), 1, 1}, {s("SELECT 2"), 4, 1}}},
        // bracketed and double-quoted names, also one spanning a GO line
        {s("SELECT [go], \"go\"\nGO\nSELECT [a\nGO\n]"),
         {s("SELECT [go], \"go\"\n"), s("\nSELECT [a\nGO\n]")},
         {{s("SELECT [go], \"go\"\n"), 1, 1}, {s("SELECT [a\nGO\n]"), 3, 1}}},
        // "go" as part of names and words
        {s("SELECT go.x, x.go, @go, #go, go1, ago, $go\nGO\n"),
         {s("SELECT go.x, x.go, @go, #go, go1, ago, $go\n"), s("\n")},
         {{s("SELECT go.x, x.go, @go, #go, go1, ago, $go\n"), 1, 1}}},
        // a repeat count: the query window leaves it at the start of the next batch
        {s("SELECT 1\nGO 3\nSELECT 2"),
         {s("SELECT 1\n"), s(" 3\nSELECT 2")},
         {{s("SELECT 1\n"), 1, 3}, {s("SELECT 2"), 3, 1}}},
        // GO with a line comment
        {s("SELECT 1\nGO -- done\nSELECT 2\n  go--x\nSELECT 3"),
         {s("SELECT 1\n"), s(" -- done\nSELECT 2\n  "), s("--x\nSELECT 3")},
         {{s("SELECT 1\n"), 1, 1}, {s("SELECT 2\n"), 3, 1}, {s("SELECT 3"), 5, 1}}},
        // block comments nest
        {s("/* a /* b */\nGO\n*/ SELECT 1\nGO\nSELECT 2"),
         {s("/* a /* b */\nGO\n*/ SELECT 1\n"), s("\nSELECT 2")},
         {{s("/* a /* b */\nGO\n*/ SELECT 1\n"), 1, 1}, {s("SELECT 2"), 5, 1}}},
        // "go" between other words on a line
        {s("SELECT 1 go SELECT 2"), {s("SELECT 1 "), s(" SELECT 2")}, {{s("SELECT 1 go SELECT 2"), 1, 1}}},
        {s("go;\nGO\nx"), {s("go;\n"), s("\nx")}, {{s("go;\n"), 1, 1}, {s("x"), 3, 1}}},
        // what a code token "go" may touch: a parenthesis, a string, a name or a comment after or
        // before it, but no other character
        {s("x\n(go\ngo(1)\n'x'go\n[a]go\n/**/go\n\fgo\ngo\f\nN'go'go"),
         {s("x\n(go\n"), s("(1)\n'x'"), s("\n[a]"), s("\n/**/"), s("\n\fgo\ngo\f\nN'go'"), QString()},
         {{s("x\n(go\ngo(1)\n'x'go\n[a]go\n/**/go\n"), 1, 1}, {s("N'go'go"), 9, 1}}},
        // a line comment ends at the line feed, not at a lone carriage return
        {s("x -- a\r'y\nGO\nz"), {s("x -- a\r'y\n"), s("\nz")}, {{s("x -- a\r'y\n"), 1, 1}, {s("z"), 3, 1}}},
        {s("x\nGO -- a\rb\ny"), {s("x\n"), s(" -- a\rb\ny")}, {{s("x\n"), 1, 1}, {s("y"), 3, 1}}},
        // an unclosed string holds the rest of the script
        {s("SELECT 'x\nGO\n"), {s("SELECT 'x\nGO\n")}, {{s("SELECT 'x\nGO\n"), 1, 1}}},
        {s("SELECT ") + longName + s("\nGO\nSELECT 2 go SELECT 3"),
         {s("SELECT ") + longName + s("\n"), s("\nSELECT 2 "), s(" SELECT 3")},
         {{s("SELECT ") + longName + s("\n"), 1, 1}, {s("SELECT 2 go SELECT 3"), 3, 1}}},
        // counts: none without a blank before it, nothing after it but blanks and a line comment;
        // a count of 0 or one out of range runs once
        {s("a\nGO3\nb\nGO 3x\nc\nGO 0\nd\nGO /* c */\ne\nGO 99999999999\nf"),
         {s("a\nGO3\nb\n"), s(" 3x\nc\n"), s(" 0\nd\n"), s(" /* c */\ne\n"), s(" 99999999999\nf")},
         {{s("a\nGO3\nb\nGO 3x\nc\n"), 1, 1}, {s("d\nGO /* c */\ne\n"), 7, 1}, {s("f"), 11, 1}}},
        // empty and blank scripts: the query window keeps the blank batch, the tools drop it
        {QString(), {QString()}, {}},
        {s("  \r\n"), {s("  \r\n")}, {}},
        {s("a\r\ngo\r\n\r\nb\r\nGO 2\r\n"),
         {s("a\r\n"), s("\r\n\r\nb\r\n"), s(" 2\r\n")},
         {{s("a\r\n"), 1, 1}, {s("\r\nb\r\n"), 3, 2}}},
        // a byte order mark is no blank before GO
        {QChar(0xFEFF) + s("GO\nx"), {QChar(0xFEFF) + s("GO\nx")}, {{QChar(0xFEFF) + s("GO\nx"), 1, 1}}},
    };
}

TEST(BatchSplitting, QueryWindowCutsAtEveryCodeTokenGo)
{
    for (const SplitCase &c : splitCases()) {
        const QStringList out = SplitSQLBatches(c.script);
        ASSERT_FALSE(out.isEmpty()) << c.script.toStdString();
        EXPECT_EQ(out.first(), QString()) << c.script.toStdString();
        EXPECT_EQ(out.mid(1), c.anyToken) << c.script.toStdString();
    }
}

TEST(BatchSplitting, ScriptToolsCutAtGoLines)
{
    for (const SplitCase &c : splitCases()) {
        const QList<tsql::ScriptBatch> out = tsql::splitScript(c.script);
        ASSERT_EQ(out.size(), c.ownLine.size()) << c.script.toStdString();
        for (qsizetype i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].text, c.ownLine[i].text) << c.script.toStdString();
            EXPECT_EQ(out[i].firstLine, c.ownLine[i].firstLine) << c.script.toStdString();
            EXPECT_EQ(out[i].repeat, c.ownLine[i].repeat) << c.script.toStdString();
        }
    }
}

} // namespace
