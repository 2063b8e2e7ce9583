#include "platform/registry/RegistryNode.h"

#include <algorithm>

namespace {
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
bool keyBefore(const RegistryNode &node, const QString &name)
{
    return node.name().compare(name, Qt::CaseInsensitive) < 0;
}
} // namespace

QStringList RegistryNode::splitPath(const QString &path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

const RegistryNode *RegistryNode::find(const QStringList &path) const
{
    const RegistryNode *node = this;
    for (const QString &part : path) {
        auto it = std::lower_bound(node->m_keys.begin(), node->m_keys.end(), part, keyBefore);
        if (it == node->m_keys.end() || !sameName(it->m_name, part))
            return nullptr;
        node = &*it;
    }
    return node;
}

RegistryNode *RegistryNode::find(const QStringList &path)
{
    return const_cast<RegistryNode *>(static_cast<const RegistryNode *>(this)->find(path));
}

std::vector<RegistryNode>::iterator RegistryNode::keyPosition(const QString &name)
{
    return std::lower_bound(m_keys.begin(), m_keys.end(), name, keyBefore);
}

int RegistryNode::depth(int limit) const
{
    // Depth-first with an explicit stack of (node, level): a hand-made file must not exhaust the
    // call stack.
    std::vector<std::pair<const RegistryNode *, int>> pending{{this, 0}};
    int deepest = 0;
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        if (deepest > limit)
            return deepest;
        for (const RegistryNode &k : node->m_keys)
            pending.emplace_back(&k, level + 1);
    }
    return deepest;
}

RegistryNode &RegistryNode::ensure(const QStringList &path)
{
    RegistryNode *node = this;
    for (const QString &part : path) {
        auto it = node->keyPosition(part);
        if (it == node->m_keys.end() || !sameName(it->m_name, part))
            it = node->m_keys.insert(it, RegistryNode(part));
        node = &*it;
    }
    return *node;
}

int RegistryNode::valueIndex(const QString &name) const
{
    for (int i = 0; i < m_values.size(); ++i)
        if (sameName(m_values[i].name, name))
            return i;
    return -1;
}

void RegistryNode::setValue(Value value)
{
    const int i = valueIndex(value.name);
    if (i < 0)
        m_values.append(std::move(value));
    else
        m_values[i] = std::move(value);
}

bool RegistryNode::removeValue(const QString &name)
{
    const int i = valueIndex(name);
    if (i < 0)
        return false;
    m_values.removeAt(i);
    return true;
}

bool RegistryNode::removeKey(const QString &name)
{
    auto it = keyPosition(name);
    if (it == m_keys.end() || !sameName(it->m_name, name))
        return false;
    m_keys.erase(it);
    return true;
}

bool RegistryNode::adoptKey(RegistryNode node)
{
    if (node.m_name.isEmpty() || node.m_name.contains(QLatin1Char('\\')))
        return false;
    auto it = keyPosition(node.m_name);
    if (it != m_keys.end() && sameName(it->m_name, node.m_name))
        return false;
    m_keys.insert(it, std::move(node));
    return true;
}

bool RegistryNode::adoptValue(Value value)
{
    if (valueIndex(value.name) >= 0)
        return false;
    m_values.append(std::move(value));
    return true;
}
