#pragma once

#include <functional>

#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/catalogue/UserTypes.h"
#include "platform/localdb/constraints/TableConstraints.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/tsql/SyntaxTree.h"

#include <initializer_list>

namespace localdb {

// Reads the declarative parts of DDL statements: module headers, data types, table and parameter
// lists, multi-part names. Throws ServerError (102/156 syntax, 2715 unknown type) on malformed
// input; the statement's end counts as "near" its last token.
class DefinitionParser
{
public:
    DefinitionParser(const QList<Token> &tokens, int end) : m_tokens(tokens), m_end(end) {}

    // tokens[first] is CREATE or ALTER of a procedure, view, function or trigger, whose text runs
    // to the end; its grammar is checked (ServerError with the checker's error when it fails).
    ModuleHeader moduleHeader(int first);
    // The same, read off a tree already built over these tokens (the checked batch's): statement is
    // the module's statement node. Nothing is parsed again.
    ModuleHeader moduleHeader(const tsql::SyntaxTree &tree, int statement);
    // A one- to three-part name at i; i moves past it.
    QStringList name(int &i);
    // A data type at i with its size arguments; ordinal numbers it in the 2715 message. A name no
    // system type has may be a user-defined type of the running batch's database (UserTypes.h):
    // typeNotNull then tells whether it was declared NOT NULL.
    ResolvedType type(int &i, int ordinal, bool *typeNotNull = nullptr);
    // "( column definitions and constraints )" at i; i moves past the closing parenthesis.
    QList<ColumnDef> tableColumns(int &i);
    // One column definition at i, up to the "," or ")" after it or the statement's end.
    ColumnDef column(int &i, int colid);
    // The constraints tableColumns() and column() have read, column-level ones first per column.
    const QList<TableConstraint> &constraints() const { return m_constraints; }

    [[noreturn]] void failAt(int i) const;
    const Token &at(int i) const;
    bool atEnd(int i) const { return i >= m_end; }
    void expectSymbol(int &i, const char *symbol) const;
    // Runs item for each element of a comma-separated list starting at i; item moves i past its
    // element.
    void eachListItem(int &i, const std::function<void()> &item) const;
    // The words in order (FOR REPLICATION, AS ...); i moves past them.
    void expectWords(int &i, std::initializer_list<const char *> words) const;
    // name [, name ...] up to the end of the statement.
    QList<QStringList> nameList(int &i);
    // A DEFAULT's value as SQLite SQL when it is a constant (or the current time); "" otherwise.
    QString constantDefault(int i) const;
    // Columns read from here on may have a DEFAULT that is an expression and may be computed: the
    // caller translates them (translateDefaults, typeComputedColumns, DdlExpressions.h). Without
    // this both are refused.
    void acceptExpressions() { m_expressionDefaults = true; }

private:
    ModuleHeader readHeader(const tsql::SyntaxTree &tree, int statement, const QList<Token> &treeTokens, int offset);
    ColumnDef parameter(int i, int end, int colid);
    static std::optional<UserType> userType(const QStringList &parts);
    void returns(int i, ModuleHeader &h);

    const QList<Token> &m_tokens;
    int m_end;
    QList<TableConstraint> m_constraints;
    bool m_expressionDefaults = false;
};

} // namespace localdb
