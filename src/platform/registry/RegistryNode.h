#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// One key of the registry stand-in, held in memory between reading the registry file and writing
// it back. As in the Windows registry, key names and value names compare without regard to letter
// case and keep the spelling they were written with; values stay in the order they were created,
// sub-keys are kept sorted by name (case ignored), so every enumeration has a stable order.
class RegistryNode
{
public:
    // Registry type numbers the stand-in knows by name; any other number is kept as it is.
    static constexpr quint32 REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4,
                             REG_MULTI_SZ = 7;

    struct Value
    {
        QString name;
        quint32 type = REG_SZ;
        QString text;     // the data of the text types (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ)
        QByteArray bytes; // the data of every other type
    };

    // Keys lie at most this many levels below the root. The file's reader reads no deeper (its
    // JSON parser stops at 1024 nested arrays and objects, and each level takes two), so a deeper
    // key is refused when written; and every walk over the tree stays within this bound.
    static constexpr int kMaxDepth = 500;

    explicit RegistryNode(QString name = {}) : m_name(std::move(name)) {}

    static bool isTextType(quint32 type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }
    // The components of a "\"-separated key path; empty components (doubled, leading or trailing
    // separators) are dropped, so "" and "\" both address the node itself.
    static QStringList splitPath(const QString &path);

    const QString &name() const { return m_name; }
    const QList<Value> &values() const { return m_values; }
    const std::vector<RegistryNode> &keys() const { return m_keys; }

    // The node at path below this one, or nullptr.
    const RegistryNode *find(const QStringList &path) const;
    // How many levels of keys lie below this node (0 for a node without sub-keys), counted without
    // recursion and up to limit + 1 at most.
    int depth(int limit = kMaxDepth) const;
    RegistryNode *find(const QStringList &path);
    // The node at path, created with every missing key above it.
    RegistryNode &ensure(const QStringList &path);

    // Replaces the value of the same name (any case) in place, taking the new spelling of the
    // name, or appends it.
    void setValue(Value value);
    bool removeValue(const QString &name);
    // Removes a direct sub-key with everything below it.
    bool removeKey(const QString &name);
    // Adds a sub-key read from the file; false when the name is empty, holds "\" or is taken.
    bool adoptKey(RegistryNode node);
    // Adds a value read from the file; false when the name is taken.
    bool adoptValue(Value value);

private:
    int valueIndex(const QString &name) const;
    std::vector<RegistryNode>::iterator keyPosition(const QString &name);

    QString m_name;
    QList<Value> m_values;
    std::vector<RegistryNode> m_keys;
};
