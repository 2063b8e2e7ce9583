#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/execution/Statement.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteStatement.h"
#include "platform/tsql/SyntaxTree.h"

#include <functional>

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace localdb {

class DefinitionParser;
class ExecutionContext;
class QueryTranslator;
struct Cursor;
struct MergePlan;
struct ProcedureArgument;
struct ObjectInfo;

// Runs one batch on a session's context: checks the grammar and parses all of it first (a syntax
// error anywhere stops the batch before any statement runs, as on SQL Server), then runs the
// statements in order, collecting result sets, row counts and messages. An error ends the batch
// where SQL Server ends it: a statement-level error (a constraint violation, RAISERROR, a missing
// procedure ...) is reported in its place and the batch goes on, unless XACT_ABORT is on; inside
// TRY the error goes to CATCH; other errors end the batch. What ran keeps its effect.
class BatchExecutor
{
public:
    BatchExecutor(ExecutionContext &context, const QString &batch);
    ~BatchExecutor();
    BatchExecutor(const BatchExecutor &) = delete;
    BatchExecutor &operator=(const BatchExecutor &) = delete;

    // Throws the batch's first error, with everything the batch gave (its later errors as
    // messages) as the partial result.
    BatchResult run();
    // Parses and checks the batch without running it (SET PARSEONLY still takes effect).
    void check();
    // Runs the body of a stored procedure whose module text this executor holds, read into tokens
    // as it was created: the statements of the routine's body as its syntax tree gives them, from
    // token bodyFirst on, with the parameters as variables.
    // Appends what the body produces to result and answers the return status. Errors name the
    // procedure and the line in its text. A function's body ends at its first error, which is
    // thrown (BodyErrors::EndTheBody); a procedure's or a trigger's goes on where a batch would.
    enum class BodyErrors { AsBatch, EndTheBody };
    int runBody(const QString &procedure, const QList<Token> &tokens, int bodyFirst, Variables &parameters,
                BatchResult &result, BodyErrors errors = BodyErrors::AsBatch);
    // The value of the last RETURN with a value (a scalar function's result), else NULL.
    const QVariant &returnValue() const { return m_returnValue; }

private:
    // How a statement ends: on to the next, out of the enclosing loop, round or body, or to the
    // label a GOTO named (m_gotoLabel).
    enum class Flow { Next, Break, Continue, Return, Goto };

    // Checks the grammar of the whole batch, applies the settings that act when they are parsed
    // (SET QUOTED_IDENTIFIER, SET PARSEONLY) and reads the statements that are to run: those parsed
    // while PARSEONLY is off. What is parsed only is checked for syntax only, so nothing the
    // embedded server cannot run is refused there.
    QList<Statement> parse();
    void checkStatement(Statement &s);
    // CompileCheck.cpp: the columns of tables that exist when the batch starts (or a module is
    // created: checkModuleNames), resolved before any statement runs (207), with known the variables
    // in scope then. compileTimeVariables adds the variables the statements declare, without
    // values; tablesExistNow whether s is a query or change whose tables all exist (isTableName:
    // a node naming a table, existingTable: one that exists now); resolvedAtCompile
    // whether the server resolves s's names then; compiledSql the SQLite
    // text of a SELECT, INSERT, UPDATE or DELETE whose names the check resolves, nullopt for others.
    // scope: the whole, or (for a batch) what follows its first statement, which runs first anyway.
    enum class CompileScope { Whole, AfterFirstStatement };
    void checkCompiledNames(const QList<Statement> &statements, const Variables &known,
                            CompileScope scope = CompileScope::Whole);
    void checkModuleNames(const Statement &s);
    // Every column s names that its tables lack, one 207 per reference in the order the server
    // binds them (sortByBinding: references are token indexes), none when s compiles or fails for
    // another reason. namesMissingColumn: whether SQLite's message says a column is missing.
    QList<ServerMessage> missingColumns(const Statement &s);
    void sortByBinding(const Statement &s, QList<int> &references) const;
    static bool namesMissingColumn(const QString &sqliteMessage);
    // For a statement the check does not compile (a change with a FROM clause): when SQLite's
    // message names a column missing, the 4104 of each qualified reference of s whose qualifier
    // names none of its sources, none when it is not one of them.
    QList<ServerMessage> unboundQualifiers(const Statement &s, const QString &sqliteMessage);
    // AnsiWarnings.cpp: after an INSERT or UPDATE (sql) under SET ANSI_WARNINGS OFF, its target's
    // texts cut to their columns' lengths; checkArithmeticSettings applies SET ANSI_WARNINGS OFF to
    // a divide by zero or overflow error (batch-ending under ARITHABORT ON, else refused: 40517).
    void cutTextsToColumns(const QString &sql);
    void checkArithmeticSettings(const ServerMessage &error);
    // The warning 8153 after a statement on line whose aggregates may pass over NULLs (asked: the
    // translation says so), when one did under SET ANSI_WARNINGS ON. forgetEliminatedNulls drops
    // what an earlier statement left noted.
    void forgetEliminatedNulls(bool asked);
    // The query whose items start at from sent its rows and the warning 8153: its count goes after
    // the warning.
    static void countAfterWarning(qsizetype from, BatchResult &result);
    void warnOfEliminatedNulls(bool asked, int line, BatchResult &result);
    Variables compileTimeVariables(const QList<const Statement *> &statements, const Variables &known) const;
    // The server declares a batch's variables when it compiles it, in the order they are written:
    // a name declared twice (or a module's parameter declared again) is 134, and a scalar variable
    // read before any declaration of it 137, before any statement runs, wherever they stand.
    // readsAsScalar: whether the variable at k stands as a value (not a parameter's name in an
    // EXEC, not a table or cursor variable's place).
    void checkDeclaredOnce(const QList<Statement> &statements, const QStringList &parameters = {}) const;
    bool readsAsScalar(int k, bool afterExec) const;
    bool tablesExistNow(const Statement &s);
    bool isTableName(int node) const;
    bool existingTable(int node);
    bool resolvedAtCompile(const Statement &s, const QSet<QString> &changed);
    std::optional<QString> compiledSql(const Statement &s, QueryTranslator &translator);
    // Runs s and decides whether its error lets the batch go on (reported as a message in result).
    Flow runStatement(const Statement &s, BatchResult &result);
    bool passedOverUnderNoExec(const Statement &s) const;
    // Runs s, its errors worded as the server words them. runControlFlow runs the statements that
    // steer the batch (IF, WHILE, blocks, RETURN, TRY, BREAK, CONTINUE, labels, GOTO) and answers
    // nullopt for the others, which runSimpleStatement runs; runOtherStatement takes the statements
    // the grammar leaves to the engine (cursors, MERGE) and refuses the rest by name.
    Flow dispatch(const Statement &s, BatchResult &result);
    std::optional<Flow> runControlFlow(const Statement &s, BatchResult &result);
    void runSimpleStatement(const Statement &s, BatchResult &result);
    void runOtherStatement(const Statement &s, BatchResult &result);
    // DBCC CHECKIDENT (Dbcc.cpp); other DBCC commands are refused.
    void runDbcc(const Statement &s, BatchResult &result);
    // WAITFOR DELAY or TIME (Waitfor.cpp): checkWaitfor reads a constant time when the batch is
    // checked (148 for a wrong one); runWaitfor waits, ended early by an interrupt (3617).
    void checkWaitfor(const Statement &s) const;
    void runWaitfor(const Statement &s);
    bool continuesAfter(const Statement &s, const ServerMessage &error) const;
    // 3930 for a statement that would write to the database inside an uncommittable transaction
    // (a table variable's rows, which no rollback undoes, may still be written).
    void refuseWriteWhenDoomed(const Statement &s) const;
    // Whether the batch goes on after an error that ends a plain statement (no control flow).
    bool continuesAfterError(const ServerMessage &error) const;
    // An error the batch goes on after: a message in the result and @@ERROR; after an error that
    // undid the changes of statement (terminatesTheChange), "The statement has been terminated."
    void reportStatementError(const ServerError &e, BatchResult &result, const Statement *statement = nullptr);
    bool terminatesTheChange(const Statement &s, int error) const;
    // Whether s is ALTER TABLE ... ALTER COLUMN.
    bool altersColumn(const Statement &s) const;
    // An IF's or WHILE's condition; nullopt when it failed with an error that ends only that statement.
    std::optional<bool> conditionOf(const Statement &s, BatchResult &result);
    // The statements of the batch; statement-level errors stay messages in the result.
    BatchResult runAll();
    Flow runTryCatch(const Statement &s, BatchResult &result);
    void runThrow(const Statement &s);
    void runSave(const Statement &s);
    // Runs statements in order; a GOTO to a label among them goes on after that label, one to a
    // label elsewhere ends the list with Flow::Goto (Goto.cpp).
    Flow runStatements(const QList<Statement> &statements, BatchResult &result);
    // GOTO label: notes the label and answers Flow::Goto.
    Flow runGoto(const Statement &s);
    // The batch's or body's statements; a GOTO whose label stands in a block it is not in (a jump
    // into an IF, a loop or a TRY) is refused.
    Flow runOutermost(const QList<Statement> &statements, BatchResult &result);
    QString m_gotoLabel; // in capitals
    int m_gotoLine = 0;
    Flow runWhile(const Statement &s, BatchResult &result);
    void runSelect(const Statement &s, BatchResult &result);
    // A SELECT that assigns variables row by row where the rows read them (RunningSelect.cpp):
    // the statement's tokens with compound assignments written out (@n += x as @n = @n + (x))
    // and, over ordered rows, the order taken first; the variables' slots (lower case).
    struct RunningSelect
    {
        QList<Token> tokens;
        QHash<QString, int> variableSlots;
    };
    std::optional<RunningSelect> runningSelect(const Statement &s);
    QList<Token> orderedRunningSelect(const Statement &s, int listFirst, int from, int order,
                                      const QList<Token> &list);
    // Over a join of named tables (RunningJoin.cpp): the rowids of the ordered rows first, each
    // table's row then read by its rowid; nullopt for another FROM clause (clauses: where it ends).
    std::optional<QList<Token>> orderedRunningJoin(const Statement &s, int listFirst, int from, int clauses,
                                                   const QList<Token> &list);
    // The rows of the derived table (tokens' SELECT at select, its ")" at close) in a table the
    // statement names as a table variable (one per source of the statement): the token naming it.
    Token derivedRowsTable(const Statement &s, const QList<Token> &tokens, int select, int close, int source = 0);
    // Whether the table name (a name's tokens, dots included) has rows SQLite numbers by rowid: a
    // table of the database, a temporary table or a table variable, not a view.
    bool hasRowids(const QList<Token> &name);
    // WITH ... INSERT, UPDATE, DELETE or MERGE (CommonTableDml.cpp): false for a WITH before a query.
    bool runCommonTableDml(const Statement &s, BatchResult &result);
    // The token index of the INTO of SELECT ... INTO, -1 when there is none.
    int selectInto(const Statement &s) const;
    void runSelectInto(const Statement &s, int into, BatchResult &result);
    bool evaluateCondition(const Statement &s);
    bool conditionValue(const Statement &s);
    void runExec(const Statement &s, BatchResult &result);
    // EXEC of a scalar function: its answer (ExecFunction.cpp).
    QVariant runScalarFunction(const ObjectInfo &function, const QList<ProcedureArgument> &arguments, int line);
    QList<ProcedureArgument> execArguments(int i, int end);
    // The name parts of the module EXEC runs, from i (moved past it): written, or a variable's text.
    QStringList execModuleName(int &i, int end);
    // Where EXEC's WITH options begin (s.end when there are none); refuses the ones not run.
    int execOptionsStart(const Statement &s) const;
    // EXEC ('...') and sp_executesql: the text runs as a batch of its own on the same session, with
    // parameters (sp_executesql's) as its only variables when given (DynamicSql.cpp).
    // levels: how much deeper @@NESTLEVEL is inside (1 for EXEC of a text, 2 for sp_executesql);
    // line: the caller's, where 217 is reported when that goes past the nesting limit.
    void runNested(const QString &batch, int levels, int line, BatchResult &result,
                   Variables *parameters = nullptr);
    // EXEC (expression) [AT server | AS LOGIN/USER = name], from the token open to end (where the
    // statement's WITH options begin). AT and AS are refused (40517).
    void runExecuteString(int open, int end, BatchResult &result);
    // sp_executesql: its statement, parameter list and the values of the parameters, by position or
    // name, OUTPUT ones copied back; 8178 for a parameter without value or default.
    void runExecuteSql(QList<ProcedureArgument> arguments, int line, BatchResult &result);
    void runSet(const Statement &s, BatchResult &result);
    // SessionOptions.cpp: SET option [, option ...] ON | OFF, each option of the list in turn (195
    // for one the server does not know); SET TEXTSIZE.
    void setOnOffOptions(const Statement &s, bool on);
    void setOnOffOption(const Statement &s, const Token &name, bool on);
    void setTextSize(const Statement &s);
    // The value of SET option number | @variable; 102 for anything else.
    qint64 setOptionNumber(const Statement &s);
    // SET IMPLICIT_TRANSACTIONS ON: whether s opens a transaction when none is open, and opening it.
    bool startsImplicitTransaction(const Statement &s) const;
    void beginImplicitTransaction();
    // SET DATEFIRST: 2742 for a day out of 1 to 7.
    void setDateFirst(const Statement &s);
    // A ROLLBACK in a trigger undoes the statement's own transaction: outside the user's, that must
    // not be the group of batches whose commit is held back (ExecutionContext::openCommitGroup), so
    // a statement (sql, translated) that may fire triggers commits the group first.
    void commitGroupBeforeTriggers(const QString &sql, bool cascadedTriggers = false);
    // SET DATEFORMAT mdy | dmy | ymd; the other orders are refused (40517).
    void setDateFormat(const Statement &s);
    void setLanguage(const Statement &s, BatchResult &result);
    // SET ROWCOUNT number | @variable, and a SELECT's SQL limited to that many rows (RowCountLimit.cpp).
    void setRowCount(const Statement &s);
    QString rowCountLimited(const QString &select) const;
    // IdentityInsert.cpp: SET IDENTITY_INSERT table ON | OFF, and the check of an INSERT's column
    // list (from i) against it: 544, 8101.
    void setIdentityInsert(const Statement &s, bool on);
    void checkIdentityInsert(const Statement &s, int i, const QString &target);
    // UPDATE target SET ... (set at SET, end past the list): an identity column is never set (8102).
    void checkIdentityUpdate(int set, int end, const QString &target);
    // The columns an INSERT without a column list at i writes into target when that is not every
    // column (all but the identity column), empty otherwise; 213, or 8101 for a value for each
    // column, for a VALUES row of another width. raiseIfImplicitWidth says the same of a query's
    // rows, from SQLite's complaint.
    QStringList implicitInsertColumns(const Statement &s, int i, const QString &target);
    // The identity column of the table an INSERT writes (identityOfTarget), read once a statement:
    // its checks, its column list and @@IDENTITY after it all ask.
    std::optional<IdentityColumn> targetIdentity(const QString &target);
    // DEFAULT as a value of the VALUES rows of an INSERT into target ([i] its column list or
    // VALUES; implicit as implicitInsertColumns answered) or of an UPDATE's SET [set, setEnd): the
    // translator writes each as its column's default (DefaultValues.cpp).
    void writeInsertDefaults(const Statement &s, int i, const QString &target, const QStringList &implicit,
                             QueryTranslator &translator);
    void writeUpdateDefaults(int set, int setEnd, const QString &target, QueryTranslator &translator);
    void raiseIfImplicitWidth(const QString &sqliteMessage, int allColumns, const Statement &s);
    void runSetVariable(const Statement &s);
    void runDeclare(const Statement &s);
    // The steps of runDeclare: a table variable declared at declaredAt, its columns from i; the
    // value after "=" at i assigned to the variable name of type, answering where it ends.
    void declareTableVariable(DefinitionParser &p, int declaredAt, int i, int end);
    int assignDeclared(const Token &name, const ResolvedType &type, int i, int to);
    void runRaiserror(const Statement &s, BatchResult &result);
    // RAISERROR's substitution arguments [first, end) each: one of a type it does not take (a
    // float, decimal, money, date ...) is refused (40517) rather than written as its specifier.
    void refuseRaiserrorArguments(const QList<QPair<int, int>> &arguments, int line);
    void runReturn(const Statement &s, BatchResult &result);
    void runTransaction(const Statement &s);
    // Rolls the user's transaction back, if one is open.
    void abortTransaction();
    void runUse(const Statement &s, BatchResult &result);
    void runPrint(const Statement &s, BatchResult &result);
    void runDml(const Statement &s, BatchResult &result);
    // An UPDATE whose SET list holds compound or variable assignments, run rewritten
    // (UpdateAssignments.cpp); false for others. assignUpdateVariables assigns the variables
    // (each an "@v = value" of tokens) over the rows the UPDATE at s changes, before it runs.
    bool runRewrittenUpdate(const Statement &s, BatchResult &result);
    void assignUpdateVariables(const Statement &s, int set, int listEnd, const QList<QList<Token>> &variables);
    // 40517 for such an UPDATE that sets variables only (it changes no row here) of a table with
    // triggers, which the server would fire.
    void refuseUnfiredTriggers(const Statement &s, int set);
    // The steps of runDml. dmlToken answers k, or raises the syntax error at the statement's last
    // token when k is past it; dmlTarget reads the target at k (a view's stand-in or a table).
    // dmlInsertSql, dmlUpdateSql and dmlDeleteSql write the statement's SQL (target receives its
    // table), or answer nullopt where it ran as one of another kind (INSERT ... EXEC, UPDATE ...
    // FROM, DELETE ... FROM); end excludes WHERE CURRENT OF. truncateSql checks a TRUNCATE TABLE
    // and resets the table's identity outside a transaction.
    int dmlToken(const Statement &s, int k) const;
    QString dmlTarget(const Statement &s, QueryTranslator &translator, int &k, int to);
    std::optional<QString> dmlInsertSql(const Statement &s, QueryTranslator &translator, QString &target,
                                        BatchResult &result);
    std::optional<QString> dmlUpdateSql(const Statement &s, QueryTranslator &translator, int end, QString &target,
                                        BatchResult &result);
    std::optional<QString> dmlDeleteSql(const Statement &s, QueryTranslator &translator, int end, QString &target,
                                        BatchResult &result);
    QString truncateSql(const Statement &s, QueryTranslator &translator);
    enum class RowCountReport { Shown, Hidden };
    // How many rows an UPDATE or DELETE may change (DmlRowLimits.cpp): its TOP (n) [PERCENT] and
    // SET ROWCOUNT (0: no limit).
    struct DmlRowLimit
    {
        bool top = false;
        bool percent = false;
        qint64 rows = 0;
        double share = 0;
        qint64 rowCount = 0;
    };
    // Reads TOP (n) [PERCENT] at i, if there, moving i past it (1014 for a negative or NULL count,
    // 1060 for a fraction, 1031 for a share past 100); without TOP the session's ROWCOUNT limits.
    DmlRowLimit dmlRowLimit(int &i, int end);
    // The WHERE of an UPDATE or DELETE of target: its condition (tokens [where + 1, end), where -1
    // for none), kept to m_viewRows when set and to the rows limit allows.
    // The source of an INSERT (tokens [from, to), its column list first) into target, kept to the
    // rows its TOP or SET ROWCOUNT allows (DmlRowLimits.cpp).
    QString limitedInsertRows(QueryTranslator &translator, int from, int to, const QString &target,
                              const DmlRowLimit &limit, const QStringList &implicitColumns = {});
    // UPDATE ... FROM under a limit whose target is not the FROM list's first table is refused (40517).
    void refuseLimitedJoin(const Statement &s, const DmlRowLimit &limit) const;
    // " LIMIT n" for the rows of the query rows that limit lets a statement change; empty for none.
    static QString rowLimitClause(const DmlRowLimit &limit, const QString &rows);
    QString dmlRowCondition(QueryTranslator &translator, const QString &target, int where, int end,
                            const DmlRowLimit &limit);
    // Runs one translated INSERT, UPDATE or DELETE and reports the rows it changed.
    void runWrite(const QString &sql, const QueryTranslator &translator, RowCountReport report, BatchResult &result);
    // After SQLite refused the UPDATE sql for a duplicate key (refusal), runs it again with the
    // table's keys checked at its end (KeysAtStatementEnd.cpp): the rows it changed, or nullopt,
    // nothing changed, when the end state too breaks a key or the statement is not one this can
    // take. rerunWithoutIndexes takes a table of the database, rerunOnTwin a temporary table or a
    // table variable (schema and table as SQLite names them); rerun runs the statement once.
    std::optional<qint64> rerunWithKeysAtEnd(const QString &sql, const QueryTranslator &translator,
                                             const SqliteError &refusal,
                                             const std::function<void(SqliteStatement &)> &run);
    std::optional<qint64> rerunWithoutIndexes(const QString &table, const std::function<qint64()> &rerun);
    std::optional<qint64> rerunOnTwin(const QString &schema, const QString &table,
                                      const std::function<qint64()> &rerun);
    // Sets @@ROWCOUNT and reports "(n rows affected)" unless NOCOUNT is on.
    void reportRowCount(qint64 changed, BatchResult &result);
    // Whether the result sets from index from on are followed by their count: not under NOCOUNT.
    void showCounts(qsizetype from, BatchResult &result) const;
    // The rows a write statement changed (its RETURNING *), for the OUTPUT clause.
    struct Returning
    {
        QStringList columns;
        QStringList declaredTypes;
        QList<QVariantList> rows;
        // For UPDATE ... OUTPUT deleted.: the table the changed rows' old values are copied to, by
        // their rowid, which each returned row then carries first (OutputOldValues.cpp).
        QString oldRowsTable;
    };
    // Before an UPDATE (sql) whose OUTPUT reads deleted: a TEMP trigger copying each changed row's
    // old values into returning.oldRowsTable; answers the trigger's name ("" when the target is not
    // one this can follow: 40517).
    QString copyOldRows(const QString &sql, const Returning &returning);
    // The table an INSERT or UPDATE (sql) writes when it has a timestamp (rowversion) column, as
    // SQLite names it; empty otherwise. RETURNING gives such a row before the table's triggers gave
    // it its new version (RowVersion.h), so the rows are returned with their rowid first and
    // readRowVersions reads the versions back.
    QString rowVersionTable(const QString &sql) const;
    // Sets the timestamp columns of returning's rows (whose first column is their rowid) to what
    // table now holds; takes the rowid out again unless keepRowid.
    void readRowVersions(const QString &table, Returning &returning, bool keepRowid) const;
    // INSERT, UPDATE or DELETE with OUTPUT list [INTO target]: the statement without the clause runs
    // with SQLite's RETURNING, and the list is selected from the rows it returned.
    void runOutput(const Statement &s, int output, BatchResult &result);
    // The steps of runOutput: runReturning runs the statement without its OUTPUT clause (tokens
    // [output, clauseEnd)), its row counts into counts and its rows into returning; the returned
    // rows then go to rowsTable (createReturnedRowsTable, insertReturnedRows), each under the
    // rowid it carries first when the list reads old values.
    void runReturning(const Statement &s, int output, int clauseEnd, Returning &returning, BatchResult &counts);
    void createReturnedRowsTable(const Returning &returning, const QString &rowsTable, bool oldValues);
    void insertReturnedRows(const Returning &returning, const QString &rowsTable, bool oldValues);
    static void readReturning(SqliteStatement &statement, Returning &returning);
    // Runs the SELECT of an OUTPUT list, or the INSERT ... SELECT of OUTPUT ... INTO, put together
    // from tokens; the INSERT reports no row count.
    void runOutputSelect(QList<Token> select, BatchResult &result);
    // INSERT [INTO] target [(columns)] SELECT list FROM (data change with OUTPUT) [AS] alias
    // [(columns)] [WHERE ...] (NestedDataChange.cpp): the change runs, and the INSERT reads the rows
    // its OUTPUT list gives. False for any other statement.
    struct NestedChange
    {
        QList<Token> prefix; // INSERT ... FROM
        QList<Token> suffix; // [AS] alias ... to the statement's end
        bool ran = false;
        qint64 inserted = 0;
        BatchResult messages;
    };
    bool runNestedChange(const Statement &s, BatchResult &result);
    // The OUTPUT list's SELECT as the rows of the INSERT m_nestedChange holds.
    void runNestedInsert(NestedChange &nested, QList<Token> select);
    NestedChange *m_nestedChange = nullptr; // set while runNestedChange runs the data change
    // Runs a statement the executor put together from tokens of its batch: they are read into a
    // syntax tree of their own for as long as run runs, then the batch's tokens and tree return.
    void runOnTokens(QList<Token> tokens, const std::function<void(const Statement &)> &run);
    // UPDATE target SET ... FROM tables [WHERE ...]: SQLite's UPDATE ... FROM, with the target's
    // own entry in the FROM list taken out and its join condition moved to WHERE.
    // UPDATE [TOP (n) [PERCENT]] target SET ... FROM tables [WHERE ...] (DmlFrom.cpp); under a limit
    // the target must be the FROM list's first table (else 40517).
    void runUpdateFrom(const Statement &s, int target, int set, int from, const DmlRowLimit &limit,
                       BatchResult &result);
    // INSERT table [(columns)] EXEC ...: the rows of the result sets the EXEC gives; insert is the
    // translated "INSERT INTO table (columns)".
    void runInsertExec(const Statement &s, const QString &insert, int exec, BatchResult &result);
    // The columns an INSERT (insert, "INSERT INTO target [(columns)]") would return, for an OUTPUT
    // of an INSERT ... EXEC that gave no rows.
    void returnedColumns(const QString &insert, Returning &returning);
    // DELETE [TOP (n) [PERCENT]] [FROM] target FROM tables [WHERE ...]: the target's rows that the
    // join selects, as many as limit lets it (SET ROWCOUNT's limit included).
    void runDeleteFrom(const Statement &s, int target, int from, const DmlRowLimit &limit, BatchResult &result);
    void runPermission(const Statement &s);
    // The target at i of an INSERT, UPDATE or DELETE when it is a view whose INSTEAD OF trigger
    // the statement fires (ViewTargets.cpp): a table standing in for the view's rows, as SQLite
    // names it with its alias, entered in ExecutionContext::viewStandIns; i moves past the name.
    // nullopt for other targets.
    std::optional<QString> viewStandIn(const Statement &s, int &i, int end);
    // The table of a view that no INSTEAD OF trigger takes the statement for, as the statement
    // names it (with the view's name as its alias, or for an INSERT without a column list the
    // view's columns); sets m_viewRows for UPDATE and DELETE. nullopt for a view whose rows are not
    // one table's rows as they are.
    std::optional<QString> viewBaseTable(const struct ObjectInfo &view, const Token &verb, const QString &name,
                                         bool listColumns);
    // The table of a query of one table's columns (tokens [select, end) of tokens, a view's body
    // or a common table expression's) as a statement changing it names it: viewBaseTable's answer.
    // A view WITH CHECK OPTION takes no row the change would leave outside it: a trigger of the
    // statement on the view's table (dropped when the statement ends, ExecutionContext::
    // statementTriggers) refuses each row the view's rowids (ViewTargets.cpp) leave out, undoing
    // the statement (550, Messages.cpp).
    void refuseRowsOutside(const QList<Token> &rowids, const Token &verb, const QString &table);
    std::optional<QString> simpleSelectTarget(const QList<Token> &tokens, int select, int end, const Token &verb,
                                              const QString &name, bool listColumns, bool checkOption = false);
    QString m_viewRows; // of viewBaseTable: the SQLite condition that keeps to the view's rows
    // The items of a target query's select list: its columns as they are (or *), and the items it
    // computes (ROW_NUMBER() OVER (...) AS rn), which UPDATE and DELETE read but cannot change.
    struct TargetItems
    {
        bool star = false;
        QStringList columns;                   // SQLite names of the columns as they are
        QList<std::pair<int, int>> all;        // [first, end) of every item
        QList<std::pair<int, int>> computed;   // [first, end) of each computed item
        QStringList computedNames;             // their names in lower case
    };
    // The items of the select list [first, from) of a target query; nullopt where an item is
    // neither a column, * nor a named expression without an aggregate of the query's rows.
    static std::optional<TargetItems> targetItems(const QList<Token> &tokens, int first, int from);
    // A target query's rows as a table of the statement, rowid kv_r (indexed on request): the
    // table's SQLite name.
    QString keptTargetRows(const QList<Token> &query, bool indexed);
    // The target of an UPDATE or DELETE through a query that computes items: m_computedTarget set.
    std::optional<QString> computedItemsTarget(const QList<Token> &tokens, int select, int from, int end,
                                               const QString &table, const TargetItems &items, const Token &verb,
                                               const QString &name);
    // Of computedItemsTarget: the kept rows, the computed items' names (lower case), the query's
    // name as SQLite writes it, and whether the statement deletes (its WHERE then reads the kept
    // rows under that name; an UPDATE joins them as kv_d). table empty for none.
    struct ComputedTarget
    {
        QString table;
        QStringList names;
        QString name;
        bool deleting = false;
    };
    ComputedTarget m_computedTarget;
    // The rows condition of an UPDATE or DELETE through such a query (WHERE at where, -1 for
    // none); raises 4406 for an UPDATE that sets a computed item (SET list [set, setEnd)).
    QString computedTargetCondition(QueryTranslator &translator, int where, int end);
    void refuseComputedAssignment(int set, int setEnd) const;
    // The common table expression an INSERT, UPDATE or DELETE changes (CommonTableDml.cpp): its
    // name in lower case, its query's tokens, whether it lists its columns, and the names of the
    // statement's expressions; name empty for none.
    struct CommonTableTarget
    {
        QString name;
        QList<Token> query;
        bool columnList = false;
        QStringList names;
    };
    CommonTableTarget m_commonTableTarget;
    // The target at i when it is that common table expression: its table, i past the name; 4403
    // for a query with DISTINCT or GROUP BY, 40517 for other queries that cannot be changed.
    std::optional<QString> commonTableTarget(const Statement &s, int &i, int end);
    // The target at i of a MERGE when it is that common table expression: the tokens naming its
    // table, the SQLite condition on rowid that keeps to the expression's rows, and whether the
    // expression shows every column (*). Errors as commonTableTarget's.
    struct CommonTableRows
    {
        QList<Token> table;
        QString rows;
        bool allColumns = false;
    };
    std::optional<CommonTableRows> commonTableMergeTarget(const Statement &s, int i, int end);
    // Cursors (Cursors.cpp). runCursorStatement runs OPEN, FETCH, CLOSE and DEALLOCATE and answers
    // false for other statements.
    void declareCursor(const Statement &s);
    // SET @cursor_variable = @cursor_variable | cursor_name: both then name one cursor. Answers
    // false for a SET of another variable.
    bool assignCursorVariable(const Statement &s);
    bool runCursorStatement(const Statement &s, BatchResult &result);
    // OPEN of the cursor named at k: its query run and its rows kept (with their rowids where the
    // cursor may change them).
    void openCursor(int k, int end, int line);
    void runFetch(const Statement &s, BatchResult &result);
    // The first step of runFetch: the FETCH's direction, cursor name and INTO list read.
    struct FetchOrder;
    FetchOrder readFetchOrder(const Statement &s);
    // MERGE (Merge.cpp); answers false for other statements. In its steps: readMerge finds the
    // statement's parts; copyMergeSource copies the source's rows; chooseMergeRows gives each row
    // the first clause that takes it (over the rows mergeRows selects) and keepChosenRows keeps
    // those choices in a table; prepareMergeOutput makes the tables OUTPUT reads (each through
    // mergeScratchTable); runMergeAction runs one clause's action as a statement of its own,
    // keeping the rows it took for OUTPUT (keepMergeTargetRows). mergeActionSql writes the
    // action (UPDATE through mergeUpdateSql, INSERT through mergeInsertSql); tokens and
    // translator receive what the SQL's parameters are bound from, which must live until it has run.
    bool runMerge(const Statement &s, BatchResult &result);
    MergePlan readMerge(const Statement &s);
    // The target at targetAt when it is a common table expression: its table
    // and the expression's rows into plan.
    void mergeCommonTable(const Statement &s, int targetAt, MergePlan &plan);
    void copyMergeSource(MergePlan &plan);
    // where: a condition on the rows of from, none when empty.
    QList<QVariantList> mergeRows(const QString &rowids, const QList<Token> &choice, const QList<Token> &from,
                                  const QString &where = {});
    void chooseMergeRows(MergePlan &plan);
    void keepChosenRows(MergePlan &plan);
    QString mergeScratchTable(const QString &variable, int declaredAt, int line, const QString &definition);
    void prepareMergeOutput(MergePlan &plan);
    void keepMergeTargetRows(const MergePlan &plan, const QString &rowsTable, int clause);
    qint64 runMergeAction(const MergePlan &plan, int clause, BatchResult &result);
    QString mergeActionSql(const MergePlan &plan, int clause, const QString &targetSql, QList<Token> &tokens,
                           std::optional<QueryTranslator> &translator);
    QString mergeUpdateSql(const MergePlan &plan, int clause, const QString &targetSql, QList<Token> &tokens,
                           std::optional<QueryTranslator> &translator);
    QString mergeInsertSql(const MergePlan &plan, int clause, const QString &targetSql, QList<Token> &tokens,
                           std::optional<QueryTranslator> &translator);
    // The OUTPUT clause (tokens [output, end)) of the MERGE starting at token statement, over the
    // rows runMerge kept for it.
    void runMergeOutput(int statement, int output, int end, const QString &sourceVariable, const QString &sourceAlias,
                        BatchResult &result);
    // The items of a MERGE's OUTPUT list, tokens [from, to), as the SELECT over its rows reads them:
    // $action the action's name, name.* each column of the row it names (mergeRowColumns: the
    // columns of a variable's table, without the engine's own).
    struct MergeOutputRows
    {
        QString inserted; // the variables of the inserted, deleted and source rows
        QString deleted;
        QString source;
    };
    QList<Token> mergeOutputItems(int from, int to, const MergeOutputRows &rows);
    QStringList mergeRowColumns(const QString &variable);
    // The row of WHERE CURRENT OF (tokens [where, end)) in table, the translated target of the
    // UPDATE or DELETE, as its rowid. Throws the server's errors for a cursor that is not open
    // (16917), read-only (16929), over another table (16933), on no row (16931), or for an UPDATE
    // (its verb at first) of a column its FOR UPDATE OF list leaves out (16932).
    qint64 currentOf(int first, int where, int end, const QString &table);
    // The cursor named at k ([GLOBAL] name); k moves past the name. Throws 16916 for none.
    std::shared_ptr<Cursor> findCursor(int &k, int end);
    // The value of an expression, tokens [from, to); with a target, refused where the server does
    // not assign it to a value of that type (206, 257).
    QVariant evaluate(int from, int to, const std::optional<ResolvedType> &target = std::nullopt);
    // The value of [from, to) as it is written into a non-text variable of type type.
    QVariant evaluateInto(int from, int to, const ResolvedType &type);
    QVariant scalar(const QString &sql, const QueryTranslator &translator);
    QVariant stepScalar(SqliteStatement &q);
    // The value of an expression's query: translate writes it the first time; while the batch, the
    // connection and the tokens stay the same, a text that reads no table runs again with the
    // current values of its variables instead of being translated anew (ExpressionCache.cpp).
    // value, the result of [from, to), as it becomes text: a datetime in style 0's form.
    QVariant asText(const QVariant &value, int from, int to);
    enum class ExpressionForm { Value, Condition, Assignment };
    // Of an expression of form about to run: an assignment's that asks after NULLs is noted.
    void noteAssignmentAsksNulls(ExpressionForm form, bool asks);
    QVariant reusedScalar(int from, int to, ExpressionForm form,
                          const std::function<QString(QueryTranslator &)> &translate);
    struct ReusedExpression
    {
        QString sql;
        QVariantList constants; // per parameter: its value when it is a constant
        QList<int> variables;   // per parameter: the variable token it reads, -1 for a constant
        bool eliminatesNulls = false; // see QueryTranslator::eliminatesNulls
    };
    // Whether an assignment's value (SET @v = ..., DECLARE @v = ...) was read by a query that asks
    // after NULLs its aggregates passed over: its statement then sends the warning 8153.
    bool m_assignmentAsksNulls = false;
    static constexpr int kMaxReused = 256;
    QHash<quint64, ReusedExpression> m_reused;
    const Token *m_reusedTokens = nullptr;
    sqlite3 *m_reusedOn = nullptr;
    quint64 m_reusedBatch = 0;
    int m_reusedNullOptions = 0; // SET ANSI_NULLS and CONCAT_NULL_YIELDS_NULL the expressions were translated under
    void addMessage(BatchResult &result, const ServerMessage &message);

    ExecutionContext &m_context;
    const QString m_batch;
    QList<Token> m_tokens;
    tsql::SyntaxTree m_tree; // of m_tokens; every Statement run here is a node of it
    Variables m_ownVariables;
    Variables *m_variables = &m_ownVariables;
    int m_returnStatus = 0;
    QVariant m_returnValue;
    // SCOPE_IDENTITY() of this scope (ExecutionContext::scopeIdentity points here while it runs),
    // and the table an INSERT that runWrite runs adds rows to (SQLite's name, alias included).
    QVariant m_scopeIdentity;
    QString m_insertTarget;
    // targetIdentity's answer for the statement runDml runs: the target and its identity column.
    std::optional<std::pair<QString, std::optional<IdentityColumn>>> m_targetIdentity;
    // Of the INSERT without a column list that leaves out the identity column: the table's column
    // count and name, for the errors of a query of another width.
    int m_implicitInsertWidth = 0;
    QString m_implicitInsertTable;
    // After an INSERT into target that added rows, identity its identity column (nullopt: none):
    // its last row's identity value becomes the scope's SCOPE_IDENTITY().
    void noteIdentity(const QString &target, const std::optional<IdentityColumn> &identity);
    QList<Statement> m_body;          // of runBody
    Returning *m_returning = nullptr; // set while runOutput runs its statement
    void dropTableVariables(const Variables &variables);
    // An error of the module being run (m_procedure) names it and its schema, unless it names
    // another already.
    void nameModule(ServerMessage &m) const;
    QString m_procedure;     // of runBody: errors reported where they happen name it
    BodyErrors m_bodyErrors = BodyErrors::AsBatch; // of runBody
    int m_statementLine = 1; // of the statement running: errors of the triggers it fires name it
    // Counts the statements dispatched; the one the warning 8153 was last sent for, sent once a statement.
    qint64 m_statementSerial = 0;
    qint64 m_nullsWarnedSerial = -1;
    QHash<QString, std::shared_ptr<Cursor>> m_cursors; // LOCAL cursors of the batch or body, by lower-case name
    // The views changed through (viewStandIn) found to bind, by database file and view id, with the
    // file's schema version then: not checked again while its tables keep their columns.
    QHash<QPair<QString, qint64>, qint64> m_boundViews;
    void checkViewBinds(const ObjectInfo &view, const QString &written, int line);
};

} // namespace localdb
