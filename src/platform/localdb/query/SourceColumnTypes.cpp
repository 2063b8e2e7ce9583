// The types of the columns of derived sources: common table expressions, derived tables, VALUES
// lists, views and inline table-valued functions. SQLite tells no declared type for a column such
// a source computes, so an expression over it (q / 2.0, d * 2, CAST(m AS varchar)) would be
// decided by its values: the type of each source's items is kept by the source's name and alias
// while the statement is written. A column whose branches or rows differ in type keeps none (a
// decimal one still keeps the widest scale, DecimalScales.cpp).
#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/execution/Variables.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/query/ModuleQuery.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QSet>

namespace localdb {

bool isQueryKeyword(const Token &t);

namespace {

// Views and functions read inside one another this deep are read no further ahead.
constexpr int kModuleNesting = 32;

bool isText(const std::optional<ResolvedType> &type)
{
    const ColumnType column = type && type->type ? type->type->column : ColumnType::Int;
    return column == ColumnType::Char || column == ColumnType::VarChar || column == ColumnType::NChar ||
           column == ColumnType::NVarChar;
}

// The types a source's column keeps: numbers, the date and time types, binary and varbinary and the
// character types (the last apart, for a SELECT * INTO's new columns: keepSourceTypes). An integer constant's digits
// (literalType) are no part of the column's type.
std::optional<ResolvedType> keptType(const std::optional<ResolvedType> &type)
{
    if (!type || !type->type)
        return std::nullopt;
    if (isText(type))
        return type;
    switch (type->type->column) {
    case ColumnType::Int:
    case ColumnType::BigInt:
    case ColumnType::SmallInt:
    case ColumnType::TinyInt:
    case ColumnType::Bit:
        return SqlTypes::resolve(*type->type, {});
    case ColumnType::Float:
    case ColumnType::Real:
    case ColumnType::Decimal:
    case ColumnType::Money:
    case ColumnType::DateTime:
    case ColumnType::SmallDateTime:
    case ColumnType::Binary:
    case ColumnType::VarBinary:
        return type;
    default:
        return std::nullopt;
    }
}

bool sameType(const std::optional<ResolvedType> &a, const std::optional<ResolvedType> &b)
{
    return a && b && a->type == b->type && a->length == b->length && a->xprec == b->xprec && a->xscale == b->xscale;
}

// Whether the select list [from, to) computes anything from a column (arithmetic, a call), for
// which a view's or a function's column types are read before the FROM clause is written.
bool computes(const QList<Token> &tokens, int from, int to)
{
    for (int k = from; k < to; ++k) {
        const Token &t = tokens[k];
        if (t.isOperator("(") || t.isOperator("+") || t.isOperator("-") || t.isOperator("*") || t.isOperator("/") ||
            t.isOperator("%"))
            return true;
        // SELECT @v = column: a text variable takes a float, a decimal or a datetime as CAST writes it.
        if (isVariable(t) && k + 1 < to && tokens[k + 1].isOperator("="))
            return true;
    }
    return false;
}

// The fixed-length text columns of the catalogue view sys.<view>, which SQLite shows untyped:
// LEN and DATALENGTH of a char(2) type column count its blank as the server does.
std::optional<std::pair<QStringList, QueryTranslator::SourceTypes>> catalogueViewTypes(const QString &view)
{
    static const QSet<QString> objectKinds = {
        QStringLiteral("objects"),         QStringLiteral("procedures"),        QStringLiteral("views"),
        QStringLiteral("tables"),          QStringLiteral("triggers"),          QStringLiteral("key_constraints"),
        QStringLiteral("check_constraints"), QStringLiteral("default_constraints"), QStringLiteral("foreign_keys"),
        QStringLiteral("sequences")};
    const auto fixed = [](int length) {
        return std::optional(SqlTypes::resolve(*SqlTypes::find(QStringLiteral("char")), {length}));
    };
    const QString lower = view.toLower();
    if (objectKinds.contains(lower))
        return std::pair{QStringList{QStringLiteral("type")}, QueryTranslator::SourceTypes{fixed(2)}};
    if (lower == QLatin1String("database_principals"))
        return std::pair{QStringList{QStringLiteral("type")}, QueryTranslator::SourceTypes{fixed(1)}};
    if (lower == QLatin1String("database_permissions"))
        return std::pair{QStringList{QStringLiteral("type"), QStringLiteral("state")}, QueryTranslator::SourceTypes{fixed(4), fixed(1)}};
    return std::nullopt;
}

} // namespace

void QueryTranslator::keepItemType(SourceTypes &types, qsizetype column, const std::optional<ResolvedType> &type)
{
    const std::optional<ResolvedType> kept = keptType(type);
    if (column < 0)
        types << kept;
    else if (column < types.size() && !sameType(types[column], kept))
        types[column] = isText(types[column]) && isText(kept) ? SqlTypes::combinedText({*types[column], *kept})
                                                              : std::nullopt;
}

void QueryTranslator::keepSourceTypes(const QStringList &sourceNames, const QStringList &columns,
                                      const SourceTypes &types, SourceText text)
{
    // A computed text column's type serves a SELECT * INTO only: expressions over the column are
    // typed as before.
    QHash<QString, ResolvedType> byColumn;
    QHash<QString, ResolvedType> textByColumn;
    for (qsizetype c = 0; c < columns.size() && c < types.size(); ++c) {
        if (types[c] && !columns[c].isEmpty())
            (text == SourceText::Apart && isText(types[c]) ? textByColumn : byColumn)
                .insert(columns[c].toLower(), *types[c]);
    }
    for (const QString &name : sourceNames) {
        if (!name.isEmpty()) {
            m_shared->sourceTypes.insert(name.toLower(), byColumn);
            m_shared->sourceTextTypes.insert(name.toLower(), textByColumn);
        }
    }
}

std::optional<QString> QueryTranslator::sourceAlias(int at, int end) const
{
    const int alias = at + 1 < end && m_tokens[at].isWord("AS") ? at + 1 : at;
    if (alias >= end || !m_tokens[alias].isNamePart() || isQueryKeyword(m_tokens[alias]))
        return std::nullopt;
    return m_tokens[alias].value();
}

namespace {

// The type kept for the column [from, to) (qualifier.column or column) among sources' kept types;
// for an unqualified name, the sources that have that column must agree on its type.
std::optional<ResolvedType> keptColumnType(const QList<Token> &tokens, int from, int to,
                                           const QHash<QString, QHash<QString, ResolvedType>> &sources)
{
    const bool qualified = to - from == 3 && tokens[from + 1].isOperator(".");
    if (sources.isEmpty() || !(to - from == 1 || qualified) || !tokens[to - 1].isNamePart())
        return std::nullopt;
    const QString column = tokens[to - 1].value().toLower();
    if (qualified) {
        const auto source = sources.constFind(tokens[from].value().toLower());
        if (source == sources.cend() || !source->contains(column))
            return std::nullopt;
        return source->value(column);
    }
    std::optional<ResolvedType> found;
    for (const QHash<QString, ResolvedType> &columns : sources) {
        const auto type = columns.constFind(column);
        if (type == columns.cend())
            continue;
        if (found && !sameType(found, *type))
            return std::nullopt;
        found = *type;
    }
    return found;
}

} // namespace

std::optional<ResolvedType> QueryTranslator::sourceColumnType(int from, int to) const
{
    return keptColumnType(m_tokens, from, to, m_shared->sourceTypes);
}

std::optional<ResolvedType> QueryTranslator::sourceTextType(int from, int to) const
{
    return keptColumnType(m_tokens, from, to, m_shared->sourceTextTypes);
}

void QueryTranslator::starColumnTypes(Query &query, int from, int to)
{
    auto keep = [&](const QString &name, const std::optional<ResolvedType> &type) {
        const auto kept = query.starColumnTypes.constFind(name);
        query.starColumnTypes.insert(name, kept == query.starColumnTypes.cend() || sameType(*kept, type)
                                               ? type
                                               : std::nullopt);
    };
    qsizetype c = 0;
    for (qsizetype i = 0; i < query.itemRanges.size(); ++i) {
        if (query.itemRanges[i].first == query.itemRanges[i].second || c >= query.besideStars.size())
            continue;
        if (!query.besideStars[c].isEmpty())
            keep(query.besideStars[c].toLower(), query.itemTypes.value(i));
        ++c;
    }
    for (const QString &source : starSources(from, to)) {
        for (const auto *kept : {&m_shared->sourceTypes, &m_shared->sourceTextTypes}) {
            const QHash<QString, ResolvedType> types = kept->value(source);
            for (auto t = types.cbegin(); t != types.cend(); ++t)
                keep(t.key(), *t);
        }
    }
}

void QueryTranslator::addStarColumns(int select, int to, QStringList &names, QList<int> &scales,
                                     QList<int> &precisions, SourceTypes &types)
{
    // The "*" items of a source's query [select, to) name the columns of the tables they cover:
    // those keep their declared types as the columns its select list names do. A set operation's
    // columns are its branches' together, and a name two columns share has no one type.
    if (select >= to || !m_tokens[select].isWord("SELECT") || isSetOperation(select, to))
        return;
    const QList<std::pair<int, int>> items = selectListItems(select, to);
    QStringList qualifiers;
    bool bare = false;
    for (qsizetype c = 0; c < items.size() && c < names.size(); ++c) {
        const auto [first, last] = items[c];
        if (!names[c].isEmpty() || !m_tokens[last - 1].isOperator("*"))
            continue;
        if (last - first == 1)
            bare = true;
        else if (last - first >= 3 && m_tokens[last - 2].isOperator("."))
            qualifiers << m_tokens[last - 3].value().toLower();
    }
    if (!bare && qualifiers.isEmpty())
        return;
    QHash<QString, qsizetype> named;
    for (qsizetype c = 0; c < names.size(); ++c)
        named.insert(names[c].toLower(), c);
    auto add = [&](const QString &name, const std::optional<ResolvedType> &type) {
        if (const auto seen = named.constFind(name.toLower()); seen != named.cend()) {
            if (*seen < types.size())
                types[*seen] = std::nullopt;
            return;
        }
        named.insert(name.toLower(), names.size());
        names << name;
        scales << -1;
        precisions << 0;
        keepItemType(types, -1, type);
    };
    for (const ScopeTable &table : tablesAround(items.first().first)) {
        const QString source = (table.alias.isEmpty() ? table.parts.last() : table.alias).toLower();
        if (bare || qualifiers.contains(source)) {
            for (const NamedColumn &column : tableColumns(table.sqliteName))
                add(column.name, column.type);
        }
    }
    for (const QString &source : starSources(select, to)) {
        const QHash<QString, ResolvedType> kept = m_shared->sourceTypes.value(source);
        for (auto t = kept.cbegin(); t != kept.cend(); ++t)
            add(t.key(), *t);
    }
}

void QueryTranslator::keepModuleColumns(QueryTranslator &body, const QStringList &sourceNames,
                                        const QStringList &columns, const QList<int> &scales, int first, int end)
{
    QList<int> precisions;
    SourceTypes types;
    body.queryScales(first, end, nullptr, &precisions, &types);
    QStringList names = columns;
    QList<int> allScales = scales;
    body.addStarColumns(first, end, names, allScales, precisions, types);
    keepSourceScales(sourceNames, names, allScales, precisions, types);
}

void QueryTranslator::checkUniqueColumns(const QStringList &names, const QString &source, int line) const
{
    if (const std::optional<QString> name = repeatedName(names))
        raise(Messages::error(8156, 16, line,
                              QStringLiteral("The column '%1' was specified multiple times for '%2'.")
                                  .arg(*name, source)));
}

void QueryTranslator::checkNamedColumns(int from, int to, const QString &source, int line)
{
    if (from >= to || !m_tokens[from].isWord("SELECT"))
        return;
    QStringList names;
    for (const auto &[itemStart, itemEnd] : selectListItems(from, to)) {
        int exprEnd = itemEnd;
        names << itemName(itemStart, itemEnd, &exprEnd);
        // A "*" names its columns from its sources.
        if (names.last().isEmpty() && !m_tokens[itemEnd - 1].isOperator("*"))
            raise(Messages::error(8155, 16, line,
                                  QStringLiteral("No column name was specified for column %1 of '%2'.")
                                      .arg(names.size())
                                      .arg(source)));
    }
    checkUniqueColumns(names, source, line);
}

void QueryTranslator::keepDerivedTableTypes(int open, int close, int end)
{
    // (SELECT ...) [AS] alias: its items' types under the alias, an APPLY's too.
    if (open == 0 || !(m_tokens[open - 1].isWord("FROM") || m_tokens[open - 1].isWord("JOIN") ||
                       m_tokens[open - 1].isWord("APPLY") || m_tokens[open - 1].isOperator(",")))
        return;
    if (!(m_tokens[open + 1].isWord("SELECT") || m_tokens[open + 1].isWord("WITH")))
        return;
    int name = close + 1;
    if (name < end && m_tokens[name].isWord("AS"))
        ++name;
    if (name >= end || !m_tokens[name].isNamePart() || isQueryKeyword(m_tokens[name]))
        return;
    QStringList names;
    QList<int> precisions;
    SourceTypes types;
    const bool setOperation = isSetOperation(open + 1, close);
    // The items of its queries are typed by their own sources (a VALUES list it reads).
    keepQuerySources(open + 1, close);
    QList<int> scales = queryScales(open + 1, close, &names, &precisions, &types);
    addStarColumns(open + 1, close, names, scales, precisions, types);
    checkNamedColumns(open + 1, close, m_tokens[name].value(), m_tokens[name].line);
    // The scales of a set operation's columns are its own, not those of its first query's items
    // (derivedItem).
    if (setOperation)
        keepSourceScales({m_tokens[name].value()}, names, scales, precisions, types);
    else
        keepSourceTypes({m_tokens[name].value()}, names, types);
}

int QueryTranslator::keepModuleTypes(int at, int end)
{
    // [owner.]name [AS alias] of a view, or [owner.]name(arguments) of an inline function, at at:
    // its columns' types are read from its definition now, before the select list is written.
    // Answers the reference's last token.
    QStringList parts{m_tokens[at].value()};
    int k = at + 1;
    while (k + 1 < end && m_tokens[k].isOperator(".") && m_tokens[k + 1].isNamePart()) {
        parts << m_tokens[k + 1].value();
        k += 2;
    }
    const bool call = k < end && m_tokens[k].isOperator("(");
    const int last = call ? closingParenthesis(k, end) : k - 1;
    if (!call && parts.size() >= 2 && parts[parts.size() - 2].compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0) {
        if (const auto view = catalogueViewTypes(parts.last())) {
            QStringList names{parts.last()};
            if (const std::optional<QString> alias = sourceAlias(last + 1, end))
                names << *alias;
            keepSourceTypes(names, view->first, view->second, SourceText::Declared);
        }
        return last;
    }
    if (parts.first().startsWith(u'#') || parts.first().startsWith(u'@') || parts.size() > 2 ||
        m_shared->views.size() >= kModuleNesting)
        return last;
    const auto object = m_context.catalogue().resolve(parts);
    if (!object || m_shared->views.contains(object->id))
        return last;
    const QString xtype = object->xtype.trimmed();
    const bool multiStatement = xtype == QLatin1String("TF") && call;
    if (!(xtype == QLatin1String("V") && !call) && !(xtype == QLatin1String("IF") && call) && !multiStatement)
        return last;
    const std::optional<ModuleQuery> module = readModuleQuery(m_context, object->id, xtype);
    if (!module)
        return last;
    const auto &[tokens, header, first, bodyEnd] = *module;
    QStringList names{object->name};
    if (const std::optional<QString> alias = sourceAlias(last + 1, end))
        names << *alias;
    if (multiStatement) {
        // A multi-statement function's columns are declared with the table it returns.
        QStringList columns;
        SourceTypes types;
        for (const ColumnDef &column : header.returnColumns) {
            columns << column.name;
            types << column.type;
        }
        keepSourceTypes(names, columns, types, SourceText::Declared);
        return last;
    }
    // An inline function's items over its parameters are typed by the parameters' types.
    Variables parameters;
    for (qsizetype p = 0; p < header.parameters.size(); ++p)
        parameters.declare(header.parameters[p].name, header.parameters[p].type, int(p), 0);
    QueryTranslator body(m_context, tokens, &parameters);
    body.m_ownShared.views = m_shared->views;
    body.m_ownShared.views.append(object->id);
    try {
        // A query after WITH reads its common table expressions, whose types are kept first.
        int query = first;
        if (tokens[first].isWord("WITH")) {
            QStringList commonTables;
            body.commonTablePrefix(query, bodyEnd, &commonTables);
        }
        body.keepQuerySources(query, bodyEnd);
        QStringList columns;
        const QList<int> scales = body.queryScales(query, bodyEnd, &columns);
        if (!header.columnNames.isEmpty()) // CREATE VIEW v (a, b) AS ...
            columns = header.columnNames;
        keepModuleColumns(body, names, columns, scales, query, bodyEnd);
    } catch (const ServerError &) {
        // The statement's own reading of the view or function reports what is wrong with it.
    }
    return last;
}

void QueryTranslator::keepQuerySources(int from, int to)
{
    // The sources of each SELECT at the top level of [from, to), for the select list that reads
    // them.
    topLevel(m_tokens, from, to, [&](int at) {
        if (m_tokens[at].isWord("SELECT")) {
            const QList<std::pair<int, int>> items = selectListItems(at, to);
            if (!items.isEmpty())
                keepFromClauseScales(items.last().second, ModuleColumns::Read);
        }
        return true;
    });
}

QueryTranslator::ModuleColumns QueryTranslator::moduleColumnsFor(int from, int to) const
{
    if (computes(m_tokens, from, to))
        return ModuleColumns::Read;
    // A column compared or sorted after the select list is typed too: a decimal of more than 15
    // digits compares by its value only where its type is known.
    for (int k = to; k < m_tokens.size(); ++k) {
        const Token &t = m_tokens[k];
        if (t.isWord("WHERE") || t.isWord("ORDER") || t.isWord("GROUP") || t.isWord("HAVING") || t.isWord("ON"))
            return ModuleColumns::Read;
    }
    return ModuleColumns::Later;
}

} // namespace localdb
