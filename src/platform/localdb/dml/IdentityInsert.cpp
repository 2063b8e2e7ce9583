// SET IDENTITY_INSERT and the explicit values of identity columns; SET DATEFORMAT.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/builtins/DateBuiltins.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <QRegularExpression>

namespace localdb {

namespace {

// The identity column of a user table, "" when the table has none.
QString identityColumn(SqliteConnection &db, qint64 table)
{
    // A user table is kept in SQLite as main.t_<object id>, so its object id alone finds its
    // identity column; identityInsertId below reads the id back from that name.
    const auto identity = identityColumnOf(db, QStringLiteral("main"), QStringLiteral("t_%1").arg(table));
    return identity ? identity->column : QString();
}

// The table SET IDENTITY_INSERT names: its id as IDENTITY_INSERT keeps it (a user table's object
// id, a temporary table's negative one as OBJECT_ID gives it), its name and its identity column.
struct IdentityTable
{
    qint64 id = 0;
    QString name;
    QString column; // "" when the table has none
};

// Resolves the name SET IDENTITY_INSERT gives. A temporary name (only its last part counts) goes
// through TempTables for its negative id and SQLite name. Any other name goes through the
// catalogue and must be a user table (xtype "U"). nullopt for an unknown name or another kind of
// object, which setIdentityInsert reports as 1088.
std::optional<IdentityTable> namedTable(ExecutionContext &context, const QStringList &parts, int line)
{
    if (TempTables::isTemporary(parts.last())) {
        const auto id = TempTables::objectId(context, parts.last(), line);
        if (!id)
            return std::nullopt;
        // The temporary table's identity column is found through its SQLite name, as for a
        // statement's target; a table without one gives an empty column and so error 8106 later.
        const auto identity = identityOfTarget(context.db(), TempTables::sqliteName(context, parts.last(), line));
        return IdentityTable{*id, parts.last(), identity ? identity->column : QString()};
    }
    const auto table = context.catalogue().resolve(parts);
    if (!table || table->xtype != QLatin1String("U"))
        return std::nullopt;
    // A table id of 0 never reaches here: resolve either finds the object or returns nothing.
    return IdentityTable{table->id, table->name, identityColumn(context.db(), table->id)};
}

// The three-part name of a table IDENTITY_INSERT is on for, "" when it is gone.
QString heldTable(ExecutionContext &context, qint64 id)
{
    // A positive id is a catalogue object, named database.schema.name. A negative id is the
    // negated rowid of the table's row in kv_temp.sqlite_master, named under tempdb.dbo.
    if (id > 0) {
        const auto held = context.catalogue().findObject(id);
        return held ? QStringLiteral("%1.%2.%3")
                          .arg(context.database(), context.catalogue().schemaName(held->uid), held->name)
                    : QString();
    }
    auto q = context.db().prepare(QStringLiteral("SELECT name FROM kv_temp.sqlite_master WHERE rowid = ?1"));
    q.bind(1, -id);
    // An empty result (the table was dropped) lets setIdentityInsert ignore the stale id instead
    // of refusing.
    return q.step() ? QStringLiteral("tempdb.dbo.") + q.text(0) : QString();
}

} // namespace

// The inverse of the naming above. "main.t_12 AS \"T\"" gives 12; "kv_temp.\"#t\"" whose
// sqlite_master row has rowid 3 gives -3. A main table without the t_ prefix, or any other schema,
// gives nullopt, so no IDENTITY_INSERT setting can apply to it.
std::optional<qint64> identityInsertId(SqliteConnection &db, const QString &target)
{
    const auto table = tableOfTarget(target);
    if (!table)
        return std::nullopt;
    if (table->first == QLatin1String("main"))
        return table->second.startsWith(QLatin1String("t_")) ? std::optional(table->second.mid(2).toLongLong())
                                                             : std::nullopt;
    if (table->first != QLatin1String("kv_temp") && table->first != QLatin1String("kv_global"))
        return std::nullopt;
    auto q = db.prepare(
        QStringLiteral("SELECT rowid FROM %1.sqlite_master WHERE type = 'table' AND name = ?1").arg(table->first));
    q.bind(1, table->second);
    // Negating the rowid keeps temporary ids apart from the positive user-table ids in the same
    // identityInsert set.
    return q.step() ? std::optional(-q.integer(0)) : std::nullopt;
}

// The last token is the format. Only mdy, dmy and ymd pass. dayFirst is true only for dmy, so mdy
// and ymd both read month before day. The setting goes both into the context and into the date
// builtins through setDayFirst.
void BatchExecutor::setDateFormat(const Statement &s)
{
    const Token &value = m_tokens[s.end - 1];
    const QString order = value.value().toLower();
    if (order != QLatin1String("mdy") && order != QLatin1String("dmy") && order != QLatin1String("ymd"))
        raise(Messages::notSupported(value.line, QStringLiteral("SET DATEFORMAT ") + value.text));
    m_context.dayFirst = order == QLatin1String("dmy");
    setDayFirst(m_context.dayFirst);
}

void BatchExecutor::setLanguage(const Statement &s, BatchResult &result)
{
    // A language brings its own DATEFORMAT and DATEFIRST: us_english mdy and Sunday, british dmy
    // and Monday. Others name months and days in their own words, which the date functions do not.
    const Token &value = m_tokens[s.end - 1];
    const QString language = value.value().toLower();
    const bool american = language == QLatin1String("us_english") || language == QLatin1String("english");
    const bool british = language == QLatin1String("british") || language == QLatin1String("british english");
    if (!american && !british)
        raise(Messages::notSupported(value.line, QStringLiteral("SET LANGUAGE ") + value.text));
    m_context.dayFirst = british;
    setDayFirst(british);
    // DATEFIRST 1 (Monday) for British, 7 (Sunday) for us_english.
    m_context.dateFirst = british ? 1 : 7;
    m_context.british = british;
    addMessage(result, Messages::info(5703, value.line,
                                      QStringLiteral("Changed language setting to %1.")
                                          .arg(british ? QStringLiteral("British") : QStringLiteral("us_english")),
                                      10));
}

// i = s.first + 2 steps past SET and IDENTITY_INSERT to the table name. The checks run in order:
// unknown table 1088, no identity column 8106, then another table already ON 8107.
void BatchExecutor::setIdentityInsert(const Statement &s, bool on)
{
    DefinitionParser p(m_tokens, s.end);
    int i = s.first + 2;
    const Token &first = p.at(i);
    const QStringList parts = p.name(i);
    const auto table = namedTable(m_context, parts, first.line);
    if (!table)
        raise(Messages::error(1088, 16, first.line,
                              QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do not "
                                             "have permissions.")
                                  .arg(parts.last())));
    if (table->column.isEmpty())
        raise(Messages::error(8106, 16, first.line,
                              QStringLiteral("Table '%1' does not have the identity property. Cannot perform SET "
                                             "operation.")
                                  .arg(table->name)));
    // One table of a session at a time takes explicit identity values.
    for (const qint64 other : std::as_const(m_context.identityInsert)) {
        // Turning a setting OFF never conflicts. Turning ON the table that already holds it also
        // passes, and so does any held id whose table no longer exists.
        const QString held = on && other != table->id ? heldTable(m_context, other) : QString();
        if (!held.isEmpty())
            raise(Messages::error(8107, 16, first.line,
                                  QStringLiteral("IDENTITY_INSERT is already ON for table '%1'. Cannot perform SET "
                                                 "operation for table '%2'.")
                                      .arg(held, table->name)));
    }
    if (on)
        m_context.identityInsert.insert(table->id);
    else
        m_context.identityInsert.remove(table->id);
}

// i is past the INSERT's target: its column list, if any, follows.
void BatchExecutor::checkIdentityInsert(const Statement &s, int i, const QString &target)
{
    // A column list is "(" followed by a name that is not SELECT, so INSERT t (a, b) counts while
    // INSERT t (SELECT ...) does not.
    const bool columnList = i + 1 < s.end && m_tokens[i].isOperator("(") && m_tokens[i + 1].isNamePart() &&
                            !m_tokens[i + 1].isWord("SELECT");
    const bool allowed = !m_context.identityInsert.isEmpty();
    // With no column list and no table ON, no error is possible, so the SQLite lookups are
    // skipped.
    if (!columnList && !allowed)
        return;
    const auto found = identityInsertId(m_context.db(), target);
    // Targets without an id (table variables) or without an identity column need no check.
    const auto column = found ? targetIdentity(target) : std::nullopt;
    if (!column)
        return;
    const qint64 id = *found;
    const QString identity = column->column;
    const auto table = id > 0 ? m_context.catalogue().findObject(id) : std::nullopt;
    // Messages name a user table by its catalogue name, and other tables by their SQLite name.
    const QString name = table ? table->name : column->table;
    const bool on = m_context.identityInsert.contains(id);
    // Without a column list the rows cannot be matched to columns: under ON this is 8101, under
    // OFF the statement goes on and the identity is numbered.
    if (!columnList) {
        if (on)
            raise(Messages::error(8101, 16, m_tokens[s.first].line,
                                  QStringLiteral("An explicit value for the identity column in table '%1' can only be "
                                                 "specified when a column list is used and IDENTITY_INSERT is ON.")
                                      .arg(name)));
        return;
    }
    bool listed = false;
    // Scans the column list up to its ")" for the identity column, ignoring case. For (ID, name)
    // with identity id, listed is true.
    for (int k = i + 1; k < s.end && !m_tokens[k].isOperator(")"); ++k)
        listed =
            listed || (m_tokens[k].isNamePart() && m_tokens[k].value().compare(identity, Qt::CaseInsensitive) == 0);
    // Listed but OFF gives 544; ON but not listed gives 545.
    if (listed && !on)
        raise(Messages::error(544, 16, m_tokens[s.first].line,
                              QStringLiteral("Cannot insert explicit value for identity column in table '%1' when "
                                             "IDENTITY_INSERT is set to OFF.")
                                  .arg(name)));
    // Under IDENTITY_INSERT ON the rows must bring their identity values: none is numbered.
    if (!listed && on)
        raise(Messages::error(545, 16, m_tokens[s.first].line,
                              QStringLiteral("Explicit value must be specified for identity column in table '%1' "
                                             "either when IDENTITY_INSERT is set to ON or when a replication user is "
                                             "inserting into a NOT FOR REPLICATION identity column.")
                                  .arg(name)));
}

namespace {

// The server's refusal of an INSERT without a column list whose rows have width values where the
// table, its identity column left out, takes one fewer than all columns.
[[noreturn]] void raiseImplicitWidth(int width, int allColumns, const QString &table, int line)
{
    // Example: table (id identity, a, b), so allColumns is 3 and two values are expected. Rows of
    // 3 values try to fill the identity too and give 8101. Rows of 1 or 4 values give 213.
    if (width == allColumns)
        raise(Messages::error(8101, 16, line,
                              QStringLiteral("An explicit value for the identity column in table '%1' can only be "
                                             "specified when a column list is used and IDENTITY_INSERT is ON.")
                                  .arg(table)));
    raise(Messages::error(213, 16, line,
                          QStringLiteral("Column name or number of supplied values does not match table definition.")));
}

} // namespace

std::optional<IdentityColumn> BatchExecutor::targetIdentity(const QString &target)
{
    // One target is cached, its absent identity included. Repeated calls for the same target
    // string query SQLite once, and a new target replaces the entry.
    if (!m_targetIdentity || m_targetIdentity->first != target)
        m_targetIdentity.emplace(target, identityOfTarget(m_context.db(), target));
    return m_targetIdentity->second;
}

QStringList BatchExecutor::implicitInsertColumns(const Statement &s, int i, const QString &target)
{
    // INSERT t VALUES (...) or INSERT t SELECT ...: a table with an identity column takes values for
    // its other columns, in order.
    const bool columnList = i + 1 < s.end && m_tokens[i].isOperator("(") && m_tokens[i + 1].isNamePart() &&
                            !m_tokens[i + 1].isWord("SELECT");
    // With a column list, DEFAULT VALUES or nothing after the target, an empty list leaves the
    // statement unchanged.
    if (columnList || i >= s.end || m_tokens[i].isWord("DEFAULT"))
        return {};
    const auto identity = targetIdentity(target);
    if (!identity)
        return {};
    QStringList columns;
    int all = 0;
    auto q = m_context.db().cached(QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2) ORDER BY cid"));
    q.bind(1, identity->table);
    q.bind(2, identity->schema);
    while (q.step()) {
        ++all;
        const QString name = q.text(0);
        if (name.compare(identity->column, Qt::CaseInsensitive) != 0)
            columns << name;
    }
    // A t_<id> table is named by its catalogue name in messages; otherwise by its SQLite name.
    const auto object = identity->table.startsWith(QLatin1String("t_"))
                            ? m_context.catalogue().findObject(QStringView(identity->table).mid(2).toLongLong())
                            : std::nullopt;
    m_implicitInsertTable = object ? object->name : identity->table;
    // Each row of a VALUES list has as many values as the columns it fills.
    if (m_tokens[i].isWord("VALUES")) {
        for (int k = i + 1; k < s.end && m_tokens[k].isOperator("(");) {
            // width starts at 1 and counts commas only at depth 1, so nested parentheses add
            // nothing. (1, f(2, 3)) has width 2.
            int width = 1;
            int depth = 0;
            for (; k < s.end; ++k) {
                if (m_tokens[k].isOperator("("))
                    ++depth;
                else if (m_tokens[k].isOperator(")") && --depth == 0)
                    break;
                else if (depth == 1 && m_tokens[k].isOperator(","))
                    ++width;
            }
            if (width != columns.size())
                raiseImplicitWidth(width, all, m_implicitInsertTable, m_tokens[s.first].line);
            // k stands on the row's ")"; stepping two moves it onto the next "(", and any other
            // token ends the loop.
            k += 2; // past ")" and ","
        }
    }
    // Kept with m_implicitInsertTable for the INSERT ... SELECT check, whose widths only SQLite's
    // error reveals.
    m_implicitInsertWidth = all;
    return columns;
}

// INSERT ... SELECT widths are not counted beforehand. SQLite's first message line, such as "3
// values for 2 columns", supplies the width. Then "3" against allColumns 3 gives 8101. A message
// of any other form returns without raising.
void BatchExecutor::raiseIfImplicitWidth(const QString &sqliteMessage, int allColumns, const Statement &s)
{
    static const QRegularExpression listWidth(QStringLiteral("^(\\d+) values for \\d+ columns$"));
    if (const auto m = listWidth.match(sqliteMessage.section(u'\n', 0, 0)); m.hasMatch())
        raiseImplicitWidth(m.captured(1).toInt(), allColumns, m_implicitInsertTable, m_tokens[s.first].line);
}

void BatchExecutor::checkIdentityUpdate(int set, int end, const QString &target)
{
    // Only user tables (main.t_<id>) are checked. Other targets, temporary tables among them,
    // return before the scan.
    static const QRegularExpression userTable(QStringLiteral("^main\\.t_(\\d+)\\b"));
    const auto m = userTable.match(target);
    const QString identity = m.hasMatch() ? identityColumn(m_context.db(), m.captured(1).toLongLong()) : QString();
    if (identity.isEmpty())
        return;
    int depth = 0;
    // k + 1 < end keeps m_tokens[k + 1] inside the statement.
    for (int k = set + 1; k + 1 < end; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        // An assignment is a name at depth 0 followed by "=" at the start of SET, after a comma,
        // or after "." as in alias.id. Names inside parentheses, such as a subquery's comparisons,
        // never count.
        const bool assigned = depth == 0 && t.isNamePart() && m_tokens[k + 1].isOperator("=") &&
                              (k == set + 1 || m_tokens[k - 1].isOperator(",") || m_tokens[k - 1].isOperator("."));
        if (assigned && t.value().compare(identity, Qt::CaseInsensitive) == 0)
            raise(Messages::error(8102, 16, m_tokens[set].line,
                                  QStringLiteral("Cannot update identity column '%1'.").arg(identity)));
    }
}

} // namespace localdb
