// The names the server resolves when it compiles a batch, before any statement runs: a column that
// a table existing at that moment lacks is 207 and the batch runs none of its statements. What the
// server resolves only when the statement runs (deferred name resolution) is left to the run:
// statements naming a table that does not exist yet, a temporary table or table variable, a table
// the batch itself creates, alters or drops, and statements calling user functions, which the
// check does not run.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/StatementTree.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>

namespace localdb {

namespace {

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


} // namespace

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
                variables.declare(name.text, p.type(i, ++ordinal), declaredAt, name.line);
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
    const QStringList parts = tsql::SyntaxTree::nameParts(m_tokens, m_tree[node]);
    return !parts.isEmpty() && !parts.last().startsWith(u'#') && !parts.last().startsWith(u'@') &&
           m_context.catalogue().resolve(parts);
}

bool BatchExecutor::resolvedAtCompile(const Statement &s, const QSet<QString> &changed)
{
    for (int k = s.first; k < s.end; ++k) {
        const Token &t = m_tokens[k];
        if (t.text.startsWith(u'#') || (t.isNamePart() && changed.contains(t.value().toLower())))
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
    } else if (const int body = m_tree.clause(s.node, tsql::ClauseKind::Body); body >= 0) {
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
        ServerMessage m = e.message();
        m.procedure = s.header->nameParts.isEmpty() ? QString() : s.header->nameParts.last();
        throw ServerError(m);
    }
}

void BatchExecutor::checkCompiledNames(const QList<Statement> &statements, const Variables &known,
                                       CompileScope scope)
{
    QList<const Statement *> all;
    flatten(statements, all);
    // A batch's first statement finds its own missing columns when it runs, before anything else
    // has: checking it first would only compile it twice.
    if (scope == CompileScope::AfterFirstStatement && !all.isEmpty() &&
        (all.first()->kind == Statement::Select || all.first()->kind == Statement::Dml))
        all.removeFirst();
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
    // SQLite's words for a column a query names and one an INSERT's column list names.
    static const QRegularExpression noColumn(
        QStringLiteral("^(?:no such column: (?:.*\\.)?|table \\S+ has no column named )\"?([^\".]+)\"?$"));
    for (const Statement *s : all) {
        // What follows USE is compiled in the other database, when USE has run.
        if (s->kind == Statement::Use)
            return;
        if (!candidates.contains(s) || !resolvedAtCompile(*s, changed))
            continue;
        QString column;
        try {
            QueryTranslator translator(m_context, m_tokens, m_variables);
            if (const std::optional<QString> sql = compiledSql(*s, translator))
                m_context.db().prepare(*sql);
        } catch (const SqliteError &e) {
            if (auto m = noColumn.match(e.message().section(u'\n', 0, 0)); m.hasMatch())
                column = m.captured(1);
        } catch (const ServerError &e) {
            // A name the translator itself finds missing; anything else is the run's to report.
            if (e.message().number == 207)
                throw;
        }
        if (column.isEmpty())
            continue;
        int line = m_tokens[s->first].line;
        for (int k = s->first; k < s->end; ++k) {
            if (m_tokens[k].isNamePart() && m_tokens[k].value().compare(column, Qt::CaseInsensitive) == 0) {
                line = m_tokens[k].line;
                break;
            }
        }
        raise(Messages::invalidColumnName(line, column));
    }
}

} // namespace localdb
