#pragma once

#include "platform/tsql/BatchStatement.h"
#include "platform/tsql/SyntaxError.h"
#include "platform/tsql/TokenList.h"

#include <QList>
#include <optional>
#include <vector>

namespace tsql {

// A recursive-descent parser over the tokens of one batch. It builds no tree: it accepts or
// rejects, and records the top-level statements. The first fault ends parsing.
//
// Where a fault is reported: at the token that cannot continue the grammar. When the batch ends
// too early the fault is reported at the last token of the batch as 102 "Incorrect syntax near
// '<last token>'." on that token's line, even when that token is a keyword: SQL Server names the
// last token it read for a batch that stops short (a missing END reads "near 'END'").
// A lexical fault (unclosed quote or comment) is reported only if the grammar holds up to the
// point where the lexer stopped. Tokens are named by their value: names without brackets, strings
// without quotes; a reserved keyword is printed as written in the batch (message 156).
class Parser
{
public:
    Parser(const TokenList &tokens, const std::optional<SyntaxError> &lexError);

    // Parses the whole batch; returns the first fault or nullopt.
    std::optional<SyntaxError> parse();
    const QList<BatchStatement> &statements() const { return m_statements; }

private:
    struct Failure
    {
        SyntaxError error;
    };

    // Counts one level of nesting (parentheses, blocks) for as long as it lives. Deeper than
    // kMaxNesting is refused with message 191 instead of exhausting the stack.
    class Nesting
    {
    public:
        explicit Nesting(Parser &parser);
        ~Nesting() { --m_parser.m_nesting; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &m_parser;
    };
    static constexpr int kMaxNesting = 200;

    // Tokens (ParserCore.cpp)
    // The records of the tokens; m_tokens[i] gives a token with texts of its own, for the places
    // that need its texts rather than its kind.
    const TokenRecord &cur() const { return m_tokens.record(m_pos); }
    const TokenRecord &at(int ahead) const;
    QStringView text(const TokenRecord &t) const { return m_tokens.text(t); }
    QString upper(const TokenRecord &t) const { return m_tokens.upper(t); }
    void advance();
    bool followsSemicolon() const;
    bool atEnd() const { return cur().kind == TokenKind::End; }
    bool isWord(const char *upper, int ahead = 0) const;
    bool acceptWord(const char *upper);
    void expectWord(const char *upper);
    bool isOp(const char *op, int ahead = 0) const;
    bool acceptOp(const char *op);
    void expectOp(const char *op);
    bool isName(int ahead = 0) const;
    bool isAssignment(int ahead = 0) const;
    void expectAssignment();
    bool isJoinedOp(const char *first, const char *second, int ahead = 0) const;
    void expectString();
    [[noreturn]] void fail() const;
    [[noreturn]] void failWith(int number, const QString &text, int line) const;
    void requireBatchStart(const char *statement, int line) const;
    void skipBalanced();

    // Statements (ParserCore.cpp, ParserStatements.cpp)
    StatementKind parseStatement();
    int parseStatementList(bool stopAtEnd);
    void parseBlockOrStatement();
    StatementKind parseBegin();
    StatementKind parseDeclare();
    void parseCursorRest();
    StatementKind parseSet();
    StatementKind parseIf();
    StatementKind parseWhile();
    StatementKind parseReturn();
    StatementKind parseExecute();
    void parseExecuteArguments();
    bool parseExecuteArgument();
    void parseExecuteOptions();
    bool startsExecuteArgument() const;
    StatementKind parseRaiserror();
    StatementKind parseThrow();
    StatementKind parseTransaction(StatementKind kind);
    StatementKind parseCursorStatement(StatementKind kind);
    StatementKind parseFetch();
    void parseCursorName();
    StatementKind parseWaitFor();
    StatementKind parseReceive();
    StatementKind parsePermission(StatementKind kind);
    void parsePermissionList();
    void parsePrincipalList();
    StatementKind parseExecuteAs();

    // Names and types (ParserCore.cpp)
    void parseIdentifier();
    void checkIdentifierLength() const;
    void parseObjectName();
    void parseTableName(int maxPrefixes);
    void parseNameList();
    void parseDataType();
    bool parseAlias(bool allowString);

    // Expressions (ParserExpressions.cpp)
    void parseScalar();
    void continueScalar();
    void parsePrimary();
    void parseNameOrCall();
    int parseCallArguments(const QString &function);
    struct BuiltIn;
    static const BuiltIn *builtInOf(const QString &function);
    void checkArgumentCount(const TokenRecord &function, const BuiltIn *builtIn, int count) const;
    void parseMethodCalls();
    bool parseOver();
    bool parseWindowSpecification();
    void parseTrim();
    void parseJsonConstructor(const QString &function);
    void parseOdbcEscape();
    void parseCase();
    void parseCast();
    void parseConvert();
    void parseCondition();
    void parsePredicate();
    void parseGraphMatch();
    bool parsePredicateTail(bool required);
    bool parseConditionOrScalar();
    void continueCondition();
    void parseScalarList();
    bool isComparison() const;
    bool isUpdatedColumnTest() const;
    bool startsScalar() const;

    // Queries (ParserSelect.cpp)
    // What the ORDER BY rule of nested queries needs to know of a query expression.
    struct QueryShape
    {
        const TokenRecord *orderBy = nullptr; // its ORDER keyword, if it has one
        bool limited = false;                 // TOP, OFFSET or FOR XML/JSON make an ORDER BY meaningful
    };
    bool startsQuery(int ahead = 0) const;
    QueryShape parseQueryExpression();
    void parseSubquery();
    bool parseQueryTerm();
    bool parseQueryBlock();
    void parseTop();
    void parseGroupBy();
    void parseGroupingElement();
    void parseWindowClause();
    void parseSystemTime();
    void parseCursorUpdatability();
    void parseSelectItem();
    int qualifiedStarLength() const;
    void parseFrom();
    void parseTableSource();
    void parseTablePrimary();
    bool parseJoin();
    bool startsTableHints() const;
    void parseRowsetArguments();
    void parseTableHints();
    void parseOrderBy();
    void parseForClause();
    void parseCommonTableExpressions();
    void parseCommonTableExpressionList();
    StatementKind parseWith();
    StatementKind parseDataChange();

    // Data changes (ParserDml.cpp)
    StatementKind parseInsert();
    StatementKind parseUpdate();
    StatementKind parseDelete();
    StatementKind parseMerge();
    void parseDmlTarget();
    void parseOutput();
    void parseAssignments();
    void parseValues();
    void parseDmlTail();
    void parseOptionClause();

    // Definitions (ParserDdl.cpp; tables in ParserTables.cpp)
    StatementKind parseCreate();
    StatementKind parseAlter();
    StatementKind parseDrop();
    StatementKind parseTruncate();
    StatementKind parseDbcc();
    StatementKind parseTriggerSwitch();
    void parseNameOrAll();
    void parseCreateTable();
    void parseTableElements();
    void parseTableElement();
    void parseColumnDefinition();
    bool parseColumnConstraint();
    void parseTableConstraint();
    void parseReferences();
    void parseCheckCondition();
    void parseDefaultValue();
    void acceptNotForReplication();
    void parseIndexColumns();
    void parseStorageClauses();
    void parseFileGroup();
    // An INDEX inside a table definition: on its column, or on columns of the table it lists.
    enum class IndexScope { Column, Table };
    void parseInlineIndex(IndexScope scope);
    void parseIndexTail();
    void parsePeriod();
    void parseAlterTable();
    void parseCreateIndex();
    void parseCreateUser();
    void parseCreateLogin();
    void parseCreateLoginOptions();
    void parseCreateType();
    void parseSequenceOptions();
    StatementKind parseAlterDatabase();
    StatementKind parseCreatePartition();
    StatementKind parseUpdateStatistics();
    StatementKind parseImplicitExecute();

    // Administration (ParserAdmin.cpp)
    void parseOptionValues();
    StatementKind parseCreateDatabase();
    StatementKind parseBackupOrRestore();
    StatementKind parseBeginDialog();
    StatementKind parseConversation();
    StatementKind parseKeyStatement();
    StatementKind parseAlterLogin();
    StatementKind parseCreateCatalogued();

    // Routines (ParserRoutines.cpp)
    StatementKind parseRoutine(bool alter, int createLine);
    void parseProcedure();
    void parseParameter(bool routineIsFunction);
    void parseRoutineOptions();
    void parseView();
    void parseFunction();
    void parseTrigger();
    void parseRoutineBody();
    bool acceptExternalName();
    void expectEndOfBatch();

    const TokenList &m_tokens;
    const std::optional<SyntaxError> &m_lexError;
    int m_pos = 0;
    int m_last = 0;       // index of the End token
    int m_depth = 0;      // nesting of statement lists
    int m_blockDepth = 0; // nesting of IF, WHILE and BEGIN ... END bodies
    int m_nesting = 0;    // nesting of parentheses and statements, see Nesting
    // Found once for the whole batch, so that looking ahead over parentheses costs no rescan at
    // each level: for every "(", in batch order, its matching ")" (m_last when it has none) and the
    // first token after it that is not "(". Kept for the parentheses only: a batch holds millions of
    // tokens.
    struct Parenthesis
    {
        int open;
        int closing;
        int inner;
    };
    std::vector<Parenthesis> m_parentheses;
    const Parenthesis *parenthesisAt(int index) const;
    bool m_firstStatement = true;
    bool m_terminated = true;  // the statement being parsed opens its list or follows a semicolon
    bool m_scalarOnly = false; // inside a CHECK or DEFAULT constraint, where no subquery may stand
    QList<BatchStatement> m_statements;
};

} // namespace tsql
