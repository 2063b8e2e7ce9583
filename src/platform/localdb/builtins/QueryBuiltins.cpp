// The built-ins whose calls QueryTranslator reads in a form of their own.

#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/query/FunctionCall.h"
#include "platform/localdb/types/ConversionChart.h"
#include "platform/localdb/types/SqlTypes.h"

#include <functional>

namespace localdb {

int QueryTranslator::closingParenthesis(int open, int to) const
{
    int depth = 0;
    for (int k = open; k < to; ++k) {
        if (m_tokens[k].isOperator("("))
            ++depth;
        else if (m_tokens[k].isOperator(")") && --depth == 0)
            return k;
    }
    raise(Messages::syntaxNear(m_tokens[to - 1]));
}

bool isDateType(const QString &written)
{
    const SqlType *type = SqlTypes::find(written.section(u'(', 0, 0));
    return type && (type->column == ColumnType::DateTime || type->column == ColumnType::SmallDateTime);
}

// Whether a value of type source converted to the type written is a character value read by the
// datetime and smalldatetime reader (kv_convert_text, DateBuiltins.cpp).
static bool isTextToOldDate(const std::optional<ResolvedType> &source, const QString &written)
{
    const QString target = written.section(u'(', 0, 0).trimmed().toLower();
    if ((target != QLatin1String("datetime") && target != QLatin1String("smalldatetime")) || !source ||
        !source->type)
        return false;
    const ColumnType c = source->type->column;
    return c == ColumnType::Char || c == ColumnType::VarChar || c == ColumnType::NChar || c == ColumnType::NVarChar ||
           c == ColumnType::Text || c == ColumnType::NText;
}

bool isInstantType(const std::optional<ResolvedType> &type)
{
    return type && type->type && type->type->xtype == 43;
}

QString instantOrdered(const QString &sql, const std::optional<ResolvedType> &type)
{
    return isInstantType(type) ? sql + QStringLiteral(" COLLATE KV_DTO") : sql;
}

QString QueryTranslator::typeName(int &k, int to, QString *written)
{
    if (k >= to || !m_tokens[k].isNamePart())
        raise(Messages::syntaxNear(m_tokens[qMin(k, to - 1)]));
    const SqlType *type = SqlTypes::find(m_tokens[k].value());
    if (!type)
        refuseClrType(m_tokens[k].value(), m_tokens[k].line);
    if (!type)
        raise(Messages::error(243, 16, m_tokens[k].line,
                              QStringLiteral("Type %1 is not a defined system type.").arg(m_tokens[k].value())));
    QString typeSql = QString::fromLatin1(type->name);
    *written = typeSql;
    ++k;
    if (k + 2 < to && m_tokens[k].isOperator("(") && (isNumber(m_tokens[k + 1]) || m_tokens[k + 1].isWord("MAX"))) {
        QStringList args;
        int a = k + 1;
        for (; a < to && !m_tokens[a].isOperator(")"); ++a) {
            if (isNumber(m_tokens[a]) || m_tokens[a].isWord("MAX"))
                args << m_tokens[a].text.toLower();
            else if (!m_tokens[a].isOperator(","))
                raise(Messages::syntaxNear(m_tokens[a]));
        }
        if (a >= to)
            raise(Messages::syntaxNear(m_tokens[to - 1]));
        *written += u'(' + args.join(u',') + u')';
        if (args.size() == 1 && args[0] != QLatin1String("max"))
            typeSql += u'(' + args[0] + u')';
        k = a + 1;
    }
    return typeSql;
}

std::optional<QString> QueryTranslator::trimFrom(int &i, int to)
{
    // TRIM([LEADING | TRAILING | BOTH] [characters] FROM text): SQLite's trim, ltrim or rtrim of
    // (text, characters); without FROM, TRIM(text) is SQLite's own.
    const int close = closingParenthesis(i + 1, to);
    int from = -1;
    for (int k = i + 2, depth = 0; k < close && from < 0; ++k) {
        if (m_tokens[k].isOperator("("))
            ++depth;
        else if (m_tokens[k].isOperator(")"))
            --depth;
        else if (depth == 0 && m_tokens[k].isWord("FROM"))
            from = k;
    }
    if (from < 0)
        return std::nullopt;
    int first = i + 2;
    QString function = QStringLiteral("TRIM");
    if (m_tokens[first].isWord("LEADING") || m_tokens[first].isWord("TRAILING") || m_tokens[first].isWord("BOTH")) {
        function = m_tokens[first].isWord("LEADING") ? QStringLiteral("LTRIM")
                   : m_tokens[first].isWord("TRAILING") ? QStringLiteral("RTRIM")
                                                         : function;
        ++first;
    }
    const QString text = emitRange(from + 1, close, false, nullptr);
    const QString characters = first < from ? emitRange(first, from, false, nullptr) : QStringLiteral("' '");
    i = close + 1;
    return function + u'(' + text + QStringLiteral(", ") + characters + u')';
}

std::optional<QString> QueryTranslator::castCall(int &i, int to)
{
    const Token &word = m_tokens[i];
    // TRY_CAST(expression AS type); CAST to a date type too, where SQLite's CAST would keep
    // only a text's leading number.
    const int close = closingParenthesis(i + 1, to);
    int as = close - 1;
    while (as > i + 2 && !m_tokens[as].isWord("AS"))
        --as;
    if (as <= i + 2)
        raise(Messages::syntaxNear(m_tokens[close]));
    int k = as + 1;
    QString written;
    typeName(k, close, &written);
    if (k != close)
        raise(Messages::syntaxNear(m_tokens[k]));
    const bool tryCast = word.isWord("TRY_CAST");
    refuseForbiddenConversion(i + 2, as, written);
    if (written.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) {
        const QString xml = xmlConversion(i + 2, as, word, -1);
        i = close + 1;
        return xml;
    }
    refuseNumberToDate(i + 2, as, written);
    if (!isDateType(written)) {
        std::optional<QString> typed = tryCast ? tryTextCast(i + 2, as, written) : typedCast(i + 2, as, written);
        if (typed || !tryCast) {
            if (typed)
                i = close + 1;
            return typed;
        }
    }
    const QString expression = emitRange(i + 2, as, false, nullptr);
    std::optional<ResolvedType> source = expressionType(i + 2, as);
    if (!source)
        source = derivedSetText(i + 2, as); // a derived UNION's column of texts
    const bool text = isTextToOldDate(source, written);
    i = close + 1;
    if (text)
        return QStringLiteral("%1(%2, %3)")
            .arg(tryCast ? QStringLiteral("kv_try_convert_text") : QStringLiteral("kv_convert_text"), expression,
                 parameter(written));
    return instantOrdered(QStringLiteral("%1(%2, %3, NULL)")
                              .arg(tryCast ? QStringLiteral("kv_try_convert") : QStringLiteral("kv_convert"),
                                   expression, parameter(written)),
                          typeOfWritten(written));
}

std::optional<QString> QueryTranslator::parseCall(int &i, int to)
{
    // PARSE(text AS type [USING culture]) and TRY_PARSE: kv_parse reads the text in the culture,
    // the session language's where none is named, and answers the value in the type.
    const Token &word = m_tokens[i];
    const int close = closingParenthesis(i + 1, to);
    int as = -1;
    int usingAt = close;
    for (int k = i + 2, depth = 0; k < close; ++k) {
        if (m_tokens[k].isOperator("("))
            ++depth;
        else if (m_tokens[k].isOperator(")"))
            --depth;
        else if (depth == 0 && as < 0 && m_tokens[k].isWord("AS"))
            as = k;
        else if (depth == 0 && as >= 0 && m_tokens[k].isWord("USING"))
            usingAt = k;
    }
    if (as <= i + 2)
        raise(Messages::syntaxNear(m_tokens[close]));
    int k = as + 1;
    QString written;
    typeName(k, usingAt, &written);
    if (k != usingAt)
        raise(Messages::syntaxNear(m_tokens[k]));
    if (as == i + 3 && m_tokens[i + 2].isWord("NULL"))
        raise(Messages::notSupported(word.line, word.upper + QStringLiteral(" of the NULL constant")));
    const QString culture = usingAt < close ? emitRange(usingAt + 1, close, false, nullptr)
                                            : parameter(m_context.british ? QStringLiteral("en-GB") : QStringLiteral("en-US"));
    const QString sql = QStringLiteral("kv_parse(%1, %2, %3, %4)")
                            .arg(emitRange(i + 2, as, false, nullptr), parameter(written), culture,
                                 word.isWord("TRY_PARSE") ? QStringLiteral("1") : QStringLiteral("0"));
    i = close + 1;
    return instantOrdered(sql, typeOfWritten(written));
}

// The order of a key [from, to) of STRING_AGG's WITHIN GROUP for kv_string_agg: direction, then C
// for a case-sensitive collation (named, or its column's), B for a binary one and W for the default
// one over a Unicode text or a Windows one.
QString QueryTranslator::keyOrder(QChar direction, int from, int to)
{
    const bool named = to - from > 2 && m_tokens[to - 2].isWord("COLLATE");
    const QString collation = named ? sqliteCollation(m_tokens[to - 1].value(), m_tokens[to - 1].line)
                                    : columnCollation(from, to);
    // Upper case before lower (SQL_Latin1_General_CP1_CS_AS over a non-Unicode text) is no order
    // kv_string_agg keeps.
    if (collation.compare(QLatin1String("KV_SQL_CS"), Qt::CaseInsensitive) == 0 &&
        defaultCollation(from, named ? to - 2 : to) != QLatin1String("KV_CI_W"))
        raise(Messages::notSupported(m_tokens[from].line,
                                     QStringLiteral("STRING_AGG ordered under SQL_Latin1_General_CP1_CS_AS")));
    const LetterCase letters = letterCaseOf(collation);
    // Under an accent-insensitive collation texts equal but for accents come in either order: the
    // accent-sensitive one is one of them.
    const bool words = collation.endsWith(QLatin1String("_W"), Qt::CaseInsensitive) ||
                       ((collation.isEmpty() || collation.compare(QLatin1String("KV_CI"), Qt::CaseInsensitive) == 0) &&
                        defaultCollation(from, named ? to - 2 : to) == QLatin1String("KV_CI_W"));
    const QString order = QString(direction) + (letters == LetterCase::Dictionary  ? QStringLiteral("C")
                                                : letters == LetterCase::CodePoint ? QStringLiteral("B")
                                                : words                            ? QStringLiteral("W")
                                                                                   : QString());
    return u'\'' + order + u'\'';
}

namespace {

// The SELECT whose query STRING_AGG at k is an aggregate of, -1 for none: back past whole
// parentheses and out of those that hold k.
int scopeOf(const QList<Token> &tokens, int k)
{
    int depth = 0;
    for (int j = k - 1; j >= 0; --j) {
        if (tokens[j].isOperator(")"))
            ++depth;
        else if (tokens[j].isOperator("(") && depth > 0)
            --depth;
        else if (depth == 0 && tokens[j].isWord("SELECT"))
            return j;
    }
    return -1;
}

// The keys of the WITHIN GROUP (ORDER BY ...) after the STRING_AGG call at k, as written (without
// ASC, the default), nullopt for a call with none.
std::optional<QStringList> withinGroupKeys(const QList<Token> &tokens, int k)
{
    const int close = closingParenthesis(tokens, k + 1, int(tokens.size()));
    if (close < 0 || close + 5 >= tokens.size() || !tokens[close + 1].isWord("WITHIN") || !tokens[close + 2].isWord("GROUP") ||
        !tokens[close + 3].isOperator("(") || !tokens[close + 4].isWord("ORDER"))
        return std::nullopt;
    const int end = closingParenthesis(tokens, close + 3, int(tokens.size()));
    QStringList keys{QString()};
    int depth = 0;
    for (int j = close + 6; j < end; ++j) {
        const Token &t = tokens[j];
        depth += t.isOperator("(") ? 1 : t.isOperator(")") ? -1 : 0;
        if (depth == 0 && t.isOperator(","))
            keys << QString();
        else if (!(t.isWord("ASC") && (j + 1 == end || tokens[j + 1].isOperator(","))))
            keys.last() += (t.isNamePart() ? t.value().toUpper() : t.text) + u' ';
    }
    return keys;
}

// The ordered aggregates of one query must agree on their order: the server sorts its rows once.
void checkOrderedAggregates(const QList<Token> &tokens, int at)
{
    const int scope = scopeOf(tokens, at);
    const std::optional<QStringList> mine = withinGroupKeys(tokens, at);
    for (int k = 0; mine && k + 1 < tokens.size(); ++k) {
        if (k == at || !tokens[k].isWord("STRING_AGG") || !tokens[k + 1].isOperator("(") ||
            scopeOf(tokens, k) != scope)
            continue;
        const std::optional<QStringList> other = withinGroupKeys(tokens, k);
        if (!other || *other == *mine)
            continue;
        const qsizetype common = std::min(other->size(), mine->size());
        if (other->mid(0, common) == mine->mid(0, common))
            raise(Messages::notSupported(tokens[std::max(k, at)].line,
                                         QStringLiteral("STRING_AGG orders of one query of which one extends the other")));
        raise(Messages::error(8711, 16, tokens[std::max(k, at)].line,
                              QStringLiteral("Multiple ordered aggregate functions in the same scope have mutually "
                                             "incompatible orderings.")));
    }
}

} // namespace

QString QueryTranslator::stringAggCall(int &i, int to)
{
    checkOrderedAggregates(m_tokens, i);
    // STRING_AGG(value, separator) [WITHIN GROUP (ORDER BY key [ASC|DESC] [, ...])]
    const int close = closingParenthesis(i + 1, to);
    QString sql = QStringLiteral("kv_string_agg(") + emitRange(i + 2, close, false, nullptr);
    const int limit = stringAggLimit(i + 2, close);
    i = close + 1;
    if (i + 4 < to && m_tokens[i].isWord("WITHIN") && m_tokens[i + 1].isWord("GROUP") &&
        m_tokens[i + 2].isOperator("(") && m_tokens[i + 3].isWord("ORDER") && m_tokens[i + 4].isWord("BY")) {
        const int end = closingParenthesis(i + 2, to);
        int start = i + 5;
        int depth = 0;
        for (int k = start; k <= end; ++k) {
            if (k < end && m_tokens[k].isOperator("("))
                ++depth;
            else if (k < end && m_tokens[k].isOperator(")"))
                --depth;
            if (k < end && !(depth == 0 && m_tokens[k].isOperator(",")))
                continue;
            int keyEnd = k;
            QChar direction = u'A';
            if (keyEnd - 1 > start && (m_tokens[keyEnd - 1].isWord("ASC") || m_tokens[keyEnd - 1].isWord("DESC"))) {
                if (m_tokens[keyEnd - 1].isWord("DESC"))
                    direction = u'D';
                --keyEnd;
            }
            sql += QStringLiteral(", ") + keyOrder(direction, start, keyEnd) + QStringLiteral(", ") +
                   emitRange(start, keyEnd, false, nullptr);
            start = k + 1;
        }
        i = end + 1;
    }
    sql += u')';
    return limit != 0 ? QStringLiteral("kv_string_agg_fits(%1, %2)").arg(sql).arg(limit) : sql;
}

int QueryTranslator::stringAggLimit(int from, int close)
{
    // STRING_AGG answers varchar(8000) for a varchar shorter than max and nvarchar(4000) for such
    // an nvarchar or a number or date; a max text is not limited. A value whose type is not told
    // here answers -4000: a longer text is refused rather than let through or cut.
    const QList<QPair<int, int>> args = callArguments(from - 1, close);
    if (args.isEmpty())
        return 0;
    const std::optional<ResolvedType> type = expressionType(args.first().first, args.first().second);
    if (!type || !type->type)
        return -4000;
    if (type->length == -1)
        return 0;
    const ColumnType kind = type->type->column;
    if (kind == ColumnType::Char || kind == ColumnType::VarChar)
        return 8000;
    if (kind == ColumnType::NChar || kind == ColumnType::NVarChar || SqlTypes::isNumber(kind) ||
        kind == ColumnType::DateTime || kind == ColumnType::SmallDateTime || kind == ColumnType::UniqueIdentifier)
        return 4000;
    return 0;
}

std::optional<QString> QueryTranslator::builtinCall(int &i, int to)
{
    const Token &word = m_tokens[i];
    if (auto call = scalarCall(i, to))
        return call;
    if (auto cut = cutLongText(i, to))
        return cut;
    if (auto texts = textArgumentsCall(i, to))
        return texts;
    if (std::optional<QString> date = dateCall(i, to))
        return date;
    if (word.isWord("TRIM")) {
        if (std::optional<QString> trimmed = trimFrom(i, to))
            return trimmed;
    }
    if (word.isWord("TRY_CONVERT"))
        return convert(i, to);
    if (word.isWord("TRY_CAST") || word.isWord("CAST"))
        return castCall(i, to);
    if (word.isWord("PARSE") || word.isWord("TRY_PARSE"))
        return parseCall(i, to);
    // A typed call from its "(" to its ")": i moves past it when it is written.
    auto typed = [&](const std::function<std::optional<QString>(int, int)> &write) {
        const int close = closingParenthesis(i + 1, to);
        std::optional<QString> sql = write(i + 1, close);
        if (sql)
            i = close + 1;
        return sql;
    };
    if (word.isWord("ISNULL") || word.isWord("COALESCE"))
        return typed([this](int open, int close) { return typedNullCall(open, close); });
    if (word.isWord("IIF") || word.isWord("CHOOSE"))
        return typed([this](int open, int close) { return typedIif(open, close); });
    if (word.isWord("GREATEST") || word.isWord("LEAST"))
        return typed([this](int open, int close) { return std::optional<QString>(typedExtreme(open, close)); });
    if (word.isWord("CONCAT") || word.isWord("CONCAT_WS"))
        return typed([this](int open, int close) { return typedConcat(open, close); });
    if (word.isWord("JSON_MODIFY"))
        return typed([this](int open, int close) { return jsonModifyCall(open, close); });
    if (word.isWord("JSON_OBJECT") || word.isWord("JSON_ARRAY"))
        return typed([&](int open, int close) { return jsonConstructorCall(word, open, close); });
    if (word.isWord("ISJSON"))
        return typed([this](int open, int close) { return isJsonCall(open, close); });
    if (word.isWord("SUM") || word.isWord("AVG") || word.isWord("MIN") || word.isWord("MAX") ||
        word.isWord("CHECKSUM_AGG"))
        checkAggregateOperand(i + 1, closingParenthesis(i + 1, to));
    if (word.isWord("SUM") || word.isWord("AVG"))
        return typed([this](int open, int close) { return typedAggregate(open, close); });
    if (word.isWord("NULLIF"))
        return typed([this](int open, int close) { return exactNullIf(open, close); });
    if (word.isWord("MIN") || word.isWord("MAX"))
        return typed([this](int open, int close) { return exactExtreme(open, close); });
    if (word.isWord("ABS"))
        return typed([this](int open, int close) { return integerAbs(open, close); });
    if (word.isWord("ROUND"))
        return typed([this](int open, int close) { return std::optional<QString>(roundCall(open, close)); });
    if (word.isWord("STRING_AGG"))
        return stringAggCall(i, to);
    return std::nullopt;
}

QString QueryTranslator::userFunction(const QStringList &parts, int line)
{
    const QString written = parts.join(u'.');
    if (m_context.functionIdsSerial != m_context.batchSerial) {
        m_context.functionIds.clear();
        m_context.functionIdsSerial = m_context.batchSerial;
    }
    const QString key = written.toLower();
    if (const auto known = m_context.functionIds.constFind(key); known != m_context.functionIds.constEnd())
        return FunctionCall::sqliteName(m_context, known.value());
    const auto object = m_context.catalogue().resolve(parts);
    if (!object || !(object->xtype == QLatin1String("FN") || object->xtype == QLatin1String("IF") ||
                     object->xtype == QLatin1String("TF")))
        raise(Messages::error(4121, 16, line,
                              QStringLiteral("Cannot find either column \"%1\" or the user-defined function or "
                                             "aggregate \"%2\", or the name is ambiguous.")
                                  .arg(parts.first(), written)));
    if (object->xtype != QLatin1String("FN"))
        raise(Messages::notSupported(line, QStringLiteral("call of the table-valued function ") + written));
    m_context.functionIds.insert(key, object->id);
    return FunctionCall::sqliteName(m_context, object->id);
}

std::optional<QString> QueryTranslator::jsonModifyCall(int open, int close)
{
    // A FOR JSON subquery's text is JSON that JSON_MODIFY inserts as it is, like JSON_QUERY's; SQLite
    // drops the mark that says so on the way out of a subquery, so the value is marked again here.
    const QList<QPair<int, int>> args = callArguments(open, close);
    if (args.size() != 3)
        return std::nullopt;
    const auto [from, to] = args[2];
    // Whether it takes a JSON_OBJECT's or JSON_ARRAY's JSON as it is or as a text is left open.
    if (isJsonConstructor(from, to))
        raise(Messages::notSupported(m_tokens[from].line, QStringLiteral("JSON_MODIFY with a ") +
                                                              m_tokens[from].upper + QStringLiteral(" value")));
    if (to - from < 4 || !m_tokens[from].isOperator("(") || closingParenthesis(from, to) != to - 1 ||
        !m_tokens[from + 1].isWord("SELECT"))
        return jsonModifyOfTyped(args);
    bool forJson = false;
    int depth = 0;
    for (int k = from + 1; k < to - 1 && !forJson; ++k) {
        if (m_tokens[k].isOperator("("))
            ++depth;
        else if (m_tokens[k].isOperator(")"))
            --depth;
        else
            forJson = depth == 0 && m_tokens[k].isWord("FOR") && m_tokens[k + 1].isWord("JSON");
    }
    if (!forJson)
        return std::nullopt;
    QStringList sql;
    for (const auto &[argFrom, argTo] : args)
        sql << emitRange(argFrom, argTo, false, nullptr);
    return QStringLiteral("kv_json_modify(%1, %2, kv_json_query(%3))").arg(sql[0], sql[1], sql[2]);
}


std::optional<QString> QueryTranslator::jsonModifyOfTyped(const QList<QPair<int, int>> &args)
{
    // A bit goes in as true or false and a decimal with the digits of its scale, as JSON
    // (kv_json_scalar); a float's or money's form is not built. Other values go in as SQLite holds
    // them.
    const auto [from, to] = args[2];
    const std::optional<ResolvedType> type = staticType(from, to);
    const ColumnType column = type && type->type ? type->type->column : ColumnType::Int;
    if (column == ColumnType::Float || column == ColumnType::Real || column == ColumnType::Money)
        raise(Messages::notSupported(m_tokens[from].line, QStringLiteral("JSON_MODIFY of a %1 value")
                                                              .arg(QString::fromLatin1(type->type->name))));
    const int scale = column == ColumnType::Bit ? -2 : shownScale(type);
    if (scale == -1)
        return std::nullopt;
    QStringList sql;
    for (const auto &[argFrom, argTo] : args)
        sql << emitRange(argFrom, argTo, false, nullptr);
    return QStringLiteral("kv_json_modify(%1, %2, kv_json_scalar(%3, %4))").arg(sql[0], sql[1], sql[2]).arg(scale);
}

} // namespace localdb
