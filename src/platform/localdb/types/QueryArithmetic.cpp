// Arithmetic with SQL Server's result types: which type a + - * / % answers in (type precedence,
// the precision and scale rules of decimal results), and how it is written for SQLite so that
// decimals and money are exact, integers overflow as on the server and a zero divisor is an error.

#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/types/CollationOrder.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/types/ConversionChart.h"
#include "platform/localdb/types/DateStorage.h"
#include "platform/localdb/types/ExactNumerics.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QScopedValueRollback>
#include <QSet>
#include <algorithm>

namespace localdb {

bool isQueryKeyword(const Token &t);

// The last "(" before at that is not closed before at; -1 for none.
int unclosedBefore(const QList<Token> &tokens, int at)
{
    int open = at - 1;
    for (int depth = 0; open >= 0; --open) {
        if (tokens[open].isOperator(")"))
            ++depth;
        else if (tokens[open].isOperator("(") && --depth < 0)
            break;
    }
    return open;
}

namespace {

constexpr int kLongestChain = 200;

// The end of STRING_AGG (...)'s WITHIN GROUP (...) clause starting at k, the token after the call's
// ")", or -1 when no such clause follows: the call and its clause are one operand.
int stringAggOrderEnd(const QList<Token> &tokens, int name, int k, int to)
{
    if (!tokens[name].isWord("STRING_AGG") || k + 2 >= to || !tokens[k].isWord("WITHIN") ||
        !tokens[k + 1].isWord("GROUP") || !tokens[k + 2].isOperator("("))
        return -1;
    for (int i = k + 2, depth = 0; i < to; ++i) {
        if (tokens[i].isOperator("("))
            ++depth;
        else if (tokens[i].isOperator(")") && --depth == 0)
            return i + 1;
    }
    return -1;
}

bool isArithmetic(const Token &t)
{
    return t.isOperator("+") || t.isOperator("-") || t.isOperator("*") || t.isOperator("/") || t.isOperator("%");
}

int precedence(const Token &t)
{
    return t.isOperator("+") || t.isOperator("-") ? 1 : 2;
}

// A type as arithmetic sees it, by rising precedence.
enum class Kind { Unknown, Text, Int, BigInt, Money, Decimal, Float };

struct Operand
{
    Kind kind = Kind::Unknown;
    int precision = 0;
    int scale = 0;
    IntegerType integerType = IntegerType::Int; // the range kv_int and kv_cast_int check
    bool wide = false;                          // nvarchar, nchar
    int length = 0;                             // characters of a text, -1 for max
    std::optional<ResolvedType> type;
};

// The range kv_int checks an integer result of kind against: int, or bigint for a bigint.
int resultRange(Kind kind)
{
    return int(kind == Kind::BigInt ? IntegerType::BigInt : IntegerType::Int);
}

// The order of the integer types of the int kind by range: tinyint, smallint, int.
int integerRank(IntegerType t)
{
    return t == IntegerType::TinyInt ? 0 : t == IntegerType::SmallInt ? 1 : 2;
}

// The range kv_int checks + - * of two integers against: the type of higher precedence of the two,
// so that tinyint - tinyint below 0 and smallint * smallint beyond 32767 overflow as on the server.
int integerRange(const Operand &a, const Operand &b, Kind high)
{
    if (high != Kind::Int || a.kind != Kind::Int || b.kind != Kind::Int)
        return resultRange(high);
    return int(integerRank(a.integerType) >= integerRank(b.integerType) ? a.integerType : b.integerType);
}

// Whether every value of source's integer type is one of wanted's: a bit holds only bits, a
// smallint or tinyint no int (an integer constant is an int, whatever its digits).
bool integerWithin(const Operand &source, const Operand &wanted)
{
    const auto bit = [](const Operand &o) { return o.type && o.type->type && o.type->type->column == ColumnType::Bit; };
    if (bit(wanted))
        return bit(source);
    return integerRank(source.integerType) <= integerRank(wanted.integerType);
}

// Whether a value of kind is a number of any type (an integer, money, decimal or float).
bool isNumberKind(Kind kind)
{
    return kind >= Kind::Int;
}

// Whether arithmetic on a and b answers a real: a real beside no float (real before decimal and
// integer types in precedence); such a result is kept at single precision.
bool realResult(const Operand &a, const Operand &b)
{
    const auto real = [](const Operand &o) {
        return o.kind == Kind::Float && o.type->type->column == ColumnType::Real;
    };
    const auto doublePrecision = [&](const Operand &o) { return o.kind == Kind::Float && !real(o); };
    return (real(a) || real(b)) && !doublePrecision(a) && !doublePrecision(b);
}

// Whether arithmetic on a and b, the higher of them money or smallmoney, answers smallmoney: both
// are smallmoney, or one is and the other of lower precedence (an integer).
bool smallMoneyResult(const Operand &a, const Operand &b)
{
    const auto money = [](const Operand &o) { return o.kind == Kind::Money && o.type->type->xtype != 122; };
    return !money(a) && !money(b);
}

Operand classify(const std::optional<ResolvedType> &type)
{
    Operand o;
    o.type = type;
    if (!type || !type->type)
        return o;
    switch (type->type->column) {
    case ColumnType::Int:
    case ColumnType::Bit:
        // An integer constant takes part in decimal arithmetic with its own digits (literalType).
        o.kind = Kind::Int;
        o.precision = type->type->column == ColumnType::Bit ? 1
                      : type->xprec > 0 && type->xprec < 10 ? type->xprec
                                                            : 10;
        break;
    case ColumnType::SmallInt:
        o.kind = Kind::Int;
        o.precision = 5;
        o.integerType = IntegerType::SmallInt;
        break;
    case ColumnType::TinyInt:
        o.kind = Kind::Int;
        o.precision = 3;
        o.integerType = IntegerType::TinyInt;
        break;
    case ColumnType::BigInt:
        o.kind = Kind::BigInt;
        o.precision = 19;
        o.integerType = IntegerType::BigInt;
        break;
    case ColumnType::Money: // beside a decimal, money is a decimal(19,4), smallmoney a decimal(10,4)
        o.kind = Kind::Money;
        o.precision = type->type->xtype == 122 ? 10 : 19;
        o.scale = 4;
        break;
    case ColumnType::Decimal:
        o.kind = Kind::Decimal;
        o.precision = type->xprec;
        o.scale = type->xscale;
        break;
    case ColumnType::Float:
    case ColumnType::Real:
        o.kind = Kind::Float;
        break;
    case ColumnType::Char:
    case ColumnType::VarChar:
    case ColumnType::NChar:
    case ColumnType::NVarChar:
        o.kind = Kind::Text;
        o.wide = type->type->wide;
        o.length = type->length < 0 ? -1 : type->length / (o.wide ? 2 : 1);
        break;
    default:
        break;
    }
    return o;
}

// Precedence among the types of one kind: int over smallint over tinyint over bit, money over
// smallmoney, float over real.
int kindRank(const Operand &o)
{
    if (!o.type || !o.type->type || o.kind == Kind::Text || o.kind == Kind::Decimal)
        return 0;
    switch (o.type->type->column) {
    case ColumnType::Int:
    case ColumnType::Float:
        return 3;
    case ColumnType::SmallInt:
        return 2;
    case ColumnType::TinyInt:
        return 1;
    case ColumnType::Money:
        return qstrcmp(o.type->type->name, "money") == 0 ? 1 : 0;
    default:
        return 0;
    }
}

const SqlType &systemType(const char *name)
{
    return *SqlTypes::find(QString::fromLatin1(name));
}

// The chosen text type where it holds every text of a choice; else a varying one that does (an
// nvarchar(2) beside an nvarchar(20) or a varchar(30) gives an nvarchar(30)).
std::optional<ResolvedType> coveringText(const Operand &chosen, int length, bool wide)
{
    if (chosen.wide == wide && (chosen.length < 0 || (length >= 0 && chosen.length >= length)))
        return chosen.type;
    const int limit = wide ? 4000 : 8000;
    return SqlTypes::resolve(systemType(wide ? "nvarchar" : "varchar"), {length < 0 || length > limit ? -1 : length});
}

ResolvedType decimalType(int precision, int scale)
{
    return SqlTypes::resolve(systemType("decimal"), {precision, scale});
}

// The precision and scale of a decimal result, reduced to 38 digits as the server reduces them.
std::pair<int, int> decimalResult(const Token &op, const Operand &a, const Operand &b)
{
    const int p1 = a.precision, s1 = a.scale, p2 = b.precision, s2 = b.scale;
    int p = 0, s = 0;
    if (op.isOperator("+") || op.isOperator("-")) {
        s = qMax(s1, s2);
        p = s + qMax(p1 - s1, p2 - s2) + 1;
        if (p > 38) {
            // The scale gives way only to the operands' whole digits, not to the digit a carry
            // may add: decimal(38,2) + 1 is decimal(38,2).
            const int integral = qMax(p1 - s1, p2 - s2);
            s = qMax(0, qMin(s, 38 - integral));
            p = 38;
        }
        return {p, s};
    }
    if (op.isOperator("%")) {
        s = qMax(s1, s2);
        p = qMin(p1 - s1, p2 - s2) + s;
        return {qMin(p, 38), s};
    }
    if (op.isOperator("*")) {
        p = p1 + p2 + 1;
        s = s1 + s2;
    } else {
        s = qMax(6, s1 + p2 + 1);
        p = p1 - s1 + s2 + s;
    }
    if (p > 38) {
        const int integral = p - s;
        if (integral < 32)
            s = qMin(s, 38 - integral);
        else if (s > 6)
            s = 6;
        p = 38;
    }
    return {p, s};
}

int opCode(const Token &op)
{
    return op.isOperator("+") ? 0 : op.isOperator("-") ? 1 : op.isOperator("*") ? 2 : op.isOperator("/") ? 3 : 4;
}

QString textSourceName(const Operand &o)
{
    return o.wide ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
}

// The source type's name as kv_cast_dec and kv_cast_int name it in their errors: empty where
// the translator cannot tell the type.
QString castSourceName(const Operand &source)
{
    return source.kind == Kind::Text      ? textSourceName(source)
           : source.kind == Kind::Decimal ? QStringLiteral("numeric")
           : source.kind == Kind::Unknown ? QString()
                                          : QString::fromLatin1(source.type->type->name);
}

// The decimals a decimal or money value keeps as text: money two, as style 0 writes it.
int textDecimals(const Operand &o)
{
    return o.kind == Kind::Money ? 2 : o.scale;
}

// datetime and smalldatetime become text in style 0's form, 'Jan  3 2024 10:05AM', wherever no
// style is given (CAST, CONVERT, CONCAT); the newer date and time types keep their ISO form.
bool showsAsStyleZero(const Operand &o)
{
    return o.type && o.type->type && (o.type->type->xtype == 61 || o.type->type->xtype == 58);
}

// Style 100 is style 0 with the same result; kv_convert reads a style of 0 as none given.
QString styleZeroText(const QString &sql, const QString &parameter)
{
    return QStringLiteral("kv_convert(%1, %2, 100)").arg(sql, parameter);
}

} // namespace

int QueryTranslator::textScale(int from, int to)
{
    const Operand o = classify(expressionType(from, to));
    return o.kind == Kind::Decimal || o.kind == Kind::Money ? textDecimals(o) : -1;
}

std::optional<int> QueryTranslator::printedLength(int from, int to)
{
    const std::optional<ResolvedType> type = expressionType(from, to);
    if (!type || !type->type)
        return std::nullopt;
    const ColumnType column = type->type->column;
    const bool unicode = column == ColumnType::NChar || column == ColumnType::NVarChar || column == ColumnType::NText;
    return unicode ? 4000 : 8000;
}

QueryTranslator::NumberText QueryTranslator::numberText(int from, int to)
{
    const Operand o = classify(expressionType(from, to));
    switch (o.kind) {
    case Kind::Decimal:
    case Kind::Money:
        return {NumberText::Form::Decimals, textDecimals(o)};
    case Kind::Float:
        return {NumberText::Form::Float, 0};
    case Kind::Unknown:
        return {};
    default:
        return {NumberText::Form::AsItIs, 0};
    }
}

bool QueryTranslator::isStyleZeroDate(int from, int to)
{
    return showsAsStyleZero(classify(expressionType(from, to)));
}

int QueryTranslator::operandEnd(int k, int to) const
{
    const int zoned = atTimeZoneEnd(k, to);
    return zoned > 0 ? zoned : plainOperandEnd(k, to);
}

int QueryTranslator::plainOperandEnd(int k, int to) const
{
    while (k < to && (m_tokens[k].isOperator("-") || m_tokens[k].isOperator("+") || m_tokens[k].isOperator("~")))
        ++k;
    if (k >= to)
        return -1;
    const Token &t = m_tokens[k];
    if (isNumber(t) || t.kind == TokenKind::Money || isString(t) || isVariable(t))
        return k + 1;
    if (t.isOperator("(")) {
        // (SELECT ... FOR XML ..., TYPE).value(...): the method belongs to the operand.
        const int end = closingParenthesis(k, to) + 1;
        const bool method = end > k && end + 2 < to && m_tokens[end].isOperator(".") &&
                            (m_tokens[end + 1].isWord("VALUE") || m_tokens[end + 1].isWord("QUERY") ||
                             m_tokens[end + 1].isWord("EXIST")) &&
                            m_tokens[end + 2].isOperator("(");
        return method ? closingParenthesis(end + 2, to) + 1 : end;
    }
    if (t.isWord("CASE")) {
        const int end = caseEnd(k, to);
        return end < 0 ? -1 : end + 1;
    }
    if (!t.isNamePart() || (isQueryKeyword(t) && !t.isWord("NULL") && !t.isWord("LEFT") && !t.isWord("RIGHT")))
        return -1;
    ++k;
    while (k + 1 < to && m_tokens[k].isOperator(".") && m_tokens[k + 1].isNamePart())
        k += 2;
    if (k < to && m_tokens[k].isOperator("(")) {
        const int k0 = k - 1;
        k = closingParenthesis(k, to) + 1;
        // An aggregate over a window is an operand of its aggregate's type, LAG, LEAD, FIRST_VALUE
        // and LAST_VALUE of their value's, a ranking function a bigint, CUME_DIST and PERCENT_RANK
        // a float (windowAggregateType).
        static const QSet<QString> windowed = {
            QStringLiteral("SUM"),         QStringLiteral("AVG"),        QStringLiteral("MIN"),
            QStringLiteral("MAX"),         QStringLiteral("COUNT"),      QStringLiteral("COUNT_BIG"),
            QStringLiteral("STDEV"),       QStringLiteral("STDEVP"),     QStringLiteral("VAR"),
            QStringLiteral("VARP"),        QStringLiteral("LAG"),        QStringLiteral("LEAD"),
            QStringLiteral("FIRST_VALUE"), QStringLiteral("LAST_VALUE"), QStringLiteral("ROW_NUMBER"),
            QStringLiteral("RANK"),        QStringLiteral("DENSE_RANK"), QStringLiteral("NTILE"),
            QStringLiteral("CUME_DIST"),   QStringLiteral("PERCENT_RANK")};
        const bool aggregate = windowed.contains(t.text.toUpper());
        if (aggregate && k + 1 < to && m_tokens[k].isWord("OVER") && m_tokens[k + 1].isOperator("("))
            return closingParenthesis(k + 1, to) + 1;
        if (aggregate && k + 1 < to && m_tokens[k].isWord("OVER") && m_tokens[k + 1].isNamePart())
            return k + 2; // OVER a window the WINDOW clause names
        if (const int ordered = stringAggOrderEnd(m_tokens, k0, k, to); ordered > 0)
            return ordered;
        if (k < to && (m_tokens[k].isWord("OVER") || m_tokens[k].isWord("WITHIN")))
            return -1;
    }
    if (k < to && (m_tokens[k].isOperator(".") || m_tokens[k].isWord("COLLATE")))
        return -1;
    return k;
}

std::optional<QString> QueryTranslator::negatedDecimal(int minus, int to, int *end)
{
    // SQLite negates a decimal held as the text of its digits (one of more than 15) as a REAL, so
    // the minus becomes a subtraction from 0 on exact decimals. An integer's negation is checked
    // against its type (the lowest int has no positive counterpart: 8115); a tinyint's answers a
    // smallint, as on the server.
    const int operandTo = operandEnd(minus + 1, to);
    if (operandTo < 0 || (m_tokens[minus + 1].kind == TokenKind::Operator && !m_tokens[minus + 1].isOperator("(")))
        return std::nullopt;
    const Operand o = classify(expressionType(minus + 1, operandTo));
    if (o.kind == Kind::Int || o.kind == Kind::BigInt) {
        *end = operandTo;
        const IntegerType range = o.integerType == IntegerType::TinyInt ? IntegerType::SmallInt : o.integerType;
        return QStringLiteral("kv_int(-(%1), %2)").arg(emitRange(minus + 1, operandTo, false, nullptr)).arg(int(range));
    }
    if (o.kind != Kind::Decimal && o.kind != Kind::Money)
        return std::nullopt;
    *end = operandTo;
    return QStringLiteral("kv_dec(1, 0, %1, 0, %2, %3, %2)")
        .arg(emitRange(minus + 1, operandTo, false, nullptr))
        .arg(o.scale)
        .arg(o.precision);
}

// x COLLATE name + y joins (x COLLATE name) to y: the clause belongs to the operand before it.
int QueryTranslator::collatedOperandEnd(int k, int to) const
{
    int bare = 0;
    return collatedOperandEnd(k, to, &bare);
}

int QueryTranslator::arithmeticEnd(int i, int to) const
{
    int k = collatedOperandEnd(i, to);
    int operators = 0;
    while (k > 0 && k < to && isArithmetic(m_tokens[k])) {
        k = collatedOperandEnd(k + 1, to);
        ++operators;
    }
    // A chain longer than any real one is left to SQLite as written: its limits answer it (8623).
    if (k < 0 || operators == 0 || operators > kLongestChain)
        return -1;
    if (k < to && (m_tokens[k].isOperator("&") || m_tokens[k].isOperator("|") || m_tokens[k].isOperator("^")))
        return -1;
    return k;
}

// Splits a chain at its last operator of the lowest precedence: left-associative.
static int splitPoint(const QList<Token> &tokens, int from, int to, const std::function<int(int, int)> &operandEnd)
{
    int split = -1;
    int k = operandEnd(from, to);
    while (k > 0 && k < to) {
        if (split < 0 || precedence(tokens[k]) <= precedence(tokens[split]))
            split = k;
        k = operandEnd(k + 1, to);
    }
    return split;
}

std::optional<ResolvedType> QueryTranslator::subqueryType(int select, int to)
{
    // (SELECT item FROM ...) as a value: the type of its one item; a set operation's that of its
    // column of numbers, else left to its values.
    if (isSetOperation(select, to)) {
        const QList<std::optional<ResolvedType>> compound = compoundNumberTypes(select, to, true);
        return compound.size() == 1 ? compound.first() : std::nullopt;
    }
    // A FOR XML query is an xml value with TYPE, else text, as a FOR JSON one is.
    if (const int forAt = forClauseAt(select, to); forAt >= 0) {
        const bool xml = m_tokens[forAt + 1].isWord("XML") && forXmlClause(forAt, to).typed;
        return xml ? SqlTypes::resolve(systemType("xml"), {}) : SqlTypes::resolve(systemType("nvarchar"), {-1});
    }
    const QList<std::pair<int, int>> items = selectListItems(select, to);
    if (items.size() != 1)
        return std::nullopt;
    const auto [itemStart, exprEnd] = itemExpression(items.first().first, items.first().second);
    if (m_tokens[exprEnd - 1].isOperator("*"))
        return std::nullopt;
    keepQuerySources(select, to); // the types of the views and derived tables it reads
    return expressionType(itemStart, exprEnd);
}

std::optional<ResolvedType> QueryTranslator::expressionType(int from, int to)
{
    const quint64 key = (quint64(quint32(from)) << 32) | quint32(to);
    if (const auto known = m_types.constFind(key); known != m_types.constEnd())
        return *known;
    const std::optional<ResolvedType> type = typeOf(from, to);
    m_types.insert(key, type);
    return type;
}

std::optional<ResolvedType> QueryTranslator::typeOf(int from, int to)
{
    while (to - from >= 2 && m_tokens[from].isOperator("(") && closingParenthesis(from, to) == to - 1) {
        ++from;
        --to;
    }
    if (from >= to)
        return std::nullopt;
    if (const std::optional<ResolvedType> zoned = zoneConversionType(from, to))
        return zoned;
    if (const std::optional<ResolvedType> xml = xmlMethodType(from, to))
        return xml;
    if (m_tokens[from].isWord("SELECT"))
        return subqueryType(from, to);
    if (const auto sequence = sequenceValueType(from, to))
        return sequence;
    if (to - from >= 3 && m_tokens[to - 2].isWord("COLLATE") && collatedOperandEnd(from, to) == to)
        return expressionType(from, to - 2); // a COLLATE clause keeps the type
    if (arithmeticEnd(from, to) != to) {
        // A sign or a complement keeps its operand's type (~ of a tinyint is a tinyint, of a bit a bit).
        if (m_tokens[from].isOperator("-") || m_tokens[from].isOperator("+") || m_tokens[from].isOperator("~"))
            return expressionType(from + 1, to);
        if (m_tokens[from].isWord("CASE") && caseEnd(from, to) == to - 1)
            return agreedType(caseResults(from, to - 1), KeptTexts::Read);
        if (const auto call = callType(from, to))
            return call;
        if (const auto window = windowAggregateType(from, to))
            return window;
        if (const auto returned = userFunctionType(from, to))
            return returned;
        return staticType(from, to);
    }
    const int split = splitPoint(m_tokens, from, to, [this](int a, int b) { return collatedOperandEnd(a, b); });
    const Operand a = classify(expressionType(from, split));
    const Operand b = classify(expressionType(split + 1, to));
    const Token &op = m_tokens[split];
    if (const auto date = dateArithmeticType(op, a.type, b.type))
        return date;
    if (isBinary(a.type) || isBinary(b.type))
        return binaryArithmeticType(op, a.type, b.type);
    if (a.kind == Kind::Unknown || b.kind == Kind::Unknown)
        return std::nullopt;
    if (a.kind == Kind::Text && b.kind == Kind::Text) {
        if (!op.isOperator("+"))
            return std::nullopt;
        const bool wide = a.wide || b.wide;
        const int length = a.length < 0 || b.length < 0 ? -1 : qMin(a.length + b.length, wide ? 4000 : 8000);
        return SqlTypes::resolve(systemType(wide ? "nvarchar" : "varchar"), {length});
    }
    const Operand &high = a.kind > b.kind ? a : b;
    const Operand &low = a.kind > b.kind ? b : a;
    // A text converts to the number's type: beside a decimal, to that decimal's very type.
    if (low.kind == Kind::Text && high.kind == Kind::Decimal) {
        const auto [p, s] = decimalResult(op, high, high);
        return decimalType(p, s);
    }
    if (low.kind == Kind::Text && high.kind != Kind::Money)
        return high.kind == Kind::Int || high.kind == Kind::BigInt ? high.type : std::nullopt;
    switch (high.kind) {
    case Kind::Float:
        return SqlTypes::resolve(systemType(realResult(a, b) ? "real" : "float"), {});
    case Kind::Decimal: {
        const auto [p, s] = decimalResult(op, a, b);
        return decimalType(p, s);
    }
    case Kind::Money:
        return SqlTypes::resolve(systemType(smallMoneyResult(a, b) ? "smallmoney" : "money"), {});
    case Kind::BigInt:
        return SqlTypes::resolve(systemType("bigint"), {});
    default: {
        const auto range = IntegerType(integerRange(a, b, high.kind));
        return SqlTypes::resolve(systemType(range == IntegerType::TinyInt    ? "tinyint"
                                            : range == IntegerType::SmallInt ? "smallint"
                                                                             : "int"),
                                 {});
    }
    }
}

namespace {

// One operation of a chain as arithmetic writes it: the operator, the operands' types and SQL, and
// the operation written as SQLite computes it (plain, the divisor checked for zero).
struct Operation
{
    const Token &op;
    Operand a;
    Operand b;
    QString left;
    QString right;
    QString plain;
};

// The steps of arithmetic, by the operands' types: one the translator cannot type, a text beside
// a number, and two numbers.

QString untypedOperation(const Operation &x)
{
    // What the translator cannot type is decided by the values when the statement runs
    // (kv_arith, UntypedArithmetic.cpp), not by SQLite's reading of a text as a number.
    const bool dates = (x.a.type && isDateType(QString::fromLatin1(x.a.type->type->name))) ||
                       (x.b.type && isDateType(QString::fromLatin1(x.b.type->type->name)));
    if (dates)
        raise(Messages::notSupported(x.op.line, QStringLiteral("date arithmetic with ") + x.op.text));
    return QStringLiteral("(kv_arith(%1, %2, %3) COLLATE KV_CI)").arg(opCode(x.op)).arg(x.left, x.right);
}

QString numberOperation(const Operation &x, Kind high);

// sql_variant takes no part in arithmetic, on either side: 8117 names it and the operator.
void refuseVariantOperand(const Token &op, const Operand &a, const Operand &b)
{
    const auto variant = [](const Operand &o) { return o.type && o.type->type->column == ColumnType::SqlVariant; };
    if (variant(a) || variant(b))
        raise(Messages::error(8117, 16, op.line,
                              QStringLiteral("Operand data type sql_variant is invalid for %1 operator.")
                                  .arg(arithmeticOperatorName(op))));
}

// Two texts only add: - * / % of them is 8117, naming the type of higher precedence of the two.
[[noreturn]] void refuseTextOperation(const Token &op, const Operand &a, const Operand &b)
{
    const auto rank = [](const Operand &o) {
        const ColumnType c = o.type->type->column;
        return (o.wide ? 2 : 0) + (c == ColumnType::Char || c == ColumnType::NChar ? 0 : 1);
    };
    const Operand &high = rank(a) >= rank(b) ? a : b;
    raise(Messages::error(8117, 16, op.line,
                          QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                              .arg(QString::fromLatin1(high.type->type->name), arithmeticOperatorName(op))));
}

QString textNumberOperation(const Operation &x, Kind high)
{
    const Token &op = x.op;
    const Operand &a = x.a;
    // A text beside a float converts to it when the row is read (8114 for one that is no
    // number), not read by SQLite as 0.
    if (high == Kind::Float)
        return QStringLiteral("kv_arith(%1, %2, %3)").arg(opCode(op)).arg(x.left, x.right);
    if (high == Kind::Decimal || high == Kind::Money) {
        // Likewise to the decimal's very type ('1.5' + 1.50 is 3.00, '10' + 1.5 is 8115, 'a' + 1.50
        // 8114) or to money, and computed as two such numbers are.
        const bool textLeft = a.kind == Kind::Text;
        const Operand &number = textLeft ? x.b : a;
        const QString converted = QStringLiteral("kv_cast_dec(%1, %2, %3, '%4', '%5')")
                                      .arg(textLeft ? x.left : x.right)
                                      .arg(number.precision)
                                      .arg(number.scale)
                                      .arg(high == Kind::Money ? QStringLiteral("money") : QStringLiteral("numeric"))
                                      .arg(textSourceName(textLeft ? a : x.b));
        const Operation both{op, number, number, textLeft ? converted : x.left, textLeft ? x.right : converted,
                             x.plain};
        return numberOperation(both, high);
    }
    if (high != Kind::Int && high != Kind::BigInt)
        return x.plain;
    // The text converts to the number's type: '1' + 1 is 2, 'a' + 1 is error 245.
    const Operand &number = a.kind == Kind::Text ? x.b : a;
    const Operand &text = a.kind == Kind::Text ? a : x.b;
    const QString converted = QStringLiteral("kv_cast_int(%1, %2, '%3')")
                                  .arg(a.kind == Kind::Text ? x.left : x.right)
                                  .arg(resultRange(number.kind))
                                  .arg(textSourceName(text));
    const QString l = a.kind == Kind::Text ? converted : x.left;
    const QString r = a.kind == Kind::Text ? x.right : converted;
    const QString d = op.isOperator("/") || op.isOperator("%") ? QStringLiteral("kv_nz(%1)").arg(r) : r;
    if (op.isOperator("/") || op.isOperator("%"))
        return u'(' + l + u' ' + op.text + u' ' + d + u')';
    return QStringLiteral("kv_int(%1 %2 %3, %4)").arg(l, op.text, r).arg(resultRange(high));
}

QString numberOperation(const Operation &x, Kind high)
{
    const Token &op = x.op;
    switch (high) {
    case Kind::Float:
        if (op.isOperator("%")) { // the server's modulo takes exact numbers only
            const Operand &floating = x.a.kind == Kind::Float ? x.a : x.b;
            raise(Messages::error(8117, 16, op.line,
                                  QStringLiteral("Operand data type %1 is invalid for modulo operator.")
                                      .arg(QString::fromLatin1(floating.type->type->name))));
        }
        return realResult(x.a, x.b) ? QStringLiteral("kv_real(%1)").arg(x.plain) : x.plain;
    case Kind::Decimal:
    case Kind::Money: {
        // Money's range is a bigint's at four decimals, which precision -1 checks; smallmoney's an
        // int's, which precision -2 checks.
        const int moneyRange = smallMoneyResult(x.a, x.b) ? -2 : -1;
        const auto [p, s] = high == Kind::Money ? std::pair<int, int>{moneyRange, 4} : decimalResult(op, x.a, x.b);
        return QStringLiteral("kv_dec(%1, %2, %3, %4, %5, %6, %7)")
            .arg(opCode(op))
            .arg(x.left, x.right)
            .arg(x.a.scale)
            .arg(x.b.scale)
            .arg(p)
            .arg(s);
    }
    default:
        if (op.isOperator("/") || op.isOperator("%"))
            return x.plain;
        return QStringLiteral("kv_int(%1 %2 %3, %4)").arg(x.left, op.text, x.right).arg(integerRange(x.a, x.b, high));
    }
}

// Two texts joined by + where neither is (max) make at most 8,000 bytes (4,000 nvarchar
// characters), as on the server: the SQL joining them, cut there where they may make more. A
// text longer than that (a long constant) is a (max) one.
QString cutJoinedText(const QString &joined, const Operand &a, const Operand &b)
{
    const auto max = [](const Operand &o) { return o.length < 0 || o.length > (o.wide ? 4000 : 8000); };
    if (a.kind != Kind::Text || b.kind != Kind::Text || max(a) || max(b))
        return joined;
    const int most = a.wide || b.wide ? 4000 : 8000;
    return a.length + b.length > most ? QStringLiteral("substr(%1, 1, %2)").arg(joined).arg(most) : joined;
}

} // namespace

QString QueryTranslator::arithmetic(int from, int to)
{
    const int split = splitPoint(m_tokens, from, to, [this](int a, int b) { return collatedOperandEnd(a, b); });
    auto side = [&](int a, int b) {
        return arithmeticEnd(a, b) == b ? arithmetic(a, b) : emitRange(a, b, false, nullptr);
    };
    const QString left = side(from, split);
    const QString right = side(split + 1, to);
    const Token &op = m_tokens[split];
    const Operand a = classify(expressionType(from, split));
    const Operand b = classify(expressionType(split + 1, to));
    refuseGuidWithNumber(a.type, b.type, op.line);
    refuseVariantOperand(op, a, b);
    // A divisor is checked for zero unless it is a constant that is none.
    const bool constantDivisor = to - split == 2 && isNumber(m_tokens[split + 1]) &&
                                 m_tokens[split + 1].kind != TokenKind::Binary &&
                                 m_tokens[split + 1].text.toDouble() != 0.0;
    const QString divisor =
        (op.isOperator("/") || op.isOperator("%")) && !constantDivisor ? QStringLiteral("kv_nz(%1)").arg(right) : right;
    const QString plain = u'(' + left + u' ' + op.text + u' ' + divisor + u')';
    if (const auto date = dateArithmeticSql(op, a.type, b.type, left, right))
        return *date;
    if (std::optional<QString> binary = binaryArithmetic(op, a.type, b.type, left, right))
        return *binary;
    const Operation x{op, a, b, left, right, plain};
    // Under SET CONCAT_NULL_YIELDS_NULL OFF a NULL joined to a text is an empty text.
    const bool nullConstant = (a.kind == Kind::Text && m_tokens[split + 1].isWord("NULL") && split + 2 == to) ||
                              (b.kind == Kind::Text && m_tokens[from].isWord("NULL") && from + 1 == split);
    if (op.isOperator("+") && !m_context.concatNullYieldsNull && (nullConstant || (a.kind == Kind::Text && b.kind == Kind::Text)))
        return cutJoinedText(QStringLiteral("(kv_concat_nulls(%1, %2) COLLATE %3)").arg(left, right, comparedCollation(from, to)),
                             a, b);
    if (a.kind == Kind::Unknown || b.kind == Kind::Unknown)
        return untypedOperation(x);
    if (a.kind == Kind::Text && b.kind == Kind::Text) {
        if (!op.isOperator("+"))
            refuseTextOperation(op, a, b);
        return cutJoinedText(u'(' + left + QStringLiteral(" || ") + right + QStringLiteral(" COLLATE ") +
                                 comparedCollation(from, to) + u')',
                             a, b);
    }
    const Kind high = qMax(a.kind, b.kind);
    if (a.kind == Kind::Text || b.kind == Kind::Text)
        return textNumberOperation(x, high);
    return numberOperation(x, high);
}

bool QueryTranslator::derivedColumn(int from, int to)
{
    const bool qualified = to - from == 3 && m_tokens[from + 1].isOperator(".");
    if (!(to - from == 1 || qualified) || !m_tokens[to - 1].isNamePart() || isQueryKeyword(m_tokens[to - 1]))
        return false;
    bool derived = m_tokens.first().isWord("WITH");
    for (int k = 0; k + 1 < m_tokens.size() && !derived; ++k)
        derived = m_tokens[k].isOperator("(") && (m_tokens[k + 1].isWord("SELECT") || m_tokens[k + 1].isWord("VALUES"));
    bool complete = true;
    const QList<ScopeTable> tables = derived ? tablesAround(from, &complete) : QList<ScopeTable>{};
    if (complete)
        return false;
    for (const ScopeTable &t : tables) {
        const QString &name = t.alias.isEmpty() ? t.parts.last() : t.alias;
        if (qualified && name.compare(m_tokens[from].text, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

// The comparison convertedComparison reads: [from, leftEnd) op [leftEnd + 1, rightEnd), with the
// types of its two sides as arithmetic sees them.
struct QueryTranslator::Comparison
{
    int from = 0;
    int leftEnd = 0;
    int rightEnd = 0;
    Operand a;
    Operand b;
};

std::optional<QString> QueryTranslator::convertedComparison(int &i, int to)
{
    if (std::optional<QString> assigned = columnAssignment(i, to))
        return assigned;
    if (std::optional<QString> like = caseSensitiveLike(i, to))
        return like;
    // operand comparison operand, where one is a text and the other an integer: the text converts
    // to the integer's type, as type precedence says ('10' > 5 is true, 'x' = 1 is error 245), not
    // compared as texts or by SQLite's storage classes.
    const auto end = [&](int k) {
        const int a = arithmeticEnd(k, to);
        return a > 0 ? a : operandEnd(k, to);
    };
    const int leftEnd = end(i);
    if (leftEnd <= i || leftEnd + 1 >= to)
        return std::nullopt;
    const Token &op = m_tokens[leftEnd];
    const bool negated = op.isWord("NOT") && leftEnd + 1 < to;
    if (std::optional<QString> quantified = quantifiedComparison(i, leftEnd, to))
        return quantified;
    if (op.isWord("IS")) {
        if (std::optional<QString> exact = exactDistinct(i, leftEnd, to))
            return exact;
    }
    if (op.isWord("BETWEEN") || (negated && m_tokens[leftEnd + 1].isWord("BETWEEN"))) {
        if (std::optional<QString> exact = exactBetween(i, leftEnd, to))
            return exact;
        if (std::optional<QString> dates = dateBetween(i, leftEnd, to))
            return dates;
        if (std::optional<QString> unicode = unicodeTextOperand(i, leftEnd, to))
            return unicode;
        return collatedTextOperand(i, leftEnd);
    }
    if (op.isWord("IN") || (negated && m_tokens[leftEnd + 1].isWord("IN"))) {
        // x [NOT] IN (SELECT y ...) compares x = y: columns of two collations conflict.
        const int in = negated ? leftEnd + 1 : leftEnd;
        if (in + 2 < to && m_tokens[in + 1].isOperator("(") && m_tokens[in + 2].isWord("SELECT")) {
            checkCollationConflict(i, leftEnd, in, closingParenthesis(in + 1, to) + 1);
            if (std::optional<QString> column = columnBeforeSubquery(i, leftEnd, in + 1, to))
                return column;
        }
        if (std::optional<QString> exact = exactIn(i, leftEnd, to))
            return exact;
        if (std::optional<QString> numbers = numberIn(i, leftEnd, to))
            return numbers;
        if (std::optional<QString> binaries = binaryIn(i, leftEnd, to))
            return binaries;
        if (std::optional<QString> dates = dateIn(i, leftEnd, to))
            return dates;
        if (std::optional<QString> unicode = unicodeTextOperand(i, leftEnd, to))
            return unicode;
        return collatedTextOperand(i, leftEnd);
    }
    if (op.isWord("LIKE") || (negated && m_tokens[leftEnd + 1].isWord("LIKE")))
        return unicodeLike(i, leftEnd, to);
    bool comparison = false;
    for (const char *c : {"=", "<>", "!=", "<", ">", "<=", ">="})
        comparison = comparison || op.isOperator(c);
    // x = ANY (SELECT ...) and x <> ALL (SELECT ...), written as IN and NOT IN.
    if (comparison && leftEnd + 3 < to && m_tokens[leftEnd + 2].isOperator("(") &&
        m_tokens[leftEnd + 3].isWord("SELECT") &&
        (m_tokens[leftEnd + 1].isWord("ANY") || m_tokens[leftEnd + 1].isWord("SOME") || m_tokens[leftEnd + 1].isWord("ALL")))
        if (std::optional<QString> column = columnBeforeSubquery(i, leftEnd, leftEnd + 2, to))
            return column;
    const int rightEnd = comparison ? end(leftEnd + 1) : -1;
    if (rightEnd <= leftEnd + 1 || (rightEnd < to && (isArithmetic(m_tokens[rightEnd]) || m_tokens[rightEnd].isWord("COLLATE"))))
        return std::nullopt;
    if (std::optional<QString> offNulls = nullsComparedByValue(i, leftEnd, rightEnd))
        return offNulls;
    if (std::optional<QString> dated = dateComparison(i, leftEnd, rightEnd)) {
        i = rightEnd;
        return dated;
    }
    const std::optional<ResolvedType> left = expressionType(i, leftEnd);
    const std::optional<ResolvedType> right = expressionType(leftEnd + 1, rightEnd);
    refuseGuidWithNumber(left, right, op.line);
    const Comparison c{i, leftEnd, rightEnd, classify(left), classify(right)};
    // A column of a derived table or common table expression has no type here, but its collation
    // is known: beside a text it is compared as one.
    const auto textual = [](const Operand &o) { return o.kind == Kind::Text || o.kind == Kind::Unknown; };
    if (textual(c.a) && textual(c.b) && (c.a.kind == Kind::Text || c.b.kind == Kind::Text))
        checkCollationConflict(i, leftEnd, leftEnd, rightEnd);
    std::optional<QString> sql = binaryComparison(c);
    if (!sql)
        sql = dateNumberComparison(c);
    if (!sql)
        sql = exactComparison(c.from, c.leftEnd, c.rightEnd);
    if (!sql)
        sql = untypedNumberComparison(c);
    if (!sql)
        sql = textIntegerComparison(c);
    if (!sql && c.a.kind == Kind::Text && c.b.kind == Kind::Text && (c.a.wide || c.b.wide))
        sql = unicodeTextComparison(c);
    if (sql)
        i = rightEnd;
    return sql;
}

std::optional<QString> QueryTranslator::unicodeTextComparison(const Comparison &c)
{
    for (int k = c.from; k < c.rightEnd; ++k)
        if (m_tokens[k].isWord("COLLATE"))
            return std::nullopt; // written with the collation it names
    // Texts of the default collation, or one of them of SQL_Latin1_General_CP1_CI_AI, compare as
    // Unicode texts under it.
    bool accents = false;
    const auto plain = [&](int from, int to) {
        const LabelledCollation own = expressionCollation(from, to);
        accents = accents || accentInsensitive(own.collation);
        return own.label != CollationLabel::None &&
               (own.collation.isEmpty() || sameCollation(own.collation, QStringLiteral("KV_CI")) ||
                sameCollation(own.collation, QStringLiteral("KV_CI_AI")));
    };
    if (!plain(c.from, c.leftEnd) || !plain(c.leftEnd + 1, c.rightEnd))
        return std::nullopt;
    return comparisonSql(c, emitRange(c.from, c.leftEnd, false, nullptr),
                         emitRange(c.leftEnd + 1, c.rightEnd, false, nullptr) +
                             (accents ? QStringLiteral(" COLLATE KV_CI_AI_W") : QStringLiteral(" COLLATE KV_CI_W")));
}

std::optional<QString> QueryTranslator::unicodeLike(int &i, int leftEnd, int to)
{
    // Where the matched text or the pattern is nchar or nvarchar, the server matches as Unicode
    // LIKE does: the matched text's trailing blanks count (an nchar(30) column holding 'Robert
    // King' is not LIKE '% King'). The pattern goes marked to like() (kv_unicode_pattern).
    const bool negated = m_tokens[leftEnd].isWord("NOT");
    const int pattern = leftEnd + (negated ? 2 : 1);
    const int patternEnd = operandEnd(pattern, to);
    if (patternEnd <= pattern || patternEnd > to)
        return std::nullopt;
    if (!classify(expressionType(i, leftEnd)).wide && !classify(expressionType(pattern, patternEnd)).wide)
        return std::nullopt;
    const QString sql = emitRange(i, leftEnd, false, nullptr) +
                        (negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE ")) +
                        QStringLiteral("kv_unicode_pattern(%1)").arg(emitRange(pattern, patternEnd, false, nullptr));
    i = patternEnd;
    return sql;
}

std::optional<QString> QueryTranslator::unicodeTextOperand(int &i, int leftEnd, int to)
{
    // x [NOT] IN (...) or BETWEEN where x or a value after it is an nchar or nvarchar text: x is
    // compared as a Unicode text (KV_CI_W) unless its own collation says otherwise.
    const int word = leftEnd + (m_tokens[leftEnd].isWord("NOT") ? 1 : 0);
    int end = word + 1;
    if (m_tokens[word].isWord("IN") && end < to && m_tokens[end].isOperator("(")) {
        end = closingParenthesis(end, to);
    } else {
        while (end < to && !m_tokens[end].isWord("AND"))
            end = m_tokens[end].isOperator("(") ? closingParenthesis(end, to) + 1 : end + 1;
        end = end < to ? operandEnd(end + 1, to) : end;
    }
    bool unicode = defaultCollation(i, leftEnd) == QLatin1String("KV_CI_W");
    for (int k = word + 1; k < end && k < to && !unicode; ++k)
        unicode = wideOperand(k);
    if (!unicode || (!textItem(i, leftEnd) && !classifiedText(i, leftEnd)))
        return std::nullopt;
    const LabelledCollation own = expressionCollation(i, leftEnd);
    const bool accents = sameCollation(own.collation, QStringLiteral("KV_CI_AI"));
    if (own.label == CollationLabel::None ||
        !(own.collation.isEmpty() || sameCollation(own.collation, QStringLiteral("KV_CI")) || accents))
        return std::nullopt;
    const QString sql = u'(' + emitRange(i, leftEnd, false, nullptr) +
                        (accents ? QStringLiteral(") COLLATE KV_CI_AI_W") : QStringLiteral(") COLLATE KV_CI_W"));
    i = leftEnd;
    return sql;
}

bool QueryTranslator::classifiedText(int from, int to)
{
    return classify(expressionType(from, to)).kind == Kind::Text;
}

std::optional<QString> QueryTranslator::columnBeforeSubquery(int &i, int leftEnd, int open, int to)
{
    // x [NOT] IN (SELECT y ...): SQLite takes a COLLATE written on either side before a column's
    // own, where the server lets a column of its own collation (case-sensitive, binary) decide over
    // a constant's or a computed value's, on either side. x is written with that collation then.
    const std::optional<ResolvedType> type = typeOf(i, leftEnd);
    const int close = closingParenthesis(open, to);
    if (!type || !type->type || !SqlTypes::isText(type->type->column) || close < 0)
        return std::nullopt;
    const LabelledCollation left = expressionCollation(i, leftEnd);
    const LabelledCollation right = expressionCollation(open, close + 1);
    QString decides;
    if (left.label == CollationLabel::Implicit && right.label != CollationLabel::Explicit)
        decides = left.collation;
    else if (left.label == CollationLabel::Default && right.label == CollationLabel::Implicit)
        decides = right.collation;
    if (decides.isEmpty() || decides == QLatin1String("KV_CI") || decides == QLatin1String("KV_CI_W"))
        return std::nullopt;
    const QString sql = u'(' + emitRange(i, leftEnd, false, nullptr) + QStringLiteral(" COLLATE ") + decides + u')';
    i = leftEnd;
    return sql;
}

std::optional<QString> QueryTranslator::collatedTextOperand(int &i, int leftEnd)
{
    // SQLite compares IN and BETWEEN under the left operand's collation, none (byte by byte) for a
    // text that is no column: such a text is written under the default collation, so that
    // @v IN ('abc') holds for 'ABC' as @v = 'abc' does.
    if (!textItem(i, leftEnd))
        return std::nullopt;
    const QString sql = rowComparedItem(emitRange(i, leftEnd, false, nullptr), i, leftEnd);
    i = leftEnd;
    return sql;
}

std::optional<QString> QueryTranslator::nullsComparedByValue(int &i, int leftEnd, int rightEnd)
{
    const Token &op = m_tokens[leftEnd];
    const bool equal = op.isOperator("=");
    if (m_context.ansiNulls || m_nullsCompared || !(equal || op.isOperator("<>") || op.isOperator("!=")))
        return std::nullopt;
    const auto nullable = [&](int from, int to) {
        return to - from == 1 && (m_tokens[from].isWord("NULL") || isVariable(m_tokens[from]));
    };
    const bool rightNullable = nullable(leftEnd + 1, rightEnd);
    if (!rightNullable && !nullable(i, leftEnd))
        return std::nullopt;
    const QScopedValueRollback<bool> writing(m_nullsCompared, true);
    const QString compared = emitRange(i, rightEnd, false, nullptr);
    const QString left = emitRange(i, leftEnd, false, nullptr);
    const QString right = emitRange(leftEnd + 1, rightEnd, false, nullptr);
    const QString sql = QStringLiteral("(CASE WHEN %1 IS NULL THEN %2 IS %3NULL ELSE %4 END)")
                            .arg(rightNullable ? right : left, rightNullable ? left : right,
                                 equal ? QString() : QStringLiteral("NOT "), compared);
    i = rightEnd;
    return sql;
}

QString QueryTranslator::comparisonSql(const Comparison &c, const QString &left, const QString &right) const
{
    const Token &op = m_tokens[c.leftEnd];
    return left + u' ' + (op.isOperator("!=") ? QStringLiteral("<>") : op.text) + u' ' + right;
}

std::optional<QString> QueryTranslator::binaryComparison(const Comparison &c)
{
    if (!isBinary(c.a.type) && !isBinary(c.b.type))
        return std::nullopt;
    QString left = emitRange(c.from, c.leftEnd, false, nullptr);
    QString right = emitRange(c.leftEnd + 1, c.rightEnd, false, nullptr);
    if (!binaryCompared(c.a.type, c.b.type, left, right, m_tokens[c.leftEnd]))
        return std::nullopt;
    return comparisonSql(c, left, right);
}

std::optional<QString> QueryTranslator::dateNumberComparison(const Comparison &c)
{
    // A datetime or smalldatetime meets a number: the number converts to the date type (1 is
    // 1900-01-02), then the two compare as dates, not as a text against a number. Both sides are
    // written in the converted form, since a stored value keeps the text it was given.
    const auto dateTimeType = [](const Operand &o) -> const char * {
        const bool dateTime = o.type && o.type->type &&
                              (o.type->type->column == ColumnType::DateTime ||
                               o.type->type->column == ColumnType::SmallDateTime);
        return dateTime ? o.type->type->name : nullptr;
    };
    const char *dateA = dateTimeType(c.a);
    const char *dateB = dateTimeType(c.b);
    if (!((dateA && isNumberKind(c.b.kind)) || (dateB && isNumberKind(c.a.kind))))
        return std::nullopt;
    QString left = emitRange(c.from, c.leftEnd, false, nullptr);
    QString right = emitRange(c.leftEnd + 1, c.rightEnd, false, nullptr);
    const QString type = parameter(QString::fromLatin1(dateA ? dateA : dateB));
    left = QStringLiteral("kv_convert(%1, %2, NULL)").arg(left, type);
    right = QStringLiteral("kv_convert(%1, %2, NULL)").arg(right, type);
    return comparisonSql(c, left, right);
}

std::optional<QString> QueryTranslator::untypedNumberComparison(const Comparison &c)
{
    const Operand &a = c.a;
    const Operand &b = c.b;
    if (!((!a.type && isNumberKind(b.kind) && derivedColumn(c.from, c.leftEnd)) ||
          (isNumberKind(a.kind) && !b.type && derivedColumn(c.leftEnd + 1, c.rightEnd))))
        return std::nullopt;
    // A value of a type the translator cannot tell (a derived table's computed column) meets
    // a number: a text among its values converts to the number's type when the row is read.
    QString left = emitRange(c.from, c.leftEnd, false, nullptr);
    QString right = emitRange(c.leftEnd + 1, c.rightEnd, false, nullptr);
    const Operand &known = a.type ? a : b;
    QString &untyped = a.type ? right : left;
    const char *name = known.kind == Kind::Int      ? "int"
                       : known.kind == Kind::BigInt ? "bigint"
                       : known.kind == Kind::Float  ? "float"
                       : known.kind == Kind::Money  ? "money"
                                                    : "numeric";
    untyped = QStringLiteral("kv_untyped_number(%1, '%2')").arg(untyped, QLatin1String(name));
    // Beside an exact number both sides compare by exact value: a decimal of more than 15 digits
    // among the untyped values is the text of its digits.
    if (known.kind != Kind::Float) {
        left = QStringLiteral("kv_dec_key(%1)").arg(left);
        right = QStringLiteral("kv_dec_key(%1)").arg(right);
    }
    return comparisonSql(c, left, right);
}

namespace {

// Whether a text beside a value of this kind converts to its type when the two are compared.
bool convertsTextCompared(Kind k)
{
    return k == Kind::Int || k == Kind::BigInt || k == Kind::Decimal;
}

// A text compared with an integer, bit or decimal as the server converts it to that type: 'x'
// beside an integer is 245, beside a decimal 8114, not a row that never matches.
QString textAsNumber(const QString &text, const Operand &number, const Operand &textOperand)
{
    if (number.type && number.type->type && number.type->type->column == ColumnType::Bit)
        return QStringLiteral("kv_cast_bit(%1)").arg(text);
    if (number.kind == Kind::Decimal)
        return QStringLiteral("kv_cast_dec(%1, %2, %3, 'numeric', '%4')")
            .arg(text)
            .arg(number.precision)
            .arg(number.scale)
            .arg(textSourceName(textOperand));
    return QStringLiteral("kv_cast_int(%1, %2, '%3')").arg(text).arg(resultRange(number.kind)).arg(textSourceName(textOperand));
}

} // namespace

std::optional<QString> QueryTranslator::textIntegerComparison(const Comparison &c)
{
    const Operand &a = c.a;
    const Operand &b = c.b;
    const bool numberA = convertsTextCompared(a.kind);
    if (!((a.kind == Kind::Text && convertsTextCompared(b.kind)) || (numberA && b.kind == Kind::Text)))
        return std::nullopt;
    QString left = emitRange(c.from, c.leftEnd, false, nullptr);
    QString right = emitRange(c.leftEnd + 1, c.rightEnd, false, nullptr);
    QString &text = numberA ? right : left;
    text = textAsNumber(text, numberA ? a : b, numberA ? b : a);
    return comparisonSql(c, left, right);
}

std::optional<QString> QueryTranslator::numberIn(int &i, int leftEnd, int to)
{
    // x IN (v, ...) of an integer, bit or decimal x: the texts among the values convert to x's
    // type, as in x = v ('TRUE' is a bit's 1, 'x' error 245 or 8114), rather than never matching.
    const Operand value = classify(expressionType(i, leftEnd));
    if (!convertsTextCompared(value.kind))
        return std::nullopt;
    int close = -1;
    const QList<QPair<int, int>> items = inListItems(leftEnd, to, close);
    QList<Operand> operands;
    bool anyText = false;
    for (const auto &[from, end] : items) {
        operands << classify(expressionType(from, end));
        anyText = anyText || operands.last().kind == Kind::Text;
    }
    if (close < 0 || !anyText)
        return std::nullopt;
    QStringList written;
    for (qsizetype k = 0; k < items.size(); ++k) {
        const QString item = emitRange(items[k].first, items[k].second, false, nullptr);
        written << (operands[k].kind == Kind::Text ? textAsNumber(item, value, operands[k]) : item);
    }
    const QString sql = inListSql(emitRange(i, leftEnd, false, nullptr), leftEnd, written);
    i = close + 1;
    return sql;
}

std::optional<QueryTranslator::TextWidth> QueryTranslator::textWidth(const QString &name,
                                                                   const QList<QPair<int, int>> &args)
{
    // REPLICATE and REPLACE answer their first argument's text, CONCAT the text of all its
    // arguments (a number becomes varchar): nvarchar where a text that decides it is (REPLACE's
    // later ones count too), (max) where one that decides it is. Without a (max) one they answer
    // at most 8,000 bytes: 8,000 characters of varchar, 4,000 of nvarchar. nullopt for other calls
    // or where an argument's type is unknown.
    const bool concat = name == QLatin1String("CONCAT");
    if (args.isEmpty() || !(concat || name == QLatin1String("REPLICATE") || name == QLatin1String("REPLACE")))
        return std::nullopt;
    TextWidth width;
    for (qsizetype a = 0; a < args.size(); ++a) {
        const auto [from, end] = args[a];
        if (end - from == 1 && m_tokens[from].isWord("NULL"))
            continue;
        const Operand o = classify(expressionType(from, end));
        const bool decides = concat || a == 0;
        if (decides && o.kind == Kind::Unknown)
            return std::nullopt;
        width.max = width.max || (decides && o.kind == Kind::Text && o.length < 0);
        width.wide = width.wide || (o.kind == Kind::Text && o.wide && (decides || name == QLatin1String("REPLACE")));
    }
    return width;
}

std::optional<QString> QueryTranslator::cutLongText(int &i, int to)
{
    const Token &word = m_tokens[i];
    if (i == m_uncutCall || !(word.isWord("REPLICATE") || word.isWord("REPLACE") || word.isWord("CONCAT")) ||
        i + 1 >= to || !m_tokens[i + 1].isOperator("("))
        return std::nullopt;
    const int close = closingParenthesis(i + 1, to);
    const std::optional<TextWidth> width = textWidth(word.text.toUpper(), callArguments(i + 1, close));
    if (!width || width->max)
        return std::nullopt;
    const int previous = m_uncutCall;
    m_uncutCall = i;
    const QString call = emitRange(i, close + 1, false, nullptr);
    m_uncutCall = previous;
    i = close + 1;
    return QStringLiteral("substr(%1, 1, %2)").arg(call).arg(width->wide ? 4000 : 8000);
}

bool QueryTranslator::countsInMax(const QString &name, int from, int to)
{
    // LEN and DATALENGTH count in bigint in a varchar(max), nvarchar(max) or varbinary(max) value,
    // CHARINDEX and PATINDEX when they search one.
    static const QHash<QString, int> counted = {{QStringLiteral("LEN"), 0},
                                                {QStringLiteral("DATALENGTH"), 0},
                                                {QStringLiteral("CHARINDEX"), 1},
                                                {QStringLiteral("PATINDEX"), 1}};
    const auto at = counted.constFind(name);
    if (at == counted.cend())
        return false;
    const QList<QPair<int, int>> args = callArguments(from + 1, to - 1);
    if (args.size() <= *at)
        return false;
    const std::optional<ResolvedType> type = expressionType(args[*at].first, args[*at].second);
    if (!type || !type->type || type->length != -1)
        return false;
    const ColumnType c = type->type->column;
    return c == ColumnType::VarChar || c == ColumnType::NVarChar || c == ColumnType::VarBinary;
}

std::optional<ResolvedType> QueryTranslator::callType(int from, int to)
{
    if (to - from > 3 && m_tokens[from + 1].isOperator("(")) {
        const int close = closingParenthesis(from + 1, to);
        if (close > 0 && stringAggOrderEnd(m_tokens, from, close + 1, to) == to)
            to = close + 1; // the order of STRING_AGG's values leaves its type alone
    }
    if (to - from < 3 || !m_tokens[from].isNamePart() || !m_tokens[from + 1].isOperator("(") ||
        closingParenthesis(from + 1, to) != to - 1)
        return std::nullopt;
    const QString name = m_tokens[from].text.toUpper();
    static const QSet<QString> integers = {
        QStringLiteral("LEN"),        QStringLiteral("COUNT"),      QStringLiteral("CHARINDEX"),
        QStringLiteral("YEAR"),       QStringLiteral("MONTH"),      QStringLiteral("DAY"),
        QStringLiteral("DATEDIFF"),   QStringLiteral("DATEPART"),   QStringLiteral("PATINDEX"),
        QStringLiteral("ASCII"),      QStringLiteral("UNICODE"),    QStringLiteral("@@ROWCOUNT"),
        QStringLiteral("DATALENGTH"), QStringLiteral("ROW_NUMBER"), QStringLiteral("RANK"),
        QStringLiteral("DENSE_RANK"), QStringLiteral("ISJSON"),    QStringLiteral("JSON_PATH_EXISTS"),
        QStringLiteral("CHECKSUM"),   QStringLiteral("BINARY_CHECKSUM")};
    if (integers.contains(name))
        return SqlTypes::resolve(systemType(countsInMax(name, from, to) ? "bigint" : "int"), {});
    if (name == QLatin1String("COUNT_BIG") || name == QLatin1String("ROWCOUNT_BIG"))
        return SqlTypes::resolve(systemType("bigint"), {});
    if (name == QLatin1String("HASHBYTES"))
        return SqlTypes::resolve(systemType("varbinary"), {8000});
    if (name == QLatin1String("PARSENAME"))
        return SqlTypes::resolve(systemType("nvarchar"), {128});
    if (name == QLatin1String("JSON_VALUE"))
        return SqlTypes::resolve(systemType("nvarchar"), {4000});
    const QList<QPair<int, int>> args = callArguments(from + 1, to - 1);
    if (const auto text = textCallType(name, args))
        return text;
    if ((name == QLatin1String("GETDATE") || name == QLatin1String("GETUTCDATE")) && args.isEmpty())
        return SqlTypes::resolve(systemType("datetime"), {});
    if ((name == QLatin1String("SYSDATETIME") || name == QLatin1String("SYSUTCDATETIME")) && args.isEmpty())
        return SqlTypes::resolve(systemType("datetime2"), {7});
    if (name == QLatin1String("SYSDATETIMEOFFSET") && args.isEmpty())
        return SqlTypes::resolve(systemType("datetimeoffset"), {7});
    if ((name == QLatin1String("EOMONTH") && (args.size() == 1 || args.size() == 2)) ||
        (name == QLatin1String("DATEFROMPARTS") && args.size() == 3))
        return SqlTypes::resolve(systemType("date"), {});
    if (name == QLatin1String("DATETIMEFROMPARTS") && args.size() == 7)
        return SqlTypes::resolve(systemType("datetime"), {});
    if (name == QLatin1String("SMALLDATETIMEFROMPARTS") && args.size() == 5)
        return SqlTypes::resolve(systemType("smalldatetime"), {});
    if (name == QLatin1String("CONTEXT_INFO") && args.isEmpty())
        return SqlTypes::resolve(systemType("varbinary"), {128});
    if (name == QLatin1String("SESSION_CONTEXT") && args.size() == 1)
        return SqlTypes::resolve(systemType("sql_variant"), {});
    if (name == QLatin1String("MIN_ACTIVE_ROWVERSION") && args.isEmpty())
        return SqlTypes::resolve(systemType("binary"), {8});
    if ((name == QLatin1String("NEWID") || name == QLatin1String("NEWSEQUENTIALID")) && args.isEmpty())
        return SqlTypes::resolve(systemType("uniqueidentifier"), {});
    if ((name == QLatin1String("TODATETIMEOFFSET") || name == QLatin1String("SWITCHOFFSET")) && args.size() == 2) {
        // A datetimeoffset of the value's fractional digits (a datetime's three).
        const auto value = expressionType(args[0].first, args[0].second);
        const QString written = value && value->type ? QString::fromLatin1(value->type->name).toLower() : QString();
        const int scale = written == QLatin1String("datetime") ? 3
                          : written == QLatin1String("datetime2") || written == QLatin1String("datetimeoffset")
                              ? value->xscale
                              : 7;
        return SqlTypes::resolve(systemType("datetimeoffset"), {scale});
    }
    if (name == QLatin1String("DATEADD") && args.size() == 3) {
        // The date's own type, for the types that take a number of days by + and -.
        const auto date = expressionType(args[2].first, args[2].second);
        const bool days = date && (date->type->column == ColumnType::DateTime ||
                                   date->type->column == ColumnType::SmallDateTime);
        return days ? date : std::nullopt;
    }
    if (name == QLatin1String("DATETRUNC") && args.size() == 2)
        return dateResultType(args[1], true);
    if (name == QLatin1String("DATE_BUCKET") && (args.size() == 3 || args.size() == 4))
        return dateResultType(args[2], false);
    if (args.isEmpty())
        return std::nullopt;
    const bool distinct = m_tokens[args[0].first].isWord("DISTINCT") || m_tokens[args[0].first].isWord("ALL");
    const auto first = [&] { return expressionType(args[0].first + (distinct ? 1 : 0), args[0].second); };
    if (name == QLatin1String("ISNULL") && args.size() == 2 && isNullConstant(args[0]))
        return expressionType(args[1].first, args[1].second); // the NULL constant has no type of its own
    if (name == QLatin1String("ABS") || name == QLatin1String("ROUND") || name == QLatin1String("MIN") ||
        name == QLatin1String("MAX") || name == QLatin1String("ISNULL") || name == QLatin1String("SIGN") ||
        name == QLatin1String("NULLIF"))
        return first();
    if (name == QLatin1String("COALESCE"))
        return agreedType(args);
    if (name == QLatin1String("GREATEST") || name == QLatin1String("LEAST"))
        return args.size() <= 254 ? extremeType(args, m_tokens[from].line) : std::nullopt;
    if ((name == QLatin1String("IIF") && args.size() == 3) || (name == QLatin1String("CHOOSE") && args.size() >= 2)) {
        const std::optional<ResolvedType> type = commonType(args.mid(1));
        return classify(type).kind == Kind::Text ? std::nullopt : type;
    }
    if (name == QLatin1String("CEILING") || name == QLatin1String("FLOOR")) {
        const auto t = first();
        if (t && t->type->column == ColumnType::Decimal)
            return decimalType(t->xprec, 0);
        return t;
    }
    // POWER, SIGN, DEGREES and RADIANS answer in their first argument's type (MathBuiltins.cpp): a
    // decimal of 38 digits at its scale, an integer as int unless bigint.
    if (name == QLatin1String("POWER") || name == QLatin1String("SIGN") || name == QLatin1String("DEGREES") ||
        name == QLatin1String("RADIANS")) {
        const Operand o = classify(first());
        if (o.kind == Kind::Decimal)
            return decimalType(38, o.scale);
        if (o.kind == Kind::Int)
            return SqlTypes::resolve(systemType("int"), {});
        return o.kind == Kind::Money || o.kind == Kind::BigInt || o.kind == Kind::Float ? o.type : std::nullopt;
    }
    if (name == QLatin1String("SUM") || name == QLatin1String("AVG")) {
        const Operand o = classify(first());
        switch (o.kind) {
        case Kind::Int:
        case Kind::BigInt:
            return SqlTypes::resolve(systemType(o.kind == Kind::Int ? "int" : "bigint"), {});
        case Kind::Decimal:
            return decimalType(38, name == QLatin1String("AVG") ? qMax(o.scale, 6) : o.scale);
        // smallmoney sums and averages to money, real to float.
        case Kind::Money:
            return SqlTypes::resolve(systemType("money"), {});
        case Kind::Float:
            return SqlTypes::resolve(systemType("float"), {});
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<ResolvedType> QueryTranslator::argumentTextType(const QString &name,
                                                              const QList<QPair<int, int>> &args)
{
    const bool all = name == QLatin1String("CONCAT_WS");
    if (args.isEmpty() || !(all || name == QLatin1String("STUFF") || name == QLatin1String("TRANSLATE") ||
                            name == QLatin1String("STRING_AGG")))
        return std::nullopt;
    bool wide = false;
    bool max = false;
    for (qsizetype a = 0; a < (all ? args.size() : 1); ++a) {
        if (args[a].second - args[a].first == 1 && m_tokens[args[a].first].isWord("NULL"))
            continue;
        const Operand o = classify(expressionType(args[a].first, args[a].second));
        if (o.kind == Kind::Unknown)
            return std::nullopt;
        wide = wide || (o.kind == Kind::Text ? o.wide : name == QLatin1String("STRING_AGG"));
        max = max || (o.kind == Kind::Text && o.length < 0);
    }
    return SqlTypes::resolve(systemType(wide ? "nvarchar" : "varchar"), {max ? -1 : wide ? 4000 : 8000});
}

namespace {

// The functions that answer a char or nchar argument's part as varchar or nvarchar: the part is not
// padded back to the argument's length.
bool cutsToVarying(const QString &name)
{
    return name == QLatin1String("LEFT") || name == QLatin1String("RIGHT") || name == QLatin1String("SUBSTRING") ||
           name == QLatin1String("LTRIM") || name == QLatin1String("RTRIM") || name == QLatin1String("TRIM");
}

ResolvedType varyingText(const ResolvedType &type)
{
    if (type.type->column == ColumnType::Char)
        return SqlTypes::resolve(systemType("varchar"), {type.length});
    if (type.type->column == ColumnType::NChar)
        return SqlTypes::resolve(systemType("nvarchar"), {type.length / 2});
    return type;
}

} // namespace

std::optional<ResolvedType> QueryTranslator::textCallType(const QString &name, const QList<QPair<int, int>> &args)
{
    // These keep their first argument's text type (a number becomes varchar).
    static const QSet<QString> keeping = {
        QStringLiteral("UPPER"),     QStringLiteral("LOWER"),   QStringLiteral("LTRIM"), QStringLiteral("RTRIM"),
        QStringLiteral("TRIM"),      QStringLiteral("LEFT"),    QStringLiteral("RIGHT"), QStringLiteral("SUBSTRING"),
        QStringLiteral("REVERSE")};
    // These answer texts of any length.
    static const QSet<QString> others = {
        QStringLiteral("REPLACE"),   QStringLiteral("REPLICATE"),  QStringLiteral("STUFF"),
        QStringLiteral("CONCAT"),    QStringLiteral("CONCAT_WS"),  QStringLiteral("SPACE"),
        QStringLiteral("CHAR"),      QStringLiteral("NCHAR"),      QStringLiteral("QUOTENAME"),
        QStringLiteral("STR"),       QStringLiteral("FORMAT"),     QStringLiteral("STRING_AGG"),
        QStringLiteral("TRANSLATE"), QStringLiteral("DATENAME"),   QStringLiteral("SOUNDEX"),
        QStringLiteral("DB_NAME"),   QStringLiteral("OBJECT_NAME"), QStringLiteral("USER_NAME"),
        QStringLiteral("SUSER_SNAME"), QStringLiteral("ORIGINAL_LOGIN"), QStringLiteral("TYPE_NAME"),
        QStringLiteral("COL_NAME"), QStringLiteral("JSON_OBJECT"), QStringLiteral("JSON_ARRAY")};
    const bool keeps = keeping.contains(name);
    if (!keeps && !others.contains(name))
        return std::nullopt;
    // SUBSTRING cuts a binary into a varbinary of the binary's length; the others read it as text.
    if (name == QLatin1String("SUBSTRING") && !args.isEmpty()) {
        const std::optional<ResolvedType> value = expressionType(args[0].first, args[0].second);
        if (isBinary(value))
            return SqlTypes::resolve(systemType("varbinary"), {value->length});
    }
    // These answer varchar whatever their arguments.
    if (name == QLatin1String("SPACE") || name == QLatin1String("STR"))
        return SqlTypes::resolve(systemType("varchar"), {8000});
    if (name == QLatin1String("CHAR") || name == QLatin1String("SOUNDEX"))
        return SqlTypes::resolve(systemType("varchar"), {name == QLatin1String("CHAR") ? 1 : 4});
    if (const auto type = argumentTextType(name, args))
        return type;
    if (const std::optional<TextWidth> width = textWidth(name, args))
        return SqlTypes::resolve(systemType(width->wide ? "nvarchar" : "varchar"),
                                 {width->max ? -1 : width->wide ? 4000 : 8000});
    if (keeps && !args.isEmpty()) {
        const Operand o = classify(expressionType(args[0].first, args[0].second));
        if (o.kind == Kind::Text)
            return cutsToVarying(name) ? varyingText(*o.type) : o.type;
    }
    return SqlTypes::resolve(systemType(keeps ? "varchar" : "nvarchar"), {-1});
}

std::optional<ResolvedType> QueryTranslator::typeOfWritten(const QString &written)
{
    const SqlType *target = SqlTypes::find(written.section(u'(', 0, 0));
    if (!target)
        return std::nullopt;
    QList<int> args;
    const QString inner = written.section(u'(', 1).chopped(written.contains(u'(') ? 1 : 0);
    for (const QString &a : inner.split(u',', Qt::SkipEmptyParts))
        args << (a.trimmed() == QLatin1String("max") ? -1 : a.trimmed().toInt());
    if (args.isEmpty() && target->variable)
        args << 30;
    return SqlTypes::resolve(*target, args);
}

std::optional<QString> QueryTranslator::typedCast(int from, int to, const QString &written, CastFailure failure)
{
    const std::optional<ResolvedType> type = typeOfWritten(written);
    return type ? castTo(from, to, *type, failure) : std::nullopt;
}

QString QueryTranslator::convertedTo(int from, int to, const std::optional<ResolvedType> &type)
{
    const Operand source = classify(expressionType(from, to));
    const Operand wanted = classify(type);
    const bool same =
        source.kind == wanted.kind &&
        (wanted.kind == Kind::Text  ? wanted.length < 0 || (source.length >= 0 && source.length <= wanted.length)
         : wanted.kind == Kind::Int ? integerWithin(source, wanted)
                                    : source.precision <= wanted.precision && source.scale == wanted.scale);
    if (wanted.kind == Kind::Unknown || source.kind == Kind::Unknown || same || wanted.kind == Kind::Float)
        return emitRange(from, to, false, nullptr);
    if (const std::optional<QString> cast = castTo(from, to, *type))
        return *cast;
    return emitRange(from, to, false, nullptr);
}

std::optional<ResolvedType> QueryTranslator::commonType(const QList<QPair<int, int>> &ranges, KeptTexts texts)
{
    // The type of highest precedence; decimals with room for every integral part and scale.
    // Money beside a decimal is a decimal(19,4).
    Operand result;
    int integral = 0;
    int scale = 0;
    int textLength = 0; // characters of the longest text, -1 for (max)
    bool wide = false;
    for (const auto &[from, to] : ranges) {
        if (to - from == 1 && m_tokens[from].isWord("NULL"))
            continue;
        const Operand o = classify(texts == KeptTexts::Read ? caseResultType(from, to) : expressionType(from, to));
        if (o.kind == Kind::Unknown)
            return std::nullopt;
        if (o.kind == Kind::Text) {
            wide = wide || o.wide;
            textLength = textLength < 0 || o.length < 0 ? -1 : qMax(textLength, o.length);
        }
        integral = qMax(integral, o.precision - o.scale);
        scale = qMax(scale, o.scale);
        if (o.kind > result.kind || (o.kind == result.kind && kindRank(o) > kindRank(result)) ||
            (o.kind == result.kind && o.kind == Kind::Text && o.length >= 0 &&
                                     result.length >= 0 && (o.length > result.length || o.wide)))
            result = o;
        else if (o.kind == result.kind && o.kind == Kind::Text && o.length < 0)
            result = o;
    }
    if (result.kind == Kind::Decimal) {
        const int kept = qMax(0, qMin(scale, 38 - integral));
        return decimalType(qMin(38, integral + kept), kept);
    }
    return result.kind == Kind::Text ? coveringText(result, textLength, wide) : result.type;
}

std::optional<ResolvedType> QueryTranslator::agreedType(const QList<QPair<int, int>> &ranges, KeptTexts texts)
{
    std::optional<ResolvedType> agreed;
    for (const auto &[from, to] : ranges) {
        if (to - from == 1 && m_tokens[from].isWord("NULL"))
            continue;
        const std::optional<ResolvedType> type =
            texts == KeptTexts::Read ? caseResultType(from, to) : expressionType(from, to);
        if (!type || (agreed && (type->type != agreed->type || type->length != agreed->length ||
                                 type->xprec != agreed->xprec || type->xscale != agreed->xscale)))
            return commonType(ranges, texts);
        agreed = type;
    }
    return agreed ? agreed : commonType(ranges, texts);
}

std::optional<QString> QueryTranslator::typedIif(int open, int close)
{
    // IIF(c, a, b) and CHOOSE(i, a, b, ...) answer in the type of their values of highest precedence,
    // as the CASE they stand for (IIF(1 = 1, 1, 2.5) is 1.0, CHOOSE(1, 1, 2.50) 1.00); texts are
    // written as they are.
    const bool iif = m_tokens[open - 1].isWord("IIF");
    const QString function = iif ? QStringLiteral("iif") : QStringLiteral("kv_choose");
    const QList<QPair<int, int>> args = callArguments(open, close);
    if (iif ? args.size() != 3 : args.size() < 2)
        return std::nullopt;
    const std::optional<ResolvedType> type = commonType(args.mid(1));
    if (type && classify(type).kind == Kind::Text) {
        // A text answered compares under its values' collation (SQLite gives a function's none).
        QStringList sql;
        for (const auto &[from, to] : args)
            sql << emitRange(from, to, false, nullptr);
        return QStringLiteral("(%1(%2) COLLATE %3)")
            .arg(function, sql.join(QStringLiteral(", ")), comparedCollation(open - 1, close + 1));
    }
    if (!type)
        return std::nullopt;
    QStringList sql{emitRange(args[0].first, args[0].second, false, nullptr)};
    for (const auto &[from, to] : args.mid(1))
        sql << convertedTo(from, to, type);
    return QStringLiteral("%1(%2)").arg(function, sql.join(QStringLiteral(", ")));
}

std::optional<QString> QueryTranslator::typedNullCall(int open, int close)
{
    // ISNULL(a, b) answers in a's type, COALESCE(...) in its arguments' highest.
    const Token &word = m_tokens[open - 1];
    const QList<QPair<int, int>> args = callArguments(open, close);
    if (args.size() < 2 || (word.isWord("ISNULL") && args.size() != 2))
        return std::nullopt;
    const bool allNull =
        std::all_of(args.cbegin(), args.cend(), [&](const QPair<int, int> &a) { return isNullConstant(a); });
    if (allNull && word.isWord("COALESCE"))
        raise(Messages::error(4127, 16, word.line,
                              QStringLiteral("At least one of the arguments to COALESCE must be an expression that "
                                             "is not the NULL constant.")));
    if (std::optional<QString> dated = dateChoice(word, args))
        return dated;
    const auto &typed = isNullConstant(args[0]) ? args[1] : args[0];
    const std::optional<ResolvedType> type =
        word.isWord("ISNULL") ? expressionType(typed.first, typed.second) : commonType(args);
    if (!type)
        return std::nullopt;
    QStringList sql;
    bool collated = false;
    for (const auto &[from, to] : args) {
        sql << convertedTo(from, to, type);
        for (int k = from; k < to; ++k)
            collated = collated || m_tokens[k].isWord("COLLATE");
    }
    const QString call = (word.isWord("ISNULL") ? QStringLiteral("ifnull(") : QStringLiteral("COALESCE(")) +
                         sql.join(QStringLiteral(", ")) + u')';
    // A text answered compares under its arguments' collation, as the argument it is would
    // (ISNULL(@v, '') = 'abc' holds for 'ABC'); SQLite gives a function's result none.
    if (type->type && SqlTypes::isText(type->type->column) && !collated)
        return u'(' + call + QStringLiteral(" COLLATE ") + comparedCollation(open - 1, close + 1) + u')';
    return call;
}

std::optional<QString> QueryTranslator::shownAsText(const QString &sql, const std::optional<ResolvedType> &source)
{
    const Operand o = classify(source);
    if (showsAsStyleZero(o))
        return styleZeroText(sql, parameter(QStringLiteral("nvarchar(max)")));
    if (o.kind == Kind::Decimal || o.kind == Kind::Money)
        return QStringLiteral("kv_dec_text(%1, %2)").arg(sql).arg(textDecimals(o));
    if (o.kind == Kind::Float)
        return QStringLiteral("kv_float_text(%1)").arg(sql);
    return std::nullopt;
}

bool QueryTranslator::showsOtherwiseAsText(const std::optional<ResolvedType> &source)
{
    const Operand o = classify(source);
    return showsAsStyleZero(o) || o.kind == Kind::Decimal || o.kind == Kind::Money || o.kind == Kind::Float;
}

std::optional<QString> QueryTranslator::tryTextCast(int from, int to, const QString &written)
{
    // A number or a datetime becomes text as CAST writes it, a number a decimal; what CAST refuses
    // (a number too long for the text or too large for the decimal) is NULL.
    const SqlType *target = SqlTypes::find(written.section(u'(', 0, 0));
    const Operand source = classify(expressionType(from, to));
    const bool number = source.kind == Kind::Int || source.kind == Kind::BigInt || source.kind == Kind::Money ||
                        source.kind == Kind::Decimal || source.kind == Kind::Float;
    // A datetime's days, as CAST counts them (an overflow is CAST's error still).
    if (const std::optional<ResolvedType> type = target ? typeOfWritten(written) : std::nullopt) {
        if (std::optional<QString> days = dateToNumber(from, to, *type))
            return days;
    }
    // A number into a decimal or money too small for it is NULL too.
    if (target && (target->column == ColumnType::Decimal || target->column == ColumnType::Money) && number)
        return typedCast(from, to, written, CastFailure::Null);
    if (!target || !SqlTypes::isText(target->column))
        return std::nullopt;
    const bool guid = source.type && source.type->type->column == ColumnType::UniqueIdentifier; // too long: NULL
    if (!number && !guid && !showsAsStyleZero(source))
        return std::nullopt;
    return typedCast(from, to, written, CastFailure::Null);
}

std::optional<QString> QueryTranslator::floatStyleText(int from, int style, int end, const QString &written,
                                                       CastFailure failure)
{
    // CONVERT(text, float, 1 or 2): 8 or 16 digits in scientific notation (numberStyle refuses
    // the other styles).
    if (style < 0 || end != style + 2 || m_tokens[style + 1].kind != TokenKind::Integer)
        return std::nullopt;
    const int number = m_tokens[style + 1].text.toInt();
    const SqlType *target = SqlTypes::find(written.section(u'(', 0, 0));
    if ((number != 1 && number != 2) || !target || !SqlTypes::isText(target->column) ||
        classify(expressionType(from, style)).kind != Kind::Float)
        return std::nullopt;
    const std::optional<ResolvedType> type = typeOfWritten(written);
    return floatText(emitRange(from, style, false, nullptr), number, *type, failure);
}

QString QueryTranslator::floatText(const QString &sql, int style, const ResolvedType &type, CastFailure failure)
{
    const Operand wanted = classify(type);
    const bool fixed = type.type->column == ColumnType::Char || type.type->column == ColumnType::NChar;
    return QStringLiteral("kv_float_text(%1, %2, %3, %4, %5)")
        .arg(sql)
        .arg(style)
        .arg(wanted.length)
        .arg(fixed ? 1 : 0)
        .arg(failure == CastFailure::Null ? QStringLiteral("NULL") : parameter(QString::fromLatin1(type.type->name)));
}

std::optional<QString> QueryTranslator::castTo(int from, int to, const ResolvedType &type, CastFailure failure)
{
    const SqlType *target = type.type;
    if (std::optional<QString> days = dateToNumber(from, to, type))
        return days;
    const Operand source = classify(expressionType(from, to));
    const bool dateSource =
        source.type &&
        (source.type->type->column == ColumnType::DateTime || source.type->type->column == ColumnType::SmallDateTime);
    if (dateSource && classify(type).kind != Kind::Text)
        return std::nullopt;
    if (showsAsStyleZero(source)) {
        const int length = classify(type).length;
        return styleZeroText(emitRange(from, to, false, nullptr),
                             parameter(QStringLiteral("%1(%2)").arg(QLatin1String(target->name),
                                                                    length < 0 ? QStringLiteral("max")
                                                                               : QString::number(length))));
    }
    // Decided before anything is written: a cast left to the caller takes no parameter here.
    const Operand wanted = classify(type);
    if (isBinary(source.type) && !isBinary(type))
        return castFromBinary(emitRange(from, to, false, nullptr), source.type, type, 0, m_tokens[from]);
    if (target->column == ColumnType::Binary || target->column == ColumnType::VarBinary)
        return castToBinary(emitRange(from, to, false, nullptr), source.type, type, m_tokens[from]);
    if (target->column == ColumnType::Bit)
        return QStringLiteral("kv_cast_bit(%1)").arg(emitRange(from, to, false, nullptr));
    if (target->column == ColumnType::UniqueIdentifier)
        return QStringLiteral("kv_cast_guid(%1, %2)")
            .arg(emitRange(from, to, false, nullptr))
            .arg(failure == CastFailure::Null ? 1 : 0);
    if (target->column == ColumnType::Real || target->column == ColumnType::Float)
        return QStringLiteral("kv_cast_float(%1, '%2', '%3')")
            .arg(emitRange(from, to, false, nullptr), QLatin1String(target->column == ColumnType::Real ? "real" : "float"),
                 source.kind == Kind::Text ? textSourceName(source) : QStringLiteral("varchar"));
    if (
        !(wanted.kind == Kind::Decimal || wanted.kind == Kind::Money || wanted.kind == Kind::Int ||
          wanted.kind == Kind::BigInt || wanted.kind == Kind::Text))
        return std::nullopt;
    const QString sql = emitRange(from, to, false, nullptr);
    const bool collated = std::any_of(m_tokens.cbegin() + from, m_tokens.cbegin() + to,
                                      [](const Token &t) { return t.isWord("COLLATE"); });
    if (wanted.kind == Kind::Text && source.kind == Kind::Text && !collated) {
        // A text keeps its collation through the cast (SQLite's CAST gives it none): a column's
        // own, else the database's.
        // A constant's or a variable's is the default one, which a column beside it overrides.
        const QString own = columnCollation(from, to);
        const int open = unclosedBefore(m_tokens, from);
        const bool call = open > 0 && closingParenthesis(open, int(m_tokens.size())) > open &&
                          (m_tokens[open - 1].isWord("CAST") || m_tokens[open - 1].isWord("CONVERT") ||
                           m_tokens[open - 1].isWord("TRY_CAST") || m_tokens[open - 1].isWord("TRY_CONVERT"));
        const QString collation =
            !own.isEmpty() ? own
            : call         ? besideCollation(open - 1, closingParenthesis(open, int(m_tokens.size())) + 1,
                                             QStringLiteral("KV_CI"))
                           : QStringLiteral("KV_CI");
        return u'(' + castToText(sql, source.type, type, failure) + QStringLiteral(" COLLATE ") + collation + u')';
    }
    if (wanted.kind == Kind::Text)
        return castToText(sql, source.type, type, failure);
    return castToNumber(sql, type, castSourceName(source), failure);
}

QString QueryTranslator::castToNumber(const QString &sql, const ResolvedType &type, const QString &sourceName,
                                      CastFailure failure)
{
    const SqlType *target = type.type;
    const Operand wanted = classify(type);
    if (wanted.kind == Kind::Decimal || wanted.kind == Kind::Money)
        return QStringLiteral("%1(%2, %3, %4, '%5', '%6')")
            .arg(failure == CastFailure::Null ? QStringLiteral("kv_try_cast_dec") : QStringLiteral("kv_cast_dec"))
            .arg(sql)
            .arg(wanted.kind == Kind::Money && target->xtype == 122 ? 10 : wanted.precision)
            .arg(wanted.scale)
            .arg(wanted.kind == Kind::Money ? QString::fromLatin1(target->name) : QStringLiteral("numeric"),
                 sourceName);
    return QStringLiteral("kv_cast_int(%1, %2, '%3')").arg(sql).arg(int(wanted.integerType)).arg(sourceName);
}

QString QueryTranslator::castToBinary(const QString &sql, const std::optional<ResolvedType> &sourceType,
                                      const ResolvedType &type, const Token &first)
{
    const std::optional<ColumnType> from =
        sourceType && sourceType->type ? std::optional(sourceType->type->column) : std::nullopt;
    QString layout;
    int width = 0;
    if (!from) {
    } else if (from == ColumnType::Char || from == ColumnType::VarChar || from == ColumnType::Text) {
        layout = QStringLiteral("varchar");
    } else if (from == ColumnType::NChar || from == ColumnType::NVarChar || from == ColumnType::NText) {
        layout = QStringLiteral("nvarchar");
    } else if (from == ColumnType::Binary || from == ColumnType::VarBinary) {
        layout = QStringLiteral("binary");
    } else if (from == ColumnType::Bit) {
        layout = QStringLiteral("integer");
        width = 1;
    } else if (const std::optional<IntegerType> integer = integerTypeOf(*from)) {
        static const int widths[] = {4, 8, 2, 1}; // in IntegerType's order
        layout = QStringLiteral("integer");
        width = widths[int(*integer)];
    }
    if (layout.isEmpty()) {
        // A decimal's, float's or date's bytes are the server's inner layout, which nothing here
        // reproduces; a value of unknown type could be any of them.
        const QString what = sourceType && sourceType->type ? QString::fromLatin1(sourceType->type->name)
                                                            : QStringLiteral("a value of unknown type");
        raise(Messages::notSupported(first.line, QStringLiteral("CAST of %1 to %2").arg(what, QLatin1String(type.type->name))));
    }
    return QStringLiteral("kv_cast_binary(%1, '%2', %3, %4, %5)")
        .arg(sql, layout)
        .arg(width)
        .arg(type.length)
        .arg(type.type->column == ColumnType::Binary ? 1 : 0);
}

QString QueryTranslator::castToText(const QString &sql, const std::optional<ResolvedType> &sourceType,
                                    const ResolvedType &type, CastFailure failure)
{
    const SqlType *target = type.type;
    const Operand source = classify(sourceType);
    const Operand wanted = classify(type);
    // Money becomes text with two decimals, as the server's style 0 writes it.
    QString text = source.kind == Kind::Decimal || source.kind == Kind::Money
                       ? QStringLiteral("kv_dec_text(%1, %2)").arg(sql).arg(textDecimals(source))
                       : source.kind == Kind::Float ? QStringLiteral("kv_float_text(%1)").arg(sql)
                                                    : QStringLiteral("CAST(%1 AS TEXT)").arg(sql);
    // A Unicode text keeps only the characters of the code page of char and varchar (StringBuiltins.cpp).
    const ColumnType from = sourceType && sourceType->type ? sourceType->type->column : ColumnType::Int;
    if (!target->wide && (from == ColumnType::NChar || from == ColumnType::NVarChar || from == ColumnType::NText))
        text = QStringLiteral("kv_code_page_text(%1)").arg(text);
    if (wanted.length < 0)
        return text;
    if (source.kind == Kind::Float)
        return floatText(sql, 0, type, failure);
    if (sourceType && sourceType->type && sourceType->type->column == ColumnType::UniqueIdentifier)
        return guidText(text, type, failure);
    const bool fixed = target->column == ColumnType::Char || target->column == ColumnType::NChar;
    // A number too long for the text: an integer as char or varchar shows "*", other numbers
    // and an integer as nchar or nvarchar are error 8115.
    const bool integer = source.kind == Kind::Int || source.kind == Kind::BigInt;
    const bool number = integer || source.kind == Kind::Decimal || source.kind == Kind::Money;
    if (!number)
        return QStringLiteral("kv_fit_text(%1, %2, %3)").arg(text).arg(wanted.length).arg(fixed ? 1 : 0);
    const QString overflow = integer && !target->wide
                                 ? QStringLiteral("*")
                                 : QStringLiteral("Arithmetic overflow error converting %1 to data type %2.")
                                       .arg(integer ? QStringLiteral("expression") : QStringLiteral("numeric"),
                                            QString::fromLatin1(target->name));
    const bool refused = overflow != QLatin1String("*") && failure == CastFailure::Null;
    return QStringLiteral("kv_fit_text(%1, %2, %3, %4)")
        .arg(text)
        .arg(wanted.length)
        .arg(fixed ? 1 : 0)
        .arg(refused ? QStringLiteral("NULL") : parameter(overflow));
}

QString QueryTranslator::roundCall(int open, int close)
{
    const QList<QPair<int, int>> args = callArguments(open, close);
    if (args.size() < 2)
        return QStringLiteral("round(") + emitRange(open + 1, close, false, nullptr) + u')';
    const Operand o = classify(expressionType(args[0].first, args[0].second));
    const int scale = o.kind == Kind::Decimal || o.kind == Kind::Money ? o.scale
                      : o.kind == Kind::Int || o.kind == Kind::BigInt  ? -1
                                                                       : -2;
    QString sql = QStringLiteral("kv_round(") + emitRange(args[0].first, args[0].second, false, nullptr) + u',' +
                  emitRange(args[1].first, args[1].second, false, nullptr) + u',';
    sql += args.size() > 2 ? emitRange(args[2].first, args[2].second, false, nullptr) : QStringLiteral("0");
    return sql + QStringLiteral(", %1, %2)")
                     .arg(scale)
                     .arg(o.kind == Kind::Decimal || o.kind == Kind::Money ? o.precision
                          : o.kind == Kind::BigInt                          ? 19
                                                                            : 38);
}

int QueryTranslator::shownScale(int from, int to)
{
    // A plain column reference reports its declared type through SQLite; other items are typed
    // when they can be decimals or money.
    bool worth = false;
    for (int k = from; k < to && !worth; ++k) {
        const Token &t = m_tokens[k];
        worth = isArithmetic(t) || isVariable(t) || t.kind == TokenKind::Decimal || t.kind == TokenKind::Money ||
                t.isWord("CAST") || t.isWord("PARSE") || t.isWord("TRY_PARSE") ||
                t.isWord("CONVERT") || t.isWord("TRY_CAST") || t.isWord("TRY_CONVERT") || t.isWord("ROUND") ||
                t.isWord("SUM") || t.isWord("AVG") || t.isWord("ISNULL") || t.isWord("COALESCE") || t.isWord("ABS") ||
                t.isWord("MIN") || t.isWord("MAX") || t.isWord("CEILING") || t.isWord("FLOOR") || t.isWord("POWER") ||
                t.isWord("SIGN") || t.isWord("DEGREES") || t.isWord("RADIANS") || t.isWord("LAG") ||
                t.isWord("LEAD") || t.isWord("FIRST_VALUE") || t.isWord("LAST_VALUE") || t.isWord("PERCENTILE_DISC") ||
                t.isWord("CASE") || t.isWord("IIF") || t.isWord("NULLIF") || t.isWord("CHOOSE") ||
                t.isWord("SELECT") || // a value of the branches or of a subquery's item
                (t.isOperator(".") && k + 2 < to && m_tokens[k + 2].isOperator("(")); // dbo.f(...)
    }
    // A subquery's value has no declared type SQLite could report: its item is typed.
    const bool subquery = to - from > 2 && m_tokens[from].isOperator("(") && m_tokens[from + 1].isWord("SELECT") &&
                          closingParenthesis(from, to) == to - 1;
    if (subquery) {
        const Operand o = classify(expressionType(from, to));
        if (o.kind == Kind::Decimal || o.kind == Kind::Money)
            return o.scale;
    }
    if (!worth) {
        const int derived = derivedItemScale(from, to);
        const int kept = derived >= 0 ? derived : sourceColumnScale(from, to);
        const int applied = kept >= 0 ? kept : applyColumnScale(from, to);
        if (applied >= 0 || m_shared->commonTables.isEmpty())
            return applied;
        // A recursive expression's column may reach SQLite without a declared type: the type kept
        // from its anchor tells the scale.
        const Operand o = classify(sourceColumnType(from, to));
        return o.kind == Kind::Decimal || o.kind == Kind::Money ? o.scale : -1;
    }
    const Operand o = classify(expressionType(from, to));
    if (o.kind == Kind::Unknown)
        return aggregateOfSourceScale(from, to);
    if (o.kind == Kind::Float && o.type->type->column == ColumnType::Real)
        return kRealValues;
    return o.kind == Kind::Decimal || o.kind == Kind::Money ? o.scale : -1;
}

int QueryTranslator::applyColumnScale(int from, int to)
{
    // An APPLY's column reaches SQLite through JSON, without the declared type that would tell
    // its scale: the type its item has is kept under the APPLY's alias.
    QStringList parts{m_tokens[from].value()};
    if (to - from == 3 && m_tokens[from + 1].isOperator(".") && m_tokens[to - 1].isNamePart())
        parts << m_tokens[to - 1].value();
    else if (to - from != 1 || !m_tokens[from].isNamePart())
        return -1;
    if (!applyColumn(parts))
        return -1;
    const Operand o = classify(sourceColumnType(from, to));
    if (o.kind == Kind::Float && o.type->type->column == ColumnType::Real)
        return kRealValues; // a real shows as a real, not as the float it travels as
    return o.kind == Kind::Decimal || o.kind == Kind::Money ? o.scale : -1;
}

int QueryTranslator::derivedItemScale(int from, int to)
{
    // SQLite tells no declared type for a derived table's computed column: the scale of a decimal
    // item of (SELECT ...) alias is read from that item.
    const auto item = derivedItem(from, to);
    return item ? shownScale(item->first, item->second) : -1;
}

bool QueryTranslator::callAround(int at, int close) const
{
    // The "(" that close closes, before at and after a function's name.
    const int open = unclosedBefore(m_tokens, close);
    return open > 0 && open < at && m_tokens[open - 1].kind == TokenKind::Word && !isQueryKeyword(m_tokens[open - 1]);
}

std::optional<std::pair<int, int>> QueryTranslator::derivedItem(int from, int to,
                                                                 QList<std::pair<int, int>> *setBranches)
{
    // Found through the FROM clause that follows the select list holding [from, to).
    if (!derivedColumn(from, to))
        return std::nullopt;
    const bool qualified = to - from == 3;
    const QString column = m_tokens[to - 1].value();
    const int end = int(m_tokens.size());
    bool inFrom = false;
    for (int k = to; k < end; ++k) { // every parenthesis opened at this level is passed over whole
        const Token &t = m_tokens[k];
        if (t.isOperator(")") && callAround(from, k))
            continue; // the column is an argument (MAX(v)): its query goes on after the call
        if (t.isOperator(")") || t.isOperator(";") || t.isWord("WHERE") || t.isWord("GROUP") || t.isWord("ORDER") ||
            t.isWord("HAVING") || t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT") ||
            t.isWord("SELECT"))
            break;
        if (t.isWord("FROM"))
            inFrom = true;
        if (!t.isOperator("("))
            continue;
        const int open = k;
        const int close = closingParenthesis(open, end);
        int name = close + 1;
        if (name < end && m_tokens[name].isWord("AS"))
            ++name;
        k = close;
        const bool table = inFrom && m_tokens[open + 1].isWord("SELECT") && name < end &&
                           m_tokens[name].isNamePart() && !(name + 1 < end && m_tokens[name + 1].isOperator("("));
        if (!table || (qualified && m_tokens[name].value().compare(m_tokens[from].value(), Qt::CaseInsensitive) != 0))
            continue;
        // A set operation's column has a type of its own (compoundColumns), not its first item's.
        if (isSetOperation(open + 1, close)) {
            if (setBranches)
                *setBranches = setOperationItems(open + 1, close, column);
            return std::nullopt;
        }
        // The items of the derived table's select list (one with TOP or a star is not read).
        int itemStart = open + 2;
        if (itemStart < close && (m_tokens[itemStart].isWord("DISTINCT") || m_tokens[itemStart].isWord("ALL")))
            ++itemStart;
        if (itemStart < close && m_tokens[itemStart].isWord("TOP"))
            return std::nullopt;
        for (int j = itemStart, d = 0; j <= close; ++j) {
            const Token &u = m_tokens[j];
            if (u.isOperator("(") && j < close) {
                ++d;
                continue;
            }
            if (u.isOperator(")") && j < close) {
                --d;
                continue;
            }
            const bool last = j == close || (d == 0 && (u.isWord("FROM") || u.isWord("WHERE") || u.isWord("UNION") ||
                                                        u.isWord("INTERSECT") || u.isWord("EXCEPT") ||
                                                        u.isWord("GROUP") || u.isWord("ORDER")));
            if (!last && !(d == 0 && u.isOperator(",")))
                continue;
            if (j > itemStart) {
                int exprEnd = j;
                const QString item = itemName(itemStart, j, &exprEnd);
                int exprStart = itemStart;
                if (exprEnd == j && j - itemStart >= 3 && m_tokens[itemStart + 1].isOperator("="))
                    exprStart = itemStart + 2;
                if (item.compare(column, Qt::CaseInsensitive) == 0)
                    return std::pair<int, int>(exprStart, exprEnd);
            }
            if (last)
                break;
            itemStart = j + 1;
        }
    }
    return std::nullopt;
}

QList<std::pair<int, int>> QueryTranslator::setOperationItems(int from, int to, const QString &column)
{
    // The column's place is its name's in the first query; each query's item there.
    QList<std::pair<int, int>> found;
    int place = -1;
    topLevel(m_tokens, from, to, [&](int at) {
        if (!m_tokens[at].isWord("SELECT"))
            return true;
        const QList<std::pair<int, int>> items = selectListItems(at, to);
        for (qsizetype c = 0; place < 0 && c < items.size(); ++c) {
            int exprEnd = items[c].second;
            if (itemName(items[c].first, items[c].second, &exprEnd).compare(column, Qt::CaseInsensitive) == 0)
                place = int(c);
        }
        if (place < 0 || place >= items.size()) {
            found.clear();
            return false;
        }
        found << itemExpression(items[place].first, items[place].second);
        return true;
    });
    return found;
}

int QueryTranslator::caseEnd(int at, int to) const
{
    int depth = 0;
    for (int k = at; k < to; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("("))
            k = closingParenthesis(k, to);
        else if (t.isWord("CASE"))
            ++depth;
        else if (t.isWord("END") && --depth == 0)
            return k;
    }
    return -1;
}

QList<QPair<int, int>> QueryTranslator::caseResults(int at, int end) const
{
    QList<QPair<int, int>> results;
    int start = -1;
    for (int k = at + 1; k <= end; ++k) {
        const Token &t = m_tokens[k];
        if (k < end && t.isOperator("(")) {
            k = closingParenthesis(k, end);
            continue;
        }
        if (k < end && t.isWord("CASE")) {
            k = caseEnd(k, end);
            continue;
        }
        const bool boundary = k == end || t.isWord("WHEN") || t.isWord("ELSE");
        if (boundary && start >= 0) {
            results.append({start, k});
            start = -1;
        }
        if (t.isWord("THEN") || t.isWord("ELSE"))
            start = k + 1;
    }
    return results;
}

QString QueryTranslator::caseWhenConversion(int at, int /*end*/, const QList<QPair<int, int>> &results)
{
    // CASE x WHEN v ...: v converts to x's type as in x = v. For an integer or bit x and a text v
    // SQLite would compare a number with a text (never equal; 'TRUE' is a bit's 1), for a date x
    // two forms of one date.
    if (m_tokens[at + 1].isWord("WHEN") || results.isEmpty())
        return {};
    int when = -1;
    topLevel(m_tokens, at + 1, results.first().first, [&](int k) {
        when = m_tokens[k].isWord("WHEN") ? k : -1;
        return when < 0;
    });
    const std::optional<ResolvedType> operandType = when < 0 ? std::nullopt : expressionType(at + 1, when);
    const Operand operand = classify(operandType);
    const QString date = operandType ? storedDateType(*operandType) : QString();
    if (operand.kind != Kind::Int && operand.kind != Kind::BigInt && date.isEmpty())
        return {};
    bool text = false;
    int k = at + 1;
    for (const auto &[from, resultEnd] : results) {
        if (m_tokens[from - 1].isWord("THEN")) {
            const int value = caseWhenValue(k, from);
            text = text || (value > 0 && classify(expressionType(value, from - 1)).kind == Kind::Text);
        }
        k = resultEnd;
    }
    if (!text)
        return {};
    // A date x reads a text v as its own type does; datetimeoffsets compare by their instants.
    if (!date.isEmpty())
        return convertedToDate(QStringLiteral("%1"), date, DateSource::Text) +
               (operandType->type->xtype == 43 ? QStringLiteral(" COLLATE KV_DTO") : QString());
    if (operand.type->type->column == ColumnType::Bit)
        return QStringLiteral("kv_cast_bit(%1)");
    return QStringLiteral("kv_cast_int(%1, ") + QString::number(resultRange(operand.kind)) + QStringLiteral(", 'varchar')");
}

int QueryTranslator::caseWhenValue(int from, int then) const
{
    int when = -1;
    topLevel(m_tokens, from, then, [&](int k) {
        when = m_tokens[k].isWord("WHEN") ? k : -1;
        return when < 0;
    });
    return when < 0 ? -1 : when + 1;
}

QString QueryTranslator::caseCondition(int from, int result, const QString &whenText, bool everyValue)
{
    // [operand] WHEN value THEN, or ELSE, before the result at result.
    const int value = whenText.isEmpty() || !m_tokens[result - 1].isWord("THEN") ? -1 : caseWhenValue(from, result);
    if (value < 0) {
        const int when = m_tokens[result - 1].isWord("THEN") ? caseWhenValue(from, result) : -1;
        return when < 0 ? emitRange(from, result, false, nullptr)
                        : caseOperand(from, when) + u' ' + emitRange(when, result, false, nullptr);
    }
    const QString written = emitRange(value, result - 1, false, nullptr);
    // The operand, right after CASE, is written in the values' form too where every value is.
    const bool operand = everyValue && m_tokens[from - 1].isWord("CASE") && value - 1 > from;
    const QString before = operand ? whenText.arg(emitRange(from, value - 1, false, nullptr)) + QStringLiteral(" WHEN")
                                   : caseOperand(from, value);
    return before + u' ' +
           (everyValue || classify(expressionType(value, result - 1)).kind == Kind::Text ? whenText.arg(written)
                                                                                         : written) +
           QStringLiteral(" THEN");
}

QString QueryTranslator::caseOperand(int from, int value)
{
    if (m_tokens[from - 1].isWord("CASE") && value - 1 > from && textItem(from, value - 1))
        return rowComparedItem(emitRange(from, value - 1, false, nullptr), from, value - 1) + QStringLiteral(" WHEN");
    return emitRange(from, value, false, nullptr);
}

std::optional<QString> QueryTranslator::typedCase(int &i, int to)
{
    // CASE answers in the type of highest precedence of its results: the others are converted
    // ('a' in a CASE of ints is error 245). Where nothing needs converting it is written as it is.
    const int end = caseEnd(i, to);
    if (end < 0)
        return std::nullopt;
    const QList<QPair<int, int>> results = caseResults(i, end);
    const std::optional<ResolvedType> type = commonType(results, KeptTexts::Read);
    const Operand wanted = classify(type);
    // A date type answered takes its other results in its form ('2024-05-03' read as it reads it).
    const std::optional<ResolvedType> dated = type ? std::nullopt : dateResultType(results);
    const QString date = dated ? storedDateType(*dated) : QString();
    bool converts = false;
    bool text = false; // a text among the results of a float CASE
    bool redated = false;
    for (const auto &[from, resultEnd] : results) {
        const std::optional<ResolvedType> own = caseResultType(from, resultEnd);
        const bool null = resultEnd - from == 1 && m_tokens[from].isWord("NULL");
        converts = converts || (classify(own).kind != wanted.kind && !null);
        text = text || classify(own).kind == Kind::Text;
        redated = redated || (!date.isEmpty() && !null && (!own || storedDateType(*own) != date));
    }
    converts = (converts && type && wanted.kind != Kind::Text && (wanted.kind != Kind::Float || text)) || redated;
    const QString exactWhen = exactCaseValues(i, results);
    const QString whenText = exactWhen.isEmpty() ? caseWhenConversion(i, end, results) : exactWhen;
    if (!converts && whenText.isEmpty())
        return std::nullopt;
    QString sql;
    int k = i + 1;
    for (const auto &[from, resultEnd] : results) {
        const bool null = resultEnd - from == 1 && m_tokens[from].isWord("NULL");
        const QString value = !converts ? emitRange(from, resultEnd, false, nullptr)
                              : !dated  ? caseResult(from, resultEnd, type)
                              : null    ? QStringLiteral("NULL")
                                        : asDate(from, resultEnd, expressionType(from, resultEnd), *dated);
        sql += caseCondition(k, from, whenText, !exactWhen.isEmpty()) + u' ' + value + u' ';
        k = resultEnd;
    }
    i = end + 1;
    return QStringLiteral("CASE ") + sql + QStringLiteral("END");
}

std::optional<ResolvedType> QueryTranslator::caseResultType(int from, int to)
{
    const std::optional<ResolvedType> type = expressionType(from, to);
    return type ? type : sourceTextType(from, to);
}

QString QueryTranslator::caseResult(int from, int to, const std::optional<ResolvedType> &type)
{
    // A derived source's text column is no typed expression: it converts to a number when the
    // statement runs, 245 for a text that is none, as a typed one does.
    const Operand wanted = classify(type);
    if (wanted.kind == Kind::Float && classify(caseResultType(from, to)).kind == Kind::Text)
        return QStringLiteral("kv_cast_float(%1, '%2')")
            .arg(emitRange(from, to, false, nullptr), QLatin1String(type->type->column == ColumnType::Real ? "real" : "float"));
    const bool number = wanted.kind == Kind::Int || wanted.kind == Kind::BigInt || wanted.kind == Kind::Decimal ||
                        wanted.kind == Kind::Money;
    const std::optional<ResolvedType> text = number && !expressionType(from, to) ? sourceTextType(from, to) : std::nullopt;
    if (!text)
        return convertedTo(from, to, type);
    return castToNumber(emitRange(from, to, false, nullptr), *type, castSourceName(classify(text)));
}

std::optional<QString> QueryTranslator::typedAggregate(int open, int close)
{
    // SUM and AVG of decimals and money add exactly; AVG of integers is an integer.
    const bool average = m_tokens[open - 1].isWord("AVG");
    int from = open + 1;
    const bool distinct = from < close && m_tokens[from].isWord("DISTINCT");
    if (from < close && (distinct || m_tokens[from].isWord("ALL")))
        ++from;
    if (from >= close)
        return std::nullopt;
    const Operand o = classify(expressionType(from, close));
    const QString argument = emitRange(from, close, false, nullptr);
    if (average && (o.kind == Kind::Int || o.kind == Kind::BigInt)) {
        // The average of int, smallint and tinyint values adds them as an int: beyond 8115.
        const QString d = distinct ? QStringLiteral("DISTINCT ") : QString();
        QString sum = QStringLiteral("SUM(%1%2)").arg(d, argument);
        if (o.kind == Kind::Int)
            sum = QStringLiteral("kv_int(%1, %2)").arg(sum).arg(int(IntegerType::Int));
        return QStringLiteral("(%1 / COUNT(%2%3))").arg(sum, d, argument);
    }
    if (o.kind != Kind::Decimal && o.kind != Kind::Money) {
        const QString sql = (average ? QStringLiteral("AVG(") : QStringLiteral("SUM(")) +
                            (distinct ? QStringLiteral("DISTINCT ") : QString()) + argument + u')';
        // The sum of int, smallint and tinyint values is an int: beyond its range 8115.
        const bool bit = o.type && o.type->type->column == ColumnType::Bit;
        if (!average && o.kind == Kind::Int && !bit)
            return QStringLiteral("kv_int(%1, %2)").arg(sql).arg(int(IntegerType::Int));
        return sql;
    }
    const QLatin1String once(distinct ? "_distinct" : "");
    if (average)
        return QStringLiteral("kv_dec_avg%1(%2, %3, %4)")
            .arg(once, argument)
            .arg(o.scale)
            .arg(o.kind == Kind::Money ? 4 : qMax(o.scale, 6));
    const QString sum = QStringLiteral("kv_dec_sum%1(%2, %3)").arg(once, argument).arg(o.scale);
    // The sum of money is money: beyond its range 8115.
    return o.kind == Kind::Money ? QStringLiteral("kv_cast_dec(%1, 19, 4, 'money', '')").arg(sum) : sum;
}

namespace {

// The type of a column of a set operation or VALUES list, item by item: the number type of
// highest precedence among the items, a decimal one wide enough for the whole digits and the
// decimals of every exact item (at most 38 digits, the decimals giving way to the whole digits).
// A decimal column of more than 15 digits then holds each item's value at that scale, so that
// equal values meet in one form (10 and 10.0...0 are one row of a UNION).
struct ColumnFold
{
    Operand highest;
    int whole = 0;
    int scale = 0;
    bool unknown = false; // an item's type cannot be told (a NULL constant has none to tell)

    void add(const std::optional<ResolvedType> &type, bool null = false)
    {
        const Operand o = classify(type);
        unknown = unknown || (o.kind == Kind::Unknown && !null);
        if (o.kind > highest.kind || (o.kind == highest.kind && kindRank(o) > kindRank(highest)))
            highest = o;
        if (o.kind >= Kind::Int && o.kind <= Kind::Decimal) {
            whole = qMax(whole, o.precision - o.scale);
            scale = qMax(scale, o.scale);
        }
    }
    std::optional<ResolvedType> type(bool known = false) const
    {
        std::optional<ResolvedType> t = highest.kind > Kind::Text ? highest.type : std::nullopt;
        if (highest.kind == Kind::Decimal) {
            t->xscale = qMax(0, qMin(scale, 38 - whole));
            t->xprec = qMin(38, whole + t->xscale);
        }
        // A column of more than 15 digits or money is that type whatever its other items: each is
        // written in its form (compoundItem).
        const bool longExact = highest.kind == Kind::Money || (highest.kind == Kind::Decimal && t->xprec > 15);
        return known && unknown && !longExact ? std::nullopt : t;
    }
};

} // namespace

std::optional<ResolvedType> QueryTranslator::combinedNumberType(const SourceTypes &items, const QList<bool> &nulls)
{
    ColumnFold fold;
    for (qsizetype k = 0; k < items.size(); ++k)
        fold.add(items[k], k < nulls.size() && nulls[k]);
    return fold.type(true);
}

QList<QList<QPair<int, int>>> QueryTranslator::compoundColumns(int from, int to)
{
    QList<int> selects;
    bool compound = false;
    topLevel(m_tokens, from, to, [&](int k) {
        const Token &t = m_tokens[k];
        if (t.isWord("SELECT"))
            selects << k;
        compound = compound || t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT");
        return true;
    });
    QList<QList<QPair<int, int>>> columns;
    if (!compound || selects.size() < 2)
        return columns;
    for (const int select : std::as_const(selects)) {
        int i = select + 1;
        if (i < to && (m_tokens[i].isWord("DISTINCT") || m_tokens[i].isWord("ALL")))
            ++i;
        if (i < to && m_tokens[i].isWord("TOP")) { // TOP n | TOP (n) [PERCENT] [WITH TIES]
            i = i + 1 < to && m_tokens[i + 1].isOperator("(") ? closingParenthesis(i + 1, to) + 1 : i + 2;
            i += i < to && m_tokens[i].isWord("PERCENT") ? 1 : 0;
            i += i + 1 < to && m_tokens[i].isWord("WITH") && m_tokens[i + 1].isWord("TIES") ? 2 : 0;
        }
        if (i >= to)
            return {};
        const int end = listEndInRange(i, to);
        QList<int> ends;
        topLevel(m_tokens, i, end, [&](int k) {
            if (m_tokens[k].isOperator(","))
                ends << k;
            return true;
        });
        ends << end;
        int itemStart = i;
        for (int column = 0; column < ends.size(); ++column) {
            int exprEnd = ends[column];
            itemName(itemStart, ends[column], &exprEnd);
            if (column >= columns.size())
                columns.append(QList<QPair<int, int>>());
            columns[column].append({itemStart, exprEnd});
            itemStart = ends[column] + 1;
        }
    }
    return columns;
}

QList<std::optional<ResolvedType>> QueryTranslator::compoundNumberTypes(int from, int to, bool known)
{
    // The queries' sources first (a pivot's columns, a derived table's): a query's select list is
    // typed before its own FROM clause is written.
    keepQuerySources(from, to);
    QList<std::optional<ResolvedType>> types;
    for (const QList<QPair<int, int>> &items : compoundColumns(from, to)) {
        ColumnFold column;
        for (const auto &[itemStart, exprEnd] : items)
            column.add(itemStart < exprEnd ? expressionType(itemStart, exprEnd) : std::nullopt,
                       exprEnd == itemStart + 1 && m_tokens[itemStart].isWord("NULL"));
        types << column.type(known);
    }
    return types;
}

QStringList QueryTranslator::enclosingCompoundDates(int select)
{
    const int open = unclosedBefore(m_tokens, select);
    return open < 0 ? QStringList() : compoundDateTypes(open + 1, closingParenthesis(open, int(m_tokens.size())));
}

QList<std::optional<ResolvedType>> QueryTranslator::exactCompoundTypes(int select)
{
    const int open = unclosedBefore(m_tokens, select);
    if (open < 0)
        return {};
    QList<std::optional<ResolvedType>> types =
        compoundNumberTypes(open + 1, closingParenthesis(open, int(m_tokens.size())));
    for (std::optional<ResolvedType> &type : types) {
        const Operand o = classify(type);
        if (!((o.kind == Kind::Decimal && o.precision > 15) || o.kind == Kind::Money))
            type.reset();
    }
    return types;
}

QString QueryTranslator::compoundItem(const QString &sql, int from, int to, int index)
{
    if (index < m_compoundDates.size() && !m_compoundDates[index].isEmpty())
        return compoundDateItem(sql, from, to, m_compoundDates[index]);
    if (index >= m_compoundTypes.size() || !m_compoundTypes[index])
        return sql;
    const Operand wanted = classify(m_compoundTypes[index]);
    const Operand item = classify(expressionType(from, to));
    // An item of a column of more than 15 digits is the text of its value at the column's scale,
    // whatever its own type: equal values are then one text (10 and 10.0...0 are one row of a
    // UNION), and the column's ORDER BY compares them by value (KV_DEC), which it could not do
    // between a double and a text.
    const bool longExact = (wanted.kind == Kind::Decimal && wanted.precision > 15) || wanted.kind == Kind::Money;
    if (longExact && item.kind != Kind::Text && item.kind != Kind::Float) {
        const bool same = item.kind == Kind::Unknown || (item.kind == wanted.kind && item.scale == wanted.scale);
        const QString exact =
            same ? sql : QStringLiteral("kv_cast_dec(%1, 38, %2, 'numeric', 'numeric')").arg(sql).arg(wanted.scale);
        return QStringLiteral("kv_dec_text(%1, %2)").arg(exact).arg(wanted.scale);
    }
    if (item.kind != Kind::Text)
        return sql;
    switch (wanted.kind) {
    case Kind::Int:
    case Kind::BigInt:
        return QStringLiteral("kv_cast_int(%1, %2, 'varchar')").arg(sql).arg(int(wanted.integerType));
    case Kind::Decimal:
    case Kind::Money:
        return QStringLiteral("kv_cast_dec(%1, 38, %2, 'numeric', 'varchar')").arg(sql).arg(wanted.scale);
    default:
        return QStringLiteral("kv_cast_float(%1, 'float')").arg(sql);
    }
}

std::optional<QString> QueryTranslator::integerAbs(int open, int close)
{
    // ABS of an integer is of its type: the lowest int has no positive twin (8115). A decimal or
    // money value keeps every digit, beyond a double's too.
    const auto type = expressionType(open + 1, close);
    const auto integer = type ? integerTypeOf(type->type->column) : std::nullopt;
    const Operand o = classify(type);
    if ((o.kind == Kind::Decimal || o.kind == Kind::Money) && open + 1 < close)
        return QStringLiteral("kv_dec_abs(%1, %2)").arg(emitRange(open + 1, close, false, nullptr)).arg(o.scale);
    if (!integer || open + 1 >= close)
        return std::nullopt;
    return QStringLiteral("kv_int(abs(%1), %2)").arg(emitRange(open + 1, close, false, nullptr)).arg(int(*integer));
}

namespace {

bool isComparison(const Token &t)
{
    for (const char *op : {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"})
        if (t.isOperator(op))
            return true;
    return false;
}

} // namespace

std::optional<QString> QueryTranslator::collatedComparison(int &i, int from, int to)
{
    const Token &t = m_tokens[i];
    if (t.isWord("COLLATE") && i + 1 < to) {
        const QString collation = namedCollation(operandBefore(i), i);
        // A LIKE under a case-sensitive collation is written by caseSensitiveLike; one it does not
        // read (an operand it takes no end of) is refused rather than matched without regard to case.
        const bool likeAfter = i + 2 < to && (m_tokens[i + 2].isWord("LIKE") ||
                                              (m_tokens[i + 2].isWord("NOT") && i + 3 < to && m_tokens[i + 3].isWord("LIKE")));
        const bool likeBefore = i >= 2 && m_tokens[i - 2].isWord("LIKE");
        if (letterCaseOf(collation) != LetterCase::Insensitive && (likeAfter || likeBefore))
            raise(Messages::notSupported(t.line, QStringLiteral("LIKE under a case-sensitive collation")));
        if (i + 3 < to && isComparison(m_tokens[i + 2]))
            checkExplicitConflict(i, to);
        const QString sql = QStringLiteral("COLLATE ") + collation;
        i += 2;
        return sql;
    }
    // Two texts that are no columns (constants, variables) compare under the default collation,
    // as columns do.
    // A "(" or "," before and a ")" or "," after end the operands (IIF('a' = 'A', ...)).
    const auto bound = [](const Token &b) { return b.isOperator("(") || b.isOperator(")") || b.isOperator(","); };
    if (!isComparison(t) || i <= from || i + 1 >= to || !isTextOperand(i - 1) || !isTextOperand(i + 1) ||
        (i - 2 >= from && m_tokens[i - 2].kind == TokenKind::Operator && !bound(m_tokens[i - 2])) ||
        (i + 2 < to && m_tokens[i + 2].kind == TokenKind::Operator && !bound(m_tokens[i + 2])))
        return std::nullopt;
    const QString op = t.isOperator("!<") ? QStringLiteral(">=") : t.isOperator("!>") ? QStringLiteral("<=") : t.text;
    const QString right = isString(m_tokens[i + 1]) ? parameter(m_tokens[i + 1].value()) : variable(m_tokens[i + 1]);
    const bool unicode = wideOperand(i - 1) || wideOperand(i + 1);
    i += 2;
    return op + u' ' + right + (unicode ? QStringLiteral(" COLLATE KV_CI_W") : QStringLiteral(" COLLATE KV_CI"));
}

QStringList QueryTranslator::writtenAsText(const QList<QPair<int, int>> &args, const SourceTypes &types)
{
    QStringList sql;
    for (qsizetype a = 0; a < args.size(); ++a) {
        const QString arg = emitRange(args[a].first, args[a].second, false, nullptr);
        sql << shownAsText(arg, types[a]).value_or(arg);
    }
    return sql;
}

std::optional<QString> QueryTranslator::textArgumentsCall(int &i, int to)
{
    // The text arguments of these built-ins take a number or a datetime as CAST to a text writes
    // it: LEN(CAST(1.50 AS decimal(5, 2))) is 4, LEFT(@datetime, 6) 'Mar  5'. By name, the SQLite
    // function and the positions that are texts.
    struct TextTaking
    {
        const char *function;
        QList<int> texts;
    };
    static const QHash<QString, TextTaking> calls = {
        {QStringLiteral("LEN"), {"kv_len", {0}}},
        {QStringLiteral("LEFT"), {"kv_left", {0}}},
        {QStringLiteral("RIGHT"), {"kv_right", {0}}},
        {QStringLiteral("SUBSTRING"), {"kv_substring", {0}}},
        {QStringLiteral("REVERSE"), {"kv_reverse", {0}}},
        {QStringLiteral("UPPER"), {"kv_upper", {0}}},
        {QStringLiteral("LOWER"), {"kv_lower", {0}}},
        {QStringLiteral("LTRIM"), {"LTRIM", {0}}},
        {QStringLiteral("RTRIM"), {"RTRIM", {0}}},
        {QStringLiteral("REPLICATE"), {"kv_replicate", {0}}},
        {QStringLiteral("REPLACE"), {"kv_replace", {0, 1, 2}}},
        {QStringLiteral("CHARINDEX"), {"kv_charindex", {0, 1}}},
        {QStringLiteral("STUFF"), {"kv_stuff", {0, 3}}}};
    const Token &word = m_tokens[i];
    const auto call = calls.constFind(word.text.toUpper());
    if (word.kind != TokenKind::Word || call == calls.constEnd() || i + 1 >= to ||
        !m_tokens[i + 1].isOperator("("))
        return std::nullopt;
    const int close = closingParenthesis(i + 1, to);
    const QList<QPair<int, int>> args = callArguments(i + 1, close);
    SourceTypes types;
    bool typed = false;
    for (qsizetype a = 0; a < args.size(); ++a) {
        for (int k = args[a].first; k < args[a].second; ++k)
            if (m_tokens[k].isWord("COLLATE"))
                return std::nullopt; // written with its collation where it is read
        types << (call->texts.contains(int(a)) ? expressionType(args[a].first, args[a].second) : std::nullopt);
        typed = typed || showsOtherwiseAsText(types.last());
    }
    if (!typed)
        return std::nullopt;
    const QStringList sql = writtenAsText(args, types);
    i = close + 1;
    // What these answer compares under the default collation, as collatedTextCall writes them.
    return u'(' + QString::fromLatin1(call->function) + u'(' + sql.join(QStringLiteral(", ")) +
           QStringLiteral(") COLLATE KV_CI)");
}

std::optional<QString> QueryTranslator::typedConcat(int open, int close)
{
    // CONCAT and CONCAT_WS show a decimal or money argument with its scale, a datetime in style 0,
    // a float in six digits, as CAST to a text does.
    // Typed first: nothing is written (no parameter taken) unless the call is written here.
    const QList<QPair<int, int>> args = callArguments(open, close);
    SourceTypes types;
    bool typed = false;
    for (const auto &[from, to] : args) {
        types << expressionType(from, to);
        typed = typed || showsOtherwiseAsText(types.last());
    }
    if (!typed)
        return std::nullopt;
    const QStringList sql = writtenAsText(args, types);
    const bool separated = m_tokens[open - 1].isWord("CONCAT_WS");
    return (separated ? QStringLiteral("kv_concat_ws(") : QStringLiteral("kv_concat(")) +
           sql.join(QStringLiteral(", ")) + u')';
}

} // namespace localdb
