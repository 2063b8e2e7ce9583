#include "platform/registry/Registry.h"

#include "platform/registry/RegistryFile.h"

namespace {

// The node of a key, or nullptr when the key does not open.
const RegistryNode *openKey(const RegistryNode &root, qint32 keyNode, const QString &keyName)
{
    return keyNode == Registry::HKEY_CURRENT_USER ? root.find(RegistryNode::splitPath(keyName)) : nullptr;
}

QString decode(const RegistryNode::Value &v)
{
    if (v.type == RegistryNode::REG_SZ)
        return v.text;
    if (v.type == RegistryNode::REG_BINARY)
        return QString::fromLatin1(v.bytes.toHex(' ').toUpper());
    return {};
}

const RegistryNode::Value *findExact(const RegistryNode &node, const QString &name)
{
    for (const RegistryNode::Value &v : node.values())
        if (v.name == name)
            return &v;
    return nullptr;
}

} // namespace

Registry::Registry() : m_file(RegistryFile::userFile())
{}

Registry::Registry(std::shared_ptr<RegistryFile> file) : m_file(std::move(file))
{}

bool Registry::KeyExists(qint32 KeyNode, const QString &KeyName) const
{
    return openKey(m_file->read(), KeyNode, KeyName) != nullptr;
}

bool Registry::KeyValueExists(qint32 KeyNode, const QString &KeyName, const QString &KeyValueName) const
{
    const RegistryNode root = m_file->read();
    const RegistryNode *node = openKey(root, KeyNode, KeyName);
    return node && findExact(*node, KeyValueName);
}

QString Registry::GetValue(qint32 KeyNode, const QString &KeyName, const QString &KeyValueName) const
{
    const RegistryNode root = m_file->read();
    const RegistryNode *node = openKey(root, KeyNode, KeyName);
    const RegistryNode::Value *v = node ? findExact(*node, KeyValueName) : nullptr;
    return v ? decode(*v) : QString();
}

std::shared_ptr<RegistryValues> Registry::GetAllValues(qint32 KeyNode, const QString &KeyName) const
{
    return buildKey(m_file->read(), KeyNode, KeyName, /*getValues=*/true, /*getSubKeys=*/false)->m_values;
}

std::shared_ptr<RegistryKey> Registry::GetKeyData(qint32 KeyNode, const QString &KeyName, bool GetValues,
                                                  bool GetSubKeys) const
{
    return buildKey(m_file->read(), KeyNode, KeyName, GetValues, GetSubKeys);
}

std::shared_ptr<RegistryKeys> Registry::GetAllSubKeys(qint32 KeyNode, const QString &KeyName, bool GetValues,
                                                      bool GetSubKeys) const
{
    auto list = std::make_shared<RegistryKeys>(m_file);
    fillSubKeys(*list, m_file->read(), KeyNode, KeyName, GetValues, GetSubKeys);
    return list;
}

std::shared_ptr<RegistryKey> Registry::buildKey(const RegistryNode &root, qint32 keyNode, const QString &keyName,
                                                bool getValues, bool getSubKeys) const
{
    std::shared_ptr<RegistryKey> key(new RegistryKey(keyNode, keyName, m_file));
    const RegistryNode *node = openKey(root, keyNode, keyName);
    if (getValues && node) {
        for (const RegistryNode::Value &v : node->values())
            key->m_values->add(v.name.isEmpty() ? QStringLiteral("(Default)") : v.name, qint32(v.type), decode(v));
    }
    if (getSubKeys)
        fillSubKeys(*key->m_subKeys, root, keyNode, keyName, getValues, getSubKeys);
    return key;
}

void Registry::fillSubKeys(RegistryKeys &list, const RegistryNode &root, qint32 keyNode, const QString &keyName,
                           bool getValues, bool getSubKeys) const
{
    const RegistryNode *node = openKey(root, keyNode, keyName);
    if (!node)
        return;
    for (const RegistryNode &child : node->keys())
        list.append(buildKey(root, keyNode, keyName + QLatin1Char('\\') + child.name(), getValues, getSubKeys));
}

bool Registry::WriteValue(qint32 KeyNode, const QString &KeyName, const QString &ValueName, const QString &ValueData)
{
    RegistryBatch batch;
    batch.WriteValue(KeyName, ValueName, ValueData);
    return Apply(KeyNode, batch);
}

bool Registry::DeleteKey(qint32 KeyNode, const QString &KeyName)
{
    if (KeyNode != HKEY_CURRENT_USER)
        return false;
    QStringList path = RegistryNode::splitPath(KeyName);
    if (path.isEmpty())
        return false;
    const QString last = path.takeLast();
    return m_file->update([&](RegistryNode &root) {
        RegistryNode *parent = root.find(path);
        const RegistryNode *key = parent ? parent->find(QStringList{last}) : nullptr;
        return key && key->keys().empty() && parent->removeKey(last);
    });
}

bool Registry::Apply(qint32 KeyNode, const RegistryBatch &batch)
{
    if (KeyNode != HKEY_CURRENT_USER)
        return false;
    // A key deeper than the file can hold is refused before any node of it is made.
    for (const RegistryBatch::Change &c : batch.m_changes)
        if (RegistryNode::splitPath(c.keyName).size() > RegistryNode::kMaxDepth)
            return false;
    return m_file->update([&](RegistryNode &root) {
        for (const RegistryBatch::Change &c : batch.m_changes) {
            QStringList path = RegistryNode::splitPath(c.keyName);
            switch (c.kind) {
            case RegistryBatch::Kind::WriteValue: {
                QString data = c.data;
                if (data.endsWith(QChar(0)))
                    data.chop(1);
                root.ensure(path).setValue({c.valueName, RegistryNode::REG_SZ, data, {}});
                break;
            }
            case RegistryBatch::Kind::DeleteValue:
                if (RegistryNode *node = root.find(path))
                    node->removeValue(c.valueName);
                break;
            case RegistryBatch::Kind::DeleteKeyTree: {
                if (path.isEmpty())
                    return false;
                const QString last = path.takeLast();
                if (RegistryNode *parent = root.find(path))
                    parent->removeKey(last);
                break;
            }
            }
        }
        return true;
    });
}
