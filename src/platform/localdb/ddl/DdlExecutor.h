#pragma once

#include "platform/localdb/ddl/DdlExpressions.h"
#include "platform/localdb/constraints/ConstraintCatalogue.h"
#include "platform/localdb/constraints/TableConstraints.h"
#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/execution/Statement.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/sqlite/SqliteStatement.h"
#include "platform/tsql/SyntaxTree.h"

#include <QList>
#include <QString>
#include <functional>

namespace localdb {

class ConstraintAlteration;
struct SequenceDefinition;
class ExecutionContext;
class Variables;
enum class ExistingRows;

// Runs CREATE, ALTER and DROP: modules (procedures, views, functions, triggers) keep the batch
// text as submitted, tables get their columns in syscolumns and a SQLite table for their rows.
class DdlExecutor
{
public:
    // tree is the syntax tree of tokens; every Statement given here is one of its nodes.
    DdlExecutor(ExecutionContext &context, const QString &batch, const QList<Token> &tokens,
                const tsql::SyntaxTree &tree)
        : m_context(context), m_batch(batch), m_tokens(tokens), m_tree(tree)
    {}

    void create(const Statement &s);
    void alter(const Statement &s);
    void drop(const Statement &s);
    // Checks the syntax of a CREATE/ALTER/DROP without touching the catalogue; keeps a module
    // definition's header in s for the run.
    void check(Statement &s);
    // Creates a table named by parts (a user table of the catalogue, or a temporary table #name,
    // ##name) with these columns and constraints. Throws 2705 for a repeated column name, 2714 when
    // it exists, and ConstraintDdl's errors.
    void recordDefaults(const ObjectInfo &table, const QList<ColumnDef> &columns, int line);
    void createTable(const QStringList &parts, const QList<ColumnDef> &columns, int line,
                     const QList<TableConstraint> &constraints = {});
    // The column list of a table's SQLite CREATE TABLE: "(a INTEGER PRIMARY KEY, b nvarchar(20) ...)".
    // table is the name its errors give; clauses (keys, checks) follow the columns.
    static QString columnsSql(const QList<ColumnDef> &columns, const QString &table, const QStringList &clauses = {});
    // A table variable or temporary table keeps no index: one declared UNIQUE among its columns
    // [open, close) is refused (40517), the others change no result.
    static void refuseUniqueInlineIndexes(const QList<Token> &tokens, int open, int close);

    // sp_refreshview: the view's columns in syscolumns read again from its query, as CREATE reads
    // them (ModuleColumns.cpp).
    static void refreshViewColumns(ExecutionContext &context, const ObjectInfo &view, int line);
    // UPDATE STATISTICS table [name | (name, ...)] [WITH ...] (IndexDrop.cpp): checked, then nothing
    // to do, as the engine keeps no statistics; a table or statistics it cannot find are refused.
    void updateStatistics(const Statement &s);

private:
    void defineModule(const Statement &s);
    // CREATE SEQUENCE (Sequences.cpp): 2714 for a taken name, 11700, 11703 and 11705 for a range
    // that hands out nothing.
    void createSequence(const Statement &s);
    // ALTER SEQUENCE (Sequences.cpp): 15151 for a missing sequence, CREATE's range errors for the
    // new settings, 11704 when the value last handed out falls outside them (without RESTART).
    void alterSequence(const Statement &s);
    bool alteredRange(const DefinitionParser &p, int &i, SequenceDefinition &d);
    // CREATE TYPE and DROP TYPE (TypeDefinitions.cpp): 219 for a taken name, 218 for a missing one,
    // 3732 for a type a column or parameter is of.
    void createType(const Statement &s);
    void dropType(const Statement &s);
    // Puts the id sequence back to `before` after a refused CREATE that wrote it without a
    // savepoint (Catalogue::restoreSequence).
    void giveBackSequence(Catalogue &cat, qint64 before);
    // Inserts a new object's row under the next free id and answers the id; a taken name is the
    // server's error (2714). Without a savepoint (unguarded), a refusal gives the sequence back.
    qint64 insertNew(Catalogue &cat, ObjectInfo object, bool unguarded, int line);
    // The text a module's catalogue row keeps, and the columns it records: a view's, a function's
    // result columns and the parameters.
    QString moduleText(const Statement &s, const ModuleHeader &h) const;
    QList<ColumnDef> moduleColumns(const Statement &s, const ModuleHeader &h);
    void createTable(const Statement &s, bool checkOnly);
    void addColumnWithExpressionDefault(const ColumnDef &c, const QString &stored, const QString &errorName, int line);
    // Adds the column at i and answers the constraints written with it, for the caller to add
    // once the column has its values; 2705 for a name the table has.
    QList<TableConstraint> addColumn(DefinitionParser &p, int &i, const ObjectInfo &table);
    // The column at i as ALTER TABLE ADD takes it: 40517 for what it cannot add to rows already
    // there (IDENTITY; a constraint where constraints is null). Its constraints go to constraints.
    ColumnDef addedColumn(DefinitionParser &p, int &i, const ComputedSource &table,
                          QList<TableConstraint> *constraints = nullptr);
    // ALTER TABLE #name ADD column [, ...]: columns only, as the table keeps no catalogue entry.
    void alterTempTable(DefinitionParser &p, int i, const Statement &s, const QString &name, int line);
    // Gives the rows a table has the value a column added to it starts with: NULL for a nullable
    // one unless WITH VALUES, the default otherwise (SQLite gives them the default).
    void fillAddedColumn(const QString &table, const ColumnDef &c);
    void createIndex(const Statement &s, bool checkOnly);
    // The user table an index statement names; 1088 for a name that is none.
    ObjectInfo indexedTable(const QStringList &table, int line);
    static QList<IndexColumn> indexColumns(const DefinitionParser &p, int &i);
    // DROP INDEX [IF EXISTS] name ON table | table.name [, ...] (IndexDrop.cpp).
    void dropIndexes(const Statement &s);
    void dropIndex(const QStringList &table, const QString &index, bool ifExists, int line);
    void dropExistingIndex(const QStringList &table, const ObjectInfo &object, const Token &indexName);
    // ALTER INDEX {name | ALL} ON table REBUILD | REORGANIZE [...] (IndexDrop.cpp): checked, then
    // nothing to do, as the embedded server's storage keeps no fragmentation; other actions are
    // refused by name.
    void alterIndex(const Statement &s);
    void alterTable(const Statement &s);
    void switchTriggers(const Statement &s);
    void setTriggersDisabled(const ObjectInfo &table, bool disable, bool all, const QList<QStringList> &names,
                             const std::function<ServerMessage(const QString &)> &missing);
    void alterTableTriggers(DefinitionParser &p, int &i, const ObjectInfo &table);
    // The steps of alterTable, each from i (after ADD, or at DROP) to the end of its list:
    // alterTableAdd adds columns and constraints (rows: whether new constraints check the rows
    // there), dropItems drops columns no constraint depends on (dropColumn) and constraints.
    void alterTableAdd(DefinitionParser &p, int &i, const Statement &s, const ObjectInfo &table, Catalogue &cat,
                       ConstraintAlteration &alteration, ExistingRows rows);
    void alterColumn(DefinitionParser &p, int &i, const ObjectInfo &table);
    void addRequiredColumn(const ColumnDef &c, const ObjectInfo &table, const QString &errorName, int line);
    void refuseReadColumn(const ObjectInfo &table, const QString &column, int line, const QString &statement,
                          bool defaultsStay = false);
    QStringList computedReaders(qint64 tableId, const QString &column);
    void dropItems(DefinitionParser &p, int &i, const ObjectInfo &table, Catalogue &cat,
                   ConstraintAlteration &alteration);
    void dropColumn(const Token &column, bool ifExists, const ObjectInfo &table, Catalogue &cat);
    // The columns of a view's query and of an inline function's (ModuleColumns.cpp); queryColumns:
    // those of the query [first, end), named by names where given, its variables typed by
    // variables.
    QList<ColumnDef> viewColumns(const ModuleHeader &h, const Statement &s);
    QList<ColumnDef> inlineFunctionColumns(const ModuleHeader &h, const Statement &s);
    QList<ColumnDef> queryColumns(int first, int end, const QStringList &names, const Variables *variables);
    // 4511 for a nameless column of a view or inline function, 4506 for a name given twice.
    void checkColumnNames(const QList<ColumnDef> &columns, const ModuleHeader &h, int line);
    // The type and nullability of result column i of a view's query where it is a lone column
    // (lone) that comes straight from a user table's column; false for another column.
    bool originColumn(SqliteStatement &statement, int i, bool lone, ColumnDef &c);
    // The uid of the owner a name gives (dbo when none); `words` names the statement in the error
    // of a database prefix, made only when that error is raised.
    int resolveOwner(const QStringList &parts, int line, const std::function<QString()> &words);

    ExecutionContext &m_context;
    const QString &m_batch;
    const QList<Token> &m_tokens;
    const tsql::SyntaxTree &m_tree;
};

} // namespace localdb
