// A CHECK constraint's condition as the catalogue shows it: the server keeps the condition it
// compiled, not the text written, and writes it back from that tree: whole in parentheses, its
// column names in brackets, its numbers in parentheses, its operators without blanks, its built-ins
// in lower case, an IN list as comparisons joined by OR (last value first), BETWEEN as two
// comparisons joined by AND, NOT LIKE, NOT IN and NOT BETWEEN as NOT before the predicate, a CASE
// in lower case words, CAST as CONVERT.
// Parentheses are written where the tree needs them, not where the text had them: around a
// connective inside a tighter one, around an IN list or a BETWEEN that is the right side of a
// connective of its own kind, and around every arithmetic operation that is an operand of one of
// the same or a tighter kind. Conditions of forms outside those are shown as written.

#include "platform/localdb/constraints/CheckDefinition.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace localdb {

namespace {

// How tightly a written node binds, loosest first: the parent decides from it where parentheses
// go.
enum class Level { Or, And, Not, Predicate, Sum, Product, Atom };

struct Shown
{
    QString text;
    Level level;
};

QString parenthesised(const Shown &s, bool needed)
{
    return needed ? u'(' + s.text + u')' : s.text;
}

// A connective's operands: the left one in parentheses only when it binds more loosely, the right
// one also when it binds alike (the server's tree is nested to the left).
Shown connective(const Shown &left, const QString &word, const Shown &right, Level level)
{
    return {parenthesised(left, left.level < level) + word + parenthesised(right, right.level <= level), level};
}

// An arithmetic operation's operands are in parentheses unless they bind more tightly.
Shown arithmetic(const Shown &left, const QString &op, const Shown &right, Level level)
{
    return {parenthesised(left, left.level <= level) + op + parenthesised(right, right.level <= level), level};
}

// The built-ins whose calls in a condition are shown in lower case with their arguments.
bool isShownBuiltin(const Token &t)
{
    static const QSet<QString> names = {
        QStringLiteral("LEN"),      QStringLiteral("UPPER"),   QStringLiteral("LOWER"),  QStringLiteral("LTRIM"),
        QStringLiteral("RTRIM"),    QStringLiteral("GETDATE"), QStringLiteral("ABS"),    QStringLiteral("DATALENGTH"),
        QStringLiteral("YEAR"),     QStringLiteral("MONTH"),   QStringLiteral("DAY"),    QStringLiteral("SUBSTRING"),
        QStringLiteral("LEFT"),     QStringLiteral("RIGHT"),   QStringLiteral("NULLIF"), QStringLiteral("ISJSON"),
        QStringLiteral("DATEDIFF"), QStringLiteral("DATEADD"), QStringLiteral("NEWID"), QStringLiteral("NEWSEQUENTIALID"),
        QStringLiteral("GETUTCDATE"), QStringLiteral("SYSDATETIME"), QStringLiteral("SYSUTCDATETIME"),
        QStringLiteral("SYSDATETIMEOFFSET"), QStringLiteral("SUSER_SNAME"), QStringLiteral("ORIGINAL_LOGIN"), QStringLiteral("USER_NAME"),
        QStringLiteral("HOST_NAME"), QStringLiteral("APP_NAME"), QStringLiteral("CONCAT"), QStringLiteral("CONCAT_WS"),
        QStringLiteral("ISNULL"), QStringLiteral("REPLACE"), QStringLiteral("CHARINDEX"), QStringLiteral("REPLICATE"),
        QStringLiteral("REVERSE"), QStringLiteral("ROUND"), QStringLiteral("FLOOR"), QStringLiteral("CEILING"),
        QStringLiteral("POWER"), QStringLiteral("SQRT"), QStringLiteral("DATEPART")};
    return t.kind == TokenKind::Word && names.contains(t.upper);
}

// A datepart as the server writes it back: its full name.
QString datepartName(const Token &t)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("YEAR"), QStringLiteral("year")},     {QStringLiteral("YY"), QStringLiteral("year")},
        {QStringLiteral("YYYY"), QStringLiteral("year")},     {QStringLiteral("QUARTER"), QStringLiteral("quarter")},
        {QStringLiteral("QQ"), QStringLiteral("quarter")},    {QStringLiteral("Q"), QStringLiteral("quarter")},
        {QStringLiteral("MONTH"), QStringLiteral("month")},   {QStringLiteral("MM"), QStringLiteral("month")},
        {QStringLiteral("M"), QStringLiteral("month")},       {QStringLiteral("DAY"), QStringLiteral("day")},
        {QStringLiteral("DD"), QStringLiteral("day")},        {QStringLiteral("D"), QStringLiteral("day")},
        {QStringLiteral("HOUR"), QStringLiteral("hour")},     {QStringLiteral("HH"), QStringLiteral("hour")},
        {QStringLiteral("MINUTE"), QStringLiteral("minute")}, {QStringLiteral("MI"), QStringLiteral("minute")},
        {QStringLiteral("N"), QStringLiteral("minute")},      {QStringLiteral("SECOND"), QStringLiteral("second")},
        {QStringLiteral("SS"), QStringLiteral("second")},     {QStringLiteral("S"), QStringLiteral("second")}};
    return t.kind == TokenKind::Word ? names.value(t.upper) : QString();
}

bool isKeyword(const Token &t)
{
    static const char *const words[] = {"AND", "OR",     "NOT",  "LIKE",   "BETWEEN", "IS",     "NULL",
                                        "IN",  "EXISTS", "CASE", "SELECT", "ESCAPE",  "COLLATE"};
    for (const char *w : words) {
        if (t.isWord(w))
            return true;
    }
    return false;
}

// A constant whose digits the server shows as written.
bool isPlainNumber(const Token &t)
{
    if (t.kind == TokenKind::Integer)
        return t.text.size() == 1 || !t.text.startsWith(u'0');
    return t.kind == TokenKind::Decimal && !t.text.startsWith(u'.') && !t.text.endsWith(u'.');
}

// Reads the condition's tokens [i, end) with a cursor; each step answers nullopt for a form it
// does not show otherwise than written.
class Reader
{
public:
    Reader(const QList<Token> &tokens, int from, int end) : m_tokens(tokens), m_i(from), m_end(end) {}

    // An expression alone (a DEFAULT's value), read to the end.
    std::optional<QString> value()
    {
        const auto v = sum();
        return v && m_i == m_end ? std::optional<QString>(v->text) : std::nullopt;
    }

    std::optional<QString> whole()
    {
        const auto c = condition();
        return c && m_i == m_end ? std::optional<QString>(c->text) : std::nullopt;
    }

private:
    bool atWord(const char *w) const { return m_i < m_end && m_tokens[m_i].isWord(w); }
    bool atOperator(const char *op) const { return m_i < m_end && m_tokens[m_i].isOperator(op); }

    std::optional<Shown> condition()
    {
        auto left = conjunction();
        while (left && atWord("OR")) {
            ++m_i;
            const auto right = conjunction();
            left = right ? std::optional<Shown>(connective(*left, QStringLiteral(" OR "), *right, Level::Or))
                         : std::nullopt;
        }
        return left;
    }

    std::optional<Shown> conjunction()
    {
        auto left = negation();
        while (left && atWord("AND")) {
            ++m_i;
            const auto right = negation();
            left = right ? std::optional<Shown>(connective(*left, QStringLiteral(" AND "), *right, Level::And))
                         : std::nullopt;
        }
        return left;
    }

    std::optional<Shown> negation()
    {
        if (!atWord("NOT"))
            return group();
        ++m_i;
        const auto operand = negation();
        if (!operand)
            return std::nullopt;
        return Shown{QStringLiteral("NOT ") + parenthesised(*operand, operand->level <= Level::Not), Level::Not};
    }

    // "(condition)", or a predicate whose first operand begins with a parenthesis.
    std::optional<Shown> group()
    {
        if (atOperator("(")) {
            const int start = m_i;
            ++m_i;
            const auto inner = condition();
            if (inner && atOperator(")")) {
                ++m_i;
                if (!continuesOperand())
                    return inner;
            }
            m_i = start;
        }
        return predicate();
    }

    // Whether the token at the cursor carries on an operand: a parenthesised condition ends before
    // an arithmetic operator, a comparison, LIKE, IS, BETWEEN or IN.
    bool continuesOperand() const
    {
        if (m_i >= m_end)
            return false;
        const Token &t = m_tokens[m_i];
        static const char *const ops[] = {"+", "-", "*", "/", "%", "=", "<>", "!=", "<", ">", "<=", ">="};
        for (const char *op : ops) {
            if (t.isOperator(op))
                return true;
        }
        return t.isWord("LIKE") || t.isWord("IS") || t.isWord("BETWEEN") || t.isWord("IN") || t.isWord("NOT");
    }

    std::optional<Shown> predicate()
    {
        const auto left = sum();
        if (!left || m_i >= m_end)
            return std::nullopt;
        const Token &t = m_tokens[m_i];
        static const char *const comparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
        for (const char *op : comparisons) {
            if (!t.isOperator(op))
                continue;
            ++m_i;
            const auto right = sum();
            if (!right)
                return std::nullopt;
            return Shown{left->text + (t.isOperator("!=") ? QStringLiteral("<>") : t.text) + right->text,
                         Level::Predicate};
        }
        if (t.isWord("NOT") && m_i + 1 < m_end) {
            // x NOT LIKE | IN | BETWEEN ...: NOT before the predicate it negates.
            ++m_i;
            const Token &op = m_tokens[m_i];
            const auto negated = op.isWord("LIKE")      ? likePattern(*left)
                                 : op.isWord("IN")      ? inList(*left)
                                 : op.isWord("BETWEEN") ? between(*left)
                                                        : std::nullopt;
            if (!negated)
                return std::nullopt;
            return Shown{QStringLiteral("NOT ") + parenthesised(*negated, negated->level <= Level::Not), Level::Not};
        }
        if (t.isWord("LIKE"))
            return likePattern(*left);
        if (t.isWord("IS"))
            return nullTest(*left);
        if (t.isWord("BETWEEN"))
            return between(*left);
        if (t.isWord("IN"))
            return inList(*left);
        return std::nullopt;
    }

    // LIKE 'pattern' at the cursor (without ESCAPE).
    std::optional<Shown> likePattern(const Shown &left)
    {
        if (m_i + 1 >= m_end || !isString(m_tokens[m_i + 1]))
            return std::nullopt;
        const QString pattern = m_tokens[m_i + 1].text;
        m_i += 2;
        if (atWord("ESCAPE"))
            return std::nullopt;
        return Shown{left.text + QStringLiteral(" like ") + pattern, Level::Predicate};
    }

    std::optional<Shown> nullTest(const Shown &left)
    {
        const bool negated = m_i + 1 < m_end && m_tokens[m_i + 1].isWord("NOT");
        const int null = m_i + (negated ? 2 : 1);
        if (null >= m_end || !m_tokens[null].isWord("NULL"))
            return std::nullopt;
        m_i = null + 1;
        return Shown{left.text + (negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL")),
                     Level::Predicate};
    }

    std::optional<Shown> between(const Shown &left)
    {
        ++m_i;
        const auto low = sum();
        if (!low || !atWord("AND"))
            return std::nullopt;
        ++m_i;
        const auto high = sum();
        if (!high)
            return std::nullopt;
        return Shown{left.text + QStringLiteral(">=") + low->text + QStringLiteral(" AND ") + left.text +
                         QStringLiteral("<=") + high->text,
                     Level::And};
    }

    // IN (v1, v2, ...): one comparison per value, the last value first.
    std::optional<Shown> inList(const Shown &left)
    {
        ++m_i;
        if (!atOperator("(") || (m_i + 1 < m_end && m_tokens[m_i + 1].isWord("SELECT")))
            return std::nullopt;
        ++m_i;
        QStringList comparisons;
        for (;;) {
            const auto value = sum();
            if (!value)
                return std::nullopt;
            comparisons.prepend(left.text + u'=' + value->text);
            if (atOperator(")"))
                break;
            if (!atOperator(","))
                return std::nullopt;
            ++m_i;
        }
        ++m_i;
        return Shown{comparisons.join(QStringLiteral(" OR ")), comparisons.size() > 1 ? Level::Or : Level::Predicate};
    }

    std::optional<Shown> sum()
    {
        auto left = product();
        while (left && (atOperator("+") || atOperator("-"))) {
            const QString op = m_tokens[m_i++].text;
            const auto right = product();
            left = right ? std::optional<Shown>(arithmetic(*left, op, *right, Level::Sum)) : std::nullopt;
        }
        return left;
    }

    std::optional<Shown> product()
    {
        auto left = operand();
        while (left && (atOperator("*") || atOperator("/") || atOperator("%"))) {
            const QString op = m_tokens[m_i++].text;
            const auto right = operand();
            left = right ? std::optional<Shown>(arithmetic(*left, op, *right, Level::Product)) : std::nullopt;
        }
        return left;
    }

    std::optional<Shown> operand()
    {
        if (m_i >= m_end)
            return std::nullopt;
        const Token &t = m_tokens[m_i];
        if (t.isOperator("-") && m_i + 1 < m_end && isPlainNumber(m_tokens[m_i + 1])) {
            m_i += 2;
            return Shown{QStringLiteral("(-") + m_tokens[m_i - 1].text + u')', Level::Atom};
        }
        if (isPlainNumber(t) || isString(t)) {
            ++m_i;
            return Shown{isString(t) ? t.text : u'(' + t.text + u')', Level::Atom};
        }
        if (t.isOperator("("))
            return parenthesisedSum();
        if (t.isWord("CASE"))
            return caseExpression();
        if (m_i + 1 < m_end && m_tokens[m_i + 1].isOperator("("))
            return call();
        if (!t.isNamePart() || isKeyword(t) || (m_i + 1 < m_end && m_tokens[m_i + 1].isOperator(".")))
            return std::nullopt;
        ++m_i;
        return Shown{u'[' + t.value().replace(u']', QStringLiteral("]]")) + u']', Level::Atom};
    }

    // Reads a value at the cursor onto text after joint; false where there is none.
    bool appendValue(QString &text, const QString &joint)
    {
        const auto value = sum();
        if (value)
            text += joint + value->text;
        return value.has_value();
    }

    // CASE [input] WHEN ... THEN ... [ELSE ...] END in lower case words, a blank apart: the input
    // and the results as values, a searched CASE's WHENs as conditions.
    std::optional<Shown> caseExpression()
    {
        ++m_i;
        QString text = QStringLiteral("case");
        const bool searched = atWord("WHEN");
        if ((!searched && !appendValue(text, QStringLiteral(" "))) || !atWord("WHEN"))
            return std::nullopt;
        while (atWord("WHEN")) {
            ++m_i;
            const auto when = searched ? condition() : sum();
            if (!when || !atWord("THEN"))
                return std::nullopt;
            ++m_i;
            text += QStringLiteral(" when ") + when->text;
            if (!appendValue(text, QStringLiteral(" then ")))
                return std::nullopt;
        }
        if (atWord("ELSE") && (++m_i, !appendValue(text, QStringLiteral(" else "))))
            return std::nullopt;
        if (!atWord("END"))
            return std::nullopt;
        ++m_i;
        return Shown{text + QStringLiteral(" end"), Level::Atom};
    }

    // (arithmetic): the parentheses go; the operation's parent decides whether it needs them.
    std::optional<Shown> parenthesisedSum()
    {
        ++m_i;
        const auto inner = sum();
        if (!inner || !atOperator(")"))
            return std::nullopt;
        ++m_i;
        return inner;
    }

    // A type named in CAST or CONVERT at the cursor: [name] in lower case, with its length, MAX or
    // precision and scale. A type whose size is left to its default is not read: the server writes
    // the size it took.
    std::optional<QString> typeName()
    {
        static const QSet<QString> sized = {
            QStringLiteral("char"),    QStringLiteral("varchar"), QStringLiteral("nchar"),     QStringLiteral("nvarchar"),
            QStringLiteral("binary"),  QStringLiteral("varbinary"), QStringLiteral("decimal"), QStringLiteral("numeric"),
            QStringLiteral("datetime2"), QStringLiteral("time"),  QStringLiteral("datetimeoffset"), QStringLiteral("float")};
        if (m_i >= m_end || m_tokens[m_i].kind != TokenKind::Word || isKeyword(m_tokens[m_i]))
            return std::nullopt;
        const QString name = m_tokens[m_i++].value().toLower();
        QString text = u'[' + name + u']';
        if (!atOperator("("))
            return sized.contains(name) ? std::nullopt : std::optional<QString>(text);
        QStringList sizes;
        for (++m_i; m_i < m_end && (m_tokens[m_i].kind == TokenKind::Integer || atWord("MAX")); ++m_i) {
            sizes << m_tokens[m_i].text.toLower();
            if (m_i + 1 < m_end && m_tokens[m_i + 1].isOperator(","))
                ++m_i;
        }
        if (sizes.isEmpty() || !atOperator(")"))
            return std::nullopt;
        ++m_i;
        return text + u'(' + sizes.join(u',') + u')';
    }

    // CAST(value AS type) and CONVERT(type, value[, style]), both as CONVERT([type],value[,style]).
    std::optional<Shown> conversion()
    {
        const bool cast = m_tokens[m_i].isWord("CAST");
        m_i += 2;
        std::optional<QString> type;
        if (!cast && (!(type = typeName()) || !atOperator(",")))
            return std::nullopt;
        if (!cast)
            ++m_i;
        const auto value = sum();
        if (!value || (cast && (!atWord("AS") || (++m_i, !(type = typeName())))))
            return std::nullopt;
        QString text = QStringLiteral("CONVERT(") + *type + u',' + value->text;
        if (!cast && atOperator(",") && (++m_i, !appendValue(text, QStringLiteral(","))))
            return std::nullopt; // the style
        if (!atOperator(")"))
            return std::nullopt;
        ++m_i;
        return Shown{text + u')', Level::Atom};
    }

    std::optional<Shown> call()
    {
        const Token &name = m_tokens[m_i];
        if (name.isWord("CAST") || name.isWord("CONVERT"))
            return conversion();
        if (!isShownBuiltin(name))
            return std::nullopt;
        m_i += 2;
        QStringList args;
        if (name.isWord("DATEDIFF") || name.isWord("DATEADD") || name.isWord("DATEPART")) {
            const QString part = m_i < m_end ? datepartName(m_tokens[m_i]) : QString();
            if (part.isEmpty() || m_i + 1 >= m_end || !m_tokens[m_i + 1].isOperator(","))
                return std::nullopt;
            args << part;
            m_i += 2;
        }
        while (!atOperator(")")) {
            const auto arg = sum();
            if (!arg)
                return std::nullopt;
            args << arg->text;
            if (atOperator(","))
                ++m_i;
            else if (!atOperator(")"))
                return std::nullopt;
        }
        ++m_i;
        return Shown{name.value().toLower() + u'(' + args.join(u',') + u')', Level::Atom};
    }

    const QList<Token> &m_tokens;
    int m_i;
    const int m_end;
};

} // namespace

namespace {

// An expression the reader does not show otherwise: as written, in parentheses.
QString writtenDefinition(const QList<Token> &tokens, int from, int to)
{
    // Parentheses around the whole condition are the written form's own.
    while (to - from >= 2 && tokens[from].isOperator("(") && tokens[to - 1].isOperator(")")) {
        int depth = 0, k = from;
        for (; k < to; ++k) {
            depth += tokens[k].isOperator("(") ? 1 : tokens[k].isOperator(")") ? -1 : 0;
            if (depth == 0)
                break;
        }
        if (k != to - 1)
            break;
        ++from;
        --to;
    }
    QStringList words;
    for (int i = from; i < to; ++i)
        words << tokens[i].text;
    return u'(' + words.join(u' ') + u')';
}

} // namespace

QString checkDefinition(const QList<Token> &tokens, int from, int to)
{
    if (const auto shown = Reader(tokens, from, to).whole())
        return u'(' + *shown + u')';
    return writtenDefinition(tokens, from, to);
}

QString computedDefinition(const QList<Token> &tokens, int from, int to)
{
    if (const auto shown = Reader(tokens, from, to).value())
        return u'(' + *shown + u')';
    return writtenDefinition(tokens, from, to);
}

namespace {

// One past the DEFAULT value at from: a parenthesised expression, a call or one token (a sign and
// a number two).
int valueEnd(const QList<Token> &tokens, int from, int end)
{
    if (from + 1 < end && (tokens[from].isOperator("-") || tokens[from].isOperator("+")) &&
        !tokens[from + 1].isOperator("("))
        return from + 2;
    int k = from;
    if (k + 1 < end && tokens[k].kind == TokenKind::Word && tokens[k + 1].isOperator("("))
        ++k;
    if (!tokens[k].isOperator("("))
        return std::min(from + 1, end);
    for (int depth = 0; k < end; ++k) {
        depth += tokens[k].isOperator("(") ? 1 : tokens[k].isOperator(")") ? -1 : 0;
        if (depth == 0)
            return k + 1;
    }
    return end;
}

// The tokens as written, a blank only between two words.
QString asWritten(const QList<Token> &tokens, int from, int end)
{
    QString text;
    for (int i = from; i < end; ++i) {
        if (i > from && tokens[i].kind != TokenKind::Operator && tokens[i - 1].kind != TokenKind::Operator)
            text += u' ';
        text += tokens[i].text;
    }
    return text;
}

} // namespace

namespace {

// NEXT VALUE FOR [schema.]sequence at from (in parentheses or not) as the server shows it: the
// sequence's two-part name, bracketed.
std::optional<QString> nextValueDefinition(const QList<Token> &tokens, int from, int end)
{
    while (from < end && tokens[from].isOperator("("))
        ++from;
    if (!(from + 3 < end && tokens[from].isWord("NEXT") && tokens[from + 1].isWord("VALUE") &&
          tokens[from + 2].isWord("FOR")))
        return std::nullopt;
    QStringList parts{tokens[from + 3].value()};
    for (int k = from + 4; k + 1 < end && tokens[k].isOperator(".") && tokens[k + 1].isNamePart(); k += 2)
        parts << tokens[k + 1].value();
    if (parts.size() == 1)
        parts.prepend(QStringLiteral("dbo"));
    for (QString &part : parts)
        part = u'[' + part.replace(u']', QStringLiteral("]]")) + u']';
    return QStringLiteral("(NEXT VALUE FOR %1)").arg(parts.mid(parts.size() - 2).join(u'.'));
}

} // namespace

QString defaultDefinition(const QList<Token> &tokens, int from, int end)
{
    if (from >= end)
        return {};
    if (const auto sequence = nextValueDefinition(tokens, from, end))
        return *sequence;
    end = valueEnd(tokens, from, end);
    const int start = from;
    int last = end;
    while (from < last && tokens[from].isOperator("(") && tokens[last - 1].isOperator(")")) {
        ++from;
        --last;
    }
    if (from >= last)
        return {};
    const Token &t = tokens[from];
    const bool signedNumber = last - from == 2 && (t.isOperator("-") || t.isOperator("+"));
    if (last - from == 1 && isPlainNumber(t))
        return QStringLiteral("((%1))").arg(t.text);
    if (signedNumber && t.isOperator("-") && isPlainNumber(tokens[from + 1]))
        return QStringLiteral("((-%1))").arg(tokens[from + 1].text);
    if (last - from == 1 && isString(t))
        return u'(' + t.text + u')';
    if (t.isWord("CURRENT_TIMESTAMP") && last - from == 1)
        return QStringLiteral("(getdate())");
    if (t.isWord("SYSTEM_USER") && last - from == 1)
        return QStringLiteral("(suser_sname())");
    if ((t.isWord("USER") || t.isWord("CURRENT_USER") || t.isWord("SESSION_USER")) && last - from == 1)
        return QStringLiteral("(user_name())");
    if (t.isWord("NULL") && last - from == 1)
        return QStringLiteral("(NULL)");
    if (signedNumber || (last - from == 1 && (t.kind == TokenKind::Money || t.kind == TokenKind::Float)))
        return u'(' + asWritten(tokens, from, last) + u')';
    // An expression (GETDATE(), NEWID(), 1 + 2): the server's compiled form where the reader knows
    // it, else as written.
    if (const auto shown = Reader(tokens, start, end).value())
        return u'(' + *shown + u')';
    return u'(' + asWritten(tokens, from, last) + u')';
}

} // namespace localdb
