// Deep nesting of every kind is refused with 191 on the line where it goes too deep, without
// exhausting the stack; runs of parentheses are read the same at any depth.

#include "platform/tsql/SyntaxChecker.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using tsql::checkBatch;

namespace {

QString repeated(const char *piece, int times)
{
    QString text;
    const QString p = QString::fromLatin1(piece);
    text.reserve(p.size() * times);
    for (int i = 0; i < times; ++i)
        text += p;
    return text;
}

struct NestingCase
{
    const char *name;
    QString (*build)(int depth);
};

const NestingCase kNestingCases[] = {
    {"parentheses", [](int d) { return QStringLiteral("SELECT ") + QString(d, u'(') + u'1' + QString(d, u')'); }},
    {"subqueries", [](int d) { return QStringLiteral("SELECT ") + repeated("(SELECT ", d) + u'1' + QString(d, u')'); }},
    {"derived tables",
     [](int d) {
         return QStringLiteral("SELECT * FROM ") + repeated("(SELECT * FROM ", d) + QStringLiteral("t") +
                repeated(") x", d);
     }},
    {"CASE",
     [](int d) {
         return QStringLiteral("SELECT ") + repeated("CASE WHEN 1 = 1 THEN ", d) + u'1' + repeated(" END", d);
     }},
    {"function calls", [](int d) { return QStringLiteral("SELECT ") + repeated("ABS(", d) + u'1' + QString(d, u')'); }},
    {"conditions",
     [](int d) {
         return QStringLiteral("IF ") + repeated("(1 = 1 AND ", d) + QStringLiteral("1 = 1") + QString(d, u')') +
                QStringLiteral(" PRINT 1");
     }},
    {"blocks", [](int d) { return repeated("BEGIN ", d) + QStringLiteral("PRINT 1") + repeated(" END", d); }},
    {"WHILE", [](int d) { return repeated("WHILE 1 = 1 ", d) + QStringLiteral("BREAK"); }},
};

} // namespace

// Shallow nesting of each kind is accepted, so that a refusal below is the depth's doing.
TEST(Nesting, ShallowNestingOfEveryKindIsAccepted)
{
    for (const NestingCase &c : kNestingCases)
        EXPECT_FALSE(checkBatch(c.build(20)).has_value()) << c.name;
}

TEST(Nesting, DeepNestingOfEveryKindIsRefusedOnItsLine)
{
    for (const NestingCase &c : kNestingCases) {
        for (const int depth : {1000, 100000}) {
            SCOPED_TRACE(QStringLiteral("%1 at depth %2").arg(QLatin1StringView(c.name)).arg(depth).toStdString());
            const auto error = checkBatch(QStringLiteral("PRINT 'first'\r\n\r\n") + c.build(depth));
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->number, 191);
            EXPECT_EQ(error->severity, 15);
            EXPECT_EQ(error->line, 3);
        }
    }
}

// A query in a run of parentheses is told from an expression by what follows its closing
// parenthesis, at every depth of the run and with unbalanced parentheses.
TEST(Nesting, RunsOfParenthesesAroundQueriesAndExpressions)
{
    struct Case
    {
        const char *batch;
        int error; // 0: accepted
    };
    const Case cases[] = {
        {"SELECT (((SELECT 1)))", 0},
        {"SELECT (((SELECT 1) + 1) * 2)", 0},
        {"SELECT ((SELECT 1) UNION (SELECT 2))", 0},
        {"(((SELECT 1)) UNION ((SELECT 2))) ORDER BY 1", 0},
        {"SELECT * FROM (((SELECT 1 AS a) UNION (SELECT 2))) AS x", 0},
        {"IF (((SELECT COUNT(*) FROM t)) > 0) PRINT 1", 0},
        {"SELECT a FROM t WHERE a IN (((SELECT 1)))", 0},
        {"SELECT (((SELECT 1) + 1)", 102},
        {"SELECT (((SELECT 1)) UNION", 102},
        {"SELECT ((SELECT 1) UNION (SELECT 2)) + 1)", 102},
    };
    for (const Case &c : cases) {
        const auto error = checkBatch(QString::fromLatin1(c.batch));
        EXPECT_EQ(error ? error->number : 0, c.error) << c.batch << (error ? error->text.toStdString() : "");
    }
}
