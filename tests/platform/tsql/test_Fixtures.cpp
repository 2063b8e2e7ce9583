#include "FixtureScripts.h"

#include "platform/tsql/Lexer.h"
#include "platform/tsql/SyntaxChecker.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using tsql::checkBatch;

namespace {

std::string describe(const FixtureBatch &b)
{
    return b.file.toStdString() + " batch at line " + std::to_string(b.batch.firstLine);
}

QStringList linesOf(const QString &text)
{
    return text.split(u'\n');
}

// The line of the batch's last character, where SQL Server notices an unclosed quote.
int lastLine(const QString &batch)
{
    return int(batch.left(batch.size() - 1).count(u'\n')) + 1;
}

TEST(Fixtures, EveryBatchParses)
{
    const QList<FixtureBatch> batches = fixtureBatches();
    ASSERT_GE(batches.size(), 35);
    int routines = 0;
    for (const FixtureBatch &b : batches) {
        const tsql::ParsedBatch parsed = tsql::parseBatch(b.batch.text);
        EXPECT_FALSE(parsed.error.has_value()) << describe(b) << ": " << parsed.error->number << " line "
                                               << parsed.error->line << " " << parsed.error->text.toStdString();
        for (const tsql::BatchStatement &s : parsed.statements) {
            switch (s.kind) {
            case tsql::StatementKind::CreateProcedure:
            case tsql::StatementKind::CreateFunction:
            case tsql::StatementKind::CreateView:
            case tsql::StatementKind::CreateTrigger:
            case tsql::StatementKind::AlterView:
            case tsql::StatementKind::AlterTrigger:
                ++routines;
                break;
            default:
                break;
            }
        }
    }
    EXPECT_GE(routines, 20);
}

// A deliberate fault: on the first line of the fixture holding `anchor`, `from` becomes `to`.
// The error must name the expected line: the anchor's line plus `lineOffset`, or, with
// atBatchEnd, the line of the batch's last token (where a missing END is noticed).
struct Breakage
{
    const char *file;
    const char *anchor;
    const char *from;
    const char *to;
    int number;
    int lineOffset;
    bool atBatchEnd;
    const char *text; // expected message; nullptr for an unclosed quote (built from the batch)
};

void PrintTo(const Breakage &b, std::ostream *os)
{
    *os << b.file << ": " << b.anchor;
}

class BrokenFixtures : public ::testing::TestWithParam<Breakage>
{
};

TEST_P(BrokenFixtures, RejectedAtTheFault)
{
    const Breakage &c = GetParam();
    const QString anchor = QString::fromUtf8(c.anchor);
    for (const FixtureBatch &b : fixtureBatches()) {
        if (b.file != QString::fromUtf8(c.file))
            continue;
        QStringList lines = linesOf(b.batch.text);
        const int index = int(lines.indexOf(anchor));
        if (index < 0)
            continue;
        ASSERT_FALSE(checkBatch(b.batch.text).has_value()) << describe(b);
        ASSERT_TRUE(lines[index].contains(QString::fromUtf8(c.from)));
        lines[index].replace(QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        const QString broken = lines.join(u'\n');
        const auto error = checkBatch(broken);
        ASSERT_TRUE(error.has_value()) << broken.toStdString();
        EXPECT_EQ(error->number, c.number) << error->text.toStdString();
        int expectedLine = index + 1 + c.lineOffset;
        if (!c.text) {
            expectedLine = lastLine(broken);
        } else if (c.atBatchEnd) {
            const QList<tsql::Token> tokens = tsql::Lexer(broken).tokenize();
            expectedLine = tokens[tokens.size() - 2].line;
        }
        EXPECT_EQ(error->line, expectedLine) << error->text.toStdString();
        if (c.text) {
            EXPECT_EQ(error->text, QString::fromUtf8(c.text));
        } else {
            const int quote = int(broken.lastIndexOf(u'\''));
            EXPECT_EQ(
                error->text,
                QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(broken.mid(quote + 1)));
        }
        return;
    }
    FAIL() << "anchor not found: " << c.anchor;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenFixtures,
    ::testing::Values(
        Breakage{"order_procedures.sql", "GROUP BY o.OrderID, o.OrderDate, o.Status, o.ShippedDate, o.Freight",
                 "GROUP BY", "GROUP", 102, 0, false, "Incorrect syntax near 'o'."},
        Breakage{"order_functions_views.sql", "        WHEN N'UK' THEN '+44 ' + @digits", "THEN ", "", 102, 0, false,
                 "Incorrect syntax near '+44 '."},
        Breakage{"order_procedures.sql",
                 "        VALUES (@CustomerID, @EmployeeID, @Now, DATEADD(day, 14, @Now), 'N');", "'N');", "'N';", 102,
                 0, false, "Incorrect syntax near ';'."},
        Breakage{"order_functions_views.sql",
                 "       (SELECT COUNT(*) FROM dbo.Products p WHERE p.SupplierID = s.SupplierID) AS Products,",
                 "s.SupplierID) AS", "s.SupplierID AS", 156, 0, false, "Incorrect syntax near the keyword 'AS'."},
        Breakage{"order_procedures.sql", "    DEALLOCATE price_cursor", "DEALLOCATE price_cursor",
                 "DEALLOCATE price_cursor\nEND", 156, 2, false, "Incorrect syntax near the keyword 'END'."},
        Breakage{"order_triggers.sql", "        ;THROW 51000, N'Country is required.', 1;", "required.'", "required.",
                 105, 0, true, nullptr},
        Breakage{"order_functions_views.sql", "    RETURN ISNULL(@Total, 0);", "0);", "0;", 102, 0, false,
                 "Incorrect syntax near ';'."},
        Breakage{"order_triggers.sql", "ELSE IF EXISTS (SELECT * FROM inserted)", "IF ", "", 156, 0, false,
                 "Incorrect syntax near the keyword 'EXISTS'."},
        Breakage{"order_procedures.sql", "    END CATCH", "END CATCH", "", 102, 0, true,
                 "Incorrect syntax near 'END'."},
        Breakage{"order_procedures.sql", "CREATE PROCEDURE dbo.usp_ArchiveOrders", "CREATE", "PRINT 1\nCREATE", 111, 1,
                 false, "'CREATE PROCEDURE' must be the first statement in a query batch."},
        Breakage{"order_schema.sql", "    Phone           nvarchar(24) NULL,", "nvarchar(24) NULL,",
                 "nvarchar(24 NULL,", 156, 0, false, "Incorrect syntax near the keyword 'NULL'."},
        Breakage{"order_scripts.sql", "WHERE ol.OrderID IS NULL AND o.OrderDate < DATEADD(year, -5, GETDATE())",
                 "WHERE ol.OrderID IS NULL", "WHERE ol.OrderID NULL", 4145, 0, false,
                 "An expression of non-boolean type specified in a context where a condition is expected, near "
                 "'NULL'."},
        Breakage{"order_functions_views.sql", "CREATE VIEW dbo.vw_OrderSummary", "dbo.vw_OrderSummary",
                 "dbo.vw_OrderSummary SELECT", 156, 0, false, "Incorrect syntax near the keyword 'SELECT'."}));

// The line of the last token that begins before `line`: a fault noticed at the end of the batch is
// reported there, so no fault can be reported before it.
int lineBefore(const QList<tsql::Token> &tokens, int line)
{
    int found = 1;
    for (const tsql::Token &t : tokens) {
        if (t.kind == tsql::TokenKind::End || t.line >= line)
            break;
        found = t.line;
    }
    return found;
}

// Removing any line that holds only END leaves a BEGIN unclosed (or an ELSE without its IF): every
// such copy must be rejected, not before the last token ahead of the removed line.
TEST(BrokenFixtures, EveryMissingEndIsRejected)
{
    int copies = 0;
    for (const FixtureBatch &b : fixtureBatches()) {
        const QStringList lines = linesOf(b.batch.text);
        const QList<tsql::Token> tokens = tsql::Lexer(b.batch.text).tokenize();
        for (int i = 0; i < lines.size(); ++i) {
            const QString trimmed = lines[i].trimmed();
            if (trimmed.compare(QLatin1String("END"), Qt::CaseInsensitive) != 0 &&
                trimmed.compare(QLatin1String("END;"), Qt::CaseInsensitive) != 0)
                continue;
            QStringList copy = lines;
            copy[i].clear();
            const auto error = checkBatch(copy.join(u'\n'));
            ++copies;
            ASSERT_TRUE(error.has_value()) << describe(b) << " without END on line " << i + 1;
            EXPECT_GE(error->line, lineBefore(tokens, i + 1)) << describe(b);
            EXPECT_TRUE(error->number == 102 || error->number == 156) << describe(b) << " " << error->number;
        }
    }
    EXPECT_GE(copies, 12);
}

// Removing the last closing parenthesis of any line must be rejected, not before the token ahead of
// the parenthesis.
TEST(BrokenFixtures, EveryMissingClosingParenthesisIsRejected)
{
    int copies = 0;
    for (const FixtureBatch &b : fixtureBatches()) {
        const QList<tsql::Token> tokens = tsql::Lexer(b.batch.text).tokenize();
        for (int i = int(tokens.size()) - 1; i >= 0; --i) {
            const tsql::Token &t = tokens[i];
            if (t.kind != tsql::TokenKind::Operator || t.text != u")")
                continue;
            if (i + 1 < tokens.size() && tokens[i + 1].line == t.line && tokens[i + 1].text == u")")
                continue; // not the last on its line
            QString copy = b.batch.text;
            copy.remove(t.offset, 1);
            const auto error = checkBatch(copy);
            ++copies;
            ASSERT_TRUE(error.has_value()) << describe(b) << " without ')' on line " << t.line;
            EXPECT_GE(error->line, tokens[i - 1].line) << describe(b);
        }
    }
    EXPECT_GE(copies, 100);
}

// Leaving the last string of a batch unclosed reports 105 on the batch's last line.
TEST(BrokenFixtures, EveryUnclosedLastStringIsReported)
{
    int copies = 0;
    for (const FixtureBatch &b : fixtureBatches()) {
        const QList<tsql::Token> tokens = tsql::Lexer(b.batch.text).tokenize();
        for (int i = int(tokens.size()) - 1; i >= 0; --i) {
            const tsql::Token &t = tokens[i];
            if (t.kind != tsql::TokenKind::String && t.kind != tsql::TokenKind::NString)
                continue;
            QString copy = b.batch.text;
            copy.remove(t.offset + t.text.size() - 1, 1);
            const auto error = checkBatch(copy);
            ++copies;
            ASSERT_TRUE(error.has_value()) << describe(b);
            EXPECT_EQ(error->number, 105) << describe(b) << " " << error->text.toStdString();
            EXPECT_EQ(error->line, lastLine(copy)) << describe(b);
            break;
        }
    }
    EXPECT_GE(copies, 15);
}

} // namespace
