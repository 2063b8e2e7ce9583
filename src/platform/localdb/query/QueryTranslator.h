#pragma once

#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/sqlite/SqliteStatement.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace localdb {

class ExecutionContext;
struct ObjectInfo;
class Variables;
enum class LetterCase; // Builtins.h

// A type as the translator writes it ("datetime2(3)") is a date or time type.
bool isDateType(const QString &written);
// The word the server's messages name an arithmetic operator by: "add", "subtract", ...
QString arithmeticOperatorName(const Token &op);

// How FOR XML or FOR JSON writes a column's values: as their text, a bit as true or false (JSON), a
// date or time in the ISO form with a "T", JSON or XML as it stands (JSON into JSON, XML into FOR
// XML PATH), a binary in base64.
enum class ForValue { Text = 0, Bit = 1, Date = 2, Json = 3, Xml = 4, Binary = 5 };
// Whether type is datetimeoffset; instantOrdered: sql under the collation KV_DTO where it is, so
// that such a value sorts, groups and takes MIN and MAX by its instant, as a datetimeoffset column
// does.
bool isInstantType(const std::optional<ResolvedType> &type);
QString instantOrdered(const QString &sql, const std::optional<ResolvedType> &type);

// + and - where a date takes part (DateArithmetic.cpp): the result's type, nullopt where no date
// takes part or the operands do not go together; the SQL for SQLite, nullopt where no date takes
// part. The SQL throws 206 or 8117 where the server refuses the operands.
std::optional<ResolvedType> dateArithmeticType(const Token &op, const std::optional<ResolvedType> &a,
                                               const std::optional<ResolvedType> &b);
std::optional<QString> dateArithmeticSql(const Token &op, const std::optional<ResolvedType> &a,
                                         const std::optional<ResolvedType> &b, const QString &left,
                                         const QString &right);

// Translates a T-SQL query (or an expression) into SQLite SQL over the catalogue tables: names are
// resolved to the catalogue or user tables of the right database, identifiers are re-quoted,
// N'...' literals become plain literals, the server's functions map to our SQL functions, and
// every select-list column gets the name SQL Server would give it. Texts and variables become
// numbered parameters ("?N") whose values bindTo() binds: no value of a statement is spliced into
// SQLite SQL (numbers are written as the lexer's digits, which ORDER BY positions need). Throws
// ServerError (208, 137, 40517, syntax errors) for what cannot be translated.
class QueryTranslator
{
public:
    // variables may be null (no variables in scope: every @name is 137).
    QueryTranslator(ExecutionContext &context, const QList<Token> &tokens, const Variables *variables = nullptr);

    // Per column of a source or a table: its type where the translator knows one.
    using SourceTypes = QList<std::optional<ResolvedType>>;

    struct Query
    {
        QString sql;
        // Column names of the outer select list; "" for a nameless column. Empty when the list
        // holds a "*", whose names SQLite reports.
        QStringList columnNames;
        bool hasStar = false;
        // Per select-list item: the variable a "SELECT @v = expression" assigns, else "".
        QStringList targets;
        // Per select-list item: the scale its decimal or money values show, -1 for other types or
        // where only the value can tell.
        QList<int> columnScales;
        // Whether columnScales holds the columns of a lone "*" too (SELECT * FROM a derived table).
        bool starScales = false;
        // Whether an aggregate's argument may pass over a NULL (kv_null_seen): the statement then
        // asks whether one did, for the warning 8153.
        bool eliminatesNulls = false;
        // Per select-list item: its expression's tokens ({0, 0} for a "*" or an assignment).
        QList<std::pair<int, int>> itemRanges;
        // With hasStar and without starScales: per lower-case name of a column a "*" reads from a
        // derived table, common table expression or view, the scale its values show (-1 where two
        // such sources disagree). The result's columns take them by name.
        QHash<QString, int> starColumnScales;
        // With hasStar: the names of the items beside the stars, in order.
        QStringList besideStars;
        // With typeItems(): per select-list item, its expression's type where the translator can
        // tell it (nothing for a "*" or an assignment).
        QList<std::optional<ResolvedType>> itemTypes;
        // With typeItems() and hasStar: per lower-case name of a result column, its type where the
        // translator can tell it (starColumnTypes).
        QHash<QString, std::optional<ResolvedType>> starColumnTypes;
    };
    // Asks translateSelect for the types of the select list's items (SELECT INTO's new columns).
    void typeItems() { m_typeItems = true; }

    // tokens[from] is SELECT, or WITH of common table expressions before a SELECT; to is one past
    // the statement's last token.
    Query translateSelect(int from, int to);
    // WITH name AS (query) [, ...] at i before an INSERT, UPDATE, DELETE or MERGE ending at to: the
    // expressions as SQLite's WITH prefix of a query, and their (lower-case) names; i moves to the
    // statement after them.
    QString commonTablePrefix(int &i, int to, QStringList *names);
    // Any expression (an IF condition, a PRINT argument).
    QString translateExpression(int from, int to);
    // The column list and the VALUES rows or query of an INSERT [from, to) into target (the SQLite
    // table userTable answered), each value converted to the text its column takes where it is
    // written into a text column (TextAssignments.cpp). implicitColumns: the columns an INSERT
    // without a column list writes where that is not every column (all but the identity column).
    QString insertSource(int from, int to, const QString &target, const QStringList &implicitColumns = {});

    // The user table named at i (the target of INSERT, UPDATE or DELETE) as SQLite names it; i moves
    // past the name and any alias. Catalogue tables cannot be written (259).
    QString userTable(int &i, int to);

    // Binds the values of the parameters written so far (?1, ?2, ...).
    void bindTo(SqliteStatement &statement) const;
    const QVariantList &bindings() const { return m_shared->bindings; }
    // Whether the text translated so far can run again with fresh values of its variables: it reads
    // no table and no session function (ERROR_NUMBER() ...), and each parameter is a constant or a
    // variable of the translated tokens (bindingTokens()).
    bool reusable() const { return m_shared->reusable; }
    // The SQLite collation a column of the common table expression name (defined before the
    // statement at reference) compares under: its own where it has one, else the default (KV_CI).
    QString commonTableColumnCollation(int reference, const QString &name, const QString &column);
    // Whether a statement translated here writes an aggregate's argument as kv_null_seen(x): it
    // then asks after it runs whether a NULL passed (the warning 8153).
    bool eliminatesNulls() const { return m_shared->eliminatesNulls; }
    // Per parameter: the index of the variable token whose value it holds, -1 for a constant.
    const QList<int> &bindingTokens() const { return m_shared->bindingTokens; }
    // The value of a variable or system variable token now. Throws 137 for an undeclared variable,
    // 40517 for a system variable the engine does not keep.
    static QVariant variableValue(ExecutionContext &context, const Variables *variables, const Token &t);

    // The decimals a decimal or money value of the expression [from, to) keeps where it becomes
    // text (PRINT): a decimal its scale, money two; -1 for other types or where unknown.
    int textScale(int from, int to);
    // The most characters PRINT shows of the expression [from, to): 4000 of a Unicode text, 8000 of
    // any other type; nullopt where the translator cannot tell its type.
    std::optional<int> printedLength(int from, int to);
    // How a number of the expression [from, to) becomes text where it is assigned to a text
    // variable: with its decimals (decimal and money, scale), in a float's six-digit form (float
    // and real), as it is (integers, bit), or Unknown where the translator cannot tell its type.
    struct NumberText
    {
        enum class Form { Unknown, AsItIs, Decimals, Float } form = Form::Unknown;
        int scale = 0;
    };
    NumberText numberText(int from, int to);
    // The SQL of [from, to) written into a column or variable of type target where it is written
    // otherwise than it is kept (TextAssignments.cpp), nullopt where it is written as it is.
    std::optional<QString> assignment(int from, int to, const std::optional<ResolvedType> &target);
    // 206 or 257 for [from, to) assigned to a value of type target where the server does not convert
    // the pair of types without CAST or CONVERT (ConversionChart.cpp); nothing where the source's
    // type is unknown.
    void refuseImplicitConversion(int from, int to, const std::optional<ResolvedType> &target);
    // The SET clause being translated assigns the columns of target (the SQLite table userTable
    // answered) though the tokens do not name it (a MERGE's UPDATE action).
    void assignsInto(const QString &target) { m_assignTarget = target; }
    // The token t (of the tokens translated) is written as sql: a DEFAULT of an INSERT's row or an
    // UPDATE's SET, as its column's default.
    void writeTokenAs(const Token &t, const QString &sql) { m_shared->tokensWrittenAs.insert(&t, sql); }
    // The variables (lower case) a SELECT assigns row by row where the rows read them
    // (RunningAssignments.cpp), by slot; statement tells this statement's values from another's.
    void assignsRunning(qint64 statement, const QHash<QString, int> &variableSlots)
    {
        m_runningStatement = statement;
        m_runningSlots = variableSlots;
    }
    // The columns (lower case) the statement names under qualifier (lower case) are read from
    // the SQLite source named readFrom instead: an UPDATE through a query reads the items the
    // query computes from the query's kept rows.
    void readColumnsFrom(const QString &qualifier, const QStringList &columns, const QString &readFrom)
    {
        m_shared->columnsReadElsewhere.insert(qualifier, {columns, readFrom});
    }
    // The rows of an INSERT ... SELECT [select, to) into the columns of types whose items go in
    // converted (TextAssignments.cpp), each item named c0, c1, ...; nullopt where none does.
    std::optional<QString> insertedQuery(int select, int to, const SourceTypes &types);
    // The steps of insertedQuery: the types of the columns of SELECT * FROM one table at select
    // (starTableTypes), else those of the query's items that go into a column converted
    // (insertedItemTypes); nullopt where they cannot be told.
    std::optional<SourceTypes> starTableTypes(int select, int to);
    std::optional<SourceTypes> insertedItemTypes(int select, int to, const SourceTypes &types);
    SourceTypes targetColumnTypes(const QString &target, const QStringList &listed);
    // Whether the expression [from, to) is a datetime or smalldatetime, which becomes text in style
    // 0's form ('Jan  3 2024  1:05PM') wherever it converts to one without a style.
    bool isStyleZeroDate(int from, int to);

    // What a view's catalogue rows tell of each column of the query [from, to) that translateSelect
    // has just written (ViewColumnTypes.cpp): its type where the translator can tell it (over UNION,
    // EXCEPT and INTERSECT the type the queries' items agree on, the longest text or the number of
    // highest precedence), whether it may hold NULL by the server's rules for a view's columns
    // (a constant does not, arithmetic and calls do, ISNULL, CASE and COALESCE as their values),
    // whether it is a lone column name, and whether that column's table is on the side of an outer
    // join that may have no row. columns: how many columns the query answers, which tells how many
    // a lone "*" stands for (each a lone column). Empty for a set operation with a "*" or a list
    // with several.
    struct ColumnFacts
    {
        std::optional<ResolvedType> type;
        bool nullable = true;
        bool column = false;
        bool outer = false;
        bool nullConstant = false; // NULL: int alone, the other queries' type in a set operation
    };
    QList<ColumnFacts> columnFacts(int from, int to, int columns);

    // Column placeholder for a nameless column: SQLite needs a name, the result reports "".
    static QString namelessPrefix() { return QStringLiteral("kv_noname_"); }

    // The range [first, end) of an inline function's query in its tokens: RETURN [(] query [)].
    static std::pair<int, int> inlineBodyQuery(const QList<Token> &tokens, const struct ModuleHeader &header);

private:
    // The steps of columnFacts. FromClause: the sources of a SELECT's FROM clause in order (their
    // aliases or names in lower case, their names as written, "" for a derived table) and those on
    // the side of an outer join that may have no row. itemFacts: one select-list item of the SELECT
    // at select; mayBeNull: whether [from, to) may be NULL; columnMayBeNull and onOuterSide: whether
    // the column named [from, to) may be, and whether its source is on such a side; viewColumn:
    // the type and nullability of the column named [from, to) where it is a view's.
    struct FromClause
    {
        struct Source
        {
            QString key;
            QString name; // the alias (or the table's name) as written
            QStringList parts;
            bool aliased = false; // whether an alias follows the source
            bool applied = false; // whether CROSS or OUTER APPLY brings it in
        };
        QList<Source> sources;
        QStringList outer;
    };
    FromClause fromClause(int select);
    ColumnFacts itemFacts(int select, int from, int to);
    bool mayBeNull(int from, int to, const FromClause &clause);
    bool columnMayBeNull(int from, int to, const FromClause &clause);
    bool onOuterSide(int from, int to, const FromClause &clause);
    std::optional<std::pair<ResolvedType, bool>> viewColumn(int from, int to, const FromClause &clause);
    QString emitRange(int from, int to, bool outerSelect, Query *query);
    // The steps of emitRange, tried in this order on the token at i. EmitState holds what the range
    // has written and where it stands in the query's nesting. followClause notes the clause the
    // token opens; each emit step writes what it takes at i and moves i past it, or answers false
    // and leaves i for the next step; emitName takes whatever is left, a (qualified) name.
    struct EmitState;
    void followClause(EmitState &e, int i);
    // WINDOW, SELECT (emitSelect, with listEndInRange the end of its list), OFFSET, IS [NOT]
    // DISTINCT FROM, CROSS or OUTER APPLY, and an ORDER BY or GROUP BY written with collations.
    bool emitClause(EmitState &e, int &i);
    void emitSelect(EmitState &e, int &i);
    int listEndInRange(int i, int bound) const;
    // FROM, JOIN and the comma of a FROM list with the table source after them.
    bool emitTableSource(EmitState &e, int &i);
    // ( and ): subqueries (a value's, FOR XML, grouped by ROLLUP, CUBE or GROUPING SETS), derived
    // column lists and plain parentheses.
    bool emitParenthesis(EmitState &e, int &i);
    bool emitGroupedSubquery(EmitState &e, int &i);
    // An operand with AT TIME ZONE after it (TimeZoneOperands.cpp).
    bool emitZoneConversion(EmitState &e, int &i);
    // Constants, variables, operators, typed comparisons and arithmetic.
    bool emitOperand(EmitState &e, int &i);
    // Whether the token at i begins an operand (no value ends just before it).
    bool startsOperand(const EmitState &e, int i) const;
    // The words of the query grammar, PIVOT, clauses refused by name, and a type property's filter.
    bool emitQueryWord(EmitState &e, int &i);
    // Calls of built-ins and session functions, CONVERT, and names that stand for a value.
    void emitQuantifiedComparison(EmitState &e, int &i);
    bool emitCall(EmitState &e, int &i);
    void emitName(EmitState &e, int &i);
    QString tableReference(int &i, int to);
    // The steps of tableReference. rowSourceReference takes what is no stored table (a common
    // table expression, a temporary table, OPENJSON, STRING_SPLIT) and answers nullopt, i unmoved,
    // for a stored table's name. storedTableReference looks the name up in the database's
    // sysobjects: a user table, a view's query or an inline function's (i moves past its arguments).
    std::optional<QString> rowSourceReference(int &i, int to);
    struct StoredName
    {
        QString name;
        QString owner;  // "" for the default one
        QString schema; // the database's SQLite schema
        QString written;
    };
    QString storedTableReference(const Token &first, const StoredName &stored, int &i, int to);
    // WITH name [(columns)] AS (query) [, ...] from WITH at i, as SQLite's WITH RECURSIVE (SQL Server
    // needs no keyword for a recursive one); i moves to the statement after it.
    QString commonTableExpressions(int &i, int to);
    // Recursive common table expressions (RecursiveQueries.cpp). maxRecursionOption answers the
    // statement's OPTION (MAXRECURSION n) in [from, to), 100 without one (310 past 32767);
    // readsItself whether [from, to) names the expression name; recursiveExpression writes the
    // expression name over the body [from, to) as an inner expression carrying each row's level,
    // checked against that limit (530), and an outer one of its columns (before: the expressions
    // written ahead of it, which its body may read).
    int maxRecursionOption(int from, int to);
    bool readsItself(const QString &name, int from, int to) const;
    // The columns of the recursive expression name (listed: its column list as written) over the
    // body [from, to) take the types of its anchor, the query before the first UNION.
    // keepAnchorTypes: the anchor's column types, kept for the whole expression; checkRecursiveTypes:
    // 240 for a recursive member [anchorEnd, to) whose column plainly has another type.
    void keepAnchorTypes(const QString &name, const QStringList &listed, int from, int to);
    // 252 for a body [from, to) that reads itself without a top-level UNION ALL.
    void checkRecursiveUnion(const QString &name, int from, int to);
    // 460, 461, 462 or 467 for a member that reads the expression with DISTINCT, TOP, an outer
    // join, GROUP BY, HAVING or an aggregate.
    void checkRecursiveMembers(const QString &name, int from, int to);
    void checkRecursiveTypes(const QString &name, const QStringList &columns, int from, int anchorEnd, int to);
    QString recursiveExpression(const QString &name, const QStringList &columns, int from, int to,
                                const QStringList &before);
    QString recursiveMember(const QString &name, int from, int to);
    // The names of the anchor's items where each has one and none is "*", else none.
    QStringList anchorColumnNames(int from, int to);
    // A table variable (@t) or a temporary table (#t, ##t) at i as SQLite names it; i moves past
    // it. nullopt for other names; 1087 or 208 for one that does not exist.
    std::optional<QString> temporaryTable(int &i, int to);
    // " AS alias" of a table reference (the written alias, else defaultAlias); i moves past it and
    // any table hints.
    QString aliasAndHints(int &i, int to, const QString &defaultAlias);
    QString viewQuery(qint64 id, int line);
    // A view's query q as the view shows it: under the names syscolumns keeps for it, without the
    // columns its tables gained since (4502 where they lost some). renamedColumns: sql's columns
    // under names, then those under unseen, which are left out.
    QString asCreated(const ObjectInfo &view, const Query &q, int line);
    static QString renamedColumns(qint64 id, const QStringList &names, const QStringList &unseen, const QString &sql);
    // The query of an inline table-valued function called at i (its "(") as a subquery's text
    // (TableFunctions.cpp); i moves past the call. 40517 for a multi-statement one.
    QString tableFunctionQuery(const ObjectInfo &function, int &i, int to, int line);
    // STRING_SPLIT(text, separator [, enable_ordinal]) from its "(" at i: the substrings as a query of
    // a column value (and ordinal); i moves past the call.
    QString stringSplitQuery(int &i, int to);
    // GENERATE_SERIES(start, stop [, step]) (GenerateSeries.cpp): generateSeriesQuery its rows as a
    // query of the column value from its "(" at i, i moving past its ")"; seriesType the type of
    // its bounds, the call's "(" and ")" at open and close (8116 for an argument of another type
    // than an integer or decimal, 40517 for what is refused); keepSeriesTypes keeps that type for
    // the call at call under its alias.
    QString generateSeriesQuery(int &i, int to);
    ResolvedType seriesType(int open, int close);
    void keepSeriesTypes(int call, int end);
    // fn_listextendedproperty(name, level0type, level0name, ... level2name) from its "(" at i, DEFAULT
    // standing for NULL; i moves past the call. 216 for another number of arguments.
    QString extendedPropertyList(int &i, int to);
    // A multi-statement function's call: runs its body now, its arguments' values bound from
    // parameterSql, and answers the query of the table it filled.
    // tables: the table-valued parameters' tables (the caller's table variables).
    QString multiStatementQuery(const ObjectInfo &function, const QList<Token> &tokens,
                                const struct ModuleHeader &header, const QHash<QString, QString> &parameterSql,
                                const Variables &tables, int line);
    // CROSS APPLY and OUTER APPLY (Apply.cpp). readApplyColumns enters the aliases and columns of
    // the APPLY sources in [from, to) before the select list that names them is written (8155 for
    // a nameless column, 40517 for a source whose columns cannot be told); applyReference writes the
    // APPLY at i as a join of json_each over the source's rows gathered per left row, i moving past
    // it; applyColumn is the SQL of a reference to one of their columns, nullopt for other names.
    void readApplyColumns(int from, int to);
    // 40517 where an APPLY source's alias in [from, to) also names another table source there:
    // APPLY aliases are known statement-wide, so such a name would read the APPLY's columns.
    void refuseSharedApplyAlias(int from, int to);
    // The steps of readApplyColumns for the APPLY at k, each answering the source's columns and
    // setting its alias: a parenthesised source, ( query ) [AS] alias [(columns)]; a function call
    // [AS] alias (STRING_SPLIT, OPENJSON or a user-defined table-valued function, whose columns
    // userFunctionColumns reads from its definition; line: where it is named).
    QStringList derivedApplyColumns(int k, int to, QString &alias);
    QStringList functionApplyColumns(int k, int to, QString &alias);
    QStringList userFunctionColumns(const QStringList &parts, int line, const QString &alias);
    QString applyReference(int &i, int to);
    // "*" of the SELECT at select whose FROM clause has an APPLY: every source's columns in order.
    QString applyStar(int select);
    // Whether the arguments of the call at open name columns; a multi-statement function's rows
    // for such arguments, run per row: kv_tvf_<id>(arguments) (FunctionCall::tableRowsName).
    bool columnArguments(int open, int to) const;
    QString tableFunctionRows(qint64 id, int &i, int to, int line);
    std::optional<QString> applyColumn(const QStringList &parts) const;
    // The column name, written alone at at, of an APPLY source among the sources of a query
    // around it (the innermost first); nullopt when no such query has one, so that a column of a
    // common table expression or derived table of the same name is read as that.
    std::optional<QString> applyColumnInScope(const QString &name, int at);
    // The name at at, one of json_each's own column names, qualified with the one table beside an
    // APPLY that has such a column; nullopt for any other name.
    std::optional<QString> besideApplyColumn(const QStringList &parts, int at);
    // Whether the name at at stands in the ORDER BY of the query of the SELECT at select and names
    // an item of its select list.
    bool ordersBySelectAlias(int select, int at, const QString &name);
    // OFFSET n ROWS [FETCH NEXT m ROWS ONLY] at i, after an ORDER BY, as SQLite's LIMIT ... OFFSET
    // (QueryRowLimits.cpp); i moves past it.
    QString offsetFetch(int &i, int to);
    // TOP n, TOP (n) and TOP (n) PERCENT at i of the outermost query as SQLite's LIMIT (TopClause.cpp);
    // i moves past it. 40517 for WITH TIES, for a count that is no constant or variable and for a
    // query joined to others by UNION, EXCEPT or INTERSECT (TOP limits the first alone); 1031 for a
    // share outside 0-100.
    // GROUP BY ROLLUP, CUBE or GROUPING SETS in the outermost query [from, to) (GroupingSets.cpp): the
    // query as the union of one grouped query per grouping set; nullopt without them. 40517 with
    // TOP, DISTINCT, a UNION or FOR XML/JSON, and for ROLLUP or CUBE inside GROUPING SETS; 8161 for
    // a GROUPING argument that is not grouped by.
    struct GroupingPlan;
    std::optional<Query> groupingSetsQuery(int from, int to);
    int groupingExpression(GroupingPlan &plan, const QPair<int, int> &range) const;
    QList<QList<int>> groupingItemSets(GroupingPlan &plan, const QPair<int, int> &item) const;
    void appendForSet(QList<Token> &out, const GroupingPlan &plan, const QList<int> &set, int from, int to,
                      bool list) const;
    // The steps of groupingSetsQuery: where the query's clauses stand; the grouping sets the GROUP
    // BY items make together (each item's sets crossed with the others'); the grouped queries, one
    // per set, joined by UNION.
    struct GroupingClauses;
    GroupingClauses groupingClauses(int from, int to) const;
    QList<QList<int>> groupingProduct(GroupingPlan &plan, const QList<QPair<int, int>> &items) const;
    QList<Token> groupingUnion(const GroupingClauses &c, const GroupingPlan &plan, const QList<QList<int>> &product,
                               bool aggregated) const;
    QString topLimit(int &i, int from, int to);
    // The count of a TOP at top, tokens [from, to): a constant as it is (1031 for a share over 100,
    // 1060 for a fraction of rows), else the expression checked when it runs (kv_top_rows,
    // kv_top_share).
    QString topCount(const Token &top, int from, int to, bool percent);
    // TOP of a subquery or derived table whose SELECT is at selectAt and which ends at end; 40517
    // for PERCENT and WITH TIES in one that reads columns of an outer query.
    QString subqueryTopLimit(int &i, int selectAt, int end);
    // 40517 for a LIMIT that names a column of an outer query, which SQLite cannot read there.
    void refuseOuterColumnLimit(const Token &top, const QString &limit);
    // The UNION, EXCEPT or INTERSECT after the query whose SELECT is at selectAt, to for none; a
    // query of such a compound written on its own (its TOP limits it alone) from i up to end, its
    // texts converted as the compound's other queries need.
    int unionAt(int selectAt, int to) const;
    bool emitUnionMember(EmitState &e, int &i, int end);
    // Where the query whose SELECT is at selectAt ends: its closing parenthesis, or to.
    int subqueryEnd(int selectAt, int to) const;
    // A query after UNION or EXCEPT followed by INTERSECT: INTERSECT binds first, so the queries it
    // joins are written as one member "SELECT * FROM (b INTERSECT c)" (SQLite reads its compound
    // operators left to right). The end of that chain, or -1 when no INTERSECT follows.
    int intersectChainEnd(int from, int selectAt, int to) const;
    // TOP (n) WITH TIES: a LIMIT of n and the rows that tie with the n-th on the single ORDER BY
    // item (40517 for more items, after DISTINCT or with PERCENT; 1062 without ORDER BY). listFrom
    // is the select list's first token.
    QString tiesLimit(const Token &top, const QString &count, int from, int listFrom, int to);
    // (VALUES (...), ...) [AS] alias (columns) at i, a derived table in FROM or JOIN, as a query of
    // those columns (DerivedValues.cpp); i moves past its column list. 10709 for rows of different
    // widths, 8155, 8158 and 8159 for a column list that does not fit. nullopt for other tokens.
    std::optional<QString> valuesTable(int &i, int to);
    // FOR XML PATH (ForXml.cpp). forClauseAt: the FOR of a FOR XML or FOR JSON clause at the top
    // level of [from, to), -1 when none. forXmlQuery writes the query [from, forAt) as a query of one
    // column v, the XML of its rows (NULL for none), by the clause [forAt, to); 40517 for the modes,
    // directives and column paths not built, 6852 and 6864 for attributes out of place.
    // forXmlSubquery writes a parenthesised FOR XML query at i (its "(") with a .value('.',
    // 'nvarchar(max)') after it, i moving past both; nullopt for other subqueries.
    struct ForXmlClause
    {
        QString row;  // the row element's name, "" for none
        QString root; // the root element's name, "" for none
        bool typed = false;
        bool raw = false;      // RAW: one element per row, its columns attributes
        bool elements = false; // RAW ... ELEMENTS: the columns elements instead
        bool automatic = false; // AUTO: RAW under the name of the one table read (autoElementName)
    };
    QString autoElementName(int select, int forAt) const;
    int forClauseAt(int from, int to) const;
    QList<QPair<int, int>> firstSelectItems(int from, int to) const;
    ForXmlClause forXmlClause(int forAt, int to) const;
    QString forXmlQuery(int from, int forAt, int to, ForXmlClause *clause = nullptr);
    // What the column name becomes in each row's XML (kv_xml_row's node): "@name" an attribute,
    // "name" an element, "" the row's text or XML in place, "data()" an atomic value; 40517 for names and XML values out of
    // what is built, 6852 and 6864 for attributes out of place. pastAttributes: whether a column
    // that is no attribute came before.
    QString forXmlNode(const ForXmlClause &clause, const QString &name, ForValue form, bool &pastAttributes,
                       int line) const;
    enum class ForFormat { Xml, Json };
    // How a value of type is written (ForValue); 40517 for a type whose values are written in
    // another form than those.
    // construct: the name the refusal gives ("FOR JSON" or "FOR XML" where none is given).
    ForValue forValueOf(const std::optional<ResolvedType> &type, ForFormat format, int line,
                        const QString &construct = {}) const;
    // The query [from, forAt) of a FOR XML or FOR JSON clause as innerSql, its columns' names and
    // scales (those of a money or decimal type where the query leaves them open) in inner, and
    // per column how its values are written.
    QList<ForValue> forColumns(int from, int forAt, ForFormat format, QString &innerSql, Query &inner);
    // Per item of the select list [from, forAt) of a FOR XML or FOR JSON query; with scales, also
    // the scale its type shows (shownScale).
    QList<ForValue> forItemValues(int from, int forAt, ForFormat format, QList<int> *scales = nullptr,
                                  QStringList *names = nullptr);
    // The digits after the point a decimal or money type shows; -1 for other types.
    static int shownScale(const std::optional<ResolvedType> &type);
    // How the expression [from, to) is written when it is XML or JSON already: a subquery FOR JSON
    // or JSON_QUERY(...) into JSON; a subquery FOR XML ..., TYPE into XML, a subquery FOR XML
    // without TYPE (a text) into XML as a text. nullopt for other expressions.
    std::optional<ForValue> nestedForValue(int from, int to, ForFormat format) const;
    // FOR JSON PATH and AUTO (ForJson.cpp), as forXmlQuery: the JSON of the query's rows; 13605 for
    // a nameless column, 13600 for AUTO without a table, 40517 for AUTO over joined tables.
    QString forJsonQuery(int from, int forAt, int to);
    struct ForJsonClause
    {
        bool automatic = false; // AUTO, else PATH
        QString root;           // "" for none
        bool includeNulls = false;
        bool unwrapped = false; // WITHOUT_ARRAY_WRAPPER
    };
    ForJsonClause forJsonClause(int forAt, int to) const;
    // 13600 for FOR JSON AUTO without a table; whether the query [from, forAt) joins tables.
    bool checkJsonAutoSource(int from, int forAt) const;
    // ForJsonAuto.cpp. autoLevels: of the query [from, ...) whose rows innerSql gives, read by
    // clause ("FOR JSON AUTO") over joined tables, the level of each column (its table's place
    // among the tables of the select list) and each level's name (the table's alias); 40517 for
    // columns no one table gives. jsonAutoAggregate: kv_json_auto over those rows, its arguments
    // those of kv_json_row, each column given its level.
    struct AutoLevels
    {
        QList<int> ofColumns;
        QStringList names;
    };
    AutoLevels autoLevels(int from, const QString &innerSql, const QString &clause);
    QString jsonAutoAggregate(int from, const QString &innerSql, const QStringList &rowArguments);
    // Whether FOR XML AUTO's query [select, forAt) joins tables; 40517 for an outer join or APPLY.
    // xmlAutoAggregate: kv_xml_auto over its rows, its arguments those of kv_xml_row.
    bool xmlAutoJoins(int select, int forAt) const;
    QString xmlAutoAggregate(int from, const QString &innerSql, const QStringList &rowArguments);
    // Per lower-case name of an item beside a "*": how its values are written and the scale its
    // type shows.
    using StarItems = QHash<QString, std::pair<ForValue, int>>;
    // The columns of innerSql, a query with a "*" in its select list: their names and scales (into
    // inner) and how their values are written; 40517 for a column whose type is not known.
    QList<ForValue> starColumns(const QString &innerSql, Query &inner, const StarItems &beside, ForFormat format,
                                int line);
    // The query of one column v, value (an aggregate over columns c0, c1 ...) over the rows of
    // innerSql, in their order.
    static QString aggregatedRows(const QString &innerSql, int columnCount, const QString &value);
    std::optional<QString> forXmlSubquery(int &i, int to);
    // The methods of the xml type (XmlMethods.cpp). xmlMethodCall: a variable or column with
    // .value(path, type), .query(path) or .exist(path) at i, written whole (i past it; nullopt
    // for anything else); xmlMethod: the method at i (its ".") applied to target's SQL; 2389 for
    // a value() path that may select several nodes, 8172 for a path that is no string constant,
    // 40517 for .modify, .nodes outside FROM and a path outside the subset. xmlNodesSource: the
    // rows of target.nodes(path) at i in FROM or APPLY, as a query of the one column named in
    // AS alias(column) (nullopt where no such call stands at i; i moves past the call only).
    std::optional<QString> xmlMethodCall(int &i, int to);
    QString xmlMethod(const QString &target, int &i, int to);
    std::optional<QString> xmlNodesSource(int &i, int to, QString *alias, QString *column);
    bool xmlNodesNames(int i, int to, QString *alias, QString *column) const;
    // The type of [from, to) where it is one call of an xml method: value()'s type, bit for
    // exist(), xml for query(); nullopt for anything else.
    std::optional<ResolvedType> xmlMethodType(int from, int to);
    int xmlMethodDot(int i, int to) const;
    QString xmlPathCall(const QString &function, const QString &target, const Token &path, const QString &method);
    void refuseXmlComparison(int i, int to);
    // 493 for a column of a nodes() source (parts) read as a value rather than through a method or
    // in IS [NOT] NULL at next.
    void refuseXmlNodeColumn(const QStringList &parts, int next, int to);
    // The same for * in the select list of the query whose FROM holds the nodes() source at source.
    void refuseXmlNodeStar(int source, const QString &column) const;
    // CAST or CONVERT (call) of [from, to) to xml: a text read as XML (9400-series where it is not
    // well-formed); a style (the token at style, -1 for none) other than 0 and TRY_ forms are
    // refused (40517).
    QString xmlConversion(int from, int to, const Token &call, int style);
    // OPENJSON(json [, path]) at i in FROM (OpenJson.cpp) as a query of its key, value and type;
    // i moves past the call and its WITH clause of columns.
    QString openJsonQuery(int &i, int to);
    // The columns of OPENJSON's WITH clause at i over json_each's value (a row's JSON text); i
    // moves past the clause. 13618 for AS JSON on another type than nvarchar(max).
    QString openJsonColumns(int &i, int to);
    // The type of OPENJSON WITH's column of a decimal, numeric, money or smallmoney type written
    // type(size), nullopt for another type; keepOpenJsonScales keeps the scales of such columns
    // under the alias of the OPENJSON at call (OpenJson.cpp).
    // A text value (SQL value) converted to the type written ("decimal(10,2)") as CAST converts
    // an nvarchar: texts cut to their length, numbers, bit, char, nchar and the date types; nullopt
    // for other types. OPENJSON's WITH columns and the xml value method use it.
    std::optional<QString> textAsType(const QString &value, const QString &written);
    static std::optional<ResolvedType> openJsonExactType(const QString &type, const QString &size);
    void keepOpenJsonScales(int call, int end);
    // 40517 for such a column of the OPENJSON whose WITH is at with read through * in a subquery.
    void checkOpenJsonStar(int with, int line, const QString &type);
    // The names of OPENJSON's default columns (for APPLY, which needs them before the call is
    // written).
    static QStringList openJsonColumnNames();
    // The names of the columns OPENJSON's WITH clause (its opening parenthesis at open) declares.
    QStringList openJsonWithColumnNames(int open, int to);
    // SetOperationCollation.cpp. comparesRows: whether the query whose first SELECT is at select
    // compares its rows (DISTINCT, UNION without ALL, INTERSECT, EXCEPT); rowComparedItem: the SQL
    // of the select-list item [from, to) of such a query, under the default collation unless it is
    // a column or names its own. textItem: whether [from, to) is a text that is no column (a
    // literal, a text built-in, a concatenation): such an item of any select list is written under
    // the default collation, so that the columns of a derived table, common table expression or
    // VALUES list built from it compare, group and sort as the server's do.
    bool comparesRows(int select, int to) const;
    bool setOperationIn(int select, int to) const;
    QString rowComparedItem(const QString &sql, int from, int to);
    bool textItem(int from, int to);
    // A simple CASE's operand or NULLIF's first argument at i, when it is a text that is no column,
    // under the default collation; i moves past what was written. nullopt otherwise.
    std::optional<QString> collatedOperand(int &i, int to);
    std::optional<QString> collatedTextOperand(int &i, int leftEnd); // the left side of IN, BETWEEN
    std::optional<QString> columnBeforeSubquery(int &i, int leftEnd, int open, int to);
    std::optional<QString> unicodeTextOperand(int &i, int leftEnd, int to); // ... compared as Unicode
    bool classifiedText(int from, int to);
    // [i, leftEnd) [NOT] LIKE pattern where either side is nchar or nvarchar: matched as Unicode
    // LIKE matches; nullopt for other LIKEs. i moves past the pattern.
    std::optional<QString> unicodeLike(int &i, int leftEnd, int to);
    // CollatedLike.cpp. caseSensitiveLike: x [COLLATE c] [NOT] LIKE pattern [COLLATE c] at i where a
    // case-sensitive or binary collation applies (named, or x's or the pattern's column's): the
    // pattern marked for like() to match with regard to case; nullopt for other operands. i moves
    // past the pattern. collatedOperandEnd: the end of the operand at k with its COLLATE clause,
    // *bare the end without it; -1 for no such operand. likeLetterCase: how the letters of such a
    // LIKE compare. columnCollation: the SQLite collation of the column [from, to) names, "" when
    // it names none of a table of the SELECT around it, or names several.
    std::optional<QString> caseSensitiveLike(int &i, int to);
    void refuseUncollatedLike(int i, int to); // 446 for LIKE over a text of no collation
    int collatedOperandEnd(int k, int to, int *bare) const;
    LetterCase likeLetterCase(int from, int leftBare, int leftEnd, int pattern, int patternBare, int patternEnd);
    QString columnCollation(int from, int to);
    // The SQLite collation of column (of the source qualifier names, any when "") of the sources of
    // the statement that holds token at: a table's declared one, or one sourceCollation tells.
    // nullopt when none of them has the column, or several do.
    std::optional<QString> namedColumnCollation(int at, const QString &qualifier, const QString &column);
    // DerivedCollations.cpp. sourceCollation: as namedColumnCollation for the derived tables,
    // common table expressions, views and inline functions of that statement, else of the query
    // around it: the collation of the select-list item that makes the column ("" for the
    // default one). The branches of a set operation agree by
    // the server's precedence (a COLLATE clause over a column's collation over the default);
    // columns of two collations meeting are refused (40517). Two columns of different collations
    // joined by + or chosen between by CASE, COALESCE or IIF give a text of no collation (None,
    // ranked between a column's and a COLLATE clause's): it may be measured or converted
    // explicitly, but wherever its collation is needed the server raises 451, 457 or 468.
    enum class CollationLabel { Default, Implicit, None, Explicit };
    struct LabelledCollation
    {
        LabelledCollation() = default;
        LabelledCollation(QString sqlite, CollationLabel how) : collation(std::move(sqlite)), label(how) {}
        QString collation; // SQLite's name, "" for the default one (and for None)
        CollationLabel label = CollationLabel::Default;
        QString met[2];    // None: the SQLite collations of the two columns that met ...
        QString operation; // ... and where ("add", "CASE")
    };
    // Whether a and b are columns of two collations.
    static bool differentColumns(const LabelledCollation &a, const LabelledCollation &b);
    static LabelledCollation unresolvedCollation(const LabelledCollation &a, const LabelledCollation &b,
                                                 const QString &operation);
    // ResultCollations.cpp. checkResultCollations: the outermost query whose first SELECT is at
    // select answers a text of no collation: 451 (a SELECT's column, or a set operation's column
    // whose queries give two columns' collations), 457 (a value assigned to a variable or inserted).
    // orderedCollation: 40517 for a text of no collation sorted or grouped by.
    void checkResultCollations(int select, int to);
    void checkBranchCollations(int select, int to, QList<LabelledCollation> &columns, const QString &operation);
    void checkUnresolved(const LabelledCollation &own, int from, int to, int column, int select, bool assigned);
    bool mayMeetCollations(int select, int to) const;
    bool insertedQuery(int select) const;
    std::optional<QString> sourceCollation(int at, const QString &qualifier, const QString &column);
    std::optional<QString> derivedTableCollation(int open, const QString &qualifier, const QString &column);
    std::optional<QString> namedSourceCollation(int k, const QString &qualifier, const QString &column);
    std::optional<QString> commonTableCollation(int reference, const QString &name, const QString &column);
    // A view's (xtype V) or an inline function's (IF) column.
    std::optional<QString> moduleCollation(const QStringList &parts, const QString &column, const QString &xtype);
    // The collation of the column the query [from, to) makes, named column or at position.
    // label, where given, takes the column's label.
    std::optional<QString> queryColumnCollation(int from, int to, const QString &column, int position,
                                                CollationLabel *label = nullptr);
    // expressionCollation: of the text [from, to) (a column, COLLATE, a text built-in, CASE,
    // ISNULL, COALESCE, IIF, a + b); choiceCollation and joinedCollation: of the latter ones.
    // textCollation: the SQLite collation it is compared under (KV_CI for the default one).
    LabelledCollation expressionCollation(int from, int to);
    LabelledCollation choiceCollation(int from, int to);
    LabelledCollation joinedCollation(int from, int to);
    QString textCollation(int from, int to);
    // besideCollation: the collation the text [from, to) of the default collation own compares
    // under as an operand of a comparison: the other operand's when that is implicit or explicit.
    QString besideCollation(int from, int to, const QString &own);
    int comparedBefore(int from) const; // where the operand compared with the one at from ends, -1 for none
    QString comparedCollation(int from, int to); // textCollation, then besideCollation for a default one
    // collatedNullif: NULLIF's sql (its first argument [a, aEnd), its call ending before end)
    // under that argument's collation.
    QString collatedNullif(const QString &sql, int a, int aEnd, int end);
    // The default collation a text [from, to) compares under: KV_CI_W for nchar or nvarchar, else KV_CI.
    QString defaultCollation(int from, int to);
    bool wideOperand(int i) const; // a token that is an N'' literal or an nchar or nvarchar variable
    // namedCollation: the SQLite collation of the COLLATE clause at collate over [from, collate),
    // KV_CI_W for a SQL_ one over a Unicode text; unicodeCollationOf: collation so adjusted for
    // [from, to); operandBefore: where the operand that ends before end begins.
    QString namedCollation(int from, int collate);
    QString unicodeCollationOf(int from, int to, const QString &collation);
    int operandBefore(int end) const;
    // DerivedValues.cpp. valuesColumnItems: the column-th item of each row of the VALUES list in
    // the parentheses open .. close. wideValues: whether one is an nchar or nvarchar text.
    // valuesDateColumn: the column as read from SQLite's VALUES, converted to the date type of
    // highest precedence among its items where they differ (types takes that type).
    QList<QPair<int, int>> valuesColumnItems(int open, int close, int column);
    QString valuesRows(int open, int close); // the rows as SQLite's VALUES, their columns column1 ...
    bool wideValues(int open, int close, int column);
    QString valuesDateColumn(int open, int close, int column, SourceTypes &types);
    // [from, leftEnd) op [op + 1, to) (NOT IN: leftEnd the NOT, op the IN): 468 where both sides
    // are columns of different collations.
    void checkCollationConflict(int from, int leftEnd, int op, int to);
    // COLLATE at collate, a comparison after its name: 468 where the operand after the comparison
    // names another collation in its own COLLATE clause.
    void checkExplicitConflict(int collate, int to);
    // A CASE at i that answers a text, written under that collation; i moves past its END.
    // nullopt for other CASEs. m_bareCase: the CASE being written inside it.
    std::optional<QString> collatedCase(int &i, int to);
    int m_bareCase = -1;
    LabelledCollation combinedCollation(const LabelledCollation &a, const LabelledCollation &b, int line);
    int m_collationDepth = 0;                // sources read inside one another by sourceCollation
    QStringList m_resolvingCommonTables; // lower-case: the expressions sourceCollation is reading
    QString keyOrder(QChar direction, int from, int to); // QueryBuiltins.cpp: a STRING_AGG key's order
    // NEXT VALUE FOR sequence at i (NextValueFor.cpp): its counter's next value, per row; i moves
    // past the name. 208 for a name that is no sequence; nullopt where no NEXT VALUE FOR stands.
    std::optional<QString> nextValueFor(int &i, int to);
    // The type of NEXT VALUE FOR sequence when it is all of tokens [from, to): the sequence's.
    std::optional<ResolvedType> sequenceValueType(int from, int to);
    // The references of one row to one sequence, which share the row's one value: the group's
    // name for kv_sequence_next, where its first reference stands and how many it has.
    struct SequenceGroup
    {
        QString name;
        int first = 0;
        int references = 0;
    };
    QHash<qint64, SequenceGroup> m_sequenceUses; // by sequence id: the group of the latest row
    // Whether the select list [from, to) has a "*" item (such a list is written as it stands).
    bool hasStarItem(int from, int to) const;
    // UserFunctionArguments.cpp. The argument list at i of a call of the scalar user function
    // called sqliteName (FunctionCall), each argument written DEFAULT replaced by its parameter's
    // declared default (313 for a parameter without one); i moves past the list. nullopt, with i
    // unmoved, when no argument is DEFAULT.
    std::optional<QString> userFunctionArguments(int &i, int to, const QString &sqliteName, int line);
    // Pivot.cpp. unpivotTable: the table source `source` (its SQL with its alias, its tokens from
    // sourceStart) turned by the UNPIVOT clause at i into a derived table under the clause's alias;
    // i moves past the alias. tableSourceColumns: the columns of the source [sourceStart, end).
    // pivotQuery: the table source whose tokens begin at sourceStart turned by the PIVOT clause at
    // pivot into a grouped query of its own, its aggregates typed and computed as any query's; one
    // translation per clause and statement, which both the scales kept before the select list and
    // the FROM clause written after it read.
    struct PivotQuery
    {
        QString sql; // "(query) AS alias"
        QString alias;
        int end = 0; // one past the alias
        QStringList columns;
        QList<int> scales;
        QList<int> precisions; // a decimal column's, 0 for the others
        SourceTypes types;     // each column's where the translator can tell it
    };
    QString unpivotTable(int &i, int to, const QString &source, int sourceStart);
    // The columns of the UNPIVOT clause at unpivot over the source from sourceStart keep their types
    // under its alias (8167 where the listed columns differ); answers one past the alias.
    int keepUnpivotTypes(int sourceStart, int unpivot, int end);
    const PivotQuery &pivotQuery(int sourceStart, int pivot, int to);
    QStringList tableSourceColumns(int sourceStart, int end);
    // Forgets the parameters written after the first count (a text written again in another form).
    void dropBindingsFrom(qsizetype count);
    // FOR XML / FOR JSON, PIVOT / UNPIVOT at i: refused by name (40517); OPTION is passed over
    // (MAXRECURSION is read by translateSelect, other hints change no result).
    void unsupportedQueryClause(int &i, int to);
    // The names of the items of the select list of the SELECT at select (40517 for a "*").
    QStringList selectItemNames(int select, int end);
    // ORDER BY or GROUP BY at i with its items, those that are no column, alias or position
    // compared under the default collation (CollatedOrdering.cpp); i moves to the clause's end.
    // nullopt for GROUP BY ALL, ROLLUP, CUBE and GROUPING SETS.
    // from: where the query's tokens begin. needsCollation tells whether the item [itemFrom, itemTo)
    // of the clause at clause is such an item (or the position or alias of one).
    std::optional<QString> collatedItems(int &i, int from, int to);
    bool needsCollation(int from, int clause, int itemFrom, int itemTo) const;
    // The expression an ORDER BY item [itemFrom, itemTo) of the clause at clause sorts by: the
    // select-list item a position or alias names, else the item itself.
    QPair<int, int> orderedExpression(int from, int clause, int itemFrom, int itemTo) const;
    // The collation such an item is compared under: KV_DTO for a datetimeoffset, else KV_CI.
    QString itemCollation(int from, int clause, int itemFrom, int itemTo);
    // Whether the call at i is of a built-in answering a text of its argument's collation (UPPER,
    // LEFT, REPLACE ...) with no collation named in its arguments, to be written under the default
    // collation: its closing parenthesis, else -1.
    int collatedTextCall(int i, int to) const;
    // The SQLite function for the call of name at i: CHARINDEX and REPLACE searching with regard
    // to case when an argument names a case-sensitive collation (40517 for other built-ins),
    // without it (caseSearch picks which); unicodeSearch: by Windows' rules for a Unicode text.
    QString caseSensitiveCall(const QString &name, int i, int to);
    QString unicodeSearch(const QString &name, const QList<QPair<int, int>> &args);
    QString caseSearch(const QString &name, LetterCase letters);
    QString selectList(int from, int to, Query *query);
    QString itemName(int from, int to, int *exprEnd);
    QString qualifiedName(int &i, int to, QStringList *parts);
    QString parameter(const QVariant &value);
    QString convert(int &i, int to);
    // A system type name at k with its size arguments; k moves past it. Answers the type as SQLite's
    // CAST reads it and sets *written to the type as the server writes it ("decimal(10,2)").
    // Throws 243 for an unknown type.
    QString typeName(int &k, int to, QString *written);
    // TRY_CAST, TRY_CONVERT and STRING_AGG ... WITHIN GROUP (ORDER BY ...) at i, which read
    // differently from a plain call; i moves past the call. nullopt for other calls.
    std::optional<QString> builtinCall(int &i, int to);
    // Two of builtinCall's calls: CAST and TRY_CAST at i (nullopt for a CAST typedCast leaves to
    // SQLite), and STRING_AGG with its WITHIN GROUP (ORDER BY ...); i moves past what was written.
    std::optional<QString> castCall(int &i, int to);
    // PARSE and TRY_PARSE at i: kv_parse of the text, the type and the culture.
    std::optional<QString> parseCall(int &i, int to);
    QString stringAggCall(int &i, int to);
    // The characters STRING_AGG's result may hold for its value argument's type (its arguments
    // between from and close): 0 where there is no limit or the type is not told.
    int stringAggLimit(int from, int close);
    // TRIM([LEADING | TRAILING | BOTH] [characters] FROM text) at i; nullopt for TRIM(text).
    std::optional<QString> trimFrom(int &i, int to);
    // RAND, SCOPE_IDENTITY, DATALENGTH, HASHBYTES, POWER, DEGREES, RADIANS and SIGN at i, written
    // with what the translator knows of the session or of their arguments' types (ScalarCalls.cpp);
    // i moves past the call; CHECKSUM(*) and BINARY_CHECKSUM(*) as the call with the columns of the FROM
    // clause's tables (40517 where one is a derived table, view or function). nullopt for other
    // calls.
    std::optional<QString> scalarCall(int &i, int to);
    // The steps of scalarCall: the ranges of the arguments between open and close; CHECKSUM(*) or
    // BINARY_CHECKSUM(*) (name) called at i, written with the columns of the FROM clause's tables.
    QList<std::pair<int, int>> scalarArguments(int open, int close) const;
    QString checksumOfRow(int i, const QString &name);
    // TRIGGER_NESTLEVEL(object_id [, 'AFTER' | 'IOT', 'DML' | 'DDL']) whose arguments stand at args.
    QString triggerNestLevel(const Token &word, const QList<std::pair<int, int>> &args);
    // REPLICATE, REPLACE or CONCAT at i cut to the 8,000 bytes the server's non-(max) texts hold;
    // i moves past the call. nullopt where it answers a (max) text or its type is unknown.
    std::optional<QString> cutLongText(int &i, int to);
    // A call of a text built-in (LEN, LEFT, REPLACE ...) whose text argument is a number or a
    // datetime, written as CAST to a text writes it; nullopt for other calls. i moves past it.
    std::optional<QString> textArgumentsCall(int &i, int to);
    // The arguments args written, each of a type that shows otherwise as a text (types, by
    // position) as CAST to a text writes it.
    QStringList writtenAsText(const QList<QPair<int, int>> &args, const SourceTypes &types);
    // The text a REPLICATE, REPLACE or CONCAT call answers: nvarchar or varchar, (max) or cut at
    // 8,000 bytes.
    struct TextWidth
    {
        bool wide = false;
        bool max = false;
    };
    std::optional<TextWidth> textWidth(const QString &name, const QList<QPair<int, int>> &args);
    // A table that the SELECT around a token reads, as tablesAround finds it.
    struct ScopeTable
    {
        QStringList parts; // the name as written
        QString alias;
        QString sqliteName; // "main.t_12", "kv_temp.\"#t\""
    };
    // The user, temporary and variable tables of the FROM clause of the SELECT that holds token at,
    // or the target and FROM tables of the UPDATE or DELETE that does (derived tables, views and
    // functions left out): where its columns' declared types are read.
    // *complete, when given, tells whether every table of that FROM clause is in the answer.
    QList<ScopeTable> tablesAround(int at, bool *complete = nullptr);
    // What SQLite declares of column in each table around at that has it (the one qualifier names,
    // when given): its collation ("" for none) and whether it is NOT NULL.
    struct ScopeColumn
    {
        QString collation;
        bool notNull = false;
    };
    QList<ScopeColumn> scopeColumns(int at, const QString &qualifier, const QString &column);
    // The SQLite table of a table of that FROM clause named parts (a table variable when variable);
    // "" where its columns cannot be told here (a common table expression, a view, a name that
    // does not resolve).
    QString scopeTableName(const QStringList &parts, bool variable, int line);
    // Whether tokens [from, to) name a column of a derived table, a common table expression, a
    // view or a function of the FROM clause around them: a value whose type only its rows tell.
    bool derivedColumn(int from, int to);
    // The declared type of the value of tokens [from, to) where the translator knows it: a constant,
    // a variable, CAST/CONVERT to a type, a column of a table of the SELECT around it.
    std::optional<ResolvedType> staticType(int from, int to);
    std::optional<ResolvedType> literalType(const Token &t) const;
    // The type of the integer system variables (@@ROWCOUNT, @@TRANCOUNT, @@SPID ...), nullopt for
    // another token.
    static std::optional<ResolvedType> systemVariableType(const Token &t);
    // A money constant ($12.50, a currency sign and digits) as a money value of four decimals.
    QString moneyConstant(const Token &t);
    std::optional<ResolvedType> columnType(int from, int to);
    // The declared return type of the scalar user-defined function tokens [from, to) call
    // (owner.name(arguments)); nullopt for anything else.
    std::optional<ResolvedType> userFunctionType(int from, int to);
    // The type of qualifier.column, a column of a table of a query around the one that holds at;
    // nullopt where none of them names qualifier or its table has no such column.
    std::optional<ResolvedType> outerColumnType(const QString &qualifier, const QString &column, int at);
    // The column of the SQLite table sqliteName (main.t_<id>, a temporary table, a table variable)
    // and its declared type; exists is false where the table has no such column.
    struct TableColumn
    {
        bool exists = false;
        std::optional<ResolvedType> type;
    };
    TableColumn tableColumn(const QString &sqliteName, const QString &column);
    // The columns of that table in their order (only the one named column, when not null), each
    // with its declared type.
    struct NamedColumn
    {
        QString name;
        std::optional<ResolvedType> type;
    };
    QList<NamedColumn> tableColumns(const QString &sqliteName, const QString &column = QString());
    // DATALENGTH's size argument for the expression [from, to) (kv_datalength, StringBuiltins.cpp).
    int dataLengthSize(int from, int to);
    // HASHBYTES's layout and fixed size arguments for the value [from, to) (kv_hashbytes,
    // StringBuiltins.cpp): "'varchar', 0", "'nvarchar', 5" for an nchar(5) ... 40517 for a value
    // that is no varchar, nvarchar or varbinary, or whose type is not known here.
    QString hashedLayout(int from, int to);
    // The numeric type POWER, DEGREES, RADIANS and SIGN answer in for a first argument [from, to):
    // "int", "bigint", "money", "decimal <scale>", "float"; "" when unknown.
    QString numericKind(int from, int to);
    // DATEADD, DATEDIFF, DATEDIFF_BIG, DATEPART and DATENAME at i (QueryDates.cpp), written as the
    // functions of DateBuiltins.h; i moves past the call. The datepart is a keyword: 1023 for an
    // expression there, 155 for a word that is none, 9806 for one DATEDIFF does not count. nullopt
    // for other calls.
    QString zoneOffsetCall(int &i, int to); // TODATETIMEOFFSET, SWITCHOFFSET
    // value AT TIME ZONE zone [AT TIME ZONE zone ...] (TimeZoneOperands.cpp). atTimeZoneEnd: the
    // end of such a chain whose value begins at from (lastAt: its last AT), -1 where no AT TIME
    // ZONE follows the operand there. zoneConversion writes the chain from..end as calls of
    // kv_at_time_zone (TimeZoneBuiltins.h); zoneConversionType is its datetimeoffset type, nullopt
    // for a value of a type the server converts none of.
    int atTimeZoneEnd(int from, int to, int *lastAt = nullptr) const;
    QString zoneConversion(int from, int end);
    std::optional<ResolvedType> zoneConversionType(int from, int end);
    // The value's type as kv_at_time_zone takes it ("datetime2(3)"), "" for another type.
    static QString zoneInputType(const std::optional<ResolvedType> &value);
    std::optional<QString> dateCall(int &i, int to);
    // The datepart keyword of a date built-in's first argument, by its full name; 155 for a word
    // that is none, 1023 for an expression.
    QString datePartOf(const QPair<int, int> &argument, const QString &function);
    // DATETRUNC and DATE_BUCKET (QueryDates.cpp), their date argument's type named as the
    // functions of DateBuiltins.h take it (dateArgumentHint).
    std::optional<QString> bucketCall(int &i, int to);
    QString dateArgumentHint(const QPair<int, int> &argument);
    // How the server types the date expression from..to, as DateBuiltins.h's type argument: "" where
    // only its value can tell.
    QString dateTypeHint(int from, int to);
    // The operand of CAST(operand AS type) or CONVERT(type, operand) from..to, type a date or time
    // type; nullopt for other expressions.
    std::optional<QPair<int, int>> dateCastOperand(int from, int to);
    // The arguments of the call whose parentheses are at open and close: their token ranges.
    QList<QPair<int, int>> callArguments(int open, int close) const;
    // Window functions (QueryWindows.cpp). Whether the call at i is a ranking, offset, value or
    // aggregate function with an OVER clause.
    bool isWindowedCall(int i, int to) const;
    // That call as SQLite's window function, i moved past its OVER clause. Throws the server's errors
    // for a window function out of place (4108, 4109), without the ORDER BY or with a frame it needs
    // not have (4112, 10752, 10756), DISTINCT (10759), a RANGE of rows (4194), a frame ending before
    // it begins (4193), a position or constant to order by (5308, 5309), and a named window that is
    // not defined (5362), defined twice (16211), in a cycle (5365) or redefined (4123).
    QString windowedCall(int &i, int to);
    // 4113 for the call before the OVER at over, which is no window function.
    [[noreturn]] void notWindowFunction(int over) const;
    struct Window;
    Window readWindow(int open, int close) const;
    // The steps of windowedCall: the window after OVER at end (end moves past it), named windows
    // resolved where the call stands; the server's checks of that window for the function named
    // (ordered: it needs an ORDER BY, frameless: it takes no frame); LAG, LEAD and the like,
    // written with their window.
    Window callWindow(int call, int &end, int to);
    // PERCENTILE_CONT or PERCENTILE_DISC (p) WITHIN GROUP (ORDER BY key) OVER (...) at i, i moving
    // past it; nullopt for another call. checkPercentileKey refuses (40517) a key that is no number.
    std::optional<QString> percentileCall(int &i, int to);
    void checkPercentileKey(const Token &name, int from, int to);
    // The type PERCENTILE_CONT (float) or PERCENTILE_DISC (its key's) answers over [from, to).
    std::optional<ResolvedType> percentileType(int from, int to);
    void checkCallWindow(const Token &name, const Window &window, bool ordered, bool frameless) const;
    QString offsetCall(const QString &function, const QList<QPair<int, int>> &arguments, const Window &window);
    QHash<QString, Window> namedWindows(int at) const;
    Window resolvedWindow(Window window, const QHash<QString, Window> &named, QStringList &chain) const;
    QString windowSql(const Window &window);
    // The ORDER BY items of a window (5308 for a position, 5309 for a constant) and its frame, ROWS
    // or RANGE with its bounds (4193 for one ending before it begins, 4194 for RANGE with n).
    QString windowOrderSql(const Window &window);
    QString windowFrameSql(const Window &window);
    void checkWindowPlace(int name) const;
    // The SQLite function that calls the scalar user-defined function named by parts (owner.name).
    // Throws 4121 for a name that is none, 40517 for a table-valued one.
    QString userFunction(const QStringList &parts, int line);
    // The index of the ")" that closes the "(" at open.
    int closingParenthesis(int open, int to) const;
    QString variable(const Token &t);
    // The value of a function without arguments that reads the session's state (ERROR_NUMBER(),
    // ERROR_MESSAGE() and the other ERROR_ functions, XACT_STATE(), ROWCOUNT_BIG()); nullopt for other names.
    std::optional<QVariant> sessionFunction(const QString &name) const;
    bool isTextOperand(int i) const;
    // Typed arithmetic (QueryArithmetic.cpp). arithmeticEnd answers the end of the chain of operands
    // and + - * / % operators at i when it holds at least one operator outside parentheses, else
    // -1; arithmetic writes that chain with the server's result types: exact decimal and money
    // operations, integer overflow checks, divisors checked for zero, texts joined or converted
    // by type precedence.
    int arithmeticEnd(int i, int to) const;
    // A chain at i of operands joined by + - * / % and & | ^ that SQLite would read otherwise than
    // the server (a ^, or a + or - after a & or |), written operation by operation left to right
    // (BitwiseChains.cpp); *end is where it ends. nullopt for other chains and tokens.
    std::optional<QString> bitwiseChain(int i, int to, int *end);
    // ~ at tilde before a tinyint operand, answered as a tinyint; nullopt for other operands.
    std::optional<QString> tinyintComplement(int tilde, int to, int *end);
    // A comparison at i of a text with an integer, the text converted to the integer's type;
    // i moves past it. nullopt for other comparisons and tokens.
    std::optional<QString> convertedComparison(int &i, int to);
    // The steps of convertedComparison, tried in this order on the comparison read: a datetime
    // against a number, a derived table's untyped column against a number, a text against an
    // integer; each writes it with the conversion of its case, nullopt for other comparisons.
    struct Comparison;
    std::optional<QString> binaryComparison(const Comparison &c);
    std::optional<QString> dateNumberComparison(const Comparison &c);
    std::optional<QString> untypedNumberComparison(const Comparison &c);
    std::optional<QString> textIntegerComparison(const Comparison &c);
    // Two texts of the default collation, one of them nchar or nvarchar: compared as Unicode
    // texts, by Windows' rules (KV_CI_W), whatever the column beside says.
    std::optional<QString> unicodeTextComparison(const Comparison &c);
    // Under SET ANSI_NULLS OFF: [i, leftEnd) = or <> [leftEnd + 1, rightEnd) where one side is a
    // variable or the NULL constant, that side's NULL comparing null-ness (x = NULL holds for a
    // NULL x); i moves past it. nullopt otherwise.
    std::optional<QString> nullsComparedByValue(int &i, int leftEnd, int rightEnd);
    QString comparisonSql(const Comparison &c, const QString &left, const QString &right) const;
    // Comparisons where a decimal of more than 15 digits or money takes part, by exact value
    // (ExactComparisons.cpp): exactComparedForms answers how each of the values of types is written
    // to be compared (a pattern, %1 the value), nullopt where none is such a type or one is no
    // number; exactComparison writes [from, op) op [op + 1, to); exactBetween and exactIn a
    // BETWEEN or IN list at leftEnd after the value at i, i moving past it; comparedValueEnd the
    // end of a compared value at i (an arithmetic chain or one operand).
    static std::optional<QStringList> exactComparedForms(const QList<std::optional<ResolvedType>> &types);
    std::optional<QString> exactComparison(int from, int op, int to);
    std::optional<QString> exactBetween(int &i, int leftEnd, int to);
    std::optional<QString> exactIn(int &i, int leftEnd, int to);
    std::optional<QString> exactInQuery(int &i, int leftEnd, int to);
    // x op ALL|ANY|SOME (subquery) at i, op at op, other than = ANY and <> ALL (written as IN and
    // NOT IN): folded by three-valued logic over the subquery's values (QuantifiedComparisons.cpp);
    // i moves past it. quantifiedOperands writes x op kv_v, the subquery's value, where the types
    // compare alike here, else refuses them (40517).
    bool isQuantifiedComparison(int op, int to) const;
    std::optional<QString> quantifiedComparison(int &i, int op, int to);
    QString quantifiedOperands(int from, int op, int select, int close);
    int comparedValueEnd(int i, int to) const;
    // MIN or MAX from its "(" at open to close of such a value, by exact value; nullopt for
    // another argument. exactSortKey: the sort item sql of the query at from whose ORDER BY is at
    // clause, as the item [itemFrom, itemTo) sorts when it is such a value; nullopt otherwise.
    std::optional<QString> exactExtreme(int open, int close);
    std::optional<QString> exactSortKey(int from, int clause, int itemFrom, int itemTo);
    // kv_dec_key of [from, to) where it is such a value, else nullopt.
    std::optional<QString> exactKey(int from, int to);
    // A simple CASE at at whose operand or WHEN values are such values: the pattern (%1 the value)
    // the operand and every value are written in, "" for another CASE. exactDistinct: IS [NOT]
    // DISTINCT FROM at leftEnd after the value at i, i moving past it; exactNullIf: NULLIF from its
    // "(" at open to close.
    QString exactCaseValues(int at, const QList<QPair<int, int>> &results);
    std::optional<QString> exactDistinct(int &i, int leftEnd, int to);
    std::optional<QString> exactNullIf(int open, int close);
    // The end of the operand at i: a constant, variable, name, call, CASE or parenthesis, with
    // the AT TIME ZONE clauses after it (plainOperandEnd: without them); -1 where none begins.
    int operandEnd(int i, int to) const;
    int plainOperandEnd(int i, int to) const;
    int collatedOperandEnd(int k, int to) const; // as collatedOperandEnd(k, to, &bare)
    // -x of a decimal or money operand x (not a constant) that begins after minus, computed exactly;
    // end is set past x. Nothing for another operand.
    std::optional<QString> negatedDecimal(int minus, int to, int *end);
    // Comparisons where a date or time type takes part (DateOperands.cpp). dateComparison writes
    // [from, op) op [op + 1, to) with both sides in the form of the date type of higher precedence,
    // nullopt where neither is a date or one is a number; dateBetween likewise a BETWEEN (or NOT
    // BETWEEN) at leftEnd after a date value at i, i moving past it. 206 for a date, datetime2,
    // time or datetimeoffset meeting a number. dateComparisonType answers the type a and b compare
    // as (nullopt where neither is a date); asDate writes [from, to) in target's form.
    std::optional<QString> dateComparison(int from, int op, int to);
    std::optional<QString> dateBetween(int &i, int leftEnd, int to);
    // Likewise an IN (or NOT IN) list of values at leftEnd (not a subquery).
    std::optional<QString> dateIn(int &i, int leftEnd, int to);
    // ISNULL or COALESCE (word) of args answering a date type: each argument converted to it.
    std::optional<QString> dateChoice(const Token &word, const QList<QPair<int, int>> &args);
    // The date type a CASE answers in where one of its results is of a date type: the highest of
    // its results' (a text among them is read as that type reads it); nullopt where none is, or
    // where a number is among them.
    std::optional<ResolvedType> dateResultType(const QList<QPair<int, int>> &results);
    std::optional<ResolvedType> dateComparisonType(const std::optional<ResolvedType> &a,
                                                   const std::optional<ResolvedType> &b, int line);
    QString asDate(int from, int to, const std::optional<ResolvedType> &own, const ResolvedType &target);
    // sql converted to the date type stored (storedDateType's form); fromText: a text, which a
    // datetime or smalldatetime reads as its reader reads one (SET DATEFORMAT, three digits).
    enum class DateSource { Text, Other };
    QString convertedToDate(const QString &sql, const QString &stored, DateSource source);
    // CAST or CONVERT of a date or time value [from, to) to a numeric target: a datetime's or
    // smalldatetime's days after 1900-01-01 (to an integer rounded to the nearest day), 529 for the
    // other date and time types; nullopt for other sources and targets.
    std::optional<QString> dateToNumber(int from, int to, const ResolvedType &target);
    // 529 for CAST or CONVERT of a number [from, to) to date, time, datetime2 or datetimeoffset
    // (written): only datetime and smalldatetime take a number of days.
    void refuseNumberToDate(int from, int to, const QString &written);
    // 529 for CAST or CONVERT of [from, to) to written where the server refuses the pair of types
    // outright (ConversionChart.cpp); nothing where it allows them or the source's type is unknown.
    void refuseForbiddenConversion(int from, int to, const QString &written);
    // The style argument of CONVERT(type, [from, comma), [comma + 1, end)) as SQL.
    QString convertStyle(int from, int comma, int end);
    QString arithmetic(int from, int to);
    // The type of the expression [from, to) where the translator can tell it.
    std::optional<ResolvedType> expressionType(int from, int to);
    // UNION, EXCEPT and INTERSECT at the top of [from, to): each column's type where one of the
    // queries gives a number (the highest: float, then decimal or money, then bigint, then int),
    // nothing where none does or where the queries cannot be read (QueryArithmetic.cpp).
    // known: a column one of whose items cannot be typed (other than NULL) has no type either.
    QList<std::optional<ResolvedType>> compoundNumberTypes(int from, int to, bool known = false);
    // Their items column by column, each query's in order; nothing where there is no such operator.
    QList<QList<QPair<int, int>>> compoundColumns(int from, int to);
    // Each column's date type (storedDateType) where one of the queries gives a date type and none
    // a number, "" for the others (DateOperands.cpp).
    QStringList compoundDateTypes(int from, int to);
    // The same for the UNION, EXCEPT or INTERSECT in parentheses whose query begins at select.
    QStringList enclosingCompoundDates(int select);
    // Likewise for the UNION, EXCEPT or INTERSECT in parentheses whose query begins at select: the
    // types of its columns of decimals of more than 15 digits or money, nothing for the others.
    QList<std::optional<ResolvedType>> exactCompoundTypes(int select);
    // Whether the ")" at close ends the arguments of a call that holds the token at at.
    bool callAround(int at, int close) const;
    // A select list item's SQL converted to its compound column's number type when the item is a
    // text (m_compoundTypes, column index): 245 for a text that is no number, as on the server.
    QString compoundItem(const QString &sql, int from, int to, int index);
    // An item of a column of the date type date in that type's form: a text read as it reads it.
    QString compoundDateItem(const QString &sql, int from, int to, const QString &date);
    QList<std::optional<ResolvedType>> m_compoundTypes;
    QStringList m_compoundDates; // compoundDateTypes of the UNION whose select list is written
    // The compound's types for a query of it written on its own (emitUnionMember), taken by its SELECT.
    std::optional<QList<std::optional<ResolvedType>>> m_memberTypes;
    std::optional<ResolvedType> typeOf(int from, int to); // expressionType's reading, not kept
    // The type of the subquery [select, to) read as a value: its one item's.
    std::optional<ResolvedType> subqueryType(int select, int to);
    std::optional<ResolvedType> callType(int from, int to);
    // Whether the counting built-in `name` called over [from, to) answers bigint for a (max) text.
    bool countsInMax(const QString &name, int from, int to);
    // The type of a built-in that answers a text (UPPER, LEFT, REPLACE ...) called with args.
    std::optional<ResolvedType> textCallType(const QString &name, const QList<QPair<int, int>> &args);
    // STUFF, TRANSLATE and STRING_AGG answer their first argument's kind of text, CONCAT_WS
    // nvarchar when any argument is (a number counts as varchar; STRING_AGG of one is nvarchar);
    // nullopt for another built-in or an argument whose type is unknown.
    std::optional<ResolvedType> argumentTextType(const QString &name, const QList<QPair<int, int>> &args);
    // CAST or CONVERT (no style) of [from, to) to a numeric or text type, written with the
    // server's rounding, range checks and lengths; nullopt for other target types. Under
    // CastFailure::Null (TRY_CAST, TRY_CONVERT) a number too long for a text is NULL.
    enum class CastFailure { Error, Null };
    std::optional<QString> typedCast(int from, int to, const QString &written,
                                     CastFailure failure = CastFailure::Error);
    std::optional<QString> castTo(int from, int to, const ResolvedType &type, CastFailure failure = CastFailure::Error);
    // The steps of castTo once the source's SQL is written: to a decimal, money or integer type
    // (sourceName as the errors name the source), and to a text type of the source's type.
    QString castToNumber(const QString &sql, const ResolvedType &type, const QString &sourceName,
                         CastFailure failure = CastFailure::Error);
    // CAST to binary(n) or varbinary(n) of a text, an integer or a binary value, byte for byte as
    // the server lays them out; another source (decimal, float, date, unknown) is refused (40517).
    QString castToBinary(const QString &sql, const std::optional<ResolvedType> &sourceType, const ResolvedType &type,
                         const Token &first);
    // Binary values where they meet other types (BinaryOperands.cpp). binaryConstant writes a
    // constant as a blob; bitwiseBinary an operand of & | ^ at i as the integer the server reads;
    // binaryArithmetic and binaryArithmeticType + of two binaries (their bytes joined) and
    // arithmetic with an integer (the binary converted); binaryCompared converts the binary side
    // of a comparison with an integer or a text in left or right, and trims two binaries' trailing
    // zeros (false where neither is binary);
    // castFromBinary CAST or CONVERT (style 0, 1, 2) of a binary to a text, an integer or bit;
    // binaryConvert CONVERT between binary and text with a style; binaryIn an IN list of binaries
    // compared as = compares them. Each refuses (40517) what has no
    // exact form here, and answers nullopt where no binary takes part.
    static bool isBinary(const std::optional<ResolvedType> &type);
    // Binaries that differ only in trailing zero bytes are one value to the server wherever it
    // compares them (BinaryOperands.cpp). groupingKey: the SQL of the GROUP BY or PARTITION BY
    // item [from, to) written as sql, compared without those zeros when it is a binary;
    // groupingKeys: the comma-separated items of [from, to) so. distinctBinaryAggregate: COUNT or
    // COUNT_BIG at i with DISTINCT over a binary, i past it (nullopt for another call).
    // binaryRowItem: a binary item of a select list whose rows are compared (m_rowsCompared),
    // written as sql: under DISTINCT the first value of its equals in every row, in a UNION,
    // INTERSECT or EXCEPT refused (40517) when it ends in a zero byte.
    QString groupingKey(const QString &sql, int from, int to);
    QString groupingKeys(int from, int to);
    std::optional<QString> distinctBinaryAggregate(int &i, int to);
    QString binaryRowItem(const QString &sql, int from, int to);
    // binaryIn's x [NOT] IN (SELECT ...) of a binary x and a query of one binary item; nullopt for
    // another query.
    std::optional<QString> binaryInQuery(int &i, int leftEnd, int to);
    static QString binaryConstant(const Token &t);
    std::optional<QString> bitwiseBinary(int i, int from, int to);
    static std::optional<ResolvedType> binaryArithmeticType(const Token &op, const std::optional<ResolvedType> &a,
                                                            const std::optional<ResolvedType> &b);
    static std::optional<QString> binaryArithmetic(const Token &op, const std::optional<ResolvedType> &a,
                                                   const std::optional<ResolvedType> &b, const QString &left,
                                                   const QString &right);
    static bool binaryCompared(const std::optional<ResolvedType> &a, const std::optional<ResolvedType> &b,
                               QString &left, QString &right, const Token &op);
    static std::optional<QString> castFromBinary(const QString &sql, const std::optional<ResolvedType> &source,
                                                 const ResolvedType &type, int style, const Token &first);
    std::optional<QString> binaryConvert(int from, int style, int end, const QString &typeText);
    std::optional<QString> binaryIn(int &i, int leftEnd, int to);
    QString castToText(const QString &sql, const std::optional<ResolvedType> &sourceType, const ResolvedType &type,
                       CastFailure failure);
    // A uniqueidentifier's text (sql) as the text type: its 36 characters are never cut, a shorter
    // char or varchar is 8170 (NULL for TRY_CAST).
    QString guidText(const QString &sql, const ResolvedType &type, CastFailure failure);
    // The type a CAST or CONVERT names as written ("varchar(20)"; "varchar" is varchar(30)).
    static std::optional<ResolvedType> typeOfWritten(const QString &written);
    // A value written into a text column or variable converts as CAST to a text does
    // (TextAssignments.cpp): a datetime in style 0's form, decimals and money at their scale,
    // floats in style 0, not in the form they are kept in. showsOtherwiseAsText: whether a value of
    // type source does; shownAsText: the sql of such a value as that text, nullopt for others.
    // assignment: [from, to) written into a value of type target (a text, or an integer from a
    // float), nullopt where it is written as it is; writesOtherwise: whether a value of type source
    // is; writtenAs: the sql of such a value written into target. columnAssignment: column = value of an UPDATE's SET at i, i moving past what was
    // written. insertSource: the columns and rows of an INSERT [from, to) into the SQLite table
    // target (translateExpression's form where nothing converts).
    static bool showsOtherwiseAsText(const std::optional<ResolvedType> &source);
    std::optional<QString> shownAsText(const QString &sql, const std::optional<ResolvedType> &source);
    static bool writesOtherwise(const std::optional<ResolvedType> &target, const std::optional<ResolvedType> &source);
    std::optional<QString> writtenAs(const QString &sql, const std::optional<ResolvedType> &target,
                                     const std::optional<ResolvedType> &source);
    std::optional<QString> columnAssignment(int &i, int to);
    bool inSetClause(int comma) const;
    bool writesConverted(int at, int to);
    // The expression of the select-list item [from, to), without its alias.
    std::pair<int, int> itemExpression(int from, int to);
    std::optional<QString> insertedValues(int values, int to, const SourceTypes &types);
    // 206 or 257 for a value of an INSERT's VALUES rows or query at at that its column does not take
    // without CAST or CONVERT (ConversionChart.cpp).
    void refuseInsertedConversions(int at, int to, const SourceTypes &types);

    // TRY_CAST or TRY_CONVERT (no style) of a number or a datetime [from, to) to a text type, as
    // CAST writes it, or of a number to a decimal (NULL where it does not fit); nullopt for other
    // sources and targets.
    std::optional<QString> tryTextCast(int from, int to, const QString &written);
    // CONVERT(text type, float, 1 or 2) from the expression [from, style) and the style after the
    // comma at style: the float in scientific notation; nullopt for other styles and sources.
    std::optional<QString> floatStyleText(int from, int style, int end, const QString &written, CastFailure failure);
    QString floatText(const QString &sql, int style, const ResolvedType &type, CastFailure failure);
    // [from, to) converted to type where its own type differs (ISNULL's and COALESCE's arguments).
    QString convertedTo(int from, int to, const std::optional<ResolvedType> &type);
    // The type of highest precedence of the expressions (NULLs left out); nullopt where one's is
    // unknown. KeptTexts::Read types a derived source's text column too (caseResultType).
    enum class KeptTexts { Left, Read };
    std::optional<ResolvedType> commonType(const QList<QPair<int, int>> &ranges, KeptTexts texts = KeptTexts::Left);
    // The type the expressions (NULLs left out) agree on, dates and times too; else commonType's.
    std::optional<ResolvedType> agreedType(const QList<QPair<int, int>> &ranges, KeptTexts texts = KeptTexts::Left);
    // ISNULL or COALESCE from its "(" at open to close, its arguments converted to its result type;
    // nullopt where that type is unknown.
    std::optional<QString> typedIif(int open, int close); // IIF or CHOOSE in its values' common type
    std::optional<QString> typedNullCall(int open, int close);
    // GREATEST and LEAST (QueryExtremes.cpp): kv_extreme over the values converted to their common
    // type; extremeType: that type, 40517 for values of a type they are not run over here.
    QString typedExtreme(int open, int close);
    std::optional<ResolvedType> extremeType(const QList<QPair<int, int>> &args, int line);
    // The type DATETRUNC (textAsDateTime2: a text is read as datetime2(7)) and DATE_BUCKET answer:
    // their date argument's; nullopt where that is no date type.
    std::optional<ResolvedType> dateResultType(const QPair<int, int> &date, bool textAsDateTime2);
    // Whether the argument [first, second) is the NULL constant alone.
    bool isNullConstant(const QPair<int, int> &argument) const
    {
        return argument.second - argument.first == 1 && m_tokens[argument.first].isWord("NULL");
    }
    // The END of the CASE at at (-1 when none before to), and the ranges of its THEN and ELSE
    // results; typedCase writes the CASE at i with its results converted to their common type, i
    // moving past its END (nullopt where none needs converting).
    int caseEnd(int at, int to) const;
    QList<QPair<int, int>> caseResults(int at, int end) const;
    std::optional<QString> typedCase(int &i, int to);
    // A CASE result's type: its expression's, or the text type a derived source (a VALUES list, a
    // set operation) keeps for the column it is, which expressions are not written by.
    // caseResult writes the result [from, to) converted to the CASE's type.
    std::optional<ResolvedType> caseResultType(int from, int to);
    QString caseResult(int from, int to, const std::optional<ResolvedType> &type);
    // A simple CASE's WHEN values that are texts before an integer or bit operand convert to it:
    // caseWhenConversion answers the SQL pattern (%1 the value) or "" where none does;
    // caseWhenValue: the first token of the value of the WHEN in [from, then), -1 without one;
    // caseCondition: [from, result) written with such a value converted; caseOperand: the operand
    // of a simple CASE and its first WHEN, [from, value), a text that is no column written under
    // the default collation as collatedOperand writes it.
    // x [NOT] IN (values) of an integer or bit x with texts among the values, converted to x's
    // type; i moves past the list. nullopt where no value is a text.
    std::optional<QString> numberIn(int &i, int leftEnd, int to);
    // [NOT] IN (values) at leftEnd: its values (close at its ")", -1 for a subquery), and the SQL
    // of value [NOT] IN (written).
    QList<QPair<int, int>> inListItems(int leftEnd, int to, int &close);
    QString inListSql(const QString &value, int leftEnd, const QStringList &written) const;
    QString caseWhenConversion(int at, int end, const QList<QPair<int, int>> &results);
    int caseWhenValue(int from, int then) const;
    QString caseCondition(int from, int result, const QString &whenText, bool everyValue = false);
    QString caseOperand(int from, int value);
    // SUM or AVG from its "(" at open to close: exact for decimals and money, an integer AVG of
    // integers; nullopt where it has no argument.
    std::optional<QString> typedAggregate(int open, int close);
    // SUM, AVG, MIN or MAX from its "(" at open to close: 8117 for an operand of a type it does
    // not take (AggregateOperands.cpp).
    void checkAggregateOperand(int open, int close);
    void checkChecksumOperand(int open, int close);
    // ABS(x) of an integer x, checked against x's type; nothing for other types.
    std::optional<QString> integerAbs(int open, int close);
    // CONCAT or CONCAT_WS from its "(" at open to close with its decimal and money arguments
    // shown at their scale; nullopt where it has none.
    std::optional<QString> typedConcat(int open, int close);
    // JSON_MODIFY(json, path, (SELECT ... FOR JSON ...)): the subquery's JSON goes in unescaped.
    std::optional<QString> jsonModifyCall(int open, int close);
    // JsonConstructors.cpp. JSON_OBJECT or JSON_ARRAY (function) from its "(" at open to close as
    // kv_json_object or kv_json_array, each value beside how it is written (jsonMemberValue); 40517
    // for RETURNING json and a key of a type that is no text. isJsonConstructor: whether [from, to)
    // is such a call. isJsonCall: ISJSON(text, VALUE | ARRAY | OBJECT | SCALAR), nullopt for
    // ISJSON(text), 40517 for another constraint.
    std::optional<QString> jsonConstructorCall(const Token &function, int open, int close);
    bool isJsonConstructor(int from, int to) const;
    QString jsonObjectMember(const Token &function, int from, int to);
    QString jsonMemberValue(const Token &function, int from, int to);
    std::optional<QString> isJsonCall(int open, int close);
    // JSON_MODIFY(json, path, value) of a bit or decimal value written as the server writes it
    // (kv_json_scalar); 40517 for a float or money; nullopt for the other values.
    std::optional<QString> jsonModifyOfTyped(const QList<QPair<int, int>> &args);
    // A COLLATE clause at i as SQLite's collation (40517 for one not kept), or a comparison of two
    // texts that are no columns under the default collation; i moves past what it wrote. nullopt
    // for other tokens.
    std::optional<QString> collatedComparison(int &i, int from, int to);
    // ROUND(x, length [, function]) from its "(" at open to close.
    QString roundCall(int open, int close);
    // The scale a select-list item's values show (Query::columnScales).
    int shownScale(int from, int to);
    // The scale of the decimal item of a derived table that the column [from, to) names; -1 for
    // another column or an item of no decimal type.
    int derivedItemScale(int from, int to);
    // The scale of the APPLY column [from, to) (alias.column or column) of a decimal or money
    // item; -1 for another column or type.
    int applyColumnScale(int from, int to);
    // NullElimination.cpp. nullCheckedArgument: for [from, to), the whole argument of an aggregate
    // that may pass over a NULL, the collation its written form keeps ("" for none); nullopt for
    // other ranges. declaredNotNull: whether the column [from, to) is a table's NOT NULL column.
    // nullChecked: the argument sql written as kv_null_seen(sql).
    std::optional<QString> nullCheckedArgument(int from, int to);
    bool declaredNotNull(int from, int to);
    QString nullChecked(const QString &sql, const QString &collation);
    // The item [first, second) of the derived table's select list that the column [from, to)
    // names; nullopt when none does, or when the derived table is a set operation (then
    // setBranches, when given, receives each of its queries' items for the column:
    // setOperationItems).
    std::optional<std::pair<int, int>> derivedItem(int from, int to,
                                                   QList<std::pair<int, int>> *setBranches = nullptr);
    QList<std::pair<int, int>> setOperationItems(int from, int to, const QString &column);
    // The text type of the column [from, to) of a derived set operation whose queries all give a
    // text there; nullopt otherwise.
    std::optional<ResolvedType> derivedSetText(int from, int to);
    // The type of that item (nullopt where none is named); of the items every branch names where
    // all are texts (derivedTexts), for a datetime column written from them.
    std::optional<ResolvedType> derivedItemType(int from, int to);
    std::optional<ResolvedType> derivedTexts(const QList<QPair<int, int>> &branches);
    // DecimalScales.cpp. selectListItems: the items of the select list of the SELECT at select.
    // queryScales: the scales of a query's items, the largest of its set operation's branches
    // (names: the first branch's item names). keepSourceScales: the scales of a source's
    // columns, kept under each of its names for sourceColumnScale, the scale of the column
    // [from, to) names (-1 when no source keeps one). completeScales: query's scales widened over
    // its branches and read from the sources its FROM clause named.
    QList<std::pair<int, int>> selectListItems(int select, int end) const;
    // 145 for an ORDER BY column of a SELECT DISTINCT [select, to) that its select list does not
    // name (DistinctOrder.cpp).
    void checkDistinctOrder(int select, int to);
    QList<int> queryScales(int from, int to, QStringList *names, QList<int> *precisions = nullptr,
                           SourceTypes *types = nullptr);
    // Whether [from, to) joins queries by UNION [ALL], INTERSECT or EXCEPT at its top level.
    bool isSetOperation(int from, int to) const;
    // combinedColumns: the scales, precisions and types of the columns of numbers of a set
    // operation or VALUES list whose combined types (combinedNumberType) are compound.
    void combinedColumns(const SourceTypes &compound, QList<int> &scales, QList<int> *precisions, SourceTypes *types);
    // The type of a column whose items (branches of a set operation, rows of VALUES) have types
    // items: the number type of highest precedence, a decimal wide enough for every item.
    // Nothing where one of them cannot be typed, a NULL constant (nulls) aside.
    static std::optional<ResolvedType> combinedNumberType(const SourceTypes &items, const QList<bool> &nulls);
    // Whether a source's text column types are kept apart (items the translator typed) or with the
    // others (declared columns).
    enum class SourceText { Apart, Declared };
    void keepSourceScales(const QStringList &sourceNames, const QStringList &columns, const QList<int> &scales,
                          const QList<int> &precisions = {}, const SourceTypes &types = {},
                          SourceText text = SourceText::Apart);
    int sourceColumnScale(int from, int to) const;
    // The decimal type of a derived source's column [from, to) for the arithmetic and functions
    // over it: the kept precision and scale (38 digits when only the scale is known).
    std::optional<ResolvedType> derivedColumnType(int from, int to);
    // Keeps the scales and types of the VALUES lists and derived tables of the FROM clause at at,
    // and with ModuleColumns::Read those of its views and inline functions too, before the select
    // list that reads them is written.
    enum class ModuleColumns { Read, Later };
    void keepFromClauseScales(int at, ModuleColumns modules);
    // SourceColumnTypes.cpp. moduleColumnsFor: Read where the select list [from, to) computes
    // anything (plain columns show their types through SQLite). keepItemType: the type of the
    // column-th item of a source's next branch or row (column -1: the first's), nullopt once two
    // differ. keepSourceTypes: a source's types kept under each of its names for
    // sourceColumnType, the type of the column [from, to) names. keepModuleColumns: the scales,
    // precisions and types of a view's or function's body [first, end) read by body.
    // keepDerivedTableTypes: those of the derived table (SELECT ...) alias at open. keepModuleTypes:
    // those of the view or inline function named at at, answering the reference's last token.
    // keepQuerySources: those of the sources of each SELECT of [from, to).
    ModuleColumns moduleColumnsFor(int from, int to) const;
    static void keepItemType(SourceTypes &types, qsizetype column, const std::optional<ResolvedType> &type);
    void keepSourceTypes(const QStringList &sourceNames, const QStringList &columns, const SourceTypes &types,
                         SourceText text = SourceText::Apart);
    std::optional<ResolvedType> sourceColumnType(int from, int to) const;
    std::optional<ResolvedType> sourceTextType(int from, int to) const;
    // The alias [AS] name written at at, after a source in a FROM clause; nullopt for none.
    std::optional<QString> sourceAlias(int at, int end) const;
    void keepModuleColumns(QueryTranslator &body, const QStringList &sourceNames, const QStringList &columns,
                           const QList<int> &scales, int first, int end);
    void keepDerivedTableTypes(int open, int close, int end);
    // Adds to a source's item names, scales, precisions and types those of the columns its
    // query's "*" items read (addStarColumns, SourceColumnTypes.cpp).
    void addStarColumns(int select, int to, QStringList &names, QList<int> &scales, QList<int> &precisions,
                        SourceTypes &types);
    // 8156 where two of a derived table's or common table expression's columns share a name;
    // checkNamedColumns: also 8155 where an item of its query [from, to) has no name.
    void checkUniqueColumns(const QStringList &names, const QString &source, int line) const;
    void checkNamedColumns(int from, int to, const QString &source, int line);
    int keepModuleTypes(int at, int end);
    void keepQuerySources(int from, int to);
    void completeScales(Query &query, int from, int to);
    void starScales(Query &query, int from, int to);
    // Whether a PIVOT is the lone source at source; then query takes its columns' scales where
    // nothing follows it but WHERE or ORDER BY.
    bool pivotStarScales(Query &query, int source, int to);
    // The scales of the columns the "*" items of the query [from, to) read from sources whose
    // scales are kept (starColumnScales).
    void starColumnScales(Query &query, int from, int to);
    // The lower-case names of the FROM clause's sources the "*" items of the query [from, to) read.
    QStringList starSources(int from, int to) const;
    // With typeItems() and a "*": per lower-case column name, the type the items beside the stars
    // and the sources the stars read give it (nothing where two of them disagree).
    void starColumnTypes(Query &query, int from, int to);
    // DerivedColumnList.cpp: the derived table whose "(" is at open when an alias with a column
    // list follows it: the SQL written for its "(" and for its ")" and alias, and where the
    // parenthesis and the column list close.
    struct DerivedColumnList
    {
        int close = 0;
        int listClose = 0;
        QString alias;
        QString opening;
        QString closing;
    };
    std::optional<DerivedColumnList> derivedColumnList(int open, int to);
    // The scales of the columns of the VALUES list whose "(" is at open.
    QList<int> valuesScales(int open, int close, QList<int> *precisions = nullptr, SourceTypes *types = nullptr);
    // The type of SUM, AVG, MIN or MAX [from, to) with its OVER clause: the aggregate's.
    std::optional<ResolvedType> windowAggregateType(int from, int to);
    // Whether the AVG whose argument lies between the parentheses at open and close averages
    // integers.
    bool integerAverage(int open, int close);
    // Whether the argument of SUM or AVG between the parentheses at open and close is an int,
    // smallint or tinyint, which add as an int.
    bool integerSum(int open, int close);
    // CONVERT's style argument after the comma at style (-1: none) for the expression [from, style)
    // converted to typeText: -1 when the style means the form without one (any style of a decimal
    // or an integer, which have none); 40517 for a style of a float the embedded server does not
    // write.
    int numberStyle(int from, int style, int end, const QString &typeText);
    // 40517 for CONVERT of a time [from, style) to text in a style other than one of a time of day,
    // and of a time, datetime2 or datetimeoffset in a style with milliseconds after a colon.
    void refuseTimeStyle(int from, int style, int end, const QString &typeText);
    // The scale of MIN, MAX, SUM or AVG [from, to) of a column a source keeps a scale for.
    int aggregateOfSourceScale(int from, int to);
    // Keeps the scales kept for the view or function name under the alias at i too.
    void keepAliasScales(const QString &name, int i, int to);
    // What the translators of one statement share: the translators of the views it reads add their
    // parameters to the same list, and the chain of views being expanded catches a view that reads
    // itself.
    struct Shared
    {
        QVariantList bindings;
        QList<qint64> views;
        int line = 0;             // of the statement's reference to the outermost view: errors name it
        QStringList commonTables; // lower-case names of the statement's common table expressions
        QList<int> bindingTokens; // per binding: the token index of the variable it holds, -1 for a constant
        bool reusable = true;     // see reusable()
        bool eliminatesNulls = false; // an aggregate's argument is written as kv_null_seen(x)
        QHash<QString, QStringList> applyColumns; // lower-case alias of an APPLY source -> its columns
        QHash<QString, std::pair<QStringList, QString>> columnsReadElsewhere; // see readColumnsFrom
        QHash<const Token *, QString> tokensWrittenAs;                        // see writeTokenAs
        int applySources = 0;                     // APPLY sources being written
        int maxRecursion = 100;                   // the statement's OPTION (MAXRECURSION n)
        QString recursiveName; // lower-case name of the recursive expression whose body is being written
        // lower-case name or alias of a derived source -> its decimal columns (lower-case) -> scale
        QHash<QString, QHash<QString, int>> sourceScales;
        // the same -> the decimal precision, where the source's items tell it
        QHash<QString, QHash<QString, int>> sourcePrecisions;
        // the same -> its columns (lower-case) -> their type, where every branch or row agrees
        QHash<QString, QHash<QString, ResolvedType>> sourceTypes;
        // the same -> its computed text columns -> their type (for SELECT * INTO only)
        QHash<QString, QHash<QString, ResolvedType>> sourceTextTypes;
        QHash<const Token *, PivotQuery> pivots; // by the clause's PIVOT token
    };
    QueryTranslator(ExecutionContext &context, const QList<Token> &tokens, Shared *shared);

    ExecutionContext &m_context;
    const QList<Token> &m_tokens;
    const Variables *m_variables = nullptr;
    Shared m_ownShared;
    Shared *m_shared;
    // In an inline table-valued function's body: its parameters (lower-case) and the SQL of the
    // arguments they stand for.
    const QHash<QString, QString> *m_parameterSql = nullptr;
    qint64 m_runningStatement = 0;
    QHash<QString, int> m_runningSlots; // see assignsRunning
    QString m_assignTarget; // assignsInto's table
    int m_uncutCall = -1;   // the call cutLongText is writing whole
    QString m_applyAlias; // of the APPLY source whose select list selectItemNames reads, for 8155
    QHash<quint64, std::optional<ResolvedType>> m_types; // expressionType's answers by (from, to)
    mutable std::optional<bool> m_holdsAtTimeZone; // whether the tokens have AT TIME ZONE (atTimeZoneEnd)
    // Whether a range bitwiseBinary looked at holds & | ^ or ~ (it looks no further if not), by
    // (from, to): each range is read once, as its emission reads it anyway.
    QHash<quint64, bool> m_bitwise;
    // Whether a window function may stand where emitRange is: in a select list or an ORDER BY.
    bool m_windowsAllowed = false;
    bool m_nullsCompared = false; // nullsComparedByValue is writing the comparison's own form
    bool m_rowsCompared = false; // the outermost select list's query compares its rows (comparesRows)
    bool m_setOperation = false; // ... by a UNION, INTERSECT or EXCEPT (setOperationIn)
    bool m_typeItems = false;    // typeItems()
    // The columns of the statement's nodes() sources, "alias.column" and "column" in small
    // letters (filled on first use), and whether an xml method's target is being written.
    std::optional<QSet<QString>> m_xmlNodeColumns;
    bool m_xmlTarget = false;
};

} // namespace localdb
