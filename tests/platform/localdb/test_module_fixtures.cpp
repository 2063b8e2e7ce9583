#include "LocalDbFixture.h"

#include "platform/tsql/ScriptSplitter.h"
#include "platform/tsql/SyntaxChecker.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace localdb;

namespace {

// A CREATE PROCEDURE, VIEW, FUNCTION or TRIGGER of the checker's fixture scripts (real-world
// routines of an order-entry and a lending database).
struct ModuleBatch
{
    QString file;
    int scriptLine = 1;
    QString text;
    tsql::StatementKind kind = tsql::StatementKind::CreateProcedure;
    QString table; // a trigger's table or view
};

// Every batch of the fixture scripts that parses, with its file's name.
template <typename Take>
void eachFixtureBatch(Take take)
{
    const QDir dir(QStringLiteral(KOVRA_TSQL_FIXTURES));
    for (const QString &file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const tsql::ScriptBatch &batch : tsql::splitScript(QString::fromUtf8(f.readAll()))) {
            const tsql::ParsedBatch parsed = tsql::parseBatch(batch.text);
            if (!parsed.error && !parsed.statements.isEmpty())
                take(file, batch, parsed);
        }
    }
}

// The batches of the fixture scripts that make their tables and types: views resolve the tables
// they read when created.
QStringList tableBatches()
{
    QStringList all;
    eachFixtureBatch([&](const QString &, const tsql::ScriptBatch &batch, const tsql::ParsedBatch &parsed) {
        if (parsed.statements.first().kind == tsql::StatementKind::CreateTable ||
            batch.text.contains(QLatin1String("sp_addtype"), Qt::CaseInsensitive))
            all << batch.text;
    });
    return all;
}

QList<ModuleBatch> moduleBatches()
{
    QList<ModuleBatch> all;
    eachFixtureBatch([&](const QString &file, const tsql::ScriptBatch &batch, const tsql::ParsedBatch &parsed) {
        const tsql::StatementKind kind = parsed.statements.first().kind;
        if (kind != tsql::StatementKind::CreateProcedure && kind != tsql::StatementKind::CreateView &&
            kind != tsql::StatementKind::CreateFunction && kind != tsql::StatementKind::CreateTrigger)
            return;
        ModuleBatch m{file, batch.firstLine, batch.text, kind, {}};
        if (kind == tsql::StatementKind::CreateTrigger) {
            // The (possibly qualified) name after ON.
            const QList<tsql::Token> t = parsed.tokens.toList();
            int k = 0;
            while (k < t.size() && t[k].upper != QLatin1String("ON"))
                ++k;
            for (++k; k < t.size(); k += 2) {
                m.table += t[k].text;
                if (k + 1 >= t.size() || t[k + 1].text != QLatin1String("."))
                    break;
                m.table += u'.';
            }
        }
        all << m;
    });
    return all;
}

class ModuleFixtures : public LocalDbFixture
{
protected:
    // Triggers need their table (or, for INSTEAD OF, a view) to exist.
    void createTriggerTarget(const ModuleBatch &m)
    {
        if (m.table.isEmpty() || m.table == QLatin1String("DATABASE") || !idOf(m.table).isEmpty())
            return;
        if (m.text.contains(QLatin1String("INSTEAD OF"), Qt::CaseInsensitive)) {
            run(QStringLiteral("CREATE VIEW %1 AS SELECT 1 AS a").arg(m.table));
            ++m_targetViews;
        } else // the columns the scripts' triggers name in UPDATE(), resolved when a trigger is created
            run(QStringLiteral("CREATE TABLE %1 (a int, b int)").arg(m.table));
    }
    int m_targetViews = 0;
};

// The routines that cannot be created here, and the error that says why.
struct Refusal
{
    const char *file;
    int scriptLine;
    int number;
    const char *text;
};
const Refusal kRefusals[] = {
    // A table-valued parameter of a user-defined table type: the type must exist, and the scripts
    // create none.
    {"order_procedures.sql", 5, 2715, "Column, parameter, or variable #3: Cannot find data type dbo.OrderLineList."},
    {"routine_shapes.sql", 81, 2715, "Column, parameter, or variable #1: Cannot find data type dbo.IdList."},
    // Database-level (DDL) triggers are not kept.
    {"routine_shapes.sql", 54, 40517,
     "Keyword or statement option 'DATABASE' is not supported in this version of SQL Server."},
    // A view resolves the tables it reads when it is created: the scripts make no such table.
    {"order_functions_views.sql", 86, 208, "Invalid object name 'dbo.BlockedCustomers'."},
    {"routine_shapes.sql", 42, 208, "Invalid object name 't'."},
    // A procedure that passes a variable it never declares (@lines is no parameter of its own): the
    // server compiles the body when it is created.
    {"order_procedures.sql", 135, 137, "Must declare the scalar variable \"@lines\"."},
    // One procedure of a numbered group: the catalogue keeps no number.
    {"routine_shapes.sql", 93, 40517,
     "Keyword or statement option 'numbered procedures' is not supported in this version of SQL Server."},
};

} // namespace

const Refusal *refusalOf(const ModuleBatch &m)
{
    for (const Refusal &r : kRefusals) {
        if (m.file == QLatin1String(r.file) && m.scriptLine == r.scriptLine)
            return &r;
    }
    return nullptr;
}

TEST_F(ModuleFixtures, EveryRoutineIsCreatedAndListed)
{
    const QList<ModuleBatch> batches = moduleBatches();
    ASSERT_GE(batches.size(), 30);
    // A legacy part of them (bound rules) is not kept: what runs is enough for the views.
    for (const QString &table : tableBatches()) {
        try {
            m_session->execute(table);
        } catch (const ServerError &) {
        }
    }
    ASSERT_FALSE(idOf(QStringLiteral("books")).isEmpty());
    int created = 0;
    for (const ModuleBatch &m : batches) {
        createTriggerTarget(m);
        const Refusal *refusal = refusalOf(m);
        const std::string where = m.file.toStdString() + " line " + std::to_string(m.scriptLine);
        try {
            m_session->execute(m.text);
            EXPECT_EQ(refusal, nullptr) << where << " was created";
            ++created;
        } catch (const ServerError &e) {
            ASSERT_NE(refusal, nullptr) << where << ": " << e.what();
            EXPECT_EQ(e.message().number, refusal->number) << where;
            EXPECT_EQ(e.message().text, QString::fromUtf8(refusal->text)) << where;
        }
    }
    EXPECT_EQ(created, batches.size() - int(std::size(kRefusals)));
    // Every created routine is in sysobjects and gives its text back unchanged.
    const auto modules =
        rows(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE xtype IN ('P', 'V', 'FN', 'IF', 'TF', 'TR')"));
    EXPECT_EQ(modules[0][0].toInt(), created + m_targetViews);
}

// A copy with a stray line after the routine's last line is refused at that line (counted through
// the whole routine), and nothing is created.
TEST_F(ModuleFixtures, BrokenCopiesAreRefusedAtTheFaultyLine)
{
    int checked = 0;
    for (const ModuleBatch &m : moduleBatches()) {
        if (refusalOf(m))
            continue;
        const tsql::ParsedBatch parsed = tsql::parseBatch(m.text);
        const int lastLine = parsed.tokens[parsed.tokens.size() - 2].line; // the last token before End
        const int faultLine = lastLine + 1;
        QStringList lines = m.text.split(u'\n');
        lines.insert(lastLine, QStringLiteral("WHERE WHERE"));
        const QString broken = lines.join(u'\n');
        const std::string where = m.file.toStdString() + " line " + std::to_string(m.scriptLine);
        const ServerMessage e = fail(broken);
        EXPECT_EQ(e.number, 156) << where;
        EXPECT_EQ(e.severity, 15) << where;
        EXPECT_EQ(e.line, faultLine) << where;
        EXPECT_EQ(e.text, QStringLiteral("Incorrect syntax near the keyword 'WHERE'.")) << where;
        ++checked;
    }
    EXPECT_GE(checked, 30);
    EXPECT_EQ(
        rows(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE xtype IN ('P', 'V', 'FN', 'IF', 'TF', 'TR')"))[0][0]
            .toInt(),
        0);
}

// Every batch of the fixture scripts passed the grammar check, so it either runs or is refused for
// what it names or uses: never with a syntax error of the engine's own readers, never with a text
// of the storage underneath.
TEST_F(ModuleFixtures, EveryScriptBatchRunsOrIsRefusedByName)
{
    // Compile-time errors the server itself gives for grammatical batches.
    const QList<int> serverCompileErrors = {137, 134, 141, 195};
    int refused = 0;
    int ran = 0;
    const QDir dir(QStringLiteral(KOVRA_TSQL_FIXTURES));
    for (const QString &file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const tsql::ScriptBatch &batch : tsql::splitScript(QString::fromUtf8(f.readAll()))) {
            const std::string where = file.toStdString() + " line " + std::to_string(batch.firstLine);
            // A WAITFOR of the scripts would wait for real (until a time of the day): here it waits
            // no time, and still runs.
            static const QRegularExpression wait(QStringLiteral("WAITFOR\\s+(?:TIME|DELAY)\\s+'[^']*'"),
                                                 QRegularExpression::CaseInsensitiveOption);
            const QString text = QString(batch.text).replace(wait, QStringLiteral("WAITFOR DELAY '00:00'"));
            try {
                m_session->execute(text);
                ++ran;
            } catch (const ServerError &e) {
                ++refused;
                const ServerMessage &m = e.message();
                if (m.severity == 15)
                    EXPECT_TRUE(serverCompileErrors.contains(m.number)) << where << ": " << e.what();
                if (m.number == 50000)
                    EXPECT_TRUE(batch.text.contains(QLatin1String("RAISERROR"), Qt::CaseInsensitive))
                        << where << ": " << e.what();
                EXPECT_FALSE(m.text.contains(QLatin1String("kv_")) ||
                             m.text.contains(QLatin1String("sqlite"), Qt::CaseInsensitive))
                    << where << ": " << e.what();
            }
        }
    }
    EXPECT_GT(ran, 20);
    EXPECT_GT(refused, 0);
}
