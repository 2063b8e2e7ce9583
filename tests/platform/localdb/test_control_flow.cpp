// Control flow, dynamic SQL and the order of what a batch reports: each case is a small script
// with the output SQL Server documents for it, errors shown with their number, line and the
// procedure they happened in.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

// Everything a batch gave in order: "cols a,b", "row ...", "(n rows)", "msg text" for an
// informational message, "err number line L [in procedure]" for an error.
QStringList ordered(const BatchResult &result)
{
    QStringList out;
    for (const ResultItem &item : result.items) {
        switch (item.kind) {
        case ResultItem::ResultSet:
            summarizeResultSet(item, out);
            if (item.countShown)
                out << QStringLiteral("(%1 rows)").arg(item.rowsAffected);
            break;
        case ResultItem::RowCount:
            out << QStringLiteral("(%1 rows)").arg(item.rowsAffected);
            break;
        case ResultItem::Message: {
            const ServerMessage &m = item.message;
            if (m.severity <= 10) {
                out << QStringLiteral("msg ") + m.text;
                break;
            }
            QString error = QStringLiteral("err %1 line %2").arg(m.number).arg(m.line);
            if (!m.procedure.isEmpty())
                error += QStringLiteral(" in ") + m.procedure;
            out << error;
            break;
        }
        }
    }
    return out;
}

struct ScriptCase
{
    const char *title;
    const char *setup; // run first, as batches of their own separated by "\nGO\n"; "" for none
    const char *batch;
    std::initializer_list<const char *> output;
};

class ControlFlow : public LocalDbFixture, public ::testing::WithParamInterface<ScriptCase>
{};

// The batch's output in order, whether it failed or not.
QStringList outcome(Session &session, const QString &batch)
{
    try {
        return ordered(session.execute(batch));
    } catch (const ServerError &e) {
        return ordered(e.inOrder());
    }
}

TEST_P(ControlFlow, GivesTheServersOutputInOrder)
{
    const ScriptCase &c = GetParam();
    for (const QString &setup : QString::fromUtf8(c.setup).split(QStringLiteral("\nGO\n"), Qt::SkipEmptyParts))
        run(setup);
    QStringList expected;
    for (const char *item : c.output)
        expected << QString::fromUtf8(item);
    EXPECT_EQ(outcome(*m_session, QString::fromUtf8(c.batch)), expected);
}

const ScriptCase kOrder[] = {
    {"statement errors stand between the output around them", "CREATE TABLE K (id int PRIMARY KEY)",
     "PRINT 'a'\nSELECT 1 AS x\nRAISERROR('r', 16, 1)\nINSERT INTO K VALUES (1)\nINSERT INTO K VALUES (1)\n"
     "PRINT 'c'",
     {"msg a", "cols x", "row 1", "(1 rows)", "err 50000 line 3", "(1 rows)", "err 2627 line 5", "msg c"}},
    {"the error that ends the batch comes last", "",
     "PRINT 'a'\nRAISERROR('r', 16, 1)\nSELECT 2 AS y\nSELECT * FROM nosuch\nPRINT 'never'",
     {"msg a", "err 50000 line 2", "cols y", "row 2", "(1 rows)", "err 208 line 4"}},
    {"an error in a procedure carries its line there and its name",
     "CREATE PROCEDURE dbo.uspBoom AS\nPRINT 'in'\n\nRAISERROR('boom', 16, 1)\nPRINT 'after'",
     "PRINT 'before'\nEXEC dbo.uspBoom\nPRINT 'back'",
     {"msg before", "msg in", "err 50000 line 4 in uspBoom", "msg after", "msg back"}},
    {"a nested procedure's error names the inner one",
     "CREATE PROCEDURE uspInner AS\nSELECT 1/0 AS q\nGO\nCREATE PROCEDURE uspOuter AS\nEXEC uspInner\nPRINT 'outer'",
     "EXEC uspOuter",
     {"err 8134 line 2 in uspInner", "msg outer"}},
    {"a caught error is reported by the CATCH only", "",
     "BEGIN TRY\n  PRINT 'try'\n  SELECT 1/0\nEND TRY\nBEGIN CATCH\n  PRINT ERROR_LINE()\nEND CATCH",
     {"msg try", "msg 3"}},
};

INSTANTIATE_TEST_SUITE_P(ErrorsInOrder, ControlFlow, ::testing::ValuesIn(kOrder),
                         [](const auto &info) { return testName(info.param.title); });

} // namespace
