// The OUTPUT clause of INSERT, UPDATE and DELETE in BatchExecutor.

#include "platform/localdb/execution/BatchExecutor.h"
#include "platform/localdb/dml/Triggers.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/DateStorage.h"
#include "platform/localdb/types/DecimalStorage.h"
#include "platform/tsql/Keywords.h"

#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace localdb {

namespace {

// The words that end an OUTPUT list or its INTO target.
bool endsOutput(const Token &t)
{
    return t.isWord("VALUES") || t.isWord("SELECT") || t.isWord("DEFAULT") || t.isWord("FROM") || t.isWord("WHERE") ||
           t.isWord("INTO") || t.isWord("EXEC") || t.isWord("EXECUTE");
}

Token word(const Token &at, TokenKind kind, const char *text)
{
    Token t = at;
    t.kind = kind;
    t.text = QString::fromLatin1(text);
    t.upper = t.text.toUpper();
    t.reserved = kind == TokenKind::Word && tsql::isReservedKeyword(text);
    return t;
}

const char *const kRowsTable = "#kv_output";
const char *const kOldRowsTable = "#kv_output_old";

} // namespace

void BatchExecutor::readReturning(SqliteStatement &statement, Returning &returning)
{
    // The columns once, however many statements (one per row of INSERT ... EXEC) add rows.
    for (int c = returning.columns.isEmpty() ? 0 : statement.columnCount(); c < statement.columnCount(); ++c) {
        returning.columns << statement.columnName(c);
        returning.declaredTypes << statement.columnDeclType(c);
    }
    while (statement.step()) {
        QVariantList row;
        for (int c = 0; c < statement.columnCount(); ++c) {
            switch (statement.columnStorage(c)) {
            case SQLITE_NULL:
                row << QVariant();
                break;
            case SQLITE_INTEGER:
                row << statement.integer(c);
                break;
            case SQLITE_FLOAT:
                row << statement.real(c);
                break;
            case SQLITE_BLOB:
                row << statement.blob(c);
                break;
            default:
                row << statement.text(c);
                break;
            }
        }
        returning.rows << row;
    }
}

namespace {

// The end of the OUTPUT list after output: the word that ends it at the list's own depth.
int outputListEnd(const QList<Token> &tokens, int output, int end)
{
    int listEnd = output + 1;
    for (int depth = 0; listEnd < end; ++listEnd) {
        if (tokens[listEnd].isOperator("("))
            ++depth;
        else if (tokens[listEnd].isOperator(")"))
            --depth;
        else if (depth == 0 && endsOutput(tokens[listEnd]))
            break;
    }
    return listEnd;
}

// The end of the OUTPUT clause whose list ends at listEnd: past INTO target [(columns)] when it has one.
int outputClauseEnd(const QList<Token> &tokens, int listEnd, int end)
{
    int clauseEnd = listEnd;
    if (clauseEnd < end && tokens[clauseEnd].isWord("INTO")) {
        for (++clauseEnd; clauseEnd < end && !(endsOutput(tokens[clauseEnd]) && !tokens[clauseEnd].isWord("INTO")) &&
                          !tokens[clauseEnd].isWord("OUTPUT");
             ++clauseEnd) {
        }
    }
    return clauseEnd;
}

// A second OUTPUT clause, which may follow one with INTO to send the rows too: its OUTPUT word
// (at) and the end of its list; at is -1 without one.
struct SecondOutput
{
    int at = -1;
    int listEnd = -1;
};

SecondOutput secondOutput(const QList<Token> &tokens, int listEnd, int clauseEnd, int end)
{
    if (listEnd == clauseEnd || clauseEnd >= end || !tokens[clauseEnd].isWord("OUTPUT"))
        return {};
    const SecondOutput second{clauseEnd, outputListEnd(tokens, clauseEnd, end)};
    if (second.listEnd < end && tokens[second.listEnd].isWord("INTO"))
        raise(Messages::syntaxNear(tokens[second.listEnd]));
    return second;
}

// Whether the OUTPUT list [from, to) of the statement verb reads an UPDATE's old values
// (deleted.column); 40517 for the inserted values of a DELETE or the deleted ones of an INSERT.
bool readsOldValues(const QList<Token> &tokens, const Token &verb, int from, int to)
{
    bool oldValues = false;
    for (int k = from; k < to; ++k) {
        if (verb.isWord("UPDATE") && tokens[k].isWord("DELETED") && k + 1 < to && tokens[k + 1].isOperator("."))
            oldValues = true;
        else if (tokens[k].isWord(verb.isWord("DELETE") ? "INSERTED" : "DELETED") && k + 1 < to &&
                 tokens[k + 1].isOperator("."))
            raise(Messages::notSupported(
                tokens[k].line,
                QStringLiteral("OUTPUT of %1 values in %2").arg(tokens[k].text.toLower(), verb.text.toUpper())));
    }
    return oldValues;
}

// 40517 for an OUTPUT list [from, to) that reads a column of a table the statement's FROM clause
// [to, end) joins: only the changed rows themselves reach the list.
void refuseFromTableColumns(const QList<Token> &tokens, const Token &verb, int from, int to, int end)
{
    if (verb.isWord("INSERT") ||
        std::none_of(tokens.begin() + to, tokens.begin() + end, [](const Token &t) { return t.isWord("FROM"); }))
        return;
    for (int k = from; k + 2 < to; ++k) {
        if (tokens[k].isNamePart() && !tokens[k].isWord("INSERTED") && !tokens[k].isWord("DELETED") &&
            (k == from || !tokens[k - 1].isOperator(".")) && tokens[k + 1].isOperator(".") &&
            !(k + 3 < to && tokens[k + 3].isOperator("(")))
            raise(Messages::notSupported(tokens[k].line,
                                         QStringLiteral("OUTPUT of a column of a table in the FROM clause of %1")
                                             .arg(verb.text.toUpper())));
    }
}

// SELECT list FROM #kv_output AS rowsName [JOIN the old values AS deleted], or INSERT INTO target
// SELECT ... for OUTPUT INTO.
QList<Token> outputSelect(const QList<Token> &tokens, int output, int listEnd, int clauseEnd, const char *rowsName,
                          bool oldValues)
{
    const Token &at = tokens[output];
    QList<Token> select;
    if (listEnd < clauseEnd) {
        select << word(at, TokenKind::Word, "INSERT") << word(at, TokenKind::Word, "INTO")
               << tokens.mid(listEnd + 1, clauseEnd - listEnd - 1);
    }
    select << word(at, TokenKind::Word, "SELECT") << tokens.mid(output + 1, listEnd - output - 1)
           << word(at, TokenKind::Word, "FROM") << word(at, TokenKind::Word, kRowsTable)
           << word(at, TokenKind::Word, "AS") << word(at, TokenKind::Word, rowsName);
    if (oldValues)
        select << word(at, TokenKind::Word, "JOIN") << word(at, TokenKind::Word, kOldRowsTable)
               << word(at, TokenKind::Word, "AS") << word(at, TokenKind::Word, "deleted")
               << word(at, TokenKind::Word, "ON") << word(at, TokenKind::Word, "deleted")
               << word(at, TokenKind::Operator, ".") << word(at, TokenKind::Word, "rowid")
               << word(at, TokenKind::Operator, "=") << word(at, TokenKind::Word, "inserted")
               << word(at, TokenKind::Operator, ".") << word(at, TokenKind::Word, "rowid");
    return select;
}

// Drops a table of the session's own when the statement ends; an empty name drops nothing.
struct DropOnExit
{
    ExecutionContext &context;
    QString table;
    ~DropOnExit()
    {
        try {
            if (!table.isEmpty())
                context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        } catch (const std::exception &) {
            // The next OUTPUT clause drops it.
        }
    }
};

// The table name written from at, its parts without brackets ('dbo.Items' for [dbo].[Items]), for
// messages.
QString writtenTableName(const QList<Token> &tokens, int at, int end)
{
    if (at >= end)
        return QString();
    QString name = tokens[at].value();
    for (int k = at; k + 2 < end && tokens[k + 1].isOperator(".") && tokens[k + 2].isNamePart(); k += 2)
        name += u'.' + tokens[k + 2].value();
    return name;
}

// The table an INSERT, UPDATE or DELETE (verb at first) writes, as the statement writes it.
QString outputTargetName(const QList<Token> &tokens, int first, int end)
{
    return writtenTableName(tokens, dmlTargetStart(tokens, first, end), end);
}

// Whether the table an INSERT, UPDATE or DELETE (verb at first) writes has a trigger for its own
// event: an OUTPUT list without INTO is refused there (334). A target that cannot be told here
// (an alias of UPDATE ... FROM) is not looked at.
bool targetHasTrigger(ExecutionContext &context, const QList<Token> &tokens, int first, int end,
                      const Variables *variables)
{
    int at = dmlTargetStart(tokens, first, end);
    static const QRegularExpression table(QStringLiteral("^main\\.t_(\\d+)\\b"));
    QRegularExpressionMatch m;
    try {
        m = table.match(QueryTranslator(context, tokens, variables).userTable(at, end));
    } catch (const ServerError &) {
        return false;
    }
    if (!m.hasMatch())
        return false;
    auto q = context.db().cached(QStringLiteral("SELECT id FROM sysobjects WHERE parent_obj = ? AND xtype = 'TR'"));
    q.bind(1, m.captured(1).toLongLong());
    QList<qint64> triggers;
    while (q.step())
        triggers << q.integer(0);
    q.reset();
    const Token &verb = tokens[first];
    for (const qint64 id : triggers) {
        const TriggerEvents events = context.catalogue().triggerEvents(id);
        if ((verb.isWord("INSERT") && events.onInsert) || (verb.isWord("UPDATE") && events.onUpdate) ||
            (verb.isWord("DELETE") && events.onDelete))
            return true;
    }
    return false;
}

// Whether an INSTEAD OF trigger takes the rows of the INSERT, UPDATE or DELETE (verb at first) on
// the table or view it names. Its OUTPUT would show them as if written, which the rows SQLite
// returns (none: the trigger's capture skips them) cannot: such an OUTPUT is refused.
bool targetInsteadOf(ExecutionContext &context, const QList<Token> &tokens, int first, int end)
{
    int at = dmlTargetStart(tokens, first, end);
    if (at >= end || !tokens[at].isNamePart())
        return false;
    try {
        const auto target = context.catalogue().resolve(DefinitionParser(tokens, end).name(at));
        return target && StatementTriggers::insteadOfView(context, target->id, tokens[first].text);
    } catch (const ServerError &) {
        return false; // the statement reports its own target's faults
    }
}

// Moves what a statement said (all but its row counts) from one result to the end of another.
void moveMessages(BatchResult &from, BatchResult &to)
{
    for (ResultItem &item : from.items) {
        if (item.kind != ResultItem::RowCount)
            to.items << std::move(item);
    }
    from.items.removeIf([](const ResultItem &item) { return item.kind != ResultItem::RowCount; });
}

} // namespace

void BatchExecutor::runOutput(const Statement &s, int output, BatchResult &result)
{
    const Token &verb = m_tokens[s.first];
    const int listEnd = outputListEnd(m_tokens, output, s.end);
    const int clauseEnd = outputClauseEnd(m_tokens, listEnd, s.end);
    const SecondOutput second = secondOutput(m_tokens, listEnd, clauseEnd, s.end);
    const int outputEnd = second.at < 0 ? clauseEnd : second.listEnd;
    // OUTPUT INTO a table with triggers is refused before anything runs.
    if (listEnd + 1 < clauseEnd && m_tokens[listEnd].isWord("INTO") && !isVariable(m_tokens[listEnd + 1])) {
        int at = listEnd + 1;
        const QString target = QueryTranslator(m_context, m_tokens, m_variables).userTable(at, clauseEnd);
        if (StatementTriggers::mayFire(m_context, QStringLiteral("INSERT INTO ") + target.section(QStringLiteral(" AS "), 0, 0)))
            raise(Messages::error(331, 16, m_tokens[listEnd].line,
                                  QStringLiteral("The target table '%1' of the OUTPUT INTO clause cannot have any "
                                                 "enabled triggers.")
                                      .arg(writtenTableName(m_tokens, listEnd + 1, clauseEnd))));
    }
    if ((!(listEnd < clauseEnd && m_tokens[listEnd].isWord("INTO")) || second.at >= 0) &&
        targetHasTrigger(m_context, m_tokens, s.first, output, m_variables))
        raise(Messages::error(334, 16, verb.line,
                              QStringLiteral("The target table '%1' of the DML statement cannot have any enabled "
                                             "triggers if the statement contains an OUTPUT clause without INTO "
                                             "clause.")
                                  .arg(outputTargetName(m_tokens, s.first, output))));
    if (targetInsteadOf(m_context, m_tokens, s.first, output))
        raise(Messages::notSupported(m_tokens[output].line,
                                     QStringLiteral("OUTPUT of a statement an INSTEAD OF trigger takes")));
    // The rows SQLite returns are the new ones of INSERT and UPDATE, the old ones of DELETE.
    const char *rowsName = verb.isWord("DELETE") ? "deleted" : "inserted";
    // An UPDATE's old values come from a copy made as its rows change (OutputOldValues.cpp).
    bool oldValues = readsOldValues(m_tokens, verb, output + 1, listEnd);
    refuseFromTableColumns(m_tokens, verb, output + 1, listEnd, s.end);
    if (second.at >= 0) {
        oldValues = readsOldValues(m_tokens, verb, second.at + 1, second.listEnd) || oldValues;
        refuseFromTableColumns(m_tokens, verb, second.at + 1, second.listEnd, s.end);
    }

    // A target of OUTPUT INTO that does not exist is 208 before any row changes, not after.
    if (listEnd < clauseEnd) {
        int k = listEnd + 1;
        int nameEnd = k;
        while (nameEnd < clauseEnd && !m_tokens[nameEnd].isOperator("("))
            ++nameEnd;
        QueryTranslator(m_context, m_tokens, m_variables).userTable(k, nameEnd);
    }
    // The change and the rows OUTPUT INTO writes stand or fall together: a row the target refuses
    // (515, 2627, 547) undoes the statement. Triggers the change fires commit the commit group
    // first (runWrite): it is committed here already, so that this transaction is the outer one
    // (inside an INSERT that reads the rows, that INSERT's transaction is).
    if (m_context.tranCount == 0 && !m_nestedChange)
        m_context.commitGroup();
    WriteTransaction tx(m_context.db());
    Returning returning;
    const QString oldRows = QStringLiteral("kv_temp.") + sqliteIdentifier(QString::fromLatin1(kOldRowsTable));
    if (oldValues)
        returning.oldRowsTable = oldRows;
    BatchResult counts;
    try {
        runReturning(s, output, outputEnd, returning, counts);
    } catch (const ServerError &) {
        moveMessages(counts, result); // what it said before it failed (a trigger's RAISERROR) stays said
        throw;
    }
    // An item the view or common table expression changed through computes is computed by the
    // server again over the changed rows (a ROW_NUMBER() numbers them anew): not given here.
    for (int k = output + 1; k + 2 < listEnd; ++k) {
        if ((m_tokens[k].isWord("INSERTED") || m_tokens[k].isWord("DELETED")) && m_tokens[k + 1].isOperator(".") &&
            m_computedTarget.names.contains(m_tokens[k + 2].value().toLower()))
            raise(Messages::notSupported(m_tokens[k + 2].line,
                                         QStringLiteral("OUTPUT of an item the changed query computes")));
    }

    // The rows go to a table of the session's own, which the list then reads as inserted or deleted.
    const QString rowsTable = QStringLiteral("kv_temp.") + sqliteIdentifier(QString::fromLatin1(kRowsTable));
    createReturnedRowsTable(returning, rowsTable, oldValues);
    const DropOnExit drop{m_context, rowsTable};
    const DropOnExit dropOld{m_context, oldValues ? oldRows : QString()};
    insertReturnedRows(returning, rowsTable, oldValues);
    // What the statement said as it ran (the PRINTs of an INSERT ... EXEC's procedure) comes before
    // the rows OUTPUT sends; its row count after them.
    moveMessages(counts, result);
    // The rows OUTPUT INTO writes to a table without identity leave @@IDENTITY the statement's own.
    const QVariant identity = m_context.lastIdentity;
    runOutputSelect(outputSelect(m_tokens, output, listEnd, clauseEnd, rowsName, oldValues), result);
    if (second.at >= 0)
        runOutputSelect(outputSelect(m_tokens, second.at, second.listEnd, second.listEnd, rowsName, oldValues), result);
    if (m_context.lastIdentity.isNull())
        m_context.lastIdentity = identity;
    tx.commit();
    // Rows sent to the client end with the statement's count, as a query's do: no second one.
    if ((listEnd == clauseEnd || second.at >= 0) && !counts.items.isEmpty())
        counts.items.removeLast();
    result.items << counts.items;
    m_context.rowCount = returning.rows.size();
}

void BatchExecutor::runReturning(const Statement &s, int output, int clauseEnd, Returning &returning,
                                 BatchResult &counts)
{
    // The statement without its OUTPUT clause, on tokens of its own.
    QList<Token> statementTokens = m_tokens.mid(s.first, output - s.first);
    statementTokens << m_tokens.mid(clauseEnd, s.end - clauseEnd);
    m_returning = &returning;
    try {
        runOnTokens(std::move(statementTokens), [&](const Statement &inner) { runDml(inner, counts); });
    } catch (...) {
        m_returning = nullptr;
        throw;
    }
    m_returning = nullptr;
}

void BatchExecutor::createReturnedRowsTable(const Returning &returning, const QString &rowsTable, bool oldValues)
{
    // With old values each row carries its rowid first: it becomes the row's rowid here too.
    const int first = oldValues ? 1 : 0;
    QStringList columns;
    QList<ColumnDef> kept;
    for (int c = first; c < returning.columns.size(); ++c) {
        const auto type = SqlTypes::fromDeclared(returning.declaredTypes[c]);
        if (type)
            kept << ColumnDef{returning.columns[c], *type};
        // A date column here takes a text such as '20240102' as written (BLOB affinity), whatever
        // affinity an older table's column has.
        const QString dateSuffix = type ? dateDeclarationSuffix(*type) : QString();
        columns << sqliteIdentifier(returning.columns[c]) + u' ' +
                       (dateSuffix.isEmpty() ? returning.declaredTypes[c]
                                             : QString::fromLatin1(type->type->name) + dateSuffix);
    }
    m_context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + rowsTable);
    m_context.db().exec(QStringLiteral("CREATE TABLE ") + rowsTable + QStringLiteral(" (") +
                        columns.join(QStringLiteral(", ")) + u')');
    // SQLite returns a row as the statement wrote it, before the table's triggers kept each value
    // as its column does (a decimal at its scale, a char padded, an int's whole part, a bit 0 or
    // 1, a date of a DEFAULT in its type's form): the same triggers on this table keep the values
    // OUTPUT shows.
    addDecimalRounding(m_context.db(), rowsTable, kept, DecimalColumn::ExactDigits);
    addDateStorage(m_context.db(), rowsTable, kept);
}

void BatchExecutor::insertReturnedRows(const Returning &returning, const QString &rowsTable, bool oldValues)
{
    const int first = oldValues ? 1 : 0;
    QStringList marks;
    for (int c = 0; c < returning.columns.size(); ++c)
        marks << QStringLiteral("?%1").arg(c + 1);
    QStringList names;
    for (int c = first; c < returning.columns.size(); ++c)
        names << sqliteIdentifier(returning.columns[c]);
    const QString into = oldValues ? QStringLiteral(" (rowid, ") + names.join(QStringLiteral(", ")) + u')' : QString();
    for (const QVariantList &row : std::as_const(returning.rows)) {
        auto insert = m_context.db().prepare(QStringLiteral("INSERT INTO ") + rowsTable + into +
                                             QStringLiteral(" VALUES (") + marks.join(QStringLiteral(", ")) + u')');
        for (int c = 0; c < row.size(); ++c)
            insert.bind(c + 1, row[c]);
        insert.run();
    }
}

void BatchExecutor::runOutputSelect(QList<Token> select, BatchResult &result)
{
    if (NestedChange *nested = std::exchange(m_nestedChange, nullptr)) {
        runNestedInsert(*nested, std::move(select));
        return;
    }
    const qsizetype before = result.items.size();
    {
        // The INSERT of OUTPUT INTO reports no count of its own.
        struct NoCount
        {
            bool &flag;
            bool old;
            ~NoCount() { flag = old; }
        } noCount{m_context.noCount, std::exchange(m_context.noCount, true)};
        runOnTokens(std::move(select), [&](const Statement &query) {
            if (query.kind == Statement::Dml)
                runDml(query, result);
            else
                runSelect(query, result);
        });
    }
    // The rows OUTPUT sends are counted as a query's are, under the statement's SET NOCOUNT.
    showCounts(before, result);
}

} // namespace localdb
