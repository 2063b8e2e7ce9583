// Values written into text columns and variables. The server converts a value written into a text
// as CAST to that text does: a datetime reads 'Jan  3 2024  1:05PM', a decimal(5,2) 2.50, money
// with two decimals, a float in style 0. The embedded server keeps such values in other forms (a
// datetime as its ISO text, a decimal as a number), so an INSERT, an UPDATE's SET and SELECT @v =
// write them converted where the target is a text. A float written into an integer column or
// variable is checked against the integer's range as the server checks a float (232, which names
// the value), not as a decimal is; money written into one is rounded, not cut.
#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/ExactNumerics.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QRegularExpression>

namespace localdb {

namespace {

bool isText(const std::optional<ResolvedType> &type)
{
    return type && type->type && SqlTypes::isText(type->type->column);
}

std::optional<IntegerType> integerOf(const std::optional<ResolvedType> &type)
{
    return type && type->type ? integerTypeOf(type->type->column) : std::nullopt;
}

// nchar or nvarchar: a text of theirs that is no number is named by its type when it fails to
// convert ("the nvarchar value").
bool isNational(const std::optional<ResolvedType> &type)
{
    return type && type->type && (type->type->column == ColumnType::NChar || type->type->column == ColumnType::NVarChar);
}

bool isFloat(const std::optional<ResolvedType> &type)
{
    return type && type->type && (type->type->column == ColumnType::Float || type->type->column == ColumnType::Real);
}

// money and smallmoney round when written into an integer (2.5 becomes 3), where decimals are cut.
bool isMoney(const std::optional<ResolvedType> &type)
{
    return type && type->type && type->type->column == ColumnType::Money;
}

// datetime or smalldatetime: a character value written into one is read by their own reader
// (kv_convert_text: three fractional digits at most, SET DATEFORMAT dmy's year-day-month).
bool isOldDate(const std::optional<ResolvedType> &type)
{
    if (!type || !type->type)
        return false;
    const QLatin1String name(type->type->name);
    return name == QLatin1String("datetime") || name == QLatin1String("smalldatetime");
}

// Whether a text, written into a datetime or smalldatetime column, is one their reader reads
// otherwise than the other date types: year first with separators (SET DATEFORMAT dmy reads
// year, day, month) or with more than three fractional digits (241).
bool readsAsOldDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*\\d{4}[-/.]\\d{1,2}[-/.]\\d{1,2}(?![\\dT])|:\\d{1,2}\\.\\d{4}"));
    return re.match(text).hasMatch();
}

// Whether a query's item [from, to) of type may be a text a datetime or smalldatetime column
// reads otherwise (readsAsOldDate): a constant that is one, or any other text (a column, a variable).
bool mayReadAsOldDate(const Token *first, int count, const std::optional<ResolvedType> &type)
{
    if (!isText(type))
        return false;
    return count != 1 || !isString(*first) || readsAsOldDate(first->value());
}

// decimal or numeric: a character value written into one is read as CAST reads it (no
// exponent form), where SQLite's numeric affinity would take any number.
bool isDecimal(const std::optional<ResolvedType> &type)
{
    return type && type->type && type->type->column == ColumnType::Decimal;
}

// Whether a number written into a decimal column must be checked against it here: the column's
// own check (DdlExecutor.cpp) sees only the kept value, so it names an integer "int" and any other
// number "numeric" when it overflows, where the server names the value's own type.
bool namedOtherwiseByDecimalCheck(const std::optional<ResolvedType> &source)
{
    if (!source || !source->type)
        return false;
    switch (source->type->column) {
    case ColumnType::BigInt:
    case ColumnType::SmallInt:
    case ColumnType::TinyInt:
    case ColumnType::Float:
    case ColumnType::Real:
    case ColumnType::Money:
        return true;
    case ColumnType::Decimal: // a whole value (10.50 * 1000000000) is a numeric kept as an integer
        return true;
    default:
        return false;
    }
}

// The name a conversion error gives a value of type written into a decimal.
QString decimalSourceName(const std::optional<ResolvedType> &source)
{
    const ColumnType kind = source->type->column;
    if (kind == ColumnType::NChar || kind == ColumnType::NVarChar)
        return QStringLiteral("nvarchar");
    if (SqlTypes::isText(kind))
        return QStringLiteral("varchar");
    return kind == ColumnType::Decimal ? QStringLiteral("numeric") : QString::fromLatin1(source->type->name);
}

// uniqueidentifier: a character value written into one must read as one (8169 otherwise) and is
// kept in the server's upper-case form.
bool isGuid(const std::optional<ResolvedType> &type)
{
    return type && type->type && type->type->column == ColumnType::UniqueIdentifier;
}

// Whether a column of type takes some values in another form than they are kept in.
bool converting(const std::optional<ResolvedType> &type)
{
    return isText(type) || integerOf(type) || isOldDate(type) || isDecimal(type) || isGuid(type) || isFloat(type);
}

// Whether a decimal column is written: its values are checked by their own types (writtenAs).
bool anyDecimal(const QueryTranslator::SourceTypes &types)
{
    return std::any_of(types.cbegin(), types.cend(), [](const auto &type) { return isDecimal(type); });
}

bool anyConverting(const QueryTranslator::SourceTypes &types)
{
    return std::any_of(types.cbegin(), types.cend(), [](const auto &type) { return converting(type); });
}

// Where a SET clause's value ends: at the next assignment or the clause after it.
bool endsSetValue(const Token &t)
{
    return t.isOperator(",") || t.isOperator(";") || t.isWord("WHERE") || t.isWord("FROM") || t.isWord("OUTPUT") ||
           t.isWord("OPTION") || t.isWord("WHEN");
}

} // namespace

bool QueryTranslator::writesOtherwise(const std::optional<ResolvedType> &target,
                                      const std::optional<ResolvedType> &source)
{
    if (SqlTypes::isXml(target))
        return !SqlTypes::isXml(source);
    return (isText(target) && (showsOtherwiseAsText(source) || isBinary(source))) ||
           (integerOf(target) && (isFloat(source) || isMoney(source) || isBinary(source) || isText(source))) ||
           (isFloat(target) && isNational(source)) ||
           ((isOldDate(target) || isDecimal(target) || isGuid(target)) && isText(source)) ||
           (isDecimal(target) && namedOtherwiseByDecimalCheck(source));
}

std::optional<QString> QueryTranslator::writtenAs(const QString &sql, const std::optional<ResolvedType> &target,
                                                  const std::optional<ResolvedType> &source)
{
    // A value written into an xml one is read as XML: refused unless well-formed, kept in the
    // server's form.
    if (SqlTypes::isXml(target) && !SqlTypes::isXml(source))
        return QStringLiteral("kv_xml_check(%1)").arg(sql);
    // A binary value converts as CAST converts it: its last bytes into an integer, a byte a
    // character into a text.
    if (isBinary(source) && !isBinary(target))
        return castFromBinary(sql, source, *target, 0, Token());
    if (isOldDate(target) && isText(source))
        return QStringLiteral("kv_convert_text(%1, '%2')").arg(sql, QLatin1String(target->type->name));
    if (isGuid(target) && isText(source))
        return QStringLiteral("kv_cast_guid(%1, 0)").arg(sql);
    if (isDecimal(target) && (isText(source) || namedOtherwiseByDecimalCheck(source)))
        return QStringLiteral("kv_cast_dec(%1, %2, %3, 'numeric', '%4')")
            .arg(sql)
            .arg(target->xprec)
            .arg(target->xscale)
            .arg(decimalSourceName(source));
    if (const std::optional<IntegerType> integer = integerOf(target); integer && isFloat(source))
        return QStringLiteral("kv_cast_int(%1, %2, 'float')").arg(sql).arg(int(*integer));
    if (const std::optional<IntegerType> integer = integerOf(target); integer && isNational(source))
        return QStringLiteral("kv_cast_int(%1, %2, '%3')").arg(sql).arg(int(*integer)).arg(QLatin1String(source->type->name));
    if (isFloat(target) && isNational(source))
        return QStringLiteral("kv_cast_float(%1, '%2', '%3')")
            .arg(sql, QLatin1String(target->type->name), QLatin1String(source->type->name));
    // A text is converted before the column's affinity reads it as a number, so that a value out
    // of range names the text (244, 248) as the server's conversion does, not the number (220).
    if (const std::optional<IntegerType> integer = integerOf(target); integer && isText(source))
        return QStringLiteral("kv_cast_int(%1, %2, 'varchar')").arg(sql).arg(int(*integer));
    if (const std::optional<IntegerType> integer = integerOf(target); integer && isMoney(source))
        return QStringLiteral("kv_cast_int(%1, %2, '%3')").arg(sql).arg(int(*integer)).arg(QLatin1String(source->type->name));
    return isText(target) ? shownAsText(sql, source) : std::nullopt;
}

std::optional<QString> QueryTranslator::assignment(int from, int to, const std::optional<ResolvedType> &target)
{
    refuseImplicitConversion(from, to, target);
    if (!converting(target))
        return std::nullopt;
    const std::optional<ResolvedType> source = expressionType(from, to);
    // A variable has no column check to name an int too wide for it: its conversion does.
    if (isDecimal(target) && source && source->type && source->type->column == ColumnType::Int)
        return QStringLiteral("kv_cast_dec(%1, %2, %3, 'numeric', 'int')")
            .arg(emitRange(from, to, false, nullptr))
            .arg(target->xprec)
            .arg(target->xscale);
    if (!writesOtherwise(target, source))
        return std::nullopt;
    return writtenAs(emitRange(from, to, false, nullptr), target, source);
}

bool QueryTranslator::inSetClause(int comma) const
{
    // Back from the comma at the same depth: SET before any other clause.
    int depth = 0;
    for (int k = comma - 1; k >= 0; --k) {
        const Token &t = m_tokens[k];
        if (t.isOperator(")"))
            ++depth;
        else if (t.isOperator("(") && --depth < 0)
            return false;
        else if (depth > 0)
            continue;
        else if (t.isWord("SET"))
            return true;
        else if (t.isWord("SELECT") || t.isWord("WHERE") || t.isWord("FROM") || t.isWord("VALUES") || t.isWord("ON") ||
                 t.isWord("BY") || t.isWord("HAVING") || t.isWord("INTO") || t.isWord("JOIN") || t.isWord("OUTPUT") ||
                 t.isOperator(";"))
            return false;
    }
    return false;
}

std::optional<QString> QueryTranslator::columnAssignment(int &i, int to)
{
    // column = value in the SET clause of an UPDATE (or a MERGE): an assignment, never a comparison.
    if (i == 0 || !(m_tokens[i - 1].isWord("SET") || (m_tokens[i - 1].isOperator(",") && inSetClause(i - 1))) ||
        !m_tokens[i].isNamePart())
        return std::nullopt;
    int equals = i + 1;
    while (equals + 1 < to && m_tokens[equals].isOperator(".") && m_tokens[equals + 1].isNamePart())
        equals += 2;
    if (equals + 1 >= to || !m_tokens[equals].isOperator("="))
        return std::nullopt;
    int end = to;
    topLevel(m_tokens, equals + 1, to, [&](int at) {
        if (!endsSetValue(m_tokens[at]))
            return true;
        end = at;
        return false;
    });
    // SQLite's SET names a column of the target without a qualifier (target.column).
    const QString column = (equals - i > 1 ? sqliteIdentifier(m_tokens[equals - 1].value())
                                           : emitRange(i, equals, false, nullptr)) +
                           QStringLiteral(" = ");
    const std::optional<ResolvedType> target =
        m_assignTarget.isEmpty() ? expressionType(i, equals)
                                 : targetColumnTypes(m_assignTarget, {m_tokens[equals - 1].value()}).constFirst();
    if (std::optional<QString> text = assignment(equals + 1, end, target)) {
        i = end;
        return column + *text;
    }
    i = equals + 1;
    return column;
}

QueryTranslator::SourceTypes QueryTranslator::targetColumnTypes(const QString &target, const QStringList &listed)
{
    // The listed columns, or every column of the table in its order, read in one query.
    const QString table = target.section(QStringLiteral(" AS "), 0, 0);
    const qsizetype dot = table.indexOf(u'.');
    QString name = table.mid(dot + 1);
    if (name.startsWith(u'"'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    QStringList columns;
    SourceTypes all;
    if (table.startsWith(QLatin1String("main.t_"))) {
        auto q = m_context.db().cached(QStringLiteral("SELECT name, CASE WHEN xusertype >= 257 THEN xtype ELSE xusertype END, length, "
                                                      "xprec, xscale FROM syscolumns "
                                                      "WHERE id = ?1 ORDER BY colid"));
        q.bind(1, name.mid(2).toLongLong());
        while (q.step()) {
            columns << q.text(0);
            const SqlType *type = SqlTypes::findByUserType(int(q.integer(1)));
            all << (type ? std::optional<ResolvedType>(
                               ResolvedType{type, int(q.integer(2)), int(q.integer(3)), int(q.integer(4))})
                         : std::nullopt);
        }
    } else {
        auto q = m_context.db().cached(QStringLiteral("SELECT name, type FROM pragma_table_info(?1, ?2) ORDER BY cid"));
        q.bind(1, name).bind(2, table.left(dot));
        while (q.step()) {
            columns << q.text(0);
            all << SqlTypes::fromDeclared(q.text(1));
        }
    }
    if (listed.isEmpty())
        return all;
    SourceTypes types;
    for (const QString &column : listed) {
        const qsizetype c = columns.indexOf(column, Qt::CaseInsensitive);
        types << (c < 0 ? std::nullopt : all[c]);
    }
    return types;
}

QString QueryTranslator::insertSource(int from, int to, const QString &target, const QStringList &implicitColumns)
{
    int k = from;
    QStringList listed = implicitColumns;
    if (k + 1 < to && m_tokens[k].isOperator("(") && m_tokens[k + 1].isNamePart() &&
        !m_tokens[k + 1].isWord("SELECT")) {
        const int close = closingParenthesis(k, to);
        for (int n = k + 1; n < close; ++n) {
            if (m_tokens[n].isNamePart())
                listed << m_tokens[n].value();
        }
        k = close + 1;
    }
    // The types of the views and functions the query reads are read first, for its items' types.
    if (k < to && m_tokens[k].isWord("SELECT"))
        keepQuerySources(k, to);
    // The rows are written as a query of their own, after the column list: their TOP is the
    // query's first.
    if (k >= to)
        return translateExpression(from, to);
    const QString columns = k > from ? translateExpression(from, k) + u' ' : QString();
    if (!(m_tokens[k].isWord("VALUES") || m_tokens[k].isWord("SELECT")))
        return columns + translateExpression(k, to);
    const SourceTypes types = targetColumnTypes(target, listed);
    refuseInsertedConversions(k, to, types);
    // A uniqueidentifier column reads any text written into it; an integer, float or real column
    // names the type of a national text it cannot read.
    const bool values = m_tokens[k].isWord("VALUES");
    const bool readsTexts = std::any_of(types.cbegin(), types.cend(), [values](const auto &type) {
        return isGuid(type) || (values && (integerOf(type) || isFloat(type)));
    });
    if (!(readsTexts || writesConverted(k, to) || anyDecimal(types)) || !anyConverting(types))
        return columns + translateExpression(k, to);
    const std::optional<QString> rows =
        m_tokens[k].isWord("VALUES") ? insertedValues(k, to, types) : insertedQuery(k, to, types);
    return columns + (rows ? *rows : translateExpression(k, to));
}

std::pair<int, int> QueryTranslator::itemExpression(int from, int to)
{
    // expression [AS] alias, alias = expression, or the expression alone
    int exprEnd = to;
    itemName(from, to, &exprEnd);
    if (exprEnd == to && to - from >= 3 && m_tokens[from + 1].isOperator("="))
        from += 2;
    return {from, exprEnd};
}

bool QueryTranslator::writesConverted(int at, int to)
{
    // Whether a value of the VALUES rows or the query at at is of a type that a text or an integer
    // column takes in another form (most INSERTs write none: their target's columns are not read).
    bool converts = false;
    if (m_tokens[at].isWord("VALUES")) {
        for (int k = at + 1; k < to && m_tokens[k].isOperator("(") && !converts;) {
            const int close = closingParenthesis(k, to);
            for (const auto &[first, end] : callArguments(k, close)) {
                const std::optional<ResolvedType> type = expressionType(first, end);
                converts = converts || showsOtherwiseAsText(type) || isBinary(type) ||
                           (end - first == 1 && isString(m_tokens[first]) &&
                            (readsAsOldDate(m_tokens[first].value()) ||
                             m_tokens[first].value().contains(u'e', Qt::CaseInsensitive)));
            }
            k = close + 1;
            if (k < to && m_tokens[k].isOperator(","))
                ++k;
        }
        return converts;
    }
    topLevel(m_tokens, at, to, [&](int select) {
        if (m_tokens[select].isWord("SELECT")) {
            for (const auto &[first, end] : selectListItems(select, to)) {
                const auto [itemFrom, itemTo] = itemExpression(first, end);
                const std::optional<ResolvedType> type = expressionType(itemFrom, itemTo);
                const bool star = itemTo - itemFrom == 1 && m_tokens[itemFrom].isOperator("*");
                converts = converts || showsOtherwiseAsText(type) || isBinary(type) ||
                           mayReadAsOldDate(&m_tokens[itemFrom], itemTo - itemFrom, type) ||
                           (isText(type) && itemTo - itemFrom == 1 && !isString(m_tokens[itemFrom])) ||
                           (!type && isText(derivedItemType(itemFrom, itemTo))) ||
                           (!type && isText(derivedSetText(itemFrom, itemTo))) ||
                           (star && starTableTypes(select, to));
            }
        }
        return !converts;
    });
    return converts;
}

std::optional<ResolvedType> QueryTranslator::derivedItemType(int from, int to)
{
    const std::optional<std::pair<int, int>> item = derivedItem(from, to);
    return item ? expressionType(item->first, item->second) : std::nullopt;
}

std::optional<ResolvedType> QueryTranslator::derivedSetText(int from, int to)
{
    QList<std::pair<int, int>> branches;
    derivedItem(from, to, &branches);
    std::optional<ResolvedType> text;
    for (const auto &[itemFrom, itemTo] : std::as_const(branches)) {
        const std::optional<ResolvedType> type = expressionType(itemFrom, itemTo);
        if (!isText(type))
            return std::nullopt;
        text = type;
    }
    return text;
}

std::optional<ResolvedType> QueryTranslator::derivedTexts(const QList<QPair<int, int>> &branches)
{
    // Every branch a text of a derived table (a stored date value, kept as a text too, must not be
    // read as a character value would be).
    std::optional<ResolvedType> text;
    for (const auto &[from, to] : branches) {
        std::optional<ResolvedType> type = derivedItemType(from, to);
        if (!type)
            type = derivedSetText(from, to);
        if (!isText(type))
            return std::nullopt;
        text = type;
    }
    return text;
}

std::optional<QString> QueryTranslator::insertedValues(int values, int to, const SourceTypes &types)
{
    // VALUES (a, b), (c, d): the rows of as many values as the table takes columns.
    QList<QList<QPair<int, int>>> rows;
    bool converts = false;
    int k = values + 1;
    while (k < to && m_tokens[k].isOperator("(")) {
        const int close = closingParenthesis(k, to);
        const QList<QPair<int, int>> items = callArguments(k, close);
        if (items.size() != types.size())
            return std::nullopt;
        for (qsizetype c = 0; c < items.size(); ++c) {
            converts = converts || writesOtherwise(types[c], expressionType(items[c].first, items[c].second));
        }
        rows << items;
        k = close + 1;
        if (k < to && m_tokens[k].isOperator(","))
            ++k;
    }
    while (k < to && m_tokens[k].isOperator(";"))
        ++k;
    if (!converts || k != to)
        return std::nullopt;
    QStringList written;
    for (const QList<QPair<int, int>> &items : std::as_const(rows)) {
        QStringList row;
        for (qsizetype c = 0; c < items.size(); ++c) {
            const auto [first, end] = items[c];
            const std::optional<QString> text = assignment(first, end, types[c]);
            row << (text ? *text : emitRange(first, end, false, nullptr));
        }
        written << u'(' + row.join(QStringLiteral(", ")) + u')';
    }
    return QStringLiteral("VALUES ") + written.join(QStringLiteral(", "));
}

void QueryTranslator::refuseInsertedConversions(int at, int to, const SourceTypes &types)
{
    // Every value of the VALUES rows, or every item of each branch of the query, against the type
    // of the column it goes into (a row or branch of another width is refused elsewhere).
    const auto check = [&](const QList<QPair<int, int>> &items) {
        for (qsizetype c = 0; items.size() == types.size() && c < items.size(); ++c)
            refuseImplicitConversion(items[c].first, items[c].second, types[c]);
    };
    if (m_tokens[at].isWord("VALUES")) {
        for (int k = at + 1; k < to && m_tokens[k].isOperator("(");) {
            const int close = closingParenthesis(k, to);
            check(callArguments(k, close));
            k = close + 1;
            if (k < to && m_tokens[k].isOperator(","))
                ++k;
        }
        return;
    }
    topLevel(m_tokens, at, to, [&](int select) {
        if (!m_tokens[select].isWord("SELECT"))
            return true;
        QList<QPair<int, int>> items;
        for (const auto &[first, end] : selectListItems(select, to)) {
            const auto [itemFrom, itemTo] = itemExpression(first, end);
            if (m_tokens[itemTo - 1].isOperator("*")) // the columns of a star are not the items
                return true;
            items << QPair<int, int>(itemFrom, itemTo);
        }
        check(items);
        return true;
    });
}

std::optional<QString> QueryTranslator::insertedQuery(int select, int to, const SourceTypes &types)
{
    // INSERT ... SELECT: the query's rows read again with the columns that go into texts or
    // integers converted by the type of the query's column (the highest of its branches').
    std::optional<SourceTypes> sources = starTableTypes(select, to);
    if (sources && sources->size() != types.size())
        return std::nullopt;
    if (!sources)
        sources = insertedItemTypes(select, to, types);
    if (!sources)
        return std::nullopt;
    bool converts = false;
    for (qsizetype c = 0; c < sources->size(); ++c)
        converts = converts || writesOtherwise(types[c], (*sources)[c]);
    if (!converts)
        return std::nullopt;
    const QString rows = translateExpression(select, to);
    QStringList names;
    QStringList items;
    for (qsizetype c = 0; c < sources->size(); ++c) {
        const QString name = QStringLiteral("c%1").arg(c);
        names << name;
        items << writtenAs(name, types[c], (*sources)[c]).value_or(name) + QStringLiteral(" AS ") + name;
    }
    return QStringLiteral("SELECT %1 FROM (WITH kv_rows(%2) AS (%3) SELECT * FROM kv_rows)")
        .arg(items.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")), rows);
}

std::optional<QueryTranslator::SourceTypes> QueryTranslator::starTableTypes(int select, int to)
{
    // SELECT * FROM table [WHERE ...]: the table's columns' types in order.
    if (select + 3 >= to || !m_tokens[select + 1].isOperator("*") || !m_tokens[select + 2].isWord("FROM") ||
        isSetOperation(select, to))
        return std::nullopt;
    bool complete = true;
    const QList<ScopeTable> tables = tablesAround(select + 1, &complete);
    if (!complete || tables.size() != 1 || !tables[0].sqliteName.startsWith(QLatin1String("main.t_")))
        return std::nullopt;
    bool ok = false;
    const qint64 id = tables[0].sqliteName.mid(7).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    SourceTypes found;
    for (const ColumnDef &column : m_context.catalogue().columns(id))
        found << std::optional<ResolvedType>(column.type);
    return found;
}

std::optional<QueryTranslator::SourceTypes> QueryTranslator::insertedItemTypes(int select, int to,
                                                                                const SourceTypes &types)
{
    QList<QList<QPair<int, int>>> columns(types.size());
    bool fits = true;
    topLevel(m_tokens, select, to, [&](int at) {
        if (!m_tokens[at].isWord("SELECT"))
            return true;
        const QList<std::pair<int, int>> items = selectListItems(at, to);
        fits = fits && items.size() == types.size();
        for (qsizetype c = 0; fits && c < items.size(); ++c) {
            const auto [itemFrom, itemTo] = itemExpression(items[c].first, items[c].second);
            columns[c] << QPair<int, int>(itemFrom, itemTo);
        }
        return fits;
    });
    if (!fits)
        return std::nullopt;
    SourceTypes sources;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const bool star = m_tokens[columns[c].first().second - 1].isOperator("*");
        sources << (converting(types[c]) && !star ? agreedType(columns[c]) : std::nullopt);
        if (!sources.last() && isOldDate(types[c]))
            sources.last() = derivedTexts(columns[c]);
    }
    return sources;
}

} // namespace localdb
