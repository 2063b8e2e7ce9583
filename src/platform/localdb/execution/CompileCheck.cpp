// The names the server resolves when it compiles a batch, before any statement runs: a column that
// a table existing at that moment lacks is 207 and the batch runs none of its statements. What the
// server resolves only when the statement runs (deferred name resolution) is left to the run:
// statements naming a table that does not exist yet (a temporary table the session has is compiled
// against as any table is), a table variable, a table the batch itself creates, alters or drops,
// and statements calling user functions, which the check does not run.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/catalogue/UserTypes.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/StatementTree.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/execution/ViewBinding.h"
#include "platform/localdb/query/GroupingCheck.h"
#include "platform/localdb/query/ModuleQuery.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/query/SequenceUses.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"

#include <QVarLengthArray>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>

namespace localdb {

namespace {

// What the server refuses when it compiles a statement whose names have bound: a grouped query's
// columns neither grouped nor aggregated (8120, 8121, 8127) and a subquery of several columns
// read as one value (116).
void checkCompiledShapes(const QList<Token> &tokens, const QList<const Statement *> &compiled)
{
    for (const Statement *s : compiled) {
        if (s->kind == Statement::Select)
            checkGrouping(tokens, s->first, s->end);
        if (s->kind == Statement::Select || s->kind == Statement::Dml) {
            checkSingleColumnSubqueries(tokens, s->first, s->end);
            checkSequenceUses(tokens, s->first, s->end);
        }
    }
}

// The statements and every statement inside them (blocks, IF, WHILE, TRY ... CATCH), in source
// order.
void flatten(const QList<Statement> &statements, QList<const Statement *> &out)
{
    for (const Statement &s : statements) {
        out << &s;
        // A module's body is compiled when the module is created (checkModuleNames).
        if (s.kind != Statement::Create && s.kind != Statement::Alter)
            flatten(s.children, out);
    }
}

// The lower-case parts of the object names a DDL statement of the batch creates, alters or drops:
// statements naming one of them are resolved only when they run.
QSet<QString> changedNames(const tsql::SyntaxTree &tree, const QList<Token> &tokens,
                           const QList<const Statement *> &statements)
{
    QSet<QString> names;
    for (const Statement *s : statements) {
        if (s->kind != Statement::Create && s->kind != Statement::Alter && s->kind != Statement::Drop)
            continue;
        if (s->node < 0) { // no tree to read the names from: every name of the statement
            for (int k = s->first; k < s->end; ++k) {
                if (tokens[k].isNamePart())
                    names << tokens[k].value().toLower();
            }
            continue;
        }
        for (const int name : tree.children(s->node, tsql::NodeKind::Name)) {
            for (const QString &part : tsql::SyntaxTree::nameParts(tokens, tree[name]))
                names << part.toLower();
        }
    }
    return names;
}

// The name of the temporary table s creates (CREATE TABLE #name, SELECT ... INTO #name), if any.
const Token *createdTemporaryTable(const QList<Token> &tokens, const Statement &s)
{
    if (s.kind == Statement::Create && s.end - s.first >= 3 && tokens[s.first + 1].isWord("TABLE"))
        return TempTables::isTemporary(tokens[s.first + 2].value()) ? &tokens[s.first + 2] : nullptr;
    if (s.kind != Statement::Select)
        return nullptr;
    int depth = 0;
    for (int k = s.first; k + 1 < s.end; ++k) {
        depth += tokens[k].isOperator("(") ? 1 : tokens[k].isOperator(")") ? -1 : 0;
        if (depth == 0 && tokens[k].isWord("INTO") && TempTables::isTemporary(tokens[k + 1].value()))
            return &tokens[k + 1];
    }
    return nullptr;
}

// A batch or module creates each temporary table once: a second CREATE TABLE or SELECT INTO of the
// name, after a DROP or in another branch as well, is 2714 when it is compiled, before any
// statement runs.
void checkTemporaryTablesCreatedOnce(const QList<Token> &tokens, const QList<const Statement *> &all)
{
    QSet<QString> created;
    for (const Statement *s : all) {
        const Token *name = createdTemporaryTable(tokens, *s);
        if (!name)
            continue;
        const QString key = name->value().toLower();
        if (created.contains(key))
            raise(Messages::objectExists(name->line, name->value(), Messages::NewObject::Table));
        created.insert(key);
    }
}

// A module's parameters (and a function's return table), in its header [first, end), are named
// once each.
void checkParametersNamedOnce(const QList<Token> &tokens, int first, int end)
{
    // A header names a few: compared pairwise, nothing is allocated for a module's creation.
    QVarLengthArray<const Token *, 16> named;
    for (int k = first; k < end; ++k) {
        const Token &t = tokens[k];
        if (t.kind != tsql::TokenKind::Variable)
            continue;
        for (const Token *earlier : named)
            if (earlier->text.compare(t.text, Qt::CaseInsensitive) == 0)
                raise(Messages::variableDeclaredTwice(t.line, t.text));
        named.append(&t);
    }
}

// UPDATE(column) in a trigger's body [first, end) names a column of the trigger's table, which the
// server resolves when it creates the trigger (207 otherwise).
void checkUpdatedColumnsExist(Catalogue &cat, const ModuleHeader &h, const QList<Token> &tokens, int first, int end)
{
    const auto table = cat.resolve(h.tableParts);
    if (!table || table->xtype != QLatin1String("U"))
        return;
    QList<ColumnDef> columns;
    for (int k = first; k + 3 < end; ++k) {
        if (!tokens[k].isWord("UPDATE") || !tokens[k + 1].isOperator("(") || !tokens[k + 2].isNamePart() ||
            !tokens[k + 3].isOperator(")") || (k + 4 < end && tokens[k + 4].isWord("SET")))
            continue;
        if (columns.isEmpty())
            columns = cat.columns(table->id);
        const QString name = tokens[k + 2].value();
        if (std::none_of(columns.cbegin(), columns.cend(),
                         [&](const ColumnDef &c) { return c.name.compare(name, Qt::CaseInsensitive) == 0; }))
            raise(Messages::invalidColumnName(tokens[k + 2].line, name));
    }
}

} // namespace

void BatchExecutor::checkDeclaredOnce(const QList<Statement> &statements, const QStringList &parameters) const
{
    QList<const Statement *> all;
    flatten(statements, all);
    checkTemporaryTablesCreatedOnce(m_tokens, all);
    // Where the names of DECLARE statements stand: the first word, and each one after a comma
    // outside parentheses.
    QSet<int> declarations;
    for (const Statement *s : std::as_const(all)) {
        if (s->kind != Statement::Declare || !isVariable(m_tokens[s->first + 1]))
            continue;
        int depth = 0;
        for (int k = s->first + 1; k < s->end; ++k) {
            const Token &t = m_tokens[k];
            depth += t.isOperator("(") ? 1 : t.isOperator(")") ? -1 : 0;
            if (t.kind == tsql::TokenKind::Variable &&
                (k == s->first + 1 || (depth == 0 && m_tokens[k - 1].isOperator(","))))
                declarations.insert(k);
        }
    }
    QSet<QString> declared;
    for (const QString &p : parameters)
        declared.insert(p.toLower());
    // In the order written; a module's body (compiled when it is created) and a statement this
    // engine does not read are passed over.
    for (const Statement &s : statements) {
        if (s.kind == Statement::Create || s.kind == Statement::Alter || s.kind == Statement::Unsupported)
            continue;
        bool exec = s.implicitExec;
        for (int k = s.first; k < s.end; ++k) {
            const Token &t = m_tokens[k];
            exec = exec || t.isWord("EXEC") || t.isWord("EXECUTE");
            if (t.kind != tsql::TokenKind::Variable)
                continue;
            const QString key = t.text.toLower();
            if (declarations.contains(k)) {
                if (declared.contains(key))
                    raise(Messages::variableDeclaredTwice(t.line, t.text));
                declared.insert(key);
            } else if (!declared.contains(key) && !(m_variables && m_variables->find(t.text)) &&
                       !(m_variables && !m_variables->table(t.text).isEmpty()) && readsAsScalar(k, exec)) {
                raise(Messages::error(137, 15, t.line,
                                      QStringLiteral("Must declare the scalar variable \"%1\".").arg(t.text)));
            }
        }
    }
}

bool BatchExecutor::readsAsScalar(int k, bool afterExec) const
{
    // A procedure's parameter named in EXEC (@name = value) is no variable; a table or cursor
    // variable is named after these words, and is left to the statement when it runs.
    if (afterExec && k + 1 < m_tokens.size() && m_tokens[k + 1].isOperator("=") && k > 0 &&
        !m_tokens[k - 1].isWord("EXEC") && !m_tokens[k - 1].isWord("EXECUTE"))
        return false;
    if (k == 0)
        return true;
    const Token &before = m_tokens[k - 1];
    for (const char *word : {"FROM", "JOIN", "INTO", "UPDATE", "INSERT", "DELETE", "MERGE", "USING", "APPLY", "OPEN",
                             "CLOSE", "DEALLOCATE", "TABLE"}) {
        if (before.isWord(word))
            return false;
    }
    return true;
}

Variables BatchExecutor::compileTimeVariables(const QList<const Statement *> &statements, const Variables &known) const
{
    // The variables the batch declares, with their types and without values: the translation of a
    // statement reads their types, never their values, since the check only compiles it.
    Variables variables = known;
    for (const Statement *s : statements) {
        if (s->kind != Statement::Declare || !isVariable(m_tokens[s->first + 1]))
            continue;
        try {
            DefinitionParser p(m_tokens, s->end);
            int i = s->first + 1;
            int ordinal = 0;
            while (i < s->end && isVariable(p.at(i))) {
                const int declaredAt = i;
                const Token &name = p.at(i++);
                if (p.at(i).isWord("AS"))
                    ++i;
                if (p.at(i).isWord("TABLE") || p.at(i).isWord("CURSOR"))
                    break;
                const ResolvedType type = p.type(i, ++ordinal);
                if (!UserTypes::isTableType(type)) // a table variable is declared when it runs
                    variables.declare(name.text, type, declaredAt, name.line);
                for (int depth = 0; i < s->end && !(depth == 0 && m_tokens[i].isOperator(",")); ++i) {
                    if (m_tokens[i].isOperator("("))
                        ++depth;
                    else if (m_tokens[i].isOperator(")"))
                        --depth;
                }
                ++i;
            }
        } catch (const ServerError &) {
            // The run reports what is wrong with the declaration.
        }
    }
    return variables;
}

bool BatchExecutor::tablesExistNow(const Statement &s)
{
    // Every table it names (its target, its FROM clauses') must exist now: one that does not is
    // resolved when the statement runs. The syntax tree's names follow the statement's node.
    if (s.kind != Statement::Select && s.kind != Statement::Dml)
        return false;
    if (s.node >= 0) {
        const int end = m_tree[s.node].end;
        for (int n = s.node + 1; n < m_tree.size() && m_tree[n].first < end; ++n) {
            if (isTableName(n) && !existingTable(n))
                return false;
        }
    }
    return true;
}

bool BatchExecutor::isTableName(int node) const
{
    // The names after FROM, JOIN, a FROM list's comma and the verb of a change; the tree keeps
    // column names as names too.
    const tsql::SyntaxNode &n = m_tree[node];
    if (n.kind != tsql::NodeKind::Name || n.first == 0)
        return false;
    const Token &before = m_tokens[n.first - 1];
    return before.isWord("FROM") || before.isWord("JOIN") || before.isWord("UPDATE") || before.isWord("INTO") ||
           before.isWord("DELETE") || before.isWord("INSERT") ||
           (before.isOperator(",") && m_tree[n.parent].kind == tsql::NodeKind::Clause &&
            m_tree[n.parent].clause == tsql::ClauseKind::From);
}

bool BatchExecutor::existingTable(int node)
{
    // A temporary table the session has when the batch starts is compiled against, as a table is.
    const QStringList parts = tsql::SyntaxTree::nameParts(m_tokens, m_tree[node]);
    if (parts.size() == 1 && TempTables::isTemporary(parts.last()))
        return TempTables::exists(m_context, parts.last(), m_tokens[m_tree[node].first].line);
    return !parts.isEmpty() && !parts.last().startsWith(u'#') && !parts.last().startsWith(u'@') &&
           m_context.catalogue().resolve(parts);
}

bool BatchExecutor::resolvedAtCompile(const Statement &s, const QSet<QString> &changed)
{
    for (int k = s.first; k < s.end; ++k) {
        const Token &t = m_tokens[k];
        if (t.isNamePart() && changed.contains(t.value().toLower()))
            return false;
        // A user function's call: translating it may run its body.
        if (t.isNamePart() && k + 1 < s.end && m_tokens[k + 1].isOperator("(")) {
            QStringList parts{t.value()};
            for (int j = k - 1; j > s.first && m_tokens[j].isOperator(".") && m_tokens[j - 1].isNamePart(); j -= 2)
                parts.prepend(m_tokens[j - 1].value());
            if (const auto object = m_context.catalogue().resolve(parts); object && object->xtype != QLatin1String("U"))
                return false;
        }
    }
    return true;
}

std::optional<QString> BatchExecutor::compiledSql(const Statement &s, QueryTranslator &translator)
{
    const Token &verb = m_tokens[s.first];
    if (s.kind == Statement::Select)
        return verb.isWord("SELECT") && selectInto(s) < 0 ? std::optional(translator.translateSelect(s.first, s.end).sql)
                                                          : std::nullopt;
    if (s.kind != Statement::Dml || clauseStart(m_tree, s, tsql::ClauseKind::Output) >= 0 ||
        clauseStart(m_tree, s, tsql::ClauseKind::Execute) >= 0 || clauseStart(m_tree, s, tsql::ClauseKind::From) >= 0)
        return std::nullopt;
    for (int k = s.first; k < s.end; ++k) {
        if (m_tokens[k].isWord("CURRENT") || m_tokens[k].isWord("TOP"))
            return std::nullopt;
    }
    int i = s.first + 1;
    if (i < s.end && (m_tokens[i].isWord("INTO") || m_tokens[i].isWord("FROM")))
        ++i;
    if (i >= s.end || !m_tokens[i].isNamePart())
        return std::nullopt;
    const QString target = translator.userTable(i, s.end);
    if (i >= s.end)
        return verb.isWord("DELETE") ? std::optional(QStringLiteral("DELETE FROM ") + target) : std::nullopt;
    if (verb.isWord("INSERT"))
        return QStringLiteral("INSERT INTO ") + target + u' ' + translator.insertSource(i, s.end, target);
    if (verb.isWord("UPDATE") && m_tokens[i].isWord("SET"))
        return QStringLiteral("UPDATE ") + target + u' ' + translator.translateExpression(i, s.end);
    if (verb.isWord("DELETE") && m_tokens[i].isWord("WHERE"))
        return QStringLiteral("DELETE FROM ") + target + u' ' + translator.translateExpression(i, s.end);
    return std::nullopt;
}

void BatchExecutor::checkModuleNames(const Statement &s)
{
    // A view, procedure, function or trigger is compiled when it is created: a column its body
    // names that a table existing then lacks is refused, as a missing table is not.
    if (!s.header || s.node < 0)
        return;
    // Every message of a refusal names the module.
    const auto raiseInModule = [&](const ServerError &e) {
        const QStringList &parts = s.header->nameParts;
        const QString procedure = parts.isEmpty() ? QString() : parts.last();
        const QString schema = parts.size() >= 2 ? parts[parts.size() - 2] : QStringLiteral("dbo");
        ServerMessage m = e.message();
        m.procedure = procedure;
        m.schema = schema;
        QList<ServerMessage> more = followUps(e);
        for (ServerMessage &f : more) {
            f.procedure = procedure;
            f.schema = schema;
        }
        raiseFollowedBy(m, more);
    };
    const int body = s.header->xtype == QLatin1String("V") ? -1 : m_tree.clause(s.node, tsql::ClauseKind::Body);
    if (body >= 0) {
        QStringList parameters;
        for (const ColumnDef &p : s.header->parameters)
            parameters << p.name;
        try {
            checkParametersNamedOnce(m_tokens, s.first, m_tree[body].first);
            checkDeclaredOnce(statementsOf(m_tree, m_tokens, body), parameters);
            if (s.header->xtype == QLatin1String("TR")) {
                Catalogue cat = m_context.catalogue();
                checkUpdatedColumnsExist(cat, *s.header, m_tokens, m_tree[body].first, m_tree[body].end);
            }
        } catch (const ServerError &e) {
            raiseInModule(e);
        }
    }
    // Most modules are created before their tables or name none that exists: nothing to compile.
    bool any = false;
    for (int n = s.node + 1; !any && n < m_tree.size() && m_tree[n].first < m_tree[s.node].end; ++n)
        any = isTableName(n) && existingTable(n);
    if (!any)
        return;
    QList<Statement> statements;
    if (s.header->xtype == QLatin1String("V")) {
        Statement query = s; // the view's query: its clauses are the CREATE statement's node's
        query.kind = Statement::Select;
        query.first = s.header->bodyFirst;
        statements << query;
    } else if (body >= 0) {
        statements = statementsOf(m_tree, m_tokens, body);
    }
    Variables parameters;
    for (qsizetype k = 0; k < s.header->parameters.size(); ++k) {
        const ColumnDef &p = s.header->parameters[k];
        parameters.declare(p.name, p.type, -2 - int(k), s.header->nameLine);
    }
    try {
        checkCompiledNames(statements, parameters);
    } catch (const ServerError &e) {
        raiseInModule(e);
    }
}

void BatchExecutor::checkCompiledNames(const QList<Statement> &statements, const Variables &known,
                                       CompileScope scope)
{
    QList<const Statement *> all;
    flatten(statements, all);
    // A batch's first statement finds its own missing columns when it runs, before anything else
    // has: checking it first would only compile it twice. When a later one lacks a column, the
    // first one's are reported with it, as the server compiles the batch as a whole.
    const Statement *skipped = nullptr;
    if (scope == CompileScope::AfterFirstStatement && !all.isEmpty() &&
        (all.first()->kind == Statement::Select || all.first()->kind == Statement::Dml))
        skipped = all.takeFirst();
    // Only statements whose tables all exist are compiled now: most batches have none to check.
    QSet<const Statement *> candidates;
    for (const Statement *s : std::as_const(all)) {
        if (s->kind == Statement::Use)
            break;
        if (tablesExistNow(*s))
            candidates.insert(s);
    }
    if (candidates.isEmpty())
        return;
    const QSet<QString> changed = changedNames(m_tree, m_tokens, all);
    Variables variables = compileTimeVariables(all, known);
    Variables *own = std::exchange(m_variables, &variables);
    const auto restore = qScopeGuard([&] { m_variables = own; });
    QList<ServerMessage> missing;
    QList<const Statement *> compiled;
    for (const Statement *s : all) {
        // What follows USE is compiled in the other database, when USE has run.
        if (s->kind == Statement::Use)
            break;
        if (candidates.contains(s) && resolvedAtCompile(*s, changed)) {
            compiled << s;
            missing << missingColumns(*s);
            if (s->kind == Statement::Select && missing.isEmpty()) {
                if (const auto alias = groupedAliasError(m_context, m_variables, m_tokens, s->first, s->end))
                    missing << *alias;
            }
        }
    }
    if (missing.isEmpty()) {
        checkCompiledShapes(m_tokens, compiled);
        return;
    }
    if (skipped && tablesExistNow(*skipped) && resolvedAtCompile(*skipped, changed))
        missing = missingColumns(*skipped) + missing;
    raiseFollowedBy(missing.first(), missing.mid(1));
}

namespace {

// SQLite's words for a column a query names (with the qualifier it was named with, if any) and
// for one an INSERT's column list names.
const QRegularExpression &noColumnMessage()
{
    static const QRegularExpression noColumn(
        QStringLiteral("^(?:no such column: (.*\\.)?|table \\S+ has no column named )\"?([^\".]+)\"?$"));
    return noColumn;
}

// Whether t is the name name (a part of a name, in any case).
bool sameName(const Token &t, const QString &name)
{
    return t.isNamePart() && t.value().compare(name, Qt::CaseInsensitive) == 0;
}

// SQLite's words for a column name two sources of a query have: 209 at the line of the first
// unqualified use of the name.
std::optional<ServerMessage> ambiguousColumn(const QList<Token> &tokens, const Statement &s,
                                             const QString &sqliteMessage)
{
    static const QRegularExpression ambiguous(QStringLiteral("^ambiguous column name: (?:.*\\.)?([^.]+)$"));
    const QRegularExpressionMatch m = ambiguous.match(sqliteMessage);
    if (!m.hasMatch())
        return std::nullopt;
    const QString column = m.captured(1);
    int line = tokens[s.first].line;
    for (int k = s.first; k < s.end; ++k) {
        if (sameName(tokens[k], column) && !(k > s.first && tokens[k - 1].isOperator(".")) &&
            !(k + 1 < s.end && tokens[k + 1].isOperator("."))) {
            line = tokens[k].line;
            break;
        }
    }
    return Messages::ambiguousColumnName(line, column);
}

Token standIn(const Token &at, const QString &text, tsql::TokenKind kind)
{
    Token t = at;
    t.text = text;
    t.upper = kind == tsql::TokenKind::Word ? text.toUpper() : QString();
    t.kind = kind;
    t.reserved = kind == tsql::TokenKind::Word;
    return t;
}

// The first token of the dotted name whose last part is tokens[k].
int nameStart(const QList<Token> &tokens, int first, int k)
{
    while (k - 2 >= first && tokens[k - 1].isOperator(".") && tokens[k - 2].isNamePart())
        k -= 2;
    return k;
}

// The token of [first, end) that names column (its last part, not a function's or a qualifier's
// name), -1 for none.
int columnNamed(const QList<Token> &tokens, int first, int end, const QString &column)
{
    for (int k = first; k < end; ++k) {
        if (sameName(tokens[k], column) &&
            !(k + 1 < end && (tokens[k + 1].isOperator("(") || tokens[k + 1].isOperator("."))) &&
            !(k > first && tokens[k - 1].isWord("AS")))
            return k;
    }
    return -1;
}

// The name tokens[start..k] (a.b.c) put out of the way as ((NULL)): as many tokens, one value.
void nullInPlace(QList<Token> &tokens, int start, int k)
{
    const int parts = (k - start) / 2;
    for (int j = start; j <= k; ++j) {
        const int at = j - start;
        tokens[j] = at < parts   ? standIn(tokens[j], QStringLiteral("("), tsql::TokenKind::Operator)
                    : at > parts ? standIn(tokens[j], QStringLiteral(")"), tsql::TokenKind::Operator)
                                 : standIn(tokens[j], QStringLiteral("NULL"), tsql::TokenKind::Word);
    }
}

// The NULL nullInPlace put for the name start..k as 0, for a place that takes no NULL (SUM).
void zeroInPlace(QList<Token> &tokens, int start, int k)
{
    const int middle = start + (k - start) / 2;
    if (tokens[middle].isWord("NULL"))
        tokens[middle] = standIn(tokens[middle], QStringLiteral("0"), tsql::TokenKind::Integer);
}

// The names of a query from first in the order the server binds them: by the clause of the query
// they stand in (FROM with its joins, WHERE, GROUP BY, HAVING, the select list, ORDER BY), those
// of one clause as written.
void sortByClause(const QList<Token> &tokens, int first, QList<int> &names)
{
    const auto rank = [](const Token &t) {
        return t.isWord("FROM") ? 1 : t.isWord("WHERE") ? 2 : t.isWord("GROUP") ? 3 : t.isWord("HAVING") ? 4
               : t.isWord("SELECT")                                                   ? 5
               : t.isWord("ORDER")                                                    ? 6
                                                                                      : 0;
    };
    QHash<int, int> clauseOf;
    int depth = 0;
    int clause = 5;
    const int last = names.isEmpty() ? first : *std::max_element(names.cbegin(), names.cend());
    for (int k = first; k <= last; ++k) {
        depth += tokens[k].isOperator("(") ? 1 : tokens[k].isOperator(")") ? -1 : 0;
        if (depth == 0 && rank(tokens[k]) > 0)
            clause = rank(tokens[k]);
        clauseOf.insert(k, clause);
    }
    std::stable_sort(names.begin(), names.end(), [&](int a, int b) {
        return std::pair(clauseOf.value(a), a) < std::pair(clauseOf.value(b), b);
    });
}

} // namespace

std::optional<QList<ServerMessage>> viewBindingErrors(ExecutionContext &context, const ObjectInfo &view,
                                                      const QString &written, int line)
{
    std::optional<ModuleQuery> module = readModuleQuery(context, view.id, QStringLiteral("V"));
    if (!module)
        return std::nullopt;
    const QList<Token> original = module->tokens;
    QList<int> missing;
    // Each column SQLite names is put out of the way, as missingColumns does, until the query compiles.
    for (int round = 0; round < 64; ++round) {
        QString message;
        try {
            QueryTranslator translator(context, module->tokens);
            context.db().prepare(translator.translateSelect(module->first, module->end).sql);
            break;
        } catch (const SqliteError &e) {
            message = e.message().section(u'\n', 0, 0);
        } catch (const ServerError &) {
            return std::nullopt;
        }
        const QRegularExpressionMatch m = noColumnMessage().match(message);
        const int k = m.hasMatch() ? columnNamed(module->tokens, module->first, module->end, m.captured(2)) : -1;
        if (k < 0)
            return std::nullopt;
        missing << k;
        nullInPlace(module->tokens, nameStart(module->tokens, module->first, k), k);
    }
    if (missing.isEmpty())
        return std::nullopt;
    sortByClause(original, module->first, missing);
    QList<ServerMessage> errors;
    for (const int k : std::as_const(missing)) {
        ServerMessage error = Messages::invalidColumnName(original[k].line, original[k].value());
        error.procedure = view.name;
        error.schema = context.catalogue().schemaName(view.uid);
        errors << error;
    }
    return errors << Messages::error(4413, 16, line,
                                     QStringLiteral("Could not use view or function '%1' because of binding errors.")
                                         .arg(written));
}

namespace {

// The binding errors of the first view statement s reads that no longer binds (viewBindingErrors).
std::optional<QList<ServerMessage>> viewsBindingErrors(ExecutionContext &context, const QList<Token> &tokens,
                                                       const Statement &s)
{
    for (int k = s.first; k < s.end; ++k) {
        if (!tokens[k].isNamePart() || (k > s.first && tokens[k - 1].isOperator(".")))
            continue;
        QStringList parts{tokens[k].value()};
        int last = k;
        while (last + 2 < s.end && tokens[last + 1].isOperator(".") && tokens[last + 2].isNamePart()) {
            last += 2;
            parts << tokens[last].value();
        }
        if (last + 1 < s.end && tokens[last + 1].isOperator("("))
            continue;
        const std::optional<ObjectInfo> object = context.catalogue().resolve(parts);
        if (!object || object->xtype != QLatin1String("V"))
            continue;
        if (auto errors = viewBindingErrors(context, *object, parts.join(u'.'), tokens[k].line))
            return errors;
    }
    return std::nullopt;
}

// Whether the statement names qualifier.column.
bool namesQualified(const QList<Token> &tokens, const Statement &s, const QString &qualifier, const QString &column)
{
    for (int k = s.first + 2; k < s.end; ++k) {
        if (sameName(tokens[k], column) && tokens[k - 1].isOperator(".") && sameName(tokens[k - 2], qualifier))
            return true;
    }
    return false;
}

// Whether t, after a table's name, is its alias: a quoted name or a word that is neither reserved
// nor one of the unreserved words that may follow a table (MERGE's USING, OUTPUT, a WINDOW clause).
bool aliasWord(const Token &t)
{
    return t.kind == tsql::TokenKind::QuotedName ||
           (t.kind == tsql::TokenKind::Word && !t.reserved && !t.isWord("USING") && !t.isWord("OUTPUT") &&
            !t.isWord("WINDOW"));
}

// Whether qualifier (the parts written before a column: [schema.]table or an alias) names a source
// of the statement: a table not given an alias (its schema as written, dbo when unwritten), an
// alias (never schema-qualified), or inserted and deleted, which a trigger or OUTPUT clause reads
// without naming them. A name that stands nowhere but before a dot names none.
bool qualifierBinds(const QList<Token> &tokens, const Statement &s, const QStringList &qualifier)
{
    const QString &name = qualifier.last();
    if (qualifier.size() == 1 && (name.compare(QLatin1String("inserted"), Qt::CaseInsensitive) == 0 ||
                                  name.compare(QLatin1String("deleted"), Qt::CaseInsensitive) == 0))
        return true;
    for (int j = s.first; j < s.end; ++j) {
        if (!sameName(tokens[j], name) || (j + 1 < s.end && tokens[j + 1].isOperator(".")))
            continue;
        if (j + 1 < s.end && (tokens[j + 1].isWord("AS") || aliasWord(tokens[j + 1])))
            continue; // a table given an alias is known by its alias only
        const bool written = j - 2 >= s.first && tokens[j - 1].isOperator(".");
        if (qualifier.size() == 1)
            return true;
        const QString &schema = qualifier[qualifier.size() - 2];
        const bool alias = j > s.first && (tokens[j - 1].isWord("AS") || aliasWord(tokens[j - 1]));
        if (written ? sameName(tokens[j - 2], schema)
                    : !alias && schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The parts of the name whose last part is at k, from start.
QStringList nameParts(const QList<Token> &tokens, int start, int k)
{
    QStringList parts;
    for (int j = start; j <= k; j += 2)
        parts << tokens[j].value();
    return parts;
}

ServerMessage unboundName(const QStringList &parts, int line)
{
    return Messages::error(4104, 16, line,
                           QStringLiteral("The multi-part identifier \"%1\" could not be bound.").arg(parts.join(u'.')));
}

// 207 for the column named at k, or 4104 when it is qualified ([start, k) its qualifiers) with a
// name that binds to no source of the statement (qualifierBinds).
ServerMessage missingColumn(const QList<Token> &tokens, const Statement &s, int start, int k)
{
    const QStringList parts = nameParts(tokens, start, k);
    if (start < k && !qualifierBinds(tokens, s, parts.mid(0, parts.size() - 1)))
        return unboundName(parts, tokens[start].line);
    return Messages::invalidColumnName(tokens[k].line, tokens[k].value());
}

// Whether the statement has a name token (a bracketed or quoted identifier) that is name whole.
bool namesWhole(const QList<Token> &tokens, const Statement &s, const QString &name)
{
    for (int k = s.first; k < s.end; ++k) {
        if (tokens[k].isNamePart() && tokens[k].value().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int insertSourceStart(const QList<Token> &tokens, const Statement &s)
{
    int start = s.end;
    topLevel(tokens, s.first, s.end, [&](int k) {
        const Token &t = tokens[k];
        if (!t.isWord("VALUES") && !t.isWord("SELECT") && !t.isWord("EXEC") && !t.isWord("EXECUTE") &&
            !t.isWord("DEFAULT"))
            return true;
        start = k;
        return false;
    });
    return start;
}

} // namespace

bool BatchExecutor::namesMissingColumn(const QString &sqliteMessage)
{
    return noColumnMessage().match(sqliteMessage.section(u'\n', 0, 0)).hasMatch();
}

QList<ServerMessage> BatchExecutor::unboundQualifiers(const Statement &s, const QString &sqliteMessage)
{
    const QRegularExpressionMatch m = noColumnMessage().match(sqliteMessage.section(u'\n', 0, 0));
    if (!m.hasMatch() || m.captured(1).isEmpty())
        return {};
    QList<int> references;
    QHash<int, int> starts;
    bool named = false;
    for (int k = s.first + 2; k < s.end; ++k) {
        if (!m_tokens[k].isNamePart() || !m_tokens[k - 1].isOperator(".") ||
            (k + 1 < s.end && (m_tokens[k + 1].isOperator(".") || m_tokens[k + 1].isOperator("("))))
            continue;
        const int start = nameStart(m_tokens, s.first, k);
        const QStringList parts = nameParts(m_tokens, start, k);
        if (qualifierBinds(m_tokens, s, parts.mid(0, parts.size() - 1)) || m_context.catalogue().resolve(parts))
            continue;
        references << k;
        starts.insert(k, start);
        named = named || sameName(m_tokens[k], m.captured(2));
    }
    if (!named)
        return {};
    sortByBinding(s, references);
    QList<ServerMessage> messages;
    for (const int k : std::as_const(references))
        messages << unboundName(nameParts(m_tokens, starts[k], k), m_tokens[starts[k]].line);
    return messages;
}

QList<ServerMessage> BatchExecutor::missingColumns(const Statement &s)
{
    // SQLite names one missing column a time: each one it names is put out of the way (a NULL in
    // its place, the row id in an INSERT's column list or as an UPDATE's target, the same number
    // of tokens so that the syntax tree still fits) and the statement compiled again, until it compiles or fails for
    // another reason.
    QList<Token> original = m_tokens;
    std::swap(m_tokens, original);
    const auto restore = qScopeGuard([&] { std::swap(m_tokens, original); });
    // A compound assignment (SET n += 1) names its column as = does; the translation of the check
    // takes only =.
    for (int k = s.first; k < s.end; ++k) {
        if (m_tokens[k].isAssignment() && !m_tokens[k].isOperator("="))
            m_tokens[k] = standIn(m_tokens[k], QStringLiteral("="), tsql::TokenKind::Operator);
    }
    QList<int> references; // the last part of each missing column's name
    QHash<int, int> starts; // and where that name begins
    QString firstMissing;
    bool zeroStandIns = false;
    const int listEnd = insertSourceStart(m_tokens, s);
    for (int round = 0; round < 256; ++round) {
        QString message;
        try {
            QueryTranslator translator(m_context, m_tokens, m_variables);
            const std::optional<QString> sql = compiledSql(s, translator);
            if (!sql)
                break;
            m_context.db().prepare(*sql);
            break;
        } catch (const SqliteError &e) {
            message = e.message().section(u'\n', 0, 0);
        } catch (const ServerError &e) {
            // A name the translator itself finds missing, or UNPIVOT's columns of different types
            // (which the server finds when it derives the types); anything else is the run's to report.
            if ((e.message().number == 207 && references.isEmpty()) || e.message().number == 8167)
                return {e.message()};
            // SUM or AVG of a stand-in NULL is 8117: the stand-ins become 0 and the rest of the
            // missing names are looked for as before.
            if (e.message().number != 8117 || references.isEmpty() || zeroStandIns)
                break;
            zeroStandIns = true;
            for (const int k : std::as_const(references))
                zeroInPlace(m_tokens, starts.value(k, k), k);
            continue;
        }
        const QRegularExpressionMatch m = noColumnMessage().match(message);
        if (!m.hasMatch()) {
            // A computed column written to is refused when the statement compiles, as a missing one.
            const auto computed = Messages::computedColumnWritten(original[s.first].line, message);
            if (computed && references.isEmpty() && firstMissing.isEmpty())
                return {*computed};
            // A name two sources of the statement have binds to neither: 209 when the batch
            // compiles, before any statement of it runs.
            if (references.isEmpty() && firstMissing.isEmpty())
                if (const std::optional<ServerMessage> ambiguous = ambiguousColumn(m_tokens, s, message))
                    return {*ambiguous};
            break;
        }
        QString column = m.captured(2);
        bool qualified = !m.captured(1).isEmpty();
        // [a.b] is one name with a dot in it, which SQLite's message writes as a qualified one.
        if (const QString whole = m.captured(1) + column; qualified && namesWhole(m_tokens, s, whole)) {
            column = whole;
            qualified = false;
        }
        if (firstMissing.isEmpty())
            firstMissing = column;
        const bool inList = message.startsWith(QLatin1String("table "));
        // SQLite's qualifier, where the statement writes it so, tells x.a from t.a.
        const QString qualifier = m.captured(1).chopped(qMin<qsizetype>(1, m.captured(1).size())).section(u'.', -1);
        const bool narrowed = qualified && namesQualified(m_tokens, s, qualifier, column);
        const qsizetype before = references.size();
        for (int k = s.first; k < s.end; ++k) {
            const Token &t = m_tokens[k];
            // A name put out of the way stands as NULL, which SQLite may go on to miss where a name
            // must stand (PIVOT's FOR): it is the same reference, not another.
            if (references.contains(k) || !t.isNamePart() || t.value().compare(column, Qt::CaseInsensitive) != 0 ||
                (k + 1 < s.end && (m_tokens[k + 1].isOperator("(") || m_tokens[k + 1].isOperator("."))) ||
                (k > s.first && m_tokens[k - 1].isWord("AS")) || (inList && k >= listEnd))
                continue;
            const int start = nameStart(m_tokens, s.first, k);
            if ((start < k) != qualified || (narrowed && !sameName(m_tokens[k - 2], qualifier)))
                continue;
            references << k;
            starts.insert(k, start);
            const bool assigned = k + 1 < s.end && m_tokens[k + 1].isAssignment() && k > s.first &&
                                  (m_tokens[k - 1].isWord("SET") || m_tokens[k - 1].isOperator(","));
            if (inList || (assigned && start == k)) {
                m_tokens[k] = standIn(m_tokens[k], QStringLiteral("rowid"), tsql::TokenKind::Word);
                continue;
            }
            nullInPlace(m_tokens, start, k);
            if (zeroStandIns)
                zeroInPlace(m_tokens, start, k);
        }
        if (references.size() == before)
            break;
    }
    if (references.isEmpty()) {
        if (firstMissing.isEmpty())
            return {};
        if (const auto errors = viewsBindingErrors(m_context, original, s))
            return *errors;
        return {Messages::invalidColumnName(original[s.first].line, firstMissing)};
    }
    sortByBinding(s, references);
    QList<ServerMessage> messages;
    for (const int k : std::as_const(references))
        messages << missingColumn(original, s, starts.value(k, k), k);
    return messages;
}

void BatchExecutor::sortByBinding(const Statement &s, QList<int> &references) const
{
    // The server binds a query's clauses in the order they are logically processed (FROM with its
    // joins, WHERE, GROUP BY, HAVING, the select list, ORDER BY) and reports the names it misses
    // as it meets them; the terms of a UNION and the clauses of one kind in the order written.
    const auto rank = [](tsql::ClauseKind clause) {
        switch (clause) {
        case tsql::ClauseKind::From:
            return 1;
        case tsql::ClauseKind::Where:
            return 2;
        case tsql::ClauseKind::GroupBy:
            return 3;
        case tsql::ClauseKind::Having:
            return 4;
        case tsql::ClauseKind::OrderBy:
            return 6;
        case tsql::ClauseKind::Output:
            return 7;
        default:
            return 5;
        }
    };
    // For each reference, the clauses and query blocks around it, outermost first.
    QHash<int, QList<std::pair<int, int>>> paths;
    for (const int k : std::as_const(references)) {
        QList<std::pair<int, int>> path;
        if (s.node >= 0) {
            const int end = m_tree[s.node].end;
            for (int n = s.node + 1; n < m_tree.size() && m_tree[n].first < end; ++n) {
                const tsql::SyntaxNode node = m_tree[n];
                if (node.first > k || node.end <= k)
                    continue;
                if (node.kind == tsql::NodeKind::QueryBlock)
                    path.append({0, node.first});
                else if (node.kind == tsql::NodeKind::Clause)
                    path.append({rank(node.clause), node.first});
            }
        }
        path.append({0, k});
        paths.insert(k, path);
    }
    std::stable_sort(references.begin(), references.end(),
                     [&](int a, int b) { return paths.value(a) < paths.value(b); });
}

} // namespace localdb
