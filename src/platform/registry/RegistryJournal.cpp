#include "platform/registry/RegistryJournal.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace RegistryJournal {

namespace {

bool sameValue(const RegistryNode::Value &a, const RegistryNode::Value &b)
{
    return a.name == b.name && a.type == b.type && a.text == b.text && a.bytes == b.bytes;
}

const RegistryNode::Value *valueNamed(const RegistryNode &node, const QString &name)
{
    for (const RegistryNode::Value &v : node.values())
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// Walks both trees side by side; the path names the key both nodes stand for.
void diffNode(const RegistryNode &before, const RegistryNode &after, const QStringList &path, QList<Change> &out)
{
    for (const RegistryNode::Value &v : before.values())
        if (!valueNamed(after, v.name))
            out.append({Change::Kind::RemoveValue, path, v.name, {}});
    for (const RegistryNode::Value &v : after.values()) {
        const RegistryNode::Value *old = valueNamed(before, v.name);
        if (!old || !sameValue(*old, v))
            out.append({Change::Kind::SetValue, path, v.name, v});
    }
    for (const RegistryNode &k : before.keys())
        if (!after.find(QStringList{k.name()}))
            out.append({.kind = Change::Kind::RemoveKey, .path = path, .name = k.name()});
    for (const RegistryNode &k : after.keys()) {
        const QStringList childPath = path + QStringList{k.name()};
        const RegistryNode *old = before.find(QStringList{k.name()});
        if (!old) {
            out.append({.kind = Change::Kind::EnsureKey, .path = childPath});
            diffNode(RegistryNode(k.name()), k, childPath, out);
        } else {
            diffNode(*old, k, childPath, out);
        }
    }
}

QJsonObject toJson(const Change &c)
{
    static const char *const kinds[] = {"key", "set", "delvalue", "delkey"};
    QJsonObject o{{QStringLiteral("op"), QString::fromLatin1(kinds[int(c.kind)])},
                  {QStringLiteral("path"), QJsonArray::fromStringList(c.path)}};
    if (c.kind != Change::Kind::EnsureKey)
        o.insert(QStringLiteral("name"), c.name);
    if (c.kind == Change::Kind::SetValue) {
        o.insert(QStringLiteral("type"), qint64(c.value.type));
        if (RegistryNode::isTextType(c.value.type))
            o.insert(QStringLiteral("text"), c.value.text);
        else
            o.insert(QStringLiteral("hex"), QString::fromLatin1(c.value.bytes.toHex()));
    }
    return o;
}

bool fromJson(const QJsonObject &o, Change &c)
{
    const QString op = o.value(QStringLiteral("op")).toString();
    if (op == QLatin1String("key"))
        c.kind = Change::Kind::EnsureKey;
    else if (op == QLatin1String("set"))
        c.kind = Change::Kind::SetValue;
    else if (op == QLatin1String("delvalue"))
        c.kind = Change::Kind::RemoveValue;
    else if (op == QLatin1String("delkey"))
        c.kind = Change::Kind::RemoveKey;
    else
        return false;
    for (const QJsonValue &p : o.value(QStringLiteral("path")).toArray())
        c.path.append(p.toString());
    c.name = o.value(QStringLiteral("name")).toString();
    if (c.kind == Change::Kind::SetValue) {
        c.value.name = c.name;
        c.value.type = quint32(o.value(QStringLiteral("type")).toInteger(RegistryNode::REG_SZ));
        if (RegistryNode::isTextType(c.value.type))
            c.value.text = o.value(QStringLiteral("text")).toString();
        else
            c.value.bytes = QByteArray::fromHex(o.value(QStringLiteral("hex")).toString().toLatin1());
    }
    return true;
}

} // namespace

QList<Change> diff(const RegistryNode &before, const RegistryNode &after)
{
    QList<Change> out;
    diffNode(before, after, {}, out);
    return out;
}

void apply(RegistryNode &root, const QList<Change> &changes)
{
    for (const Change &c : changes) {
        switch (c.kind) {
        case Change::Kind::EnsureKey:
            root.ensure(c.path);
            break;
        case Change::Kind::SetValue:
            root.ensure(c.path).setValue(c.value);
            break;
        case Change::Kind::RemoveValue:
            if (RegistryNode *node = root.find(c.path))
                node->removeValue(c.name);
            break;
        case Change::Kind::RemoveKey:
            if (RegistryNode *node = root.find(c.path))
                node->removeKey(c.name);
            break;
        }
    }
}

bool append(const QString &journalPath, const QList<Change> &changes, QString *error)
{
    QJsonArray list;
    for (const Change &c : changes)
        list.append(toJson(c));
    const QByteArray line = QJsonDocument(list).toJson(QJsonDocument::Compact) + '\n';
    QFile file(journalPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(line) != line.size() ||
        !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QList<Change> read(const QString &journalPath)
{
    QList<Change> changes;
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly))
        return changes;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.endsWith('\n'))
            break; // cut short by a crash: the change it held was never reported as made
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isArray())
            continue;
        QList<Change> lineChanges;
        bool whole = true;
        for (const QJsonValue &item : doc.array()) {
            Change c;
            whole = whole && fromJson(item.toObject(), c);
            lineChanges.append(c);
        }
        if (whole)
            changes += lineChanges;
    }
    return changes;
}

} // namespace RegistryJournal
