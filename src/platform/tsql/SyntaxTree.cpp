#include "platform/tsql/SyntaxTree.h"

namespace tsql {

std::vector<int> SyntaxTree::children(int node, NodeKind kind) const
{
    std::vector<int> found;
    for (int c = m_nodes[size_t(node)].firstChild; c >= 0; c = m_nodes[size_t(c)].nextSibling) {
        if (m_nodes[size_t(c)].kind == kind)
            found.push_back(c);
    }
    return found;
}

int SyntaxTree::clause(int node, ClauseKind kind) const
{
    for (int c = m_nodes[size_t(node)].firstChild; c >= 0; c = m_nodes[size_t(c)].nextSibling) {
        if (m_nodes[size_t(c)].kind == NodeKind::Clause && m_nodes[size_t(c)].clause == kind)
            return c;
    }
    return -1;
}

int SyntaxTree::child(int node, NodeKind kind) const
{
    for (int c = m_nodes[size_t(node)].firstChild; c >= 0; c = m_nodes[size_t(c)].nextSibling) {
        if (m_nodes[size_t(c)].kind == kind)
            return c;
    }
    return -1;
}

namespace {

// `isDot(i)` and `value(i)` read token i of whichever list holds the name's tokens.
template <class IsDot, class Value> QStringList namePartsOf(const SyntaxNode &name, IsDot isDot, Value value)
{
    QStringList parts;
    bool expectPart = true;
    for (int i = name.first; i < name.end; ++i) {
        if (isDot(i)) {
            if (expectPart)
                parts << QString();
            expectPart = true;
        } else {
            parts << value(i);
            expectPart = false;
        }
    }
    return parts;
}

} // namespace

QStringList SyntaxTree::nameParts(const QList<Token> &tokens, const SyntaxNode &name)
{
    return namePartsOf(
        name, [&](int i) { return tokens[i].isOperator("."); }, [&](int i) { return tokens[i].value(); });
}

QStringList SyntaxTree::nameParts(const TokenList &tokens, const SyntaxNode &name)
{
    return namePartsOf(
        name, [&](int i) { return tokens.isOperator(tokens.record(i), "."); },
        [&](int i) { return tokens.value(tokens.record(i)); });
}

int SyntaxTree::open(NodeKind kind, int parent, int first)
{
    const int index = int(m_nodes.size());
    SyntaxNode &node = m_nodes.emplace_back();
    node.kind = kind;
    node.first = first;
    node.end = first;
    node.parent = parent;
    SyntaxNode &p = m_nodes[size_t(parent)];
    if (p.lastChild >= 0)
        m_nodes[size_t(p.lastChild)].nextSibling = index;
    else
        p.firstChild = index;
    p.lastChild = index;
    return index;
}

} // namespace tsql
