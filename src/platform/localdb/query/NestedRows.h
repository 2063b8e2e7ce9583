#pragma once

#include <QList>
#include <QStringList>

namespace localdb {

// The rows of FOR JSON AUTO and FOR XML AUTO over joined tables as a tree: a row brings one node
// per level (table), each with the key of its columns' values. A row's node at a level goes into
// the last node of the level above when every level above has the keys of the row before, else
// it starts a new one there; the last level always takes a node of its own. Node holds its
// children as QList<Node> children.
template <typename Node> struct NestedRows
{
    QList<Node> roots;
    QStringList lastKeys;

    void add(const QList<Node> &nodes, const QStringList &keys)
    {
        QList<Node> *list = &roots;
        bool same = true;
        for (qsizetype level = 0; level < nodes.size(); ++level) {
            same = same && level + 1 < nodes.size() && level < lastKeys.size() && lastKeys[level] == keys[level] &&
                   !list->isEmpty();
            if (!same)
                list->append(nodes[level]);
            list = &list->last().children;
        }
        lastKeys = keys;
    }
};

} // namespace localdb
