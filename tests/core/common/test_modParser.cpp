#include "core/common/modParser.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct Tok
{
    const char *text;
    SQLTokenKind kind;
};

struct TokenCase
{
    const char *input;
    std::vector<Tok> expected;
};

constexpr auto C = SQLTokenKind::Code;
constexpr auto B = SQLTokenKind::BlockComment;
constexpr auto L = SQLTokenKind::LineComment;
constexpr auto K = SQLTokenKind::Bracket;
constexpr auto S = SQLTokenKind::String;

const PhraseTable kProcPhrases{{"CREATE", "PROC"}, {"CREATE", "PROCEDURE"}};
const PhraseTable kTriggerPhrases{{"CREATE", "TRIGGER"}};
const PhraseTable kFunctionPhrases{{"CREATE", "FUNCTION"}};

// Every token's text must be the slice of the input that start and length name.
void expectPositionsConsistent(const QString &input, const SQLTokens &tokens)
{
    for (const SQLToken &t : tokens) {
        EXPECT_EQ(t.length, t.text.size());
        EXPECT_EQ(input.mid(t.start - 1, t.length), t.text) << "token at " << t.start;
        EXPECT_FALSE(t.text.isEmpty());
    }
}

class TokenizeTable : public ::testing::TestWithParam<TokenCase>
{
};

} // namespace

TEST_P(TokenizeTable, TokensAndKinds)
{
    const TokenCase &c = GetParam();
    const QString input = QString::fromUtf8(c.input);
    const SQLTokens tokens = TokenizeSQL(input, true);
    ASSERT_EQ(tokens.size(), qsizetype(c.expected.size())) << c.input;
    for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(tokens[i].text, QString::fromUtf8(c.expected[i].text)) << c.input << " token " << i;
        EXPECT_EQ(tokens[i].kind, c.expected[i].kind) << c.input << " token " << i;
    }
    expectPositionsConsistent(input, tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, TokenizeTable,
    ::testing::Values(
        TokenCase{"[dbo].[Orders]", {{"[dbo]", K}, {".", C}, {"[Orders]", K}}},
        TokenCase{"dbo.[Orders]", {{"dbo.", C}, {"[Orders]", K}}},
        TokenCase{"[dbo].Orders", {{"[dbo]", K}, {".Orders", C}}}, TokenCase{"dbo.Orders", {{"dbo.Orders", C}}},
        TokenCase{"p(@a int)", {{"p", C}, {"(@a", C}, {"int)", C}}}, TokenCase{"a,b;c=d", {{"a,b;c=d", C}}},
        TokenCase{"N'abc'", {{"N", C}, {"'abc'", S}}}, TokenCase{"'it''s'", {{"'it''s'", S}}},
        TokenCase{"[a]]b]", {{"[a]]b]", K}}}, TokenCase{"/* a /* b */ c */", {{"/* a /* b */ c */", B}}},
        TokenCase{"/* a /* b */ c */ d", {{"/* a /* b */ c */", B}, {"d", C}}},
        TokenCase{"dbo.\"q p\"", {{"dbo.", C}, {"\"q p\"", K}}},
        TokenCase{"\"a\"\"b\" c", {{"\"a\"\"b\"", K}, {"c", C}}}, TokenCase{"x \"open", {{"x", C}, {"\"open", K}}},
        TokenCase{"x --note\r\ny", {{"x", C}, {"--note\r", L}, {"y", C}}},
        // An opener at the very end holds only itself and stays code.
        TokenCase{"a --", {{"a", C}, {"--", C}}}, TokenCase{"a /*", {{"a", C}, {"/*", C}}},
        TokenCase{"a '", {{"a", C}, {"'", C}}}, TokenCase{"a [", {{"a", C}, {"[", C}}},
        // Unterminated comment, string and bracket run to the end and keep their kind.
        TokenCase{"x /* open", {{"x", C}, {"/* open", B}}}, TokenCase{"x 'open", {{"x", C}, {"'open", S}}},
        TokenCase{"x [open", {{"x", C}, {"[open", K}}}));

TEST(TokenizeSQL, PositionsAndTag)
{
    const QString text = QStringLiteral("  select\t[a] from 'x'");
    const SQLTokens tokens = TokenizeSQL(text, true, 42);
    ASSERT_EQ(tokens.size(), 4);
    EXPECT_EQ(tokens[0].start, 3);
    EXPECT_EQ(tokens[1].start, 10);
    EXPECT_EQ(tokens[2].start, 14);
    EXPECT_EQ(tokens[3].start, 19);
    for (const SQLToken &t : tokens)
        EXPECT_EQ(t.tag.toInt(), 42);
    expectPositionsConsistent(text, tokens);
}

TEST(TokenizeSQL, CommentsRemovedKeepPositions)
{
    const QString text = QStringLiteral("a /* x */ b -- y\nc");
    const SQLTokens tokens = TokenizeSQL(text, false);
    ASSERT_EQ(tokens.size(), 3);
    EXPECT_EQ(tokens[1].text, QStringLiteral("b"));
    EXPECT_EQ(tokens[1].start, 11);
    EXPECT_EQ(tokens[2].start, 18);
    expectPositionsConsistent(text, tokens);
}

TEST(TokenizeSQL, EmptyAndBlankTextGiveNoTokens)
{
    EXPECT_TRUE(TokenizeSQL(QString(), true).isEmpty());
    EXPECT_TRUE(TokenizeSQL(QStringLiteral(" \t\r\n "), true).isEmpty());
}

namespace {

struct NameCase
{
    const char *text;
    const char *name;
};

class ObjectNameTable : public ::testing::TestWithParam<NameCase>
{
};

} // namespace

TEST_P(ObjectNameTable, ReadAndReplaceAgree)
{
    const QString text = QString::fromUtf8(GetParam().text);
    const QString expected = QString::fromUtf8(GetParam().name);
    EXPECT_EQ(GetObjectNameFromSQL(kProcPhrases, text), expected);

    QString oldName = QStringLiteral("unchanged");
    const QString replaced = ReplaceObjectNameInSQL(kProcPhrases, text, QStringLiteral("[tmp]"), oldName);
    EXPECT_EQ(oldName, expected);
    if (expected.isEmpty()) {
        EXPECT_EQ(replaced, QString());
    } else {
        EXPECT_EQ(GetObjectNameFromSQL(kProcPhrases, replaced), QStringLiteral("[tmp]"));
        const int at = text.lastIndexOf(expected);
        const QString expectedText = text.left(at) + QStringLiteral("[tmp]") + text.mid(at + expected.size());
        EXPECT_EQ(replaced, expectedText);
    }
}

INSTANTIATE_TEST_SUITE_P(StoredProcedures, ObjectNameTable,
                         ::testing::Values(NameCase{"CREATE PROCEDURE [dbo].[p_Order] @id int AS", "[dbo].[p_Order]"},
                                           NameCase{"create proc dbo.p_Order(@id int) as", "dbo.p_Order"},
                                           NameCase{"/* CREATE PROC x */ CREATE PROC y AS", "y"},
                                           NameCase{"CREATE /* new */ PROC dbo.[my proc]", "dbo.[my proc]"},
                                           NameCase{"CREATE PROCEDURE", ""}, NameCase{"", ""}, NameCase{"  \r\n ", ""},
                                           NameCase{"SELECT 1", ""},
                                           // a bracketed name holding a parenthesis is read whole
                                           NameCase{"CREATE PROC [p(1)] AS", "[p(1)]"},
                                           NameCase{"CREATE PROC a.b ,x", "a.b"},
                                           // as the server reads them: nested comments, quoted
                                           // names, blanks around the dot
                                           NameCase{"/* a /* b */ CREATE PROCEDURE dbo.Fake */ CREATE PROCEDURE "
                                                    "dbo.Real AS SELECT 1",
                                                    "dbo.Real"},
                                           NameCase{"CREATE PROC dbo.\"q p\" AS", "dbo.\"q p\""},
                                           NameCase{"CREATE PROC [dbo] . [p] AS", "[dbo] . [p]"},
                                           NameCase{"CREATE PROC dbo .p AS", "dbo .p"},
                                           NameCase{"CREATE PROC [a]]b] AS", "[a]]b]"},
                                           NameCase{"CREATE PROC p /* c */ .x AS", "p"}));

TEST(ObjectName, FunctionKeepsParameterListBehindNewName)
{
    QString oldName;
    const QString out =
        ReplaceObjectNameInSQL(kFunctionPhrases, QStringLiteral("CREATE FUNCTION dbo.f(@a int) RETURNS int"),
                               QStringLiteral("[tmp]"), oldName);
    EXPECT_EQ(out, QStringLiteral("CREATE FUNCTION [tmp](@a int) RETURNS int"));
    EXPECT_EQ(oldName, QStringLiteral("dbo.f"));
}

TEST(ObjectName, FirstMatchingPhraseWins)
{
    EXPECT_EQ(GetObjectNameFromSQL(kProcPhrases, QStringLiteral("CREATE PROCEDURE a AS EXEC('CREATE PROC b')")),
              QStringLiteral("a"));
    EXPECT_EQ(GetObjectNameFromSQL(kProcPhrases, QStringLiteral("-- CREATE PROC c\nCREATE PROC d AS")),
              QStringLiteral("d"));
}

TEST(ReplaceFirstKeyword, OnlyWholeCodeTokensAreReplaced)
{
    struct Case
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"CREATE PROC p AS", "ALTER PROC p AS"},
        {"create proc p as", "ALTER proc p as"},
        {"/* CREATE */ -- CREATE\nCREATE VIEW v", "/* CREATE */ -- CREATE\nALTER VIEW v"},
        {"SELECT 'CREATE', [CREATE], CREATED; CREATE", "SELECT 'CREATE', [CREATE], CREATED; ALTER"},
        {"/* a /* b */ CREATE PROC x */ CREATE PROC y AS", "/* a /* b */ CREATE PROC x */ ALTER PROC y AS"},
        {"SELECT 'it''s CREATE' ; CREATE", "SELECT 'it''s CREATE' ; ALTER"},
        {"SELECT 1", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplaceFirstKeyword(QString::fromUtf8(c.in), QStringLiteral("CREATE"), QStringLiteral("ALTER")),
                  QString::fromUtf8(c.out))
            << c.in;
}

TEST(SplitSQLBatches, SplitsAtWholeGoTokens)
{
    struct Case
    {
        const char *in;
        std::vector<const char *> batches;
    } cases[] = {
        {"select 1\ngo\nselect 2", {"select 1\n", "\nselect 2"}},
        {"a\nGO\nb\nGo\n", {"a\n", "\nb\n", "\n"}},
        {"go", {"", ""}},
        {"a go b", {"a ", " b"}},
        {"a\ngo;\nb", {"a\ngo;\nb"}},
        // "go" directly before a line comment is still a whole code token: the comment opens a new one.
        {"a\ngo--x\nb", {"a\n", "--x\nb"}},
        {"a /* go */ 'go' [go] -- go\nb", {"a /* go */ 'go' [go] -- go\nb"}},
        {"goto x", {"goto x"}},
        {"", {""}},
        {"  \r\n", {"  \r\n"}},
    };
    for (const Case &c : cases) {
        const QStringList out = SplitSQLBatches(QString::fromUtf8(c.in));
        ASSERT_EQ(out.size(), qsizetype(c.batches.size() + 1)) << c.in;
        EXPECT_EQ(out[0], QString()) << c.in;
        for (size_t i = 0; i < c.batches.size(); ++i)
            EXPECT_EQ(out[int(i) + 1], QString::fromUtf8(c.batches[i])) << c.in << " batch " << i + 1;
    }
}

TEST(CompareSQLText, TrimFlagsAndCase)
{
    const QString a = QStringLiteral("SELECT 1");
    const QString padded = QStringLiteral(" SELECT 1\r\n");
    EXPECT_TRUE(CompareSQLText(a, padded, true, true));
    EXPECT_FALSE(CompareSQLText(a, padded, true, false));
    EXPECT_FALSE(CompareSQLText(a, padded, false, true));
    EXPECT_FALSE(CompareSQLText(a, padded, false, false));
    for (bool s : {false, true})
        for (bool e : {false, true})
            EXPECT_FALSE(CompareSQLText(a, QStringLiteral("select 1"), s, e));
    EXPECT_TRUE(CompareSQLText(QStringLiteral("\t\r\n "), QString(), true, true));
    // Inner whitespace is compared exactly.
    EXPECT_FALSE(CompareSQLText(QStringLiteral("a  b"), QStringLiteral("a b"), true, true));
}

TEST(TextRoutines, TrimAndBlankTest)
{
    EXPECT_EQ(TrimLeadingWhitespace(QStringLiteral("\t\r\n x \n")), QStringLiteral("x \n"));
    EXPECT_EQ(TrimTrailingWhitespace(QStringLiteral("\n x \t\r\n")), QStringLiteral("\n x"));
    EXPECT_TRUE(IsEmptySQL(QString()));
    EXPECT_TRUE(IsEmptySQL(QStringLiteral("\r\n\t  \r\n")));
    EXPECT_FALSE(IsEmptySQL(QStringLiteral("\n")));
    EXPECT_FALSE(IsEmptySQL(QStringLiteral("\r")));
    EXPECT_FALSE(IsEmptySQL(QStringLiteral(" x ")));
}

TEST(ExtractTableNameFromTrigger, TableAfterTriggerNameAndOn)
{
    struct Case
    {
        const char *text;
        const char *table;
    } cases[] = {
        {"CREATE TRIGGER [dbo].[trg_Audit] ON [dbo].[Orders] FOR INSERT AS", "[dbo].[Orders]"},
        {"CREATE TRIGGER dbo.[trg_Audit] ON Orders FOR INSERT AS", "Orders"},
        {"CREATE TRIGGER [dbo].trg_Audit ON dbo.Orders FOR UPDATE AS", "dbo.Orders"},
        {"create trigger trg on Orders for delete as", "Orders"},
        {"CREATE TRIGGER [dbo] . [trg] ON [dbo] . [Orders] FOR INSERT AS", "[dbo] . [Orders]"},
        {"CREATE TRIGGER trg /* c */ ON /* d */ Orders FOR DELETE AS", "Orders"},
        {"CREATE TRIGGER trg FOR INSERT", ""},
        {"SELECT 1", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtractTableNameFromTrigger(QString::fromUtf8(c.text), kTriggerPhrases), QString::fromUtf8(c.table))
            << c.text;
}
