#include "platform/localdb/dml/Triggers.h"

#include "platform/localdb/dml/KeptTableVariables.h"
#include "platform/localdb/dml/IdentityColumns.h"

#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/BatchExecutor.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/SetOptionsScope.h"

#include <sqlite3.h>
#include "platform/localdb/execution/ApplicationLocks.h"
#include "platform/localdb/execution/SyntheticTokens.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/DateStorage.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <utility>

namespace localdb {

namespace {

const char *const kInsertedVariable = "@kv_inserted";
const char *const kDeletedVariable = "@kv_deleted";

// A kv_temp table's name as SQLite statements inside a TEMP trigger write it: unqualified (a
// trigger's statements may not name a schema; the name is unique among the attached files).
QString unqualified(const QString &tempTable)
{
    return tempTable.mid(tempTable.indexOf(u'.') + 1);
}

// "(1 = 1)" or "(1 = 0)": a condition the engine's readers take wherever UPDATE(column) stood.
QList<Token> truthTokens(const Token &at, bool value)
{
    return {madeToken(at, TokenKind::Operator, QStringLiteral("(")),
            madeToken(at, TokenKind::Integer, QStringLiteral("1")),
            madeToken(at, TokenKind::Operator, QStringLiteral("=")),
            madeToken(at, TokenKind::Integer, value ? QStringLiteral("1") : QStringLiteral("0")),
            madeToken(at, TokenKind::Operator, QStringLiteral(")"))};
}

// The columns a translated UPDATE's SET list names ("UPDATE t SET "a" = ..., b = ... WHERE ..."),
// in the order written; empty when the text is not of that form.
QStringList setListColumns(const QString &sql)
{
    const QList<Token> tokens = tokenize(sql);
    int k = 0;
    while (k < tokens.size() && !tokens[k].isWord("SET"))
        ++k;
    QStringList columns;
    int depth = 0;
    bool itemStart = true;
    for (++k; k + 1 < tokens.size(); ++k) {
        const Token &t = tokens[k];
        if (t.isOperator("(")) {
            ++depth;
        } else if (t.isOperator(")")) {
            --depth;
        } else if (depth == 0 && (t.isWord("WHERE") || t.isWord("FROM") || t.isWord("RETURNING"))) {
            break;
        } else if (depth == 0 && t.isOperator(",")) {
            itemStart = true;
            continue;
        } else if (itemStart && t.isNamePart() && tokens[k + 1].isOperator("=")) {
            columns << t.value();
        } else if (itemStart) {
            return {};
        }
        itemStart = false;
    }
    return columns;
}

// Whether the word inserted or deleted at k names the trigger's table of rows (FROM inserted,
// JOIN deleted d, FROM t, inserted, MERGE ... USING inserted), not a column of that name.
bool namesRowsTable(const QList<Token> &in, int k, int bodyFirst)
{
    const Token &prev = in[k - 1];
    if (prev.isWord("FROM") || prev.isWord("JOIN") || prev.isWord("USING"))
        return true;
    if (!prev.isOperator(","))
        return false;
    static const char *const ends[] = {"SELECT", "WHERE", "SET",     "GROUP", "ORDER", "HAVING", "VALUES",
                                       "INTO",   "OUTPUT", "BEGIN",  "END",   "IF",    "WHILE",  "RETURN",
                                       "PRINT",  "DECLARE", "EXEC",  "EXECUTE"};
    int depth = 0;
    for (int j = k - 2; j >= bodyFirst; --j) {
        const Token &t = in[j];
        if (t.isOperator(")"))
            ++depth;
        else if (t.isOperator("(") && depth-- == 0)
            return false;
        else if (depth > 0)
            continue;
        else if (t.isWord("FROM"))
            return true;
        else if (t.isOperator(";") || std::any_of(std::begin(ends), std::end(ends), [&](const char *w) { return t.isWord(w); }))
            return false;
    }
    return false;
}

} // namespace

StatementTriggers::StatementTriggers(ExecutionContext &context, const QString &sql, int line)
    : m_context(context), m_line(line)
{
    static const QRegularExpression target(QStringLiteral("^(INSERT INTO|UPDATE|DELETE FROM) main\\.t_(\\d+)\\b"));
    static const QRegularExpression standIn(
        QStringLiteral("^(INSERT INTO|UPDATE|DELETE FROM) (kv_temp\\.\"(?:[^\"]|\"\")*\")"));
    auto m = target.match(sql);
    QString schema = QStringLiteral("main");
    QString tableName;
    qint64 object = 0;
    if (m.hasMatch()) {
        object = m.captured(2).toLongLong();
        tableName = QStringLiteral("t_%1").arg(object);
    } else if (m = standIn.match(sql); m.hasMatch() && m_context.viewStandIns.contains(m.captured(2))) {
        object = m_context.viewStandIns.value(m.captured(2));
        schema = QStringLiteral("kv_temp");
        tableName = unqualified(m.captured(2)).mid(1).chopped(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    } else {
        return;
    }
    const QString verb = m.captured(1);
    m_event = verb.startsWith(u'I') ? Event::Insert : verb.startsWith(u'U') ? Event::Update : Event::Delete;
    load(object);
    if (active())
        capture(schema, tableName);
    if (active() && m_event == Event::Update && m_readsColumns)
        m_setList = setListColumns(sql);
}

bool StatementTriggers::insteadOfView(ExecutionContext &context, qint64 view, const QString &verb)
{
    const QString sql = verb.compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0 ? QStringLiteral("INSERT INTO")
                        : verb.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral("UPDATE")
                            : QStringLiteral("DELETE FROM");
    StatementTriggers probe(context, QString(), 0);
    probe.m_event = sql.startsWith(u'I') ? Event::Insert : sql.startsWith(u'U') ? Event::Update : Event::Delete;
    probe.load(view);
    return probe.m_insteadOf;
}

bool StatementTriggers::mayFire(ExecutionContext &context, const QString &sql)
{
    static const QRegularExpression target(QStringLiteral("^(?:INSERT INTO|UPDATE|DELETE FROM) main\\.t_(\\d+)\\b"));
    const auto m = target.match(sql);
    if (!m.hasMatch())
        return !context.viewStandIns.isEmpty();
    auto q = context.db().cached(
        QStringLiteral("SELECT 1 FROM sysobjects WHERE parent_obj = ? AND xtype = 'TR' LIMIT 1"));
    q.bind(1, m.captured(1).toLongLong());
    return q.step();
}

StatementTriggers::~StatementTriggers()
{
    try {
        dropCapture();
        for (const QString &table : std::as_const(m_ownTables))
            m_context.db().exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    } catch (const SqliteError &) {
        // Tables left behind go with the session's file; their names are not used again.
    }
}

void StatementTriggers::load(qint64 table)
{
    auto q = m_context.db().cached(
        QStringLiteral("SELECT o.id, o.name, m.on_insert, m.on_update, m.on_delete FROM sysobjects o JOIN "
                       "kovra_modules m ON m.id = o.id WHERE o.parent_obj = ? AND o.xtype = 'TR' AND o.status & 2048 = 0 "
                       "ORDER BY o.id")); // 2048: Catalogue::kTriggerDisabled
    q.bind(1, table);
    QList<Trigger> after;
    std::optional<Trigger> insteadOf;
    while (q.step()) {
        const int eventColumn = m_event == Event::Insert ? 2 : m_event == Event::Update ? 3 : 4;
        if (q.integer(eventColumn) == 0)
            continue;
        Trigger t;
        t.id = q.integer(0);
        t.name = q.text(1);
        after << t;
    }
    q.reset();
    for (auto it = after.begin(); it != after.end();) {
        Trigger &t = *it;
        t.text = m_context.catalogue().text(t.id).value_or(QString());
        t.tokens = tokenize(t.text, m_context.catalogue().quotedIdentifier(t.id));
        const ModuleHeader header = DefinitionParser(t.tokens, int(t.tokens.size())).moduleHeader(0);
        t.bodyFirst = header.bodyFirst;
        const bool directRecursion = !m_context.runningTriggers.isEmpty() && m_context.runningTriggers.last() == t.id;
        if (header.insteadOf) {
            // A statement of an INSTEAD OF trigger's own body on its table reaches the table.
            if (!m_context.runningTriggers.contains(t.id))
                insteadOf = t;
            it = after.erase(it);
        } else if (directRecursion) {
            it = after.erase(it);
        } else {
            ++it;
        }
    }
    m_insteadOf = insteadOf.has_value();
    m_triggers = m_insteadOf ? QList<Trigger>{*insteadOf} : after;
    for (const Trigger &t : std::as_const(m_triggers)) {
        for (int k = t.bodyFirst; k + 1 < t.tokens.size(); ++k) {
            if ((t.tokens[k].isWord("UPDATE") && t.tokens[k + 1].isOperator("(")) ||
                t.tokens[k].isWord("COLUMNS_UPDATED"))
                m_readsColumns = true;
        }
    }
}

// " COLLATE name" of a text column of schema.table other than by bytes, so that inserted and
// deleted compare their texts as the table does; "" otherwise.
static QString declaredCollation(sqlite3 *db, const QString &schema, const QString &table, const QString &column)
{
    const char *collation = nullptr;
    if (sqlite3_table_column_metadata(db, schema.toUtf8().constData(), table.toUtf8().constData(),
                                      column.toUtf8().constData(), nullptr, &collation, nullptr, nullptr,
                                      nullptr) != SQLITE_OK ||
        !collation || qstrcmp(collation, "BINARY") == 0)
        return {};
    return QStringLiteral(" COLLATE ") + QString::fromUtf8(collation);
}

QString StatementTriggers::newRowsTable(const QString &variable)
{
    QStringList columns;
    for (const Column &c : std::as_const(m_columns))
        columns << sqliteIdentifier(c.name) + u' ' + c.declaredType;
    const QString table = TempTables::variableTable(m_context, variable);
    m_context.db().exec(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") +
                        columns.join(QStringLiteral(", ")) + u')');
    m_ownTables << table;
    return table;
}

void StatementTriggers::capture(const QString &schema, const QString &tableName)
{
    {
        auto q = m_context.db().prepare(QStringLiteral("SELECT name, type FROM pragma_table_xinfo(?1, ?2) WHERE hidden IN (0, 2, 3)"));
        q.bind(1, tableName).bind(2, schema);
        while (q.step())
            m_columns << Column{q.text(0), q.text(1) + declaredCollation(m_context.db().handle(), schema, tableName,
                                                                          q.text(0))};
    }
    if (m_insteadOf && m_event == Event::Insert) {
        m_identity = identityColumnOf(m_context.db(), schema, tableName);
        if (m_identity)
            m_identityBefore = identityLastValue(m_context, *m_identity);
    }
    if (m_event != Event::Delete)
        m_inserted = newRowsTable(QString::fromLatin1(kInsertedVariable));
    if (m_event != Event::Insert)
        m_deleted = newRowsTable(QString::fromLatin1(kDeletedVariable));
    const QString on = QStringLiteral(" ON ") + schema + u'.' + sqliteIdentifier(tableName);
    auto createTrigger = [&](const QString &when, const QString &body) {
        // Captures of several tables are alive at once when foreign keys cascade (CascadedTriggers).
        static std::atomic<quint64> made{0};
        const QString name = QStringLiteral("kv_capture %1").arg(made.fetch_add(1));
        m_context.db().exec(QStringLiteral("CREATE TEMP TRIGGER ") + sqliteIdentifier(name) + u' ' + when + on +
                            QStringLiteral(" BEGIN ") + body + QStringLiteral(" END"));
        m_captureTriggers << name;
    };
    // UPDATE OF column fires for the columns the SET list names; these come first, so that they
    // run before an INSTEAD OF capture skips the row.
    if (m_event == Event::Update && m_readsColumns) {
        const QString ordinals = TempTables::variableTable(m_context, QStringLiteral("@kv_columns"));
        m_context.db().exec(QStringLiteral("CREATE TABLE ") + ordinals + QStringLiteral(" (n INTEGER PRIMARY KEY)"));
        m_ownTables << ordinals;
        m_updatedColumns = ordinals;
        for (int c = 0; c < m_columns.size(); ++c)
            createTrigger(QStringLiteral("BEFORE UPDATE OF ") + sqliteIdentifier(m_columns[c].name),
                          QStringLiteral("INSERT OR IGNORE INTO %1 VALUES (%2);").arg(unqualified(ordinals)).arg(c + 1));
    }
    // An UPDATE's row is written again by the table's own triggers (a decimal rounded to its
    // scale): each row is kept once, by its rowid, deleted as it was before the statement and
    // inserted as it is after it.
    const bool byRow = m_event == Event::Update && !m_insteadOf;
    auto rowValues = [&](const char *row) {
        QStringList values;
        if (byRow)
            values << QString::fromLatin1(row) + QStringLiteral(".rowid");
        for (const Column &c : std::as_const(m_columns))
            values << storedDateValue(QString::fromLatin1(row) + u'.' + sqliteIdentifier(c.name), c.declaredType);
        return QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + QStringLiteral(");");
    };
    auto into = [&](const QString &table, const char *conflict) {
        if (!byRow)
            return QStringLiteral(" INSERT INTO ") + unqualified(table);
        QStringList columns{QStringLiteral("rowid")};
        for (const Column &c : std::as_const(m_columns))
            columns << sqliteIdentifier(c.name);
        return QStringLiteral(" INSERT OR %1 INTO %2 (%3)")
            .arg(QLatin1String(conflict), unqualified(table), columns.join(QStringLiteral(", ")));
    };
    QString body;
    if (!m_inserted.isEmpty())
        body += into(m_inserted, "REPLACE") + rowValues("NEW");
    if (!m_deleted.isEmpty())
        body += into(m_deleted, "IGNORE") + rowValues("OLD");
    // RAISE(IGNORE) in a BEFORE trigger skips the row and goes on with the next one: the INSTEAD
    // OF trigger receives the rows, the table keeps its own.
    if (m_insteadOf)
        body += QStringLiteral(" SELECT RAISE(IGNORE);");
    const QString verb = m_event == Event::Insert ? QStringLiteral("INSERT")
                         : m_event == Event::Update ? QStringLiteral("UPDATE")
                                                    : QStringLiteral("DELETE");
    createTrigger((m_insteadOf ? QStringLiteral("BEFORE ") : QStringLiteral("AFTER ")) + verb, body);
}

void StatementTriggers::dropCapture()
{
    for (const QString &name : std::as_const(m_captureTriggers))
        m_context.db().exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.") + sqliteIdentifier(name));
    m_captureTriggers.clear();
}

qint64 StatementTriggers::fire(qint64 changed, BatchResult &result)
{
    dropCapture();
    if (!active())
        return changed;
    if (!m_updatedColumns.isEmpty()) {
        auto q = m_context.db().prepare(QStringLiteral("SELECT n FROM ") + m_updatedColumns);
        while (q.step())
            m_updated.insert(int(q.integer(0)));
    }
    if (!m_updatedColumns.isEmpty() && m_updated.isEmpty())
        updatedColumnsOfNoRow();
    qint64 rows = changed;
    if (m_identity)
        restoreIdentity(m_context, *m_identity, m_identityBefore);
    if (m_insteadOf) {
        auto q = m_context.db().prepare(QStringLiteral("SELECT count(*) FROM ") +
                                        (m_event == Event::Delete ? m_deleted : m_inserted));
        rows = q.step() ? q.integer(0) : 0;
    }
    for (const Trigger &t : std::as_const(m_triggers))
        runTrigger(t, rows, result);
    return rows;
}

void StatementTriggers::updatedColumnsOfNoRow()
{
    // No row reached SQLite's per-column triggers: the SET list says which columns UPDATE() and
    // COLUMNS_UPDATED() report, as they do whether or not a row changed.
    if (m_setList.isEmpty())
        raise(Messages::notSupported(m_line, QStringLiteral("UPDATE() in a trigger for an UPDATE of no rows")));
    for (const QString &name : std::as_const(m_setList)) {
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
                m_updated.insert(c + 1);
        }
    }
}

qint64 StatementTriggers::fireCaptured(BatchResult &result)
{
    qint64 rows = 0;
    if (active()) {
        auto q = m_context.db().prepare(QStringLiteral("SELECT count(*) FROM ") +
                                        (m_deleted.isEmpty() ? m_inserted : m_deleted));
        rows = q.step() ? q.integer(0) : 0;
    }
    if (rows == 0) {
        dropCapture();
        return 0;
    }
    return fire(rows, result);
}

QList<Token> StatementTriggers::bodyTokens(const Trigger &trigger)
{
    const QList<Token> &in = trigger.tokens;
    QList<Token> out = in.mid(0, trigger.bodyFirst);
    for (int k = trigger.bodyFirst; k < in.size(); ++k) {
        const Token &t = in[k];
        const bool qualified = (k > 0 && in[k - 1].isOperator(".")) || (k + 1 < in.size() && in[k + 1].isOperator("."));
        if (!qualified && (t.isWord("INSERTED") || t.isWord("DELETED")) && k > trigger.bodyFirst &&
            namesRowsTable(in, k, trigger.bodyFirst)) {
            // FROM inserted [AS alias]: the table variable holding the copy, under the name written.
            out << madeToken(t, TokenKind::Variable,
                             QString::fromLatin1(t.isWord("INSERTED") ? kInsertedVariable : kDeletedVariable));
            const Token *next = k + 1 < in.size() ? &in[k + 1] : nullptr;
            const bool aliased = next && (next->isWord("AS") || (next->isNamePart() && !next->reserved));
            if (!aliased)
                out << madeToken(t, TokenKind::Word, QStringLiteral("AS")) << madeToken(t, TokenKind::Word, t.text);
            continue;
        }
        if (t.isWord("UPDATE") && k + 3 < in.size() && in[k + 1].isOperator("(") && in[k + 2].isNamePart() &&
            in[k + 3].isOperator(")") && !(k + 4 < in.size() && in[k + 4].isWord("SET"))) {
            const QString column = in[k + 2].value();
            int ordinal = 0;
            for (int c = 0; c < m_columns.size() && ordinal == 0; ++c) {
                if (m_columns[c].name.compare(column, Qt::CaseInsensitive) == 0)
                    ordinal = c + 1;
            }
            if (ordinal == 0)
                raise(Messages::invalidColumnName(in[k + 2].line, column));
            const bool named = m_event == Event::Insert || (m_event == Event::Update && m_updated.contains(ordinal));
            out << truthTokens(t, named);
            k += 3;
            continue;
        }
        if (t.isWord("COLUMNS_UPDATED") && k + 2 < in.size() && in[k + 1].isOperator("(") &&
            in[k + 2].isOperator(")")) {
            // The varbinary bitmap: column 1 in the low bit of the first byte, 9 in the second's.
            QByteArray bytes((m_columns.size() + 7) / 8, '\0');
            for (int c = 0; c < m_columns.size(); ++c) {
                if (m_event == Event::Insert || (m_event == Event::Update && m_updated.contains(c + 1)))
                    bytes[c / 8] = char(bytes[c / 8] | (1 << (c % 8)));
            }
            out << madeToken(t, TokenKind::Binary, QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper()));
            k += 2;
            continue;
        }
        out << t;
    }
    return out;
}

void StatementTriggers::declareRowsCopy(Variables &variables, const QString &rowsTable, const char *variable,
                                        int declaredAt)
{
    // A statement without such rows (an INSERT's deleted, a DELETE's inserted) gives the body an
    // empty table of the target's columns, as the server does: a trigger for several events reads
    // both whichever event fired it.
    const QString copy = newRowsTable(QString::fromLatin1(variable));
    if (!rowsTable.isEmpty())
        m_context.db().exec(QStringLiteral("INSERT INTO ") + copy + QStringLiteral(" SELECT * FROM ") + rowsTable);
    variables.declareTable(QString::fromLatin1(variable), copy, declaredAt, m_line);
}

void StatementTriggers::afterFailedTrigger(bool counted)
{
    if (counted && m_context.tranCount > 0)
        --m_context.tranCount;
    if (m_context.tryDepth > 0) {
        if (m_context.tranCount > 0)
            m_context.transactionDoomed = true;
        return;
    }
    // As under XACT_ABORT: the batch ends and the transaction is rolled back.
    m_context.batchAborting = true;
    m_context.tranCount = 0;
    m_context.savepoints.clear();
    m_context.transactionDoomed = false;
    if (m_context.db().inTransaction())
        KeptTableVariables(m_context.db()).rollback(QStringLiteral("ROLLBACK"));
}

void StatementTriggers::runTrigger(const Trigger &trigger, qint64 rows, BatchResult &result)
{
    if (m_context.nestLevel >= kMaxNesting)
        raise(Messages::nestingExceeded(m_line, kMaxNesting));
    // Each trigger reads copies of its own: a body cannot change what the next one reads.
    Variables variables;
    declareRowsCopy(variables, m_inserted, kInsertedVariable, -1);
    declareRowsCopy(variables, m_deleted, kDeletedVariable, -2);
    const QList<Token> tokens = bodyTokens(trigger);

    // The statement's transaction is the trigger's: @@TRANCOUNT counts it.
    const bool counted = m_context.tranCount == 0;
    ApplicationLocks::transactionBegins(m_context);
    if (counted)
        ++m_context.tranCount;
    const int tranCount = m_context.tranCount;
    // SET options of the body hold until it returns; XACT_ABORT is on inside.
    const SetOptionsScope options(m_context);
    m_context.xactAbort = true;
    m_context.ansiNulls = m_context.catalogue().ansiNulls(trigger.id);
    ++m_context.nestLevel;
    m_context.runningTriggers << trigger.id;
    if (m_insteadOf)
        m_context.runningInsteadOf << trigger.id;
    const qint64 callerId = std::exchange(m_context.procId, trigger.id);
    m_context.rowCount = rows;
    auto restore = [&] {
        m_context.runningTriggers.removeLast();
        if (m_insteadOf)
            m_context.runningInsteadOf.removeLast();
        --m_context.nestLevel;
        m_context.procId = callerId;
    };
    const bool ended = [&] {
        try {
            BatchExecutor body(m_context, trigger.text);
            body.runBody(trigger.name, tokens, trigger.bodyFirst, variables, result);
        } catch (const ServerError &) {
            restore();
            afterFailedTrigger(counted);
            throw;
        }
        restore();
        return !m_context.db().inTransaction() || m_context.tranCount < tranCount;
    }();
    if (ended) {
        m_context.tranCount = 0;
        m_context.savepoints.clear();
        m_context.batchAborting = true;
        raise(Messages::error(3609, 16, m_line,
                              QStringLiteral("The transaction ended in the trigger. The batch has been aborted.")));
    }
    if (counted)
        --m_context.tranCount;
}

} // namespace localdb
