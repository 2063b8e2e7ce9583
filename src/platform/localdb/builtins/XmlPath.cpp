#include "platform/localdb/builtins/XmlPath.h"

#include "platform/localdb/execution/Messages.h"

#include <algorithm>

namespace localdb {

QString XmlNodeRef::stringValue() const
{
    return attribute >= 0 ? node->attributes[attribute].second : XmlDocument::stringValue(*node);
}

namespace {

[[noreturn]] void refuse(const QString &what)
{
    raise(Messages::notSupported(0, what));
}

struct PathToken
{
    enum class Kind { Symbol, Name, String, Number, End };
    Kind kind = Kind::End;
    QString text;
};

bool isNameChar(QChar c, bool first)
{
    return c.isLetter() || c == u'_' || (!first && (c.isDigit() || c == u'-' || c == u'.' || c == u':'));
}

QList<PathToken> pathTokens(const QString &s)
{
    QList<PathToken> out;
    for (qsizetype k = 0; k < s.size();) {
        const QChar c = s[k];
        if (c.isSpace()) {
            ++k;
        } else if (c == u'"' || c == u'\'') {
            const qsizetype end = s.indexOf(c, k + 1);
            if (end < 0)
                refuse(QStringLiteral("XQuery text %1").arg(s.mid(k)));
            out.append({PathToken::Kind::String, s.mid(k + 1, end - k - 1)});
            k = end + 1;
        } else if (c.isDigit() || (c == u'.' && k + 1 < s.size() && s[k + 1].isDigit())) {
            qsizetype end = k;
            while (end < s.size() && (s[end].isDigit() || s[end] == u'.'))
                ++end;
            out.append({PathToken::Kind::Number, s.mid(k, end - k)});
            k = end;
        } else if (isNameChar(c, true)) {
            qsizetype end = k + 1;
            while (end < s.size() && isNameChar(s[end], false) && !(s[end] == u':' && s.mid(end, 2) == u"::"))
                ++end;
            out.append({PathToken::Kind::Name, s.mid(k, end - k)});
            k = end;
        } else {
            static const QStringList twoChars = {"//", "..", "!=", "<=", ">=", "::"};
            const QString two = s.mid(k, 2);
            const QString symbol = twoChars.contains(two) ? two : QString(c);
            if (!QStringLiteral("/()[]@.*=<>,").contains(symbol[0]) && !twoChars.contains(symbol))
                refuse(symbol == u"$" ? QStringLiteral("XQuery variables and FLWOR expressions")
                                      : QStringLiteral("XQuery operator %1").arg(symbol));
            out.append({PathToken::Kind::Symbol, symbol});
            k += symbol.size();
        }
    }
    out.append({PathToken::Kind::End, QString()});
    return out;
}

} // namespace

struct XmlPathPredicate;

struct XmlPathStep
{
    enum class Axis { Child, Attribute, Self, Parent, DescendantOrSelf };
    enum class Test { Name, AnyName, Text, AnyNode };
    Axis axis = Axis::Child;
    Test test = Test::AnyNode;
    QString name;
    std::vector<XmlPathPredicate> predicates;
};

struct XmlPath::Expression
{
    bool absolute = false;
    std::shared_ptr<Expression> group;
    std::vector<XmlPathPredicate> groupPredicates;
    std::vector<XmlPathStep> steps;
};

constexpr int kLastPosition = -1;

struct XmlPathPredicate
{
    enum class Kind { Position, Exists, Compare };
    enum class Literal { String, Number, External };
    Kind kind = Kind::Position;
    int position = 0; // from 1; kLastPosition for [last()]
    std::shared_ptr<XmlPath::Expression> operand;
    QString op;
    Literal literal = Literal::String;
    QString text;
    double number = 0;
    int external = 0;
};

namespace {

using Expression = XmlPath::Expression;
using Step = XmlPathStep;
using Predicate = XmlPathPredicate;

class PathParser
{
public:
    PathParser(const QString &text, QList<XmlPath::External> &externals)
        : m_tokens(pathTokens(text)), m_externals(externals)
    {
    }

    std::shared_ptr<Expression> whole()
    {
        auto e = expression();
        if (peek().kind != PathToken::Kind::End)
            unexpected();
        return e;
    }

private:
    const PathToken &peek(int ahead = 0) const { return m_tokens[qMin(m_at + ahead, int(m_tokens.size()) - 1)]; }
    bool isSymbol(const char *s, int ahead = 0) const
    {
        return peek(ahead).kind == PathToken::Kind::Symbol && peek(ahead).text == QLatin1String(s);
    }
    bool accept(const char *s)
    {
        if (!isSymbol(s))
            return false;
        ++m_at;
        return true;
    }
    [[noreturn]] void unexpected() const
    {
        const PathToken &t = peek();
        if (t.kind == PathToken::Kind::End)
            refuse(QStringLiteral("XQuery path that ends there"));
        refuse(QStringLiteral("XQuery expression at %1").arg(t.text));
    }
    void expect(const char *s)
    {
        if (!accept(s))
            unexpected();
    }

    std::shared_ptr<Expression> expression()
    {
        auto e = std::make_shared<Expression>();
        if (accept("(")) {
            e->group = expression();
            expect(")");
            while (accept("["))
                e->groupPredicates.push_back(predicate());
            if (isSymbol("/") || isSymbol("//"))
                steps(*e, true);
            return e;
        }
        if (isSymbol("/") || isSymbol("//")) {
            e->absolute = true;
            if (isSymbol("/") && !startsStep(1)) {
                ++m_at;
                return e;
            }
            steps(*e, true);
            return e;
        }
        steps(*e, false);
        return e;
    }

    bool startsStep(int ahead) const
    {
        const PathToken &t = peek(ahead);
        return t.kind == PathToken::Kind::Name ||
               (t.kind == PathToken::Kind::Symbol && (t.text == u"@" || t.text == u"*" || t.text == u"." || t.text == u".."));
    }

    void steps(Expression &e, bool separated)
    {
        for (bool first = true;; first = false) {
            if (separated || !first) {
                if (accept("//")) {
                    Step all;
                    all.axis = Step::Axis::DescendantOrSelf;
                    e.steps.push_back(std::move(all));
                } else if (!accept("/")) {
                    return;
                }
            }
            e.steps.push_back(step());
        }
    }

    Step step()
    {
        Step s;
        if (accept("..")) {
            s.axis = Step::Axis::Parent;
        } else if (accept(".")) {
            s.axis = Step::Axis::Self;
        } else if (accept("@")) {
            s.axis = Step::Axis::Attribute;
            nameTest(s);
            if (s.test != Step::Test::Name && s.test != Step::Test::AnyName)
                unexpected();
        } else {
            nameTest(s);
        }
        while (accept("["))
            s.predicates.push_back(predicate());
        return s;
    }

    void nameTest(Step &s)
    {
        if (accept("*")) {
            s.test = Step::Test::AnyName;
            return;
        }
        const PathToken &t = peek();
        if (t.kind != PathToken::Kind::Name)
            unexpected();
        ++m_at;
        if (isSymbol("::"))
            refuse(QStringLiteral("XQuery axis %1::").arg(t.text));
        if (isSymbol("(")) {
            if ((t.text == u"text" || t.text == u"node") && isSymbol(")", 1)) {
                m_at += 2;
                s.test = t.text == u"text" ? Step::Test::Text : Step::Test::AnyNode;
                return;
            }
            refuse(QStringLiteral("XQuery function %1()").arg(t.text));
        }
        if (t.text.contains(u':'))
            refuse(QStringLiteral("XML namespaces (%1)").arg(t.text));
        s.test = Step::Test::Name;
        s.name = t.text;
    }

    Predicate predicate()
    {
        Predicate p;
        if (peek().kind == PathToken::Kind::Number && isSymbol("]", 1)) {
            bool whole = false;
            p.position = peek().text.toInt(&whole);
            if (!whole || p.position < 1)
                refuse(QStringLiteral("XQuery position [%1]").arg(peek().text));
            m_at += 2;
            return p;
        }
        if (peek().kind == PathToken::Kind::Name && peek().text == u"last" && isSymbol("(", 1) && isSymbol(")", 2) &&
            isSymbol("]", 3)) {
            p.position = kLastPosition;
            m_at += 4;
            return p;
        }
        p.operand = expression();
        if (accept("]")) {
            p.kind = Predicate::Kind::Exists;
            return p;
        }
        static const QStringList ops = {"=", "!=", "<", "<=", ">", ">="};
        if (peek().kind != PathToken::Kind::Symbol || !ops.contains(peek().text))
            unexpected();
        p.kind = Predicate::Kind::Compare;
        p.op = peek().text;
        ++m_at;
        literal(p);
        expect("]");
        return p;
    }

    void literal(Predicate &p)
    {
        const PathToken &t = peek();
        if (t.kind == PathToken::Kind::String) {
            p.literal = Predicate::Literal::String;
            p.text = t.text;
            ++m_at;
            return;
        }
        if (t.kind == PathToken::Kind::Number) {
            p.literal = Predicate::Literal::Number;
            p.number = t.text.toDouble();
            ++m_at;
            return;
        }
        const bool external = t.kind == PathToken::Kind::Name && (t.text == u"sql:variable" || t.text == u"sql:column");
        if (!external || !isSymbol("(", 1) || peek(2).kind != PathToken::Kind::String || !isSymbol(")", 3))
            unexpected();
        p.literal = Predicate::Literal::External;
        p.external = int(m_externals.size());
        m_externals.append({t.text == u"sql:column", peek(2).text});
        m_at += 4;
    }

    QList<PathToken> m_tokens;
    QList<XmlPath::External> &m_externals;
    int m_at = 0;
};

bool stepIsSingleton(const Step &s)
{
    if (s.axis == Step::Axis::Self || s.axis == Step::Axis::Parent)
        return true;
    if (!s.predicates.empty() && s.predicates.back().kind == Predicate::Kind::Position)
        return true;
    return s.axis == Step::Axis::Attribute && s.test == Step::Test::Name;
}

bool singleton(const Expression &e)
{
    bool one = true;
    if (e.group)
        one = e.groupPredicates.empty() ? singleton(*e.group)
                                        : e.groupPredicates.back().kind == Predicate::Kind::Position;
    return one && std::all_of(e.steps.begin(), e.steps.end(), stepIsSingleton);
}

} // namespace

XmlPath::XmlPath(const QString &text)
{
    m_expression = std::make_unique<Expression>();
    PathParser parser(text, m_externals);
    *m_expression = *parser.whole();
}

XmlPath::~XmlPath() = default;

bool XmlPath::endsInAttribute() const
{
    const Expression *e = m_expression.get();
    while (e->steps.empty() && e->group)
        e = e->group.get();
    return !e->steps.empty() && e->steps.back().axis == XmlPathStep::Axis::Attribute;
}

const QList<XmlPath::External> &XmlPath::externals() const
{
    return m_externals;
}

bool XmlPath::isSingleton() const
{
    return singleton(*m_expression);
}

namespace {

class PathSelection
{
public:
    explicit PathSelection(const QList<QVariant> &externals) : m_externals(externals) {}

    QList<XmlNodeRef> select(const Expression &e, const QList<XmlNodeRef> &contexts) const
    {
        QList<XmlNodeRef> current = contexts;
        if (e.group) {
            current = select(*e.group, contexts);
            for (const Predicate &p : e.groupPredicates)
                current = filtered(current, p);
        } else if (e.absolute && !contexts.isEmpty()) {
            const XmlNode *root = contexts.first().node;
            while (root->parent)
                root = root->parent;
            current = {XmlNodeRef{root, -1}};
        }
        for (const Step &s : e.steps)
            current = step(s, current);
        return current;
    }

private:
    static void ordered(QList<XmlNodeRef> &nodes)
    {
        const auto before = [](const XmlNodeRef &a, const XmlNodeRef &b) {
            return a.node->order != b.node->order ? a.node->order < b.node->order : a.attribute < b.attribute;
        };
        std::sort(nodes.begin(), nodes.end(), before);
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    }

    static bool passes(const Step &s, const XmlNode &n)
    {
        switch (s.test) {
        case Step::Test::Name: return n.kind == XmlNode::Kind::Element && n.name == s.name;
        case Step::Test::AnyName: return n.kind == XmlNode::Kind::Element;
        case Step::Test::Text: return n.kind == XmlNode::Kind::Text;
        case Step::Test::AnyNode: return true;
        }
        return false;
    }

    static void descendants(const XmlNode &n, QList<XmlNodeRef> &out)
    {
        out.append({&n, -1});
        for (const auto &c : n.children)
            descendants(*c, out);
    }

    static QList<XmlNodeRef> axis(const Step &s, const XmlNodeRef &c)
    {
        QList<XmlNodeRef> out;
        switch (s.axis) {
        case Step::Axis::Self: out.append(c); break;
        case Step::Axis::Parent:
            if (c.attribute >= 0)
                out.append({c.node, -1});
            else if (c.node->parent)
                out.append({c.node->parent, -1});
            break;
        case Step::Axis::DescendantOrSelf:
            if (c.attribute >= 0)
                out.append(c);
            else
                descendants(*c.node, out);
            break;
        case Step::Axis::Attribute:
            for (int a = 0; c.attribute < 0 && a < c.node->attributes.size(); ++a) {
                if (s.test == Step::Test::AnyName || c.node->attributes[a].first == s.name)
                    out.append({c.node, a});
            }
            break;
        case Step::Axis::Child:
            for (const auto &n : c.node->children) {
                if (c.attribute < 0 && passes(s, *n))
                    out.append({n.get(), -1});
            }
            break;
        }
        return out;
    }

    QList<XmlNodeRef> step(const Step &s, const QList<XmlNodeRef> &contexts) const
    {
        QList<XmlNodeRef> out;
        for (const XmlNodeRef &c : contexts) {
            QList<XmlNodeRef> candidates = axis(s, c);
            for (const Predicate &p : s.predicates)
                candidates = filtered(candidates, p);
            out += candidates;
        }
        ordered(out);
        return out;
    }

    QList<XmlNodeRef> filtered(const QList<XmlNodeRef> &nodes, const Predicate &p) const
    {
        if (p.kind == Predicate::Kind::Position) {
            const qsizetype at = p.position == kLastPosition ? nodes.size() - 1 : p.position - 1;
            return at >= 0 && at < nodes.size() ? QList<XmlNodeRef>{nodes[at]} : QList<XmlNodeRef>{};
        }
        QList<XmlNodeRef> out;
        for (const XmlNodeRef &n : nodes) {
            const QList<XmlNodeRef> found = select(*p.operand, {n});
            if (p.kind == Predicate::Kind::Exists ? !found.isEmpty() : compares(found, p))
                out.append(n);
        }
        return out;
    }

    static bool holds(const QString &op, int order)
    {
        return op == u"=" ? order == 0 : op == u"!=" ? order != 0 : op == u"<" ? order < 0 : op == u"<=" ? order <= 0
                                                                 : op == u">" ? order > 0 : order >= 0;
    }

    // A general comparison: true where one of the values compares so. Against a number each value
    // is read as a number; one that is none matches nothing.
    bool compares(const QList<XmlNodeRef> &found, const Predicate &p) const
    {
        QVariant literal = p.literal == Predicate::Literal::String ? QVariant(p.text)
                           : p.literal == Predicate::Literal::Number ? QVariant(p.number)
                                                                      : m_externals.value(p.external);
        if (literal.isNull() || !literal.isValid())
            return false;
        const bool numeric = literal.typeId() != QMetaType::QString && literal.typeId() != QMetaType::QByteArray;
        for (const XmlNodeRef &n : found) {
            const QString value = n.stringValue();
            if (!numeric) {
                if (holds(p.op, value.compare(literal.toString())))
                    return true;
                continue;
            }
            bool ok = false;
            const double number = value.trimmed().toDouble(&ok);
            const double wanted = literal.toDouble();
            if (ok && holds(p.op, number < wanted ? -1 : number > wanted ? 1 : 0))
                return true;
        }
        return false;
    }

    const QList<QVariant> &m_externals;
};

} // namespace

QList<XmlNodeRef> XmlPath::select(const XmlNodeRef &context, const QList<QVariant> &externals) const
{
    return PathSelection(externals).select(*m_expression, {context});
}

} // namespace localdb
