// SELECT ... INTO of BatchExecutor: a new table (user or temporary) from a query's columns.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/dml/SelectIntoIdentity.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/StatementTree.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace localdb {

namespace {

// The type of a new table's column: the declared type of the column it comes from ("nvarchar(40)"),
// else what the first row holds (int for an empty result or NULL, as on the server).
ResolvedType columnType(const SqliteStatement &query, int column, bool hasRow)
{
    if (const std::optional<ResolvedType> declared = SqlTypes::fromDeclared(query.columnDeclType(column)))
        return *declared;
    const char *name = "int";
    QList<int> args;
    switch (hasRow ? query.columnStorage(column) : SQLITE_NULL) {
    case SQLITE_FLOAT:
        name = "float";
        break;
    case SQLITE_TEXT:
        name = "nvarchar";
        args << -1;
        break;
    case SQLITE_BLOB:
        name = "varbinary";
        args << -1;
        break;
    default:
        break;
    }
    return SqlTypes::resolve(*SqlTypes::find(QString::fromLatin1(name)), args);
}

// An integer constant's type carries its digits for decimal arithmetic; a column of it has the
// type's own precision (int 10).
ResolvedType withTypePrecision(ResolvedType type)
{
    static const char *const integers[] = {"bigint", "int", "smallint", "tinyint"};
    if (type.type && std::any_of(std::begin(integers), std::end(integers),
                                 [&](const char *n) { return qstrcmp(type.type->name, n) == 0; }))
        type.xprec = type.type->xprec;
    return type;
}

// What a SELECT INTO's new columns keep of the columns they copy as they are (the server's rule).
enum class SourceShape {
    OneTable, // one SELECT without GROUP BY from one table: identity property and nullability
    Joined,   // one SELECT over inner joins or GROUP BY: nullability (an identity column is NOT NULL)
    Mixed     // outer joins, set operators, ROLLUP, CUBE, PIVOT or a view: neither, as a column may
              // hold NULLs its source does not
};

// The shape tokens [first, end) of a FROM, WITH or GROUP BY clause give at the least.
SourceShape shapeOf(const QList<Token> &tokens, int first, int end, Catalogue &catalogue)
{
    static const char *const mixing[] = {"LEFT",      "RIGHT", "FULL",    "OUTER",  "UNION", "EXCEPT",
                                         "INTERSECT", "PIVOT", "UNPIVOT", "ROLLUP", "CUBE",  "GROUPING"};
    SourceShape shape = SourceShape::OneTable;
    int depth = 0;
    for (int i = first; i < end; ++i) {
        const Token &t = tokens[i];
        depth += t.isOperator("(") ? 1 : t.isOperator(")") ? -1 : 0;
        if (std::any_of(std::begin(mixing), std::end(mixing), [&](const char *w) { return t.isWord(w); }))
            return SourceShape::Mixed;
        if (t.isWord("JOIN") || t.isWord("APPLY") || t.isWord("GROUP") || (depth == 0 && t.isOperator(",")))
            shape = SourceShape::Joined;
        if (!t.isNamePart() || (i > first && tokens[i - 1].isOperator(".")))
            continue;
        QStringList parts{t.value()};
        for (int k = i + 1; k + 1 < end && tokens[k].isOperator(".") && tokens[k + 1].isNamePart(); k += 2)
            parts << tokens[k + 1].value();
        if (const auto object = catalogue.resolve(parts); object && object->xtype == QLatin1String("V"))
            return SourceShape::Mixed;
    }
    return shape;
}

SourceShape sourceShape(const tsql::SyntaxTree &tree, const QList<Token> &tokens, int statement, Catalogue &catalogue)
{
    const std::vector<int> blocks = tree.children(statement, tsql::NodeKind::QueryBlock);
    const int from = blocks.size() == 1 ? tree.clause(blocks[0], tsql::ClauseKind::From) : -1;
    if (from < 0)
        return SourceShape::Mixed;
    SourceShape shape = shapeOf(tokens, tree[from].first + 1, tree[from].end, catalogue);
    for (const int clause :
         {tree.clause(statement, tsql::ClauseKind::With), tree.clause(blocks[0], tsql::ClauseKind::GroupBy)}) {
        if (clause >= 0)
            shape = std::max(
                {shape, SourceShape::Joined, shapeOf(tokens, tree[clause].first, tree[clause].end, catalogue)});
    }
    return shape;
}

// The column of a stored table an output column reads as it is, nullopt for an expression.
struct SourceColumn
{
    QString schema;
    QString table;
    QString column;
    bool notNull = false;
};

std::optional<SourceColumn> sourceColumn(const SqliteStatement &query, int column)
{
    sqlite3_stmt *handle = query.handle();
    const char *schema = sqlite3_column_database_name(handle, column);
    const char *table = sqlite3_column_table_name(handle, column);
    const char *origin = sqlite3_column_origin_name(handle, column);
    if (!schema || !table || !origin)
        return std::nullopt;
    int notNull = 0;
    if (sqlite3_table_column_metadata(sqlite3_db_handle(handle), schema, table, origin, nullptr, nullptr, &notNull,
                                      nullptr, nullptr) != SQLITE_OK)
        return std::nullopt;
    return SourceColumn{QString::fromUtf8(schema), QString::fromUtf8(table), QString::fromUtf8(origin), notNull != 0};
}

// Gives the new table's columns what they keep of the columns they copy as they are (SourceShape):
// NOT NULL, and from one table an identity column named once stays one with its seed and
// increment (named more than once it is NOT NULL on each). Whether the table gets an identity
// column.
bool copySourceProperties(SqliteConnection &db, const SqliteStatement &query, SourceShape shape,
                          QList<ColumnDef> &columns)
{
    if (shape == SourceShape::Mixed)
        return false;
    QList<std::optional<IdentityColumn>> identities;
    for (int c = 0; c < columns.size(); ++c) {
        const auto source = sourceColumn(query, c);
        columns[c].nullable = !source || !source->notNull;
        const auto identity = source ? identityColumnOf(db, source->schema, source->table) : std::nullopt;
        identities << (identity && identity->column == source->column ? identity : std::nullopt);
    }
    const auto copies =
        std::count_if(identities.cbegin(), identities.cend(), [](const auto &i) { return i.has_value(); });
    if (shape != SourceShape::OneTable || copies != 1)
        return false;
    for (int c = 0; c < columns.size(); ++c) {
        if (!identities[c])
            continue;
        columns[c].identity = true;
        columns[c].identitySeed = identities[c]->seed;
        columns[c].identityIncrement = identities[c]->increment;
    }
    return true;
}

// A constant that is not NULL: a literal, or a number with its sign.
bool isConstant(const QList<Token> &tokens, int first, int end)
{
    if (end - first == 2 && (tokens[first].isOperator("-") || tokens[first].isOperator("+")))
        ++first;
    return end - first == 1 && tsql::isLiteral(tokens[first].kind);
}

// An item the server knows never to be NULL: a constant, or ISNULL whose replacement is one.
bool neverNull(const QList<Token> &tokens, int first, int end)
{
    if (isConstant(tokens, first, end))
        return true;
    if (end - first < 6 || !tokens[first].isWord("ISNULL") || !tokens[first + 1].isOperator("(") ||
        !tokens[end - 1].isOperator(")"))
        return false;
    int depth = 0;
    for (int i = first + 2; i < end - 1; ++i) {
        depth += tokens[i].isOperator("(") ? 1 : tokens[i].isOperator(")") ? -1 : 0;
        if (depth == 0 && tokens[i].isOperator(","))
            return isConstant(tokens, i + 1, end - 1);
    }
    return false;
}

// Columns of constants and of ISNULL over a constant are NOT NULL, whatever the query reads
// from; only for a query of one SELECT, as another of a UNION may give NULL there.
void keepConstantsNotNull(const QList<Token> &tokens, const QueryTranslator::Query &query, bool oneBlock,
                          QList<ColumnDef> &columns)
{
    if (!oneBlock || query.hasStar || query.itemRanges.size() != columns.size())
        return;
    for (int c = 0; c < columns.size(); ++c) {
        const auto [first, end] = query.itemRanges[c];
        if (end > first && neverNull(tokens, first, end))
            columns[c].nullable = false;
    }
}

// The new table's identity column from the IDENTITY function: 8108 beside a column that copies one.
void numberNewRows(const IdentityFunctionColumn &numbered, QList<ColumnDef> &columns, bool copiesIdentity,
                   const QString &table, int line)
{
    for (ColumnDef &c : columns) {
        if (copiesIdentity && c.identity)
            raise(Messages::error(8108, 16, line,
                                  QStringLiteral("Cannot add identity column, using the SELECT INTO statement, to "
                                                 "table '%1', which already has column '%2' that inherits the "
                                                 "identity property.")
                                      .arg(table, c.name)));
    }
    for (ColumnDef &c : columns) {
        if (c.name.compare(numbered.name, Qt::CaseInsensitive) != 0)
            continue;
        c.type = numbered.type;
        c.identity = true;
        c.identitySeed = numbered.seed;
        c.identityIncrement = numbered.increment;
        c.nullable = false;
    }
}

// The rows of query as INSERT INTO the new table takes them: all its columns, or all but an
// identity column of the IDENTITY function, which numbers them in the query's order.
QString insertedRows(const QString &query, const QList<ColumnDef> &columns, const QStringList &outputNames,
                     const std::optional<IdentityFunctionColumn> &numbered)
{
    if (!numbered)
        return query;
    QStringList into;
    QStringList from;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].name.compare(numbered->name, Qt::CaseInsensitive) == 0)
            continue;
        into << sqliteIdentifier(columns[c].name);
        from << sqliteIdentifier(outputNames.value(c));
    }
    return u'(' + into.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") + from.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM (") + query + u')';
}

} // namespace

int BatchExecutor::selectInto(const Statement &s) const
{
    return clauseStart(m_tree, s, tsql::ClauseKind::Into);
}

void BatchExecutor::runSelectInto(const Statement &s, int into, BatchResult &result)
{
    // The query without "INTO name" is translated on tokens of its own.
    const int line = m_tokens[into].line;
    const int clause = m_tree.clause(m_tree.child(s.node, tsql::NodeKind::QueryBlock), tsql::ClauseKind::Into);
    const tsql::SyntaxNode &name = m_tree[m_tree.child(clause, tsql::NodeKind::Name)];
    const QStringList parts = tsql::SyntaxTree::nameParts(m_tokens, name);
    if (name.end != m_tree[clause].end)
        raise(Messages::notSupported(line, QStringLiteral("SELECT ... INTO ... ON a filegroup")));
    if (parts.size() > 3)
        raise(Messages::notSupported(line, QStringLiteral("SELECT ... INTO a table of another server")));
    const int nameEnd = name.end;
    QList<Token> tokens = m_tokens.mid(0, into);
    tokens << m_tokens.mid(nameEnd, s.end - nameEnd);
    const int list = m_tree.clause(m_tree.child(s.node, tsql::NodeKind::QueryBlock), tsql::ClauseKind::SelectList);
    const std::optional<IdentityFunctionColumn> numbered =
        list >= 0 ? takeIdentityFunction(tokens, m_tree[list].first, qMin(m_tree[list].end, into), parts.last())
                  : std::nullopt;
    QueryTranslator translator(m_context, tokens, m_variables);
    translator.typeItems();
    const QueryTranslator::Query query = translator.translateSelect(s.first, int(tokens.size()));
    if (query.targets.count(QString()) != query.targets.size())
        raise(Messages::error(141, 15, line,
                              QStringLiteral("A SELECT statement that assigns a value to a variable must not be "
                                             "combined with data-retrieval operations.")));

    WriteTransaction tx(m_context.db());
    QList<ColumnDef> columns;
    QStringList outputNames; // the query's columns as SQLite names them
    bool copiesIdentity = false;
    {
        auto select = m_context.db().prepare(query.sql);
        translator.bindTo(select);
        // A row read for its types would take a sequence's value that no row of the table keeps.
        const bool hasRow = !query.sql.contains(QLatin1String("kv_sequence_next(")) &&
                            !query.sql.contains(QLatin1String("kv_sequence_ordered(")) && select.step();
        // Over UNION, EXCEPT or INTERSECT a column takes the type all the queries' items fit in
        // (the longest text, the number of highest precedence), not the first query's.
        const bool compound = m_tree.children(s.node, tsql::NodeKind::QueryBlock).size() > 1;
        const QList<QueryTranslator::ColumnFacts> facts =
            compound ? translator.columnFacts(s.first, int(tokens.size()), select.columnCount())
                     : QList<QueryTranslator::ColumnFacts>{};
        for (int c = 0; c < select.columnCount(); ++c) {
            ColumnDef def;
            def.name = query.hasStar ? select.columnName(c) : query.columnNames.value(c);
            if (def.name.isEmpty())
                raise(Messages::error(1038, 15, line,
                                      QStringLiteral("An object or column name is missing or empty. For SELECT INTO "
                                                     "statements, verify each column has a name. For other "
                                                     "statements, look for empty alias names. Aliases defined as "
                                                     "\"\" or [] are not allowed. Change the alias to a valid "
                                                     "name.")));
            def.type = columnType(select, c, hasRow);
            // An expression's column takes the expression's type where the translator tells it.
            if (select.columnDeclType(c).isEmpty()) {
                const std::optional<ResolvedType> told =
                    query.hasStar ? query.starColumnTypes.value(def.name.toLower()) : query.itemTypes.value(c);
                if (told)
                    def.type = withTypePrecision(*told);
            }
            if (c < facts.size() && facts[c].type)
                def.type = withTypePrecision(*facts[c].type);
            def.colid = c + 1;
            columns << def;
        }
        Catalogue catalogue = m_context.catalogue();
        copiesIdentity =
            copySourceProperties(m_context.db(), select, sourceShape(m_tree, m_tokens, s.node, catalogue), columns);
        keepConstantsNotNull(tokens, query, m_tree.children(s.node, tsql::NodeKind::QueryBlock).size() == 1, columns);
        for (int c = 0; c < select.columnCount(); ++c)
            outputNames << select.columnName(c);
    }
    if (numbered)
        numberNewRows(*numbered, columns, copiesIdentity, parts.last(), line);
    DdlExecutor(m_context, m_batch, m_tokens, m_tree).createTable(parts, columns, line);
    int target = into + 1;
    QueryTranslator names(m_context, m_tokens, m_variables);
    const QString table = names.userTable(target, nameEnd);
    auto insert = m_context.db().prepare(QStringLiteral("INSERT INTO ") + table + u' ' +
                                         insertedRows(rowCountLimited(query.sql), columns, outputNames, numbered));
    translator.bindTo(insert);
    insert.run();
    const qint64 changed = m_context.db().changes();
    if (const auto identity = numbered ? identityOfTarget(m_context.db(), table) : std::nullopt; identity && changed > 0) {
        m_scopeIdentity = noteIdentityInsert(m_context, *identity, false);
        m_context.lastIdentity = m_scopeIdentity;
    }
    if (const auto identity = copiesIdentity ? identityOfTarget(m_context.db(), table) : std::nullopt) {
        followCopiedValues(m_context, *identity);
        if (changed > 0) { // @@IDENTITY and SCOPE_IDENTITY() read the last row's value, as after INSERT
            m_scopeIdentity = noteIdentityInsert(m_context, *identity, false);
            m_context.lastIdentity = m_scopeIdentity;
        }
    }
    tx.commit();
    reportRowCount(changed, result);
}

} // namespace localdb
