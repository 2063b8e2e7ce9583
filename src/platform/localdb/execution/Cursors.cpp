// Cursors of BatchExecutor: DECLARE name CURSOR, OPEN, FETCH, CLOSE and DEALLOCATE.

#include "platform/localdb/execution/Cursors.h"

#include "platform/localdb/execution/BatchExecutor.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

namespace localdb {

namespace {

ServerMessage noSuchCursor(int line, const QString &name)
{
    return Messages::error(16916, 16, line, QStringLiteral("A cursor with the name '%1' does not exist.").arg(name));
}

ServerMessage notOpen(int line)
{
    return Messages::error(16917, 16, line, QStringLiteral("Cursor is not open."));
}

// Whether the server keeps a cursor over this query updatable: one whose rows are not made up of
// other rows (DISTINCT, GROUP BY, aggregates, UNION ...) is converted to a read-only one.
bool updatableQuery(const QList<Token> &query)
{
    bool updatable = true;
    topLevel(query, 0, int(query.size()), [&](int k) {
        const Token &t = query[k];
        const bool call = k + 1 < query.size() && query[k + 1].isOperator("(");
        updatable = !(t.isWord("DISTINCT") || t.isWord("GROUP") || t.isWord("HAVING") || t.isWord("UNION") ||
                      t.isWord("EXCEPT") || t.isWord("INTERSECT") ||
                      (call && (t.isWord("COUNT") || t.isWord("COUNT_BIG") || t.isWord("SUM") || t.isWord("MIN") ||
                                t.isWord("MAX") || t.isWord("AVG") || t.isWord("STRING_AGG"))));
        return updatable;
    });
    return updatable;
}

bool hasTopLevelWord(const QList<Token> &query, const char *word)
{
    bool found = false;
    topLevel(query, 0, int(query.size()), [&](int k) {
        found = query[k].isWord(word);
        return !found;
    });
    return found;
}

// The one table a cursor's query reads when its FROM names a single table and nothing else: the
// index of its name, -1 otherwise.
int singleTable(const QList<Token> &query)
{
    int from = -1;
    bool single = true;
    topLevel(query, 0, int(query.size()), [&](int k) {
        const Token &t = query[k];
        if (from < 0 && t.isWord("FROM"))
            from = k;
        else if (from >= 0 && (t.isOperator(",") || t.isWord("JOIN") || t.isWord("APPLY")))
            single = false;
        return single;
    });
    if (!single || from < 0 || from + 1 >= query.size() || query[from + 1].isOperator("("))
        return -1;
    return from + 1;
}

} // namespace

namespace {

// The options of DECLARE name [INSENSITIVE] [SCROLL] CURSOR [option ...], tokens [from, to) up to
// FOR, into cursor; answers whether it is GLOBAL (the database default, CURSOR_DEFAULT GLOBAL).
bool readCursorOptions(const QList<Token> &tokens, int from, int to, Cursor &cursor)
{
    bool global = true;
    bool forwardOnly = false;
    bool kindGiven = false;
    bool fastForward = false;
    for (int k = from; k < to; ++k) {
        const Token &t = tokens[k];
        if (t.isWord("LOCAL"))
            global = false;
        else if (t.isWord("SCROLL"))
            cursor.scroll = true;
        else if (t.isWord("FORWARD_ONLY") || t.isWord("FAST_FORWARD"))
            forwardOnly = true;
        else if (t.isWord("STATIC") || t.isWord("KEYSET") || t.isWord("DYNAMIC") || t.isWord("INSENSITIVE"))
            kindGiven = true;
        fastForward = fastForward || t.isWord("FAST_FORWARD");
        cursor.declaredDynamic = cursor.declaredDynamic || t.isWord("DYNAMIC");
        cursor.countsRows = cursor.countsRows || t.isWord("STATIC") || t.isWord("KEYSET") || t.isWord("INSENSITIVE");
        cursor.isStatic = cursor.isStatic || t.isWord("STATIC") || t.isWord("INSENSITIVE");
        cursor.keyset = cursor.keyset || t.isWord("KEYSET");
        if (t.isWord("STATIC") || t.isWord("INSENSITIVE") || t.isWord("FAST_FORWARD") || t.isWord("READ_ONLY"))
            cursor.readOnly = true;
    }
    if (fastForward && cursor.scroll)
        raise(Messages::notSupported(tokens[from].line, QStringLiteral("a FAST_FORWARD cursor declared SCROLL")));
    // FORWARD_ONLY is the default unless STATIC, KEYSET or DYNAMIC is given.
    cursor.scroll = !forwardOnly && (cursor.scroll || kindGiven);
    return global;
}

// Where the query of a cursor ends ([from, to) the tokens after FOR): at its own FOR READ ONLY or
// FOR UPDATE [OF column, ...], read into cursor, else at to.
int readCursorQueryEnd(const QList<Token> &tokens, int from, int to, bool fastForward, Cursor &cursor)
{
    for (int f = from, depth = 0; f + 1 < to; ++f) {
        if (tokens[f].isOperator("("))
            ++depth;
        else if (tokens[f].isOperator(")"))
            --depth;
        if (depth != 0 || !tokens[f].isWord("FOR") || !(tokens[f + 1].isWord("READ") || tokens[f + 1].isWord("UPDATE")))
            continue;
        cursor.readOnly = cursor.readOnly || tokens[f + 1].isWord("READ");
        if (tokens[f + 1].isWord("UPDATE") && fastForward)
            raise(Messages::notSupported(tokens[f].line, QStringLiteral("a FAST_FORWARD cursor declared FOR UPDATE")));
        for (int c = f + 3; tokens[f + 1].isWord("UPDATE") && f + 2 < to && tokens[f + 2].isWord("OF") && c < to;
             c += 2)
            cursor.updateColumns << tokens[c].value().toLower();
        return f;
    }
    return to;
}

} // namespace

void BatchExecutor::declareCursor(const Statement &s)
{
    const Token &name = m_tokens[s.first + 1];
    auto cursor = std::make_shared<Cursor>();
    cursor->name = name.value();
    int k = s.first + 2;
    while (k < s.end && !m_tokens[k].isWord("FOR"))
        ++k;
    const bool global = readCursorOptions(m_tokens, s.first + 2, k, *cursor);
    bool fastForward = false;
    for (int o = s.first + 2; o < k; ++o)
        fastForward = fastForward || m_tokens[o].isWord("FAST_FORWARD");
    const int queryEnd = readCursorQueryEnd(m_tokens, k + 1, s.end, fastForward, *cursor);
    cursor->query = m_tokens.mid(k + 1, queryEnd - k - 1);
    cursor->isStatic = cursor->isStatic || !updatableQuery(cursor->query);
    cursor->readOnly = cursor->readOnly || cursor->isStatic;
    const QString key = cursor->name.toLower();
    if (isVariable(name)) {
        // SET @c = CURSOR ...: the variable's cursor, local to the scope, in place of any before.
        if (!m_cursors.contains(key))
            raise(Messages::error(137, 15, name.line,
                                  QStringLiteral("Must declare the scalar variable \"%1\".").arg(name.text)));
        m_cursors.insert(key, cursor);
        return;
    }
    auto &scope = global ? m_context.globalCursors : m_cursors;
    if (scope.contains(key))
        raise(Messages::error(16915, 16, name.line,
                              QStringLiteral("A cursor with the name '%1' already exists.").arg(cursor->name)));
    scope.insert(key, cursor);
    m_context.rowCount = 1;
}

bool BatchExecutor::assignCursorVariable(const Statement &s)
{
    const Token &name = m_tokens[s.first + 1];
    const QString key = name.text.toLower();
    if (!m_cursors.contains(key) || !isVariable(name))
        return false;
    int k = s.first + 3;
    if (!m_tokens[s.first + 2].isOperator("=") || k >= s.end)
        raise(Messages::syntaxNear(m_tokens[qMin(s.first + 2, s.end - 1)]));
    auto cursor = findCursor(k, s.end);
    if (k < s.end)
        raise(Messages::syntaxNear(m_tokens[k]));
    m_cursors.insert(key, cursor);
    m_context.rowCount = 1;
    return true;
}

std::shared_ptr<Cursor> BatchExecutor::findCursor(int &k, int end)
{
    // [GLOBAL] name: a LOCAL cursor of the scope hides a GLOBAL one of the same name.
    bool global = false;
    if (k + 1 < end && m_tokens[k].isWord("GLOBAL")) {
        global = true;
        ++k;
    }
    if (k >= end)
        raise(Messages::syntaxNear(m_tokens[end - 1]));
    const Token &name = m_tokens[k++];
    const QString key = name.value().toLower();
    if (isVariable(name)) {
        if (!m_cursors.contains(key))
            raise(Messages::error(137, 15, name.line,
                                  QStringLiteral("Must declare the scalar variable \"%1\".").arg(name.text)));
        if (auto cursor = m_cursors.value(key))
            return cursor;
        raise(Messages::error(
            16950, 16, name.line,
            QStringLiteral("The variable '%1' does not currently have a cursor allocated to it.").arg(name.text)));
    }
    if (!global) {
        if (auto local = m_cursors.value(key))
            return local;
    }
    if (auto found = m_context.globalCursors.value(key))
        return found;
    raise(noSuchCursor(name.line, name.value()));
}

void BatchExecutor::openCursor(int k, int end, int line)
{
    auto cursor = findCursor(k, end);
    if (cursor->open)
        raise(Messages::error(16905, 16, line, QStringLiteral("The cursor is already open.")));
    // A dynamic cursor's rows are counted as -1, already as its query reads them; over an ordered
    // query the server may have made it a keyset or static one, whose count is not known here.
    if (cursor->dynamic() && hasTopLevelWord(cursor->query, "ORDER"))
        m_context.cursorRows.reset();
    else if (cursor->dynamic())
        m_context.cursorRows = -1;
    QueryTranslator translator(m_context, cursor->query, m_variables);
    const QueryTranslator::Query query = translator.translateSelect(0, int(cursor->query.size()));
    // A cursor over one table that is not static keeps each row's rowid there, for WHERE CURRENT
    // OF and to read its rows again: read as a first column the rows then lose.
    cursor->table.clear();
    cursor->keys.clear();
    if (const int table = cursor->isStatic ? -1 : singleTable(cursor->query); table >= 0) {
        QueryTranslator tableTranslator(m_context, cursor->query, m_variables);
        int i = table;
        try {
            const QString name = tableTranslator.userTable(i, int(cursor->query.size()));
            if (name.startsWith(QLatin1String("main.t_")) && query.sql.startsWith(QLatin1String("SELECT ")) &&
                !query.sql.startsWith(QLatin1String("SELECT ALL ")))
                cursor->table = name.section(u' ', 0, 0);
        } catch (const ServerError &) {
            // A view, a catalogue table: no rows to change through the cursor here.
        }
    }
    QStringList columnNames = query.columnNames;
    QString sql = query.sql;
    if (!cursor->table.isEmpty()) {
        sql.insert(7, QStringLiteral("rowid AS kv_rowid, "));
        if (!columnNames.isEmpty())
            columnNames.prepend(QStringLiteral("kv_rowid"));
    }
    auto statement = m_context.db().prepare(sql);
    translator.bindTo(statement);
    cursor->rows = readResultSet(statement, columnNames);
    if (!cursor->table.isEmpty()) {
        cursor->rows.columns.removeFirst();
        for (QVariantList &row : cursor->rows.rows)
            cursor->keys << row.takeFirst().toLongLong();
        if (cursor->sensitive())
            keepForRereading(m_context.db(), *cursor, sql, translator.bindings());
    }
    cursor->position = -1;
    cursor->open = true;
    if (!cursor->dynamic())
        m_context.cursorRows = cursor->rows.rows.size();
    m_context.lastOpenedCursor = cursor.get();
}

bool BatchExecutor::runCursorStatement(const Statement &s, BatchResult &result)
{
    const Token &verb = m_tokens[s.first];
    const int line = verb.line;
    int k = s.first + 1;
    if (verb.isWord("OPEN")) {
        openCursor(k, s.end, line);
        return true;
    }
    if (verb.isWord("CLOSE") || verb.isWord("DEALLOCATE")) {
        auto cursor = findCursor(k, s.end);
        if (verb.isWord("CLOSE")) {
            if (!cursor->open)
                raise(notOpen(line));
            cursor->open = false;
        } else {
            // The name or variable DEALLOCATE gives goes; so does the cursor, once no other refers to it.
            const Token &reference = m_tokens[k - 1];
            const QString key = reference.value().toLower();
            if (isVariable(reference))
                m_cursors.insert(key, nullptr); // the variable stays, without a cursor
            else if (m_cursors.value(key) == cursor)
                m_cursors.remove(key);
            else
                m_context.globalCursors.remove(key);
            if (cursor.use_count() > 1) {
                m_context.rowCount = 0;
                return true;
            }
        }
        cursor->rows = ResultItem();
        if (m_context.lastOpenedCursor == cursor.get()) {
            m_context.cursorRows = 0;
            if (verb.isWord("DEALLOCATE"))
                m_context.lastOpenedCursor = nullptr;
        }
        m_context.rowCount = 0;
        return true;
    }
    if (!verb.isWord("FETCH"))
        return false;
    runFetch(s, result);
    return true;
}

// What a FETCH asks for: the direction (NEXT, PRIOR, FIRST, LAST, ABSOLUTE or RELATIVE) with its
// offset, where the cursor's name starts and where INTO stands (the statement's end without one).
struct BatchExecutor::FetchOrder
{
    QString kind = QStringLiteral("NEXT");
    qint64 offset = 0;
    int name = 0;
    int into = 0;
};

BatchExecutor::FetchOrder BatchExecutor::readFetchOrder(const Statement &s)
{
    // FETCH [NEXT | PRIOR | FIRST | LAST | ABSOLUTE n | RELATIVE n] [FROM] [GLOBAL] name
    // [INTO @variable [, ...]]
    FetchOrder order;
    int k = s.first + 1;
    const Token &t = m_tokens[k];
    if (t.isWord("NEXT") || t.isWord("PRIOR") || t.isWord("FIRST") || t.isWord("LAST")) {
        order.kind = t.upper;
        ++k;
    } else if (t.isWord("ABSOLUTE") || t.isWord("RELATIVE")) {
        order.kind = t.upper;
        int from = ++k;
        while (k < s.end && !m_tokens[k].isWord("FROM"))
            ++k;
        order.offset = evaluate(from, k).toLongLong();
    }
    if (k < s.end && m_tokens[k].isWord("FROM"))
        ++k;
    order.name = k;
    order.into = k;
    while (order.into < s.end && !m_tokens[order.into].isWord("INTO"))
        ++order.into;
    return order;
}

namespace {

// The index of the row a FETCH of order reads in n rows from position: outside 0 to n - 1 where
// it falls past either end.
qsizetype fetchedRow(const QString &kind, qint64 offset, qsizetype position, qsizetype n)
{
    if (kind == QLatin1String("NEXT"))
        return position + 1;
    if (kind == QLatin1String("PRIOR"))
        return position - 1;
    if (kind == QLatin1String("FIRST"))
        return 0;
    if (kind == QLatin1String("LAST"))
        return n - 1;
    if (kind == QLatin1String("ABSOLUTE"))
        return offset > 0 ? offset - 1 : offset < 0 ? n + offset : -1;
    return position + offset;
}

} // namespace

void BatchExecutor::runFetch(const Statement &s, BatchResult &result)
{
    const int line = m_tokens[s.first].line;
    const FetchOrder order = readFetchOrder(s);
    const QString &kind = order.kind;
    const int into = order.into;
    int k = order.name;
    auto cursor = findCursor(k, into);
    if (!cursor->open)
        raise(notOpen(line));
    if (kind == QLatin1String("ABSOLUTE") && cursor->declaredDynamic)
        raise(Messages::notSupported(line, QStringLiteral("FETCH ABSOLUTE from a DYNAMIC cursor")));
    if (kind != QLatin1String("NEXT") && !cursor->scroll)
        raise(Messages::error(
            16911, 16, line,
            QStringLiteral("fetch: The fetch type FETCH_%1 cannot be used with forward only cursors.").arg(kind)));
    QStringList targets;
    for (int v = into + 1; v < s.end; ++v) {
        if (isVariable(m_tokens[v]))
            targets << m_tokens[v].text;
    }
    const auto &rows = cursor->rows.rows;
    if (into < s.end && targets.size() != cursor->rows.columns.size())
        raise(Messages::error(16924, 16, line,
                              QStringLiteral("Cursorfetch: The number of variables declared in the INTO list must "
                                             "match that of selected columns.")));
    qsizetype at = fetchedRow(kind, order.offset, cursor->position, rows.size());
    const bool present =
        !cursor->sensitive() || refreshCursorRow(m_context.db(), *cursor, at, kind == QLatin1String("PRIOR") ? -1 : 1);
    const qsizetype n = rows.size();
    const bool found = present && at >= 0 && at < n;
    // Past either end the cursor stands before the first row or after the last.
    cursor->position = at >= 0 && at < n ? at : at < 0 ? -1 : n;
    m_context.fetchStatus = found ? 0 : present ? -1 : -2;
    m_context.rowCount = found ? 1 : 0;
    if (into < s.end) {
        if (found) {
            for (int c = 0; c < targets.size(); ++c) {
                const Variable *target = m_variables->find(targets[c]);
                const ColumnType from = cursor->rows.columns.value(c).type;
                m_variables->assign(targets[c],
                                    target && target->type.type
                                        ? assignedValue(from, rows[at][c], target->type.type->column, line)
                                        : rows[at][c],
                                    line);
            }
        }
        return;
    }
    ResultItem item;
    item.columns = cursor->rows.columns;
    if (found)
        item.rows << rows[at];
    item.rowsAffected = item.rows.size();
    flushResultSets(result, m_context.rowSink);
    result.items << item;
}

} // namespace localdb

namespace localdb {

namespace {

// The columns an UPDATE (its verb at first, its WHERE at where) sets, lower-case: each name before
// an assignment at the top level of its SET list.
QStringList updatedColumns(const QList<Token> &tokens, int first, int where)
{
    QStringList columns;
    int set = -1;
    topLevel(tokens, first, where, [&](int k) {
        if (set < 0 && tokens[k].isWord("SET"))
            set = k;
        else if (set >= 0 && tokens[k].isWord("FROM"))
            return false;
        else if (set >= 0 && k + 1 < where && tokens[k].isNamePart() && tokens[k + 1].isAssignment() &&
                 (k == set + 1 || tokens[k - 1].isOperator(",") || tokens[k - 1].isOperator(".")))
            columns << tokens[k].value().toLower();
        return true;
    });
    return columns;
}

} // namespace

qint64 BatchExecutor::currentOf(int first, int where, int end, const QString &table)
{
    // WHERE CURRENT OF [GLOBAL] cursor: the row the cursor stands on, as the rowid of table.
    const int line = m_tokens[where].line;
    int k = where + 3;
    auto cursor = findCursor(k, end);
    if (k < end)
        raise(Messages::syntaxNear(m_tokens[k]));
    if (!cursor->open)
        raise(notOpen(line));
    if (cursor->readOnly)
        raise(Messages::error(16929, 16, line, QStringLiteral("The cursor is READ ONLY.")));
    if (singleTable(cursor->query) < 0)
        raise(Messages::notSupported(line, QStringLiteral("WHERE CURRENT OF a cursor over a join or a derived table")));
    if (cursor->table != table.section(u' ', 0, 0))
        raise(Messages::error(16933, 16, line,
                              QStringLiteral("The cursor does not include the table being modified or the table is "
                                             "not updatable through the cursor.")));
    if (m_tokens[first].isWord("UPDATE") && !cursor->updateColumns.isEmpty()) {
        for (const QString &column : updatedColumns(m_tokens, first, where)) {
            if (!cursor->updateColumns.contains(column))
                raise(Messages::error(16932, 16, line,
                                      QStringLiteral("The cursor has a FOR UPDATE list and the requested column to be "
                                                     "updated is not in this list.")));
        }
    }
    if (cursor->position < 0 || cursor->position >= cursor->keys.size())
        raise(Messages::error(16931, 16, line, QStringLiteral("There are no rows in the current fetch buffer.")));
    return cursor->keys[cursor->position];
}

} // namespace localdb
