// The reading of TokenizeSQL, GetObjectNameFromSQL, ReplaceObjectNameInSQL and ReplaceFirstKeyword
// pinned on texts that mix every kind of token with odd white space, so that a change to how these
// routines scan text shows up here as a changed row.

#include "core/common/modParser.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One letter a kind: code, block comment, line comment, delimited name, string.
QChar kindLetter(SQLTokenKind kind)
{
    switch (kind) {
    case SQLTokenKind::Code:
        return u'C';
    case SQLTokenKind::BlockComment:
        return u'B';
    case SQLTokenKind::LineComment:
        return u'L';
    case SQLTokenKind::Bracket:
        return u'N';
    case SQLTokenKind::String:
        return u'S';
    }
    return u'?';
}

// The tokens as "start kind text" rows joined by " | ", white space inside a token shown as \t \r \n.
QString describe(const SQLTokens &tokens)
{
    QStringList rows;
    for (const SQLToken &t : tokens) {
        QString text = t.text;
        text.replace(u'\t', QStringLiteral("\\t"))
            .replace(u'\r', QStringLiteral("\\r"))
            .replace(u'\n', QStringLiteral("\\n"));
        rows << QStringLiteral("%1%2%3").arg(t.start).arg(kindLetter(t.kind)).arg(text);
    }
    return rows.join(QStringLiteral(" | "));
}

struct PinnedText
{
    const char *name;
    const char16_t *text;
    const char16_t *allTokens;  // TokenizeSQL with comments
    const char16_t *codeTokens; // TokenizeSQL without comments
    const char16_t *procName;   // GetObjectNameFromSQL with the procedure phrases
    const char16_t *asKeyword;  // ReplaceFirstKeyword(text, "AS", "<AS>")
};

const PinnedText kPinned[] = {
    {"plain proc", u"CREATE PROCEDURE dbo.p AS SELECT 1",
     u"1CCREATE | 8CPROCEDURE | 18Cdbo.p | 24CAS | 27CSELECT | 34C1",
     u"1CCREATE | 8CPROCEDURE | 18Cdbo.p | 24CAS | 27CSELECT | 34C1", u"dbo.p",
     u"CREATE PROCEDURE dbo.p <AS> SELECT 1"},
    {"proc with params", u"create proc [dbo].[p] (@a int) as select @a",
     u"1Ccreate | 8Cproc | 13N[dbo] | 18C. | 19N[p] | 23C(@a | 27Cint) | 32Cas | 35Cselect | 42C@a",
     u"1Ccreate | 8Cproc | 13N[dbo] | 18C. | 19N[p] | 23C(@a | 27Cint) | 32Cas | 35Cselect | 42C@a", u"[dbo].[p]",
     u"create proc [dbo].[p] (@a int) <AS> select @a"},
    {"alter with options", u"ALTER PROCEDURE dbo.p @a INT = 1 WITH RECOMPILE, EXECUTE AS OWNER AS BEGIN SELECT 1 END",
     u"1CALTER | 7CPROCEDURE | 17Cdbo.p | 23C@a | 26CINT | 30C= | 32C1 | 34CWITH | 39CRECOMPILE, | 50CEXECUTE | 58CAS "
     u"| 61COWNER | 67CAS | 70CBEGIN | 76CSELECT | 83C1 | 85CEND",
     u"1CALTER | 7CPROCEDURE | 17Cdbo.p | 23C@a | 26CINT | 30C= | 32C1 | 34CWITH | 39CRECOMPILE, | 50CEXECUTE | 58CAS "
     u"| 61COWNER | 67CAS | 70CBEGIN | 76CSELECT | 83C1 | 85CEND",
     u"dbo.p", u"ALTER PROCEDURE dbo.p @a INT = 1 WITH RECOMPILE, EXECUTE <AS> OWNER AS BEGIN SELECT 1 END"},
    {"dotted with blanks", u"CREATE PROC [dbo] . [my proc] AS RETURN",
     u"1CCREATE | 8CPROC | 13N[dbo] | 19C. | 21N[my proc] | 31CAS | 34CRETURN",
     u"1CCREATE | 8CPROC | 13N[dbo] | 19C. | 21N[my proc] | 31CAS | 34CRETURN", u"[dbo] . [my proc]",
     u"CREATE PROC [dbo] . [my proc] <AS> RETURN"},
    {"dot at end of token", u"CREATE PROC dbo. p AS RETURN", u"1CCREATE | 8CPROC | 13Cdbo. | 18Cp | 20CAS | 23CRETURN",
     u"1CCREATE | 8CPROC | 13Cdbo. | 18Cp | 20CAS | 23CRETURN", u"dbo. p", u"CREATE PROC dbo. p <AS> RETURN"},
    {"dot at start of token", u"CREATE PROC dbo .p AS RETURN",
     u"1CCREATE | 8CPROC | 13Cdbo | 17C.p | 20CAS | 23CRETURN",
     u"1CCREATE | 8CPROC | 13Cdbo | 17C.p | 20CAS | 23CRETURN", u"dbo .p", u"CREATE PROC dbo .p <AS> RETURN"},
    {"comment in gap", u"CREATE PROC dbo/*x*/.p AS RETURN",
     u"1CCREATE | 8CPROC | 13Cdbo | 16B/*x*/ | 21C.p | 24CAS | 27CRETURN",
     u"1CCREATE | 8CPROC | 13Cdbo | 21C.p | 24CAS | 27CRETURN", u"dbo", u"CREATE PROC dbo/*x*/.p <AS> RETURN"},
    {"line comment before name", u"CREATE PROC -- the name\n dbo.p\nAS RETURN",
     u"1CCREATE | 8CPROC | 13L-- the name | 26Cdbo.p | 32CAS | 35CRETURN",
     u"1CCREATE | 8CPROC | 26Cdbo.p | 32CAS | 35CRETURN", u"dbo.p", u"CREATE PROC -- the name\n dbo.p\n<AS> RETURN"},
    {"block comment between keywords", u"CREATE /* c */ PROCEDURE dbo.p AS RETURN",
     u"1CCREATE | 8B/* c */ | 16CPROCEDURE | 26Cdbo.p | 32CAS | 35CRETURN",
     u"1CCREATE | 16CPROCEDURE | 26Cdbo.p | 32CAS | 35CRETURN", u"dbo.p",
     u"CREATE /* c */ PROCEDURE dbo.p <AS> RETURN"},
    {"nested comments", u"/* outer /* inner */ still */ CREATE PROC p AS SELECT '/*'",
     u"1B/* outer /* inner */ still */ | 31CCREATE | 38CPROC | 43Cp | 45CAS | 48CSELECT | 55S'/*'",
     u"31CCREATE | 38CPROC | 43Cp | 45CAS | 48CSELECT | 55S'/*'", u"p",
     u"/* outer /* inner */ still */ CREATE PROC p <AS> SELECT '/*'"},
    {"unclosed nested comment", u"/* a /* b */ CREATE PROC p AS SELECT 1", u"1B/* a /* b */ CREATE PROC p AS SELECT 1",
     u"", u"", u""},
    {"doubled quotes", u"CREATE PROC p AS SELECT 'it''s', 'as' AS x",
     u"1CCREATE | 8CPROC | 13Cp | 15CAS | 18CSELECT | 25S'it''s' | 32C, | 34S'as' | 39CAS | 42Cx",
     u"1CCREATE | 8CPROC | 13Cp | 15CAS | 18CSELECT | 25S'it''s' | 32C, | 34S'as' | 39CAS | 42Cx", u"p",
     u"CREATE PROC p <AS> SELECT 'it''s', 'as' AS x"},
    {"N string", u"CREATE PROC p AS SELECT N'as', n'x''y'AS z",
     u"1CCREATE | 8CPROC | 13Cp | 15CAS | 18CSELECT | 25CN | 26S'as' | 30C, | 32Cn | 33S'x''y' | 39CAS | 42Cz",
     u"1CCREATE | 8CPROC | 13Cp | 15CAS | 18CSELECT | 25CN | 26S'as' | 30C, | 32Cn | 33S'x''y' | 39CAS | 42Cz", u"p",
     u"CREATE PROC p <AS> SELECT N'as', n'x''y'AS z"},
    {"bracket with doubled close", u"CREATE PROC [a]]b].[c d] AS SELECT [as]",
     u"1CCREATE | 8CPROC | 13N[a]]b] | 19C. | 20N[c d] | 26CAS | 29CSELECT | 36N[as]",
     u"1CCREATE | 8CPROC | 13N[a]]b] | 19C. | 20N[c d] | 26CAS | 29CSELECT | 36N[as]", u"[a]]b].[c d]",
     u"CREATE PROC [a]]b].[c d] <AS> SELECT [as]"},
    {"quoted name", u"CREATE PROC \"s\".\"p \"\"q\"\"\" AS SELECT \"x\"",
     u"1CCREATE | 8CPROC | 13N\"s\" | 16C. | 17N\"p \"\"q\"\"\" | 27CAS | 30CSELECT | 37N\"x\"",
     u"1CCREATE | 8CPROC | 13N\"s\" | 16C. | 17N\"p \"\"q\"\"\" | 27CAS | 30CSELECT | 37N\"x\"",
     u"\"s\".\"p \"\"q\"\"\"", u"CREATE PROC \"s\".\"p \"\"q\"\"\" <AS> SELECT \"x\""},
    {"temp names", u"CREATE PROC #tmp AS SELECT * FROM ##g, #t",
     u"1CCREATE | 8CPROC | 13C#tmp | 18CAS | 21CSELECT | 28C* | 30CFROM | 35C##g, | 40C#t",
     u"1CCREATE | 8CPROC | 13C#tmp | 18CAS | 21CSELECT | 28C* | 30CFROM | 35C##g, | 40C#t", u"#tmp",
     u"CREATE PROC #tmp <AS> SELECT * FROM ##g, #t"},
    {"commas and semicolons", u"select a,b;c=d from t;AS", u"1Cselect | 8Ca,b;c=d | 16Cfrom | 21Ct;AS",
     u"1Cselect | 8Ca,b;c=d | 16Cfrom | 21Ct;AS", u"", u""},
    {"tabs and CR", u"CREATE\tPROC\r\n\tdbo.p\r\n\tAS\r\n\tSELECT\t1\r\n",
     u"1CCREATE | 8CPROC | 15Cdbo.p | 23CAS | 28CSELECT | 35C1",
     u"1CCREATE | 8CPROC | 15Cdbo.p | 23CAS | 28CSELECT | 35C1", u"dbo.p",
     u"CREATE\tPROC\r\n\tdbo.p\r\n\t<AS>\r\n\tSELECT\t1\r\n"},
    {"line comment CR only", u"-- c\r CREATE PROC p AS x", u"1L-- c\\r CREATE PROC p AS x", u"", u"", u""},
    {"line comment to end", u"SELECT 1 -- as", u"1CSELECT | 8C1 | 10L-- as", u"1CSELECT | 8C1", u"", u""},
    {"unclosed string", u"SELECT 'as AS", u"1CSELECT | 8S'as AS", u"1CSELECT | 8S'as AS", u"", u""},
    {"unclosed bracket", u"CREATE PROC [p AS x", u"1CCREATE | 8CPROC | 13N[p AS x", u"1CCREATE | 8CPROC | 13N[p AS x",
     u"[p AS x", u""},
    {"openers at end", u"SELECT x /*", u"1CSELECT | 8Cx | 10C/*", u"1CSELECT | 8Cx | 10C/*", u"", u""},
    {"dash at end", u"SELECT x --", u"1CSELECT | 8Cx | 10C--", u"1CSELECT | 8Cx | 10C--", u"", u""},
    {"quote at end", u"SELECT x '", u"1CSELECT | 8Cx | 10C'", u"1CSELECT | 8Cx | 10C'", u"", u""},
    {"paren glued", u"CREATE PROC dbo.p(@a int)AS(SELECT 1)",
     u"1CCREATE | 8CPROC | 13Cdbo.p | 18C(@a | 22Cint)AS | 28C(SELECT | 36C1)",
     u"1CCREATE | 8CPROC | 13Cdbo.p | 18C(@a | 22Cint)AS | 28C(SELECT | 36C1)", u"dbo.p", u""},
    {"paren after blank", u"CREATE PROC dbo.p (@a int) AS SELECT 1",
     u"1CCREATE | 8CPROC | 13Cdbo.p | 19C(@a | 23Cint) | 28CAS | 31CSELECT | 38C1",
     u"1CCREATE | 8CPROC | 13Cdbo.p | 19C(@a | 23Cint) | 28CAS | 31CSELECT | 38C1", u"dbo.p",
     u"CREATE PROC dbo.p (@a int) <AS> SELECT 1"},
    {"word then string", u"SELECT x'a'y[b]\"c\"z", u"1CSELECT | 8Cx | 9S'a' | 12Cy | 13N[b] | 16N\"c\" | 19Cz",
     u"1CSELECT | 8Cx | 9S'a' | 12Cy | 13N[b] | 16N\"c\" | 19Cz", u"", u""},
    {"no phrase", u"SELECT 1 AS a", u"1CSELECT | 8C1 | 10CAS | 13Ca", u"1CSELECT | 8C1 | 10CAS | 13Ca", u"",
     u"SELECT 1 <AS> a"},
    {"phrase at end", u"CREATE PROC", u"1CCREATE | 8CPROC", u"1CCREATE | 8CPROC", u"", u""},
    {"phrase then comment only", u"CREATE PROC /* nothing */", u"1CCREATE | 8CPROC | 13B/* nothing */",
     u"1CCREATE | 8CPROC", u"", u""},
    {"keyword inside word", u"SELECT ASX, XAS, [AS], 'AS', \"AS\" FROM t AS",
     u"1CSELECT | 8CASX, | 13CXAS, | 18N[AS] | 22C, | 24S'AS' | 28C, | 30N\"AS\" | 35CFROM | 40Ct | 42CAS",
     u"1CSELECT | 8CASX, | 13CXAS, | 18N[AS] | 22C, | 24S'AS' | 28C, | 30N\"AS\" | 35CFROM | 40Ct | 42CAS", u"",
     u"SELECT ASX, XAS, [AS], 'AS', \"AS\" FROM t <AS>"},
    {"numbers and operators", u"SELECT 1.5e3+$4-0x1F<>@v,@@ROWCOUNT AS n",
     u"1CSELECT | 8C1.5e3+$4-0x1F<>@v,@@ROWCOUNT | 37CAS | 40Cn",
     u"1CSELECT | 8C1.5e3+$4-0x1F<>@v,@@ROWCOUNT | 37CAS | 40Cn", u"", u"SELECT 1.5e3+$4-0x1F<>@v,@@ROWCOUNT <AS> n"},
    {"empty", u"", u"", u"", u"", u""},
    {"blanks only", u" \t\r\n ", u"", u"", u"", u""},
    {"unicode", u"CREATE PROC dbo.Größe AS SELECT 'ÄÖ' AS straße",
     u"1CCREATE | 8CPROC | 13Cdbo.Größe | 23CAS | 26CSELECT | 33S'ÄÖ' | 38CAS | 41Cstraße",
     u"1CCREATE | 8CPROC | 13Cdbo.Größe | 23CAS | 26CSELECT | 33S'ÄÖ' | 38CAS | 41Cstraße", u"dbo.Größe",
     u"CREATE PROC dbo.Größe <AS> SELECT 'ÄÖ' AS straße"},
};

const PhraseTable kProcPhrases{{QStringLiteral("CREATE"), QStringLiteral("PROC")},
                               {QStringLiteral("CREATE"), QStringLiteral("PROCEDURE")},
                               {QStringLiteral("ALTER"), QStringLiteral("PROC")},
                               {QStringLiteral("ALTER"), QStringLiteral("PROCEDURE")}};

} // namespace

TEST(PinnedReading, EveryRoutineKeepsItsReading)
{
    for (const PinnedText &row : kPinned) {
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(describe(TokenizeSQL(text, true)), QString::fromUtf16(row.allTokens));
        EXPECT_EQ(describe(TokenizeSQL(text, false)), QString::fromUtf16(row.codeTokens));
        const QString name = GetObjectNameFromSQL(kProcPhrases, text);
        EXPECT_EQ(name, QString::fromUtf16(row.procName));
        QString oldName;
        const QString replaced = ReplaceObjectNameInSQL(kProcPhrases, text, QStringLiteral("dbo.NEW"), oldName);
        EXPECT_EQ(oldName, name);
        if (name.isEmpty()) {
            EXPECT_TRUE(replaced.isEmpty());
        } else {
            // Only the name changes: the text before and after it stays as it was.
            const qsizetype at = replaced.indexOf(QStringLiteral("dbo.NEW"));
            ASSERT_GE(at, 0);
            EXPECT_EQ(replaced.left(at) + name + replaced.mid(at + 7), text);
        }
        EXPECT_EQ(ReplaceFirstKeyword(text, QStringLiteral("AS"), QStringLiteral("<AS>")),
                  QString::fromUtf16(row.asKeyword));
    }
}
