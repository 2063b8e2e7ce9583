#include "platform/localdb/ddl/DefinitionParser.h"

#include "platform/localdb/constraints/CheckDefinition.h"

#include "platform/localdb/constraints/TableConstraints.h"

#include <functional>

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/BodySyntax.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/ConversionChart.h"

namespace localdb {

void DefinitionParser::failAt(int i) const
{
    raise(Messages::syntaxNear(m_tokens[qMin(i, m_end - 1)]));
}

const Token &DefinitionParser::at(int i) const
{
    if (i >= m_end)
        failAt(i);
    return m_tokens[i];
}

void DefinitionParser::expectSymbol(int &i, const char *symbol) const
{
    if (!at(i).isOperator(symbol))
        failAt(i);
    ++i;
}

void DefinitionParser::expectWords(int &i, std::initializer_list<const char *> words) const
{
    for (const char *w : words) {
        if (!at(i).isWord(w))
            failAt(i);
        ++i;
    }
}

QList<QStringList> DefinitionParser::nameList(int &i)
{
    QList<QStringList> names;
    for (;;) {
        names << name(i);
        if (i < m_end && m_tokens[i].isOperator(",")) {
            ++i;
            continue;
        }
        break;
    }
    if (i < m_end)
        failAt(i);
    return names;
}

std::optional<UserType> DefinitionParser::userType(const QStringList &parts)
{
    SqliteConnection *db = UserTypes::current();
    return db ? UserTypes(*db).find(parts) : std::nullopt;
}

QStringList DefinitionParser::name(int &i)
{
    QStringList parts;
    if (!at(i).isNamePart() || (at(i).kind == TokenKind::Word && Messages::isReservedWord(at(i).text)))
        failAt(i);
    parts << at(i).value();
    ++i;
    while (i < m_end && m_tokens[i].isOperator(".")) {
        ++i;
        if (at(i).isOperator(".")) {
            parts << QString();
            continue;
        }
        if (!at(i).isNamePart())
            failAt(i);
        parts << at(i).value();
        ++i;
    }
    if (parts.size() > 3)
        failAt(i - 1);
    return parts;
}

ResolvedType DefinitionParser::type(int &i, int ordinal, bool *typeNotNull)
{
    const Token &t = at(i);
    if (!t.isNamePart())
        failAt(i);
    QString typeName = t.value();
    QString owner;
    ++i;
    if (i < m_end && m_tokens[i].isOperator(".") && i + 1 < m_end && m_tokens[i + 1].isNamePart()) {
        owner = typeName; // owner-qualified type name
        typeName = m_tokens[i + 1].value();
        i += 2;
    }
    if (typeName.compare(QLatin1String("double"), Qt::CaseInsensitive) == 0 && i < m_end &&
        m_tokens[i].isWord("PRECISION")) {
        typeName = QStringLiteral("float");
        ++i;
    }
    // A name of the sys schema, or without one, is a system type first; else a user-defined type.
    const bool system = owner.isEmpty() || owner.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0;
    const SqlType *sqlType = system ? SqlTypes::find(typeName) : nullptr;
    if (!sqlType && (!system || owner.isEmpty())) {
        if (const auto user = userType(owner.isEmpty() ? QStringList{typeName} : QStringList{owner, typeName})) {
            if (i < m_end && m_tokens[i].isOperator("("))
                raise(Messages::error(2716, 16, t.line,
                                      QStringLiteral("Column, parameter, or variable #%1: Cannot specify a column "
                                                     "width on data type %2.")
                                          .arg(ordinal)
                                          .arg(user->name)));
            if (typeNotNull)
                *typeNotNull = user->notNull;
            return user->type;
        }
    }
    // cursor: a procedure's CURSOR VARYING OUTPUT parameter is not kept either.
    if (!sqlType)
        refuseClrType(typeName, t.line);
    if (!sqlType && typeName.compare(QLatin1String("cursor"), Qt::CaseInsensitive) == 0)
        raise(Messages::notSupported(t.line, QStringLiteral("data type cursor")));
    if (!sqlType)
        raise(Messages::error(2715, 16, t.line,
                              QStringLiteral("Column, parameter, or variable #%1: Cannot find data type %2.")
                                  .arg(ordinal)
                                  .arg(owner.isEmpty() ? typeName : owner + u'.' + typeName)));
    QList<int> args;
    if (i < m_end && m_tokens[i].isOperator("(")) {
        static const QStringList sized = {QStringLiteral("decimal"),   QStringLiteral("numeric"),
                                          QStringLiteral("float"),     QStringLiteral("time"),
                                          QStringLiteral("datetime2"), QStringLiteral("datetimeoffset")};
        if (!sqlType->variable && !sized.contains(QLatin1String(sqlType->name)))
            raise(Messages::error(2716, 16, t.line,
                                  QStringLiteral("Column, parameter, or variable #%1: Cannot specify a column width "
                                                 "on data type %2.")
                                      .arg(ordinal)
                                      .arg(QLatin1String(sqlType->name))));
        ++i;
        eachListItem(i, [&] {
            const Token &a = at(i);
            if (isNumber(a))
                args << a.text.toInt();
            else if (a.isWord("MAX") && (sqlType->column == ColumnType::Char || sqlType->column == ColumnType::NChar ||
                                         sqlType->column == ColumnType::Binary))
                // Only the varying types take (max).
                raise(Messages::error(2717, 16, a.line,
                                      QStringLiteral("The size (max) given to the type '%1' exceeds the maximum "
                                                     "allowed (%2).")
                                          .arg(QLatin1String(sqlType->name))
                                          .arg(sqlType->wide ? 4000 : 8000)));
            else if (a.isWord("MAX"))
                args << -1;
            else
                failAt(i);
            ++i;
        });
        expectSymbol(i, ")");
    }
    return SqlTypes::resolve(*sqlType, args);
}

void DefinitionParser::eachListItem(int &i, const std::function<void()> &item) const
{
    for (;;) {
        item();
        if (!at(i).isOperator(","))
            return;
        ++i;
    }
}

QString DefinitionParser::constantDefault(int i) const
{
    // DEFAULT x, DEFAULT (x), DEFAULT ((x)) with x a number, a text or GETDATE().
    int open = 0;
    while (i < m_end && m_tokens[i].isOperator("(")) {
        ++open;
        ++i;
    }
    if (i >= m_end)
        return {};
    // A money constant keeps its value without the currency sign.
    auto number = [](const Token &n) { return n.kind == TokenKind::Money ? tsql::moneyNumber(n.text) : n.text; };
    auto isNumeric = [](const Token &n) { return isNumber(n) || n.kind == TokenKind::Money; };
    const Token &t = m_tokens[i];
    QString value;
    int next = i + 1;
    if (isNumeric(t)) {
        value = number(t);
    } else if ((t.isOperator("-") || t.isOperator("+")) && i + 1 < m_end && isNumeric(m_tokens[i + 1])) {
        const QString n = number(m_tokens[i + 1]);
        value = t.isOperator("+") ? n : n.startsWith(u'-') ? n.mid(1) : u'-' + n;
        next = i + 2;
    } else if (isString(t)) {
        // SQLite takes no parameters in CREATE TABLE: the one literal helper quotes the text.
        value = sqliteLiteral(t.value());
    } else if ((t.isWord("GETDATE") || t.isWord("CURRENT_TIMESTAMP")) && i + 2 < m_end &&
               m_tokens[i + 1].isOperator("(") && m_tokens[i + 2].isOperator(")")) {
        value = QStringLiteral("(strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))");
        next = i + 3;
    } else if (t.isWord("CURRENT_TIMESTAMP")) {
        value = QStringLiteral("(strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))");
    } else if (t.isWord("NULL")) {
        value = QStringLiteral("NULL");
    } else {
        return {};
    }
    for (int k = 0; k < open; ++k, ++next) {
        if (next >= m_end || !m_tokens[next].isOperator(")"))
            return {};
    }
    return value;
}

namespace {

// IDENTITY(seed, increment) after the IDENTITY at i; without them seed and increment are 1. A
// seed or increment that is no whole number is refused rather than numbered otherwise.
void identityArguments(const QList<Token> &tokens, int i, int end, ColumnDef &c)
{
    if (i + 1 >= end || !tokens[i + 1].isOperator("("))
        return;
    QStringList values{QString()};
    int k = i + 2;
    for (; k < end && !tokens[k].isOperator(")"); ++k) {
        if (tokens[k].isOperator(","))
            values << QString();
        else
            values.last() += tokens[k].text;
    }
    bool seedOk = false;
    bool incrementOk = false;
    const qint64 seed = values.first().toLongLong(&seedOk);
    const qint64 increment = values.size() == 2 ? values.last().toLongLong(&incrementOk) : 0;
    if (!seedOk || !incrementOk || increment == 0)
        raise(Messages::notSupported(tokens[i].line, QStringLiteral("IDENTITY(") + values.join(u',') + u')'));
    c.identitySeed = seed;
    c.identityIncrement = increment;
}

// One past a DEFAULT's value at i: a parenthesised expression, a call (NEWID()) or one token.
int expressionEnd(const QList<Token> &tokens, int i, int end)
{
    // NEXT VALUE FOR [schema.]sequence, without parentheses
    if (i + 3 < end && tokens[i].isWord("NEXT") && tokens[i + 1].isWord("VALUE") && tokens[i + 2].isWord("FOR")) {
        i += 3;
        while (i + 2 < end && tokens[i + 1].isOperator(".") && tokens[i + 2].isNamePart())
            i += 2;
        return i + 1;
    }
    if (i < end && tokens[i].kind == TokenKind::Word && i + 1 < end && tokens[i + 1].isOperator("("))
        ++i;
    if (i >= end || !tokens[i].isOperator("("))
        return std::min(i + 1, end);
    int depth = 0;
    for (; i < end; ++i) {
        depth += tokens[i].isOperator("(") ? 1 : tokens[i].isOperator(")") ? -1 : 0;
        if (depth == 0)
            return i + 1;
    }
    return end;
}

// One past a computed column's expression at i: up to a "," or ")" closing the column, PERSISTED,
// NOT NULL or a constraint, outside parentheses and CASE ... END.
int computedEnd(const QList<Token> &tokens, int i, int end)
{
    int depth = 0;
    for (; i < end; ++i) {
        const Token &t = tokens[i];
        if (t.isOperator("(") || t.isWord("CASE")) {
            ++depth;
            continue;
        }
        if (depth > 0) {
            depth -= t.isOperator(")") || t.isWord("END") ? 1 : 0;
            continue;
        }
        if (t.isOperator(",") || t.isOperator(")") || t.isWord("PERSISTED") || t.isWord("CONSTRAINT") ||
            t.isWord("PRIMARY") || t.isWord("UNIQUE") || t.isWord("CHECK") || t.isWord("REFERENCES") ||
            t.isWord("FOREIGN") || (t.isWord("NOT") && i + 1 < end && tokens[i + 1].isWord("NULL")))
            return i;
    }
    return end;
}

} // namespace

ColumnDef DefinitionParser::column(int &i, int colid)
{
    const Token &first = at(i);
    if (!first.isNamePart())
        failAt(i);
    ColumnDef c;
    c.name = first.value();
    c.colid = colid;
    bool typeNotNull = false; // of an alias type declared NOT NULL
    // The word timestamp alone is a column of that type and name.
    const bool namedByType = first.isWord("TIMESTAMP") && (at(i + 1).isOperator(",") || at(i + 1).isOperator(")"));
    if (!namedByType)
        ++i;
    if (at(i).isWord("AS") && !m_expressionDefaults)
        raise(Messages::notSupported(first.line, QStringLiteral("computed column")));
    if (at(i).isWord("AS")) {
        c.computedFirst = ++i;
        i = c.computedEnd = computedEnd(m_tokens, i, m_end);
        if (c.computedEnd == c.computedFirst)
            failAt(i);
        c.computedShown = computedDefinition(m_tokens, c.computedFirst, c.computedEnd);
        if (i < m_end && m_tokens[i].isWord("PERSISTED")) {
            c.persisted = true;
            ++i;
        }
    } else {
        c.type = type(i, c.colid, &typeNotNull);
        if (UserTypes::isTableType(c.type))
            raise(Messages::error(350, 16, first.line,
                                  QStringLiteral("The column \"%1\" does not have a valid data type. A column cannot "
                                                 "be of a user-defined table type.")
                                      .arg(c.name)));
    }
    int depth = 0;
    bool saysNull = false;
    while (i < m_end && !(depth == 0 && (m_tokens[i].isOperator(",") || m_tokens[i].isOperator(")")))) {
        const Token &t = m_tokens[i];
        if (depth == 0 && startsConstraint(*this, i)) {
            const TableConstraint constraint = readConstraint(*this, i, c.name);
            c.nullable = c.nullable && constraint.kind != ConstraintKind::PrimaryKey;
            m_constraints << constraint;
            continue;
        }
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        else if (depth == 0 && t.isWord("NOT") && i + 1 < m_end && m_tokens[i + 1].isWord("NULL"))
            c.nullable = false;
        else if (depth == 0 && t.isWord("NULL") && !m_tokens[i - 1].isWord("NOT") && !m_tokens[i - 1].isWord("DEFAULT"))
            saysNull = true;
        else if (depth == 0 && t.isWord("IDENTITY")) {
            c.nullable = false;
            c.identity = true;
            identityArguments(m_tokens, i, m_end, c);
        } else if (depth == 0 && t.isWord("WITH") && i + 1 < m_end && m_tokens[i + 1].isWord("VALUES")) {
            c.withValues = true;
        } else if (depth == 0 && t.isWord("COLLATE") && i + 1 < m_end) {
            c.collation = sqliteCollation(m_tokens[i + 1].value(), m_tokens[i + 1].line);
            // SQL_Latin1_General_CP1_CS_AS orders a Unicode column's texts by Windows' rules.
            if (c.type.type && c.type.type->wide && c.collation == QLatin1String("KV_SQL_CS"))
                c.collation = unicodeCollation(c.collation);
            c.collationName = m_tokens[i + 1].isWord("DATABASE_DEFAULT") ? QString() : m_tokens[i + 1].value();
        } else if (depth == 0 && t.isWord("DEFAULT")) {
            // A default the engine cannot keep is refused rather than left out: rows would
            // silently get NULL where the server stores a value.
            c.defaultValue = constantDefault(i + 1);
            if (c.defaultValue.isEmpty() && m_expressionDefaults) {
                c.defaultFirst = i + 1;
                c.defaultEnd = expressionEnd(m_tokens, i + 1, m_end);
            } else if (c.defaultValue.isEmpty()) {
                raise(Messages::notSupported(t.line, QStringLiteral("DEFAULT that is not a constant")));
            }
            c.defaultShown = defaultDefinition(m_tokens, i + 1, c.defaultFirst >= 0 ? c.defaultEnd : m_end);
            if (i >= 2 && m_tokens[i - 2].isWord("CONSTRAINT"))
                c.defaultName = m_tokens[i - 1].value();
        } else if (depth == 0 && (t.isWord("GENERATED") || t.isWord("HIDDEN") || t.isWord("MASKED") ||
                                  t.isWord("ENCRYPTED") || t.isWord("COLUMN_SET"))) {
            // Values the server fills in or hides: SPARSE alone changes nothing the engine shows.
            raise(Messages::notSupported(t.line, t.text.toUpper()));
        }
        ++i;
    }
    // A sysname or timestamp column, or one of an alias type declared NOT NULL, does not take NULL
    // unless it says so.
    if (((c.type.type && (c.type.type->xusertype == 256 || c.type.type->xtype == 189)) || typeNotNull) && !saysNull)
        c.nullable = false;
    c.saysNull = saysNull;
    return c;
}

QList<ColumnDef> DefinitionParser::tableColumns(int &i)
{
    expectSymbol(i, "(");
    QList<ColumnDef> columns;
    QStringList primaryKey;
    for (;;) {
        const Token &first = at(i);
        if (first.isWord("PERIOD") && at(i + 1).isWord("FOR"))
            raise(Messages::notSupported(first.line, QStringLiteral("PERIOD FOR SYSTEM_TIME")));
        if (first.isWord("INDEX")) {
            // An inline index: CREATE TABLE makes it after the table (DdlExecutor), elsewhere skipped.
            int depth = 0;
            while (!(depth == 0 && (at(i).isOperator(",") || at(i).isOperator(")")))) {
                if (at(i).isOperator("("))
                    ++depth;
                else if (at(i).isOperator(")"))
                    --depth;
                ++i;
            }
        } else if (startsConstraint(*this, i)) {
            const TableConstraint constraint = readConstraint(*this, i, QString());
            if (constraint.kind == ConstraintKind::PrimaryKey)
                primaryKey << constraint.columns;
            m_constraints << constraint;
        } else {
            columns << column(i, int(columns.size()) + 1);
        }
        // The server takes a comma after the last element too.
        if (at(i).isOperator(",") && !at(i + 1).isOperator(")")) {
            ++i;
            continue;
        }
        if (at(i).isOperator(","))
            ++i;
        expectSymbol(i, ")");
        break;
    }
    for (ColumnDef &c : columns) {
        if (primaryKey.contains(c.name, Qt::CaseInsensitive))
            c.nullable = false;
    }
    return columns;
}

namespace {

bool isClause(const tsql::SyntaxTree &tree, int node, tsql::ClauseKind kind)
{
    return tree[node].kind == tsql::NodeKind::Clause && tree[node].clause == kind;
}

} // namespace

// The grammar of the header is the checker's: its tree says where the name, each parameter, the
// RETURNS part and the body stand, and this reads their meaning off those places.
ModuleHeader DefinitionParser::moduleHeader(int first)
{
    const CheckedBatch module = checkTokenSyntax(m_tokens.mid(first, m_end - first));
    return readHeader(module.tree, module.tree[tsql::SyntaxTree::root()].firstChild, module.tokens, first);
}

ModuleHeader DefinitionParser::moduleHeader(const tsql::SyntaxTree &tree, int statement)
{
    return readHeader(tree, statement, m_tokens, 0);
}

// tree indexes treeTokens, which are m_tokens from offset on.
ModuleHeader DefinitionParser::readHeader(const tsql::SyntaxTree &tree, int statement, const QList<Token> &treeTokens,
                                          int offset)
{
    const int first = statement < 0 ? offset : offset + tree[statement].first;
    const int header = statement < 0 ? -1 : tree.clause(statement, tsql::ClauseKind::Header);
    const int name = header < 0 ? -1 : tree.child(statement, tsql::NodeKind::Name);
    if (name < 0)
        failAt(first);
    ModuleHeader h;
    h.alter = at(first).isWord("ALTER");
    h.createOrAlter = at(first + 1).isWord("OR");
    const QString verb = h.alter ? QStringLiteral("ALTER") : QStringLiteral("CREATE");
    const std::vector<int> names = tree.children(header, tsql::NodeKind::Name);
    h.nameParts = tsql::SyntaxTree::nameParts(treeTokens, tree[name]);
    h.nameLine = at(offset + tree[name].first).line;
    h.bodyFirst = offset + tree[header].end;
    int colid = 0;
    for (int node = tree[header].firstChild; node >= 0; node = tree[node].nextSibling) {
        if (isClause(tree, node, tsql::ClauseKind::Parameter))
            h.parameters << parameter(offset + tree[node].first, offset + tree[node].end, ++colid);
    }
    switch (tree[statement].statement) {
    case tsql::StatementKind::CreateProcedure:
    case tsql::StatementKind::AlterProcedure:
        h.xtype = QStringLiteral("P");
        h.statementWords = verb + QStringLiteral(" PROCEDURE");
        // p;2, one procedure of a numbered group: the catalogue keeps no number, and dropping it
        // would make (or change) the procedure p.
        if (const Token &after = at(offset + tree[name].end); after.isOperator(";"))
            raise(Messages::notSupported(after.line, QStringLiteral("numbered procedures")));
        break;
    case tsql::StatementKind::CreateView:
    case tsql::StatementKind::AlterView:
        h.xtype = QStringLiteral("V");
        h.statementWords = verb + QStringLiteral(" VIEW");
        for (const int column : names)
            h.columnNames << at(offset + tree[column].first).value();
        break;
    case tsql::StatementKind::CreateFunction:
    case tsql::StatementKind::AlterFunction:
        h.statementWords = verb + QStringLiteral(" FUNCTION");
        for (int node = tree[header].firstChild; node >= 0; node = tree[node].nextSibling) {
            if (isClause(tree, node, tsql::ClauseKind::Returns))
                returns(offset + tree[node].first + 1, h); // after RETURNS
        }
        for (int i = first + 4; i < h.bodyFirst; ++i)
            h.nullOnNullInput = h.nullOnNullInput || (m_tokens[i].isWord("INPUT") && m_tokens[i - 4].isWord("RETURNS") &&
                                                      m_tokens[i - 3].isWord("NULL") && m_tokens[i - 2].isWord("ON"));
        break;
    case tsql::StatementKind::CreateTrigger:
    case tsql::StatementKind::AlterTrigger:
        h.xtype = QStringLiteral("TR");
        h.statementWords = verb + QStringLiteral(" TRIGGER");
        if (names.empty()) { // ON DATABASE or ON ALL SERVER: the engine keeps no DDL triggers
            const Token &scope = at(offset + tree[header].first + 1);
            raise(Messages::notSupported(scope.line, scope.text.toUpper()));
        }
        h.tableParts = tsql::SyntaxTree::nameParts(treeTokens, tree[names.front()]);
        for (int i = offset + tree[names.front()].end; i < h.bodyFirst; ++i) {
            const Token &t = m_tokens[i];
            h.insteadOf = h.insteadOf || t.isWord("INSTEAD");
            h.events.onInsert = h.events.onInsert || t.isWord("INSERT");
            h.events.onUpdate = h.events.onUpdate || t.isWord("UPDATE");
            h.events.onDelete = h.events.onDelete || t.isWord("DELETE");
        }
        break;
    default:
        failAt(first);
    }
    return h;
}

// A parameter from its @name at i to end: [AS] type, then VARYING, NULL, = default, OUTPUT,
// READONLY in the order the grammar allows.
ColumnDef DefinitionParser::parameter(int i, int end, int colid)
{
    ColumnDef p;
    p.name = m_tokens[i].text;
    p.colid = colid;
    ++i;
    if (at(i).isWord("AS"))
        ++i;
    p.type = type(i, colid);
    for (; i < end; ++i) {
        const Token &t = m_tokens[i];
        if (t.isOperator("=") && p.defaultToken < 0)
            p.defaultToken = i + 1;
        p.output = p.output || t.isWord("OUTPUT") || t.isWord("OUT");
        p.readOnly = p.readOnly || t.isWord("READONLY");
    }
    // A table-valued parameter is read only, and only one is.
    if (UserTypes::isTableType(p.type) && !p.readOnly)
        raise(Messages::error(352, 15, m_tokens[i - 1].line,
                              QStringLiteral("The table-valued parameter \"%1\" must be declared with the READONLY "
                                             "option.")
                                  .arg(p.name)));
    if (p.readOnly && !UserTypes::isTableType(p.type))
        raise(Messages::error(346, 15, m_tokens[i - 1].line,
                              QStringLiteral("The parameter \"%1\" can not be declared READONLY since it is not a "
                                             "table-valued parameter.")
                                  .arg(p.name)));
    return p;
}

// What a function returns, from the word after RETURNS at i: TABLE (inline), @t TABLE (columns)
// or a type.
void DefinitionParser::returns(int i, ModuleHeader &h)
{
    if (at(i).isWord("TABLE")) {
        h.xtype = QStringLiteral("IF");
        return;
    }
    if (isVariable(at(i))) {
        h.xtype = QStringLiteral("TF");
        i += 2; // @t TABLE
        h.returnColumns = tableColumns(i);
        return;
    }
    h.xtype = QStringLiteral("FN");
    ColumnDef r;
    r.colid = 0;
    r.output = true;
    r.type = type(i, 0);
    h.returnColumns << r;
}

} // namespace localdb
