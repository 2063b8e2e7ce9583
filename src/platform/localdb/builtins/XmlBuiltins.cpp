// The xml type's built-ins. An xml value is kept as its text in the server's form (XmlDocument);
// the nodes() method's rows are node references: "\x01<document>.<node>[.<attribute>]" naming a
// document this connection read lately and a node in it, so that a row's methods see the node's
// parents and document without a copy of the document per row. A reference to a document no
// longer held is refused (40517), never read as another one.
#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/builtins/XmlPath.h"
#include "platform/localdb/execution/Messages.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <sqlite3.h>

#include <cmath>
#include <memory>

namespace localdb {

namespace {

constexpr QChar kReference = QChar(1);
constexpr int kHeldDocuments = 64;

// The documents read lately, by text and by number.
class HeldDocuments
{
public:
    std::pair<int, std::shared_ptr<const XmlDocument>> byText(const QString &text)
    {
        if (const auto id = m_ids.constFind(text); id != m_ids.constEnd())
            return {*id, m_documents.value(*id).second};
        auto document = std::make_shared<const XmlDocument>(text);
        const int id = ++m_last;
        m_ids.insert(text, id);
        m_documents.insert(id, {text, document});
        if (m_documents.size() > kHeldDocuments) {
            const int oldest = m_documents.keys().first();
            m_ids.remove(m_documents.value(oldest).first);
            m_documents.remove(oldest);
        }
        return {id, document};
    }
    std::shared_ptr<const XmlDocument> byId(int id) const { return m_documents.value(id).second; }

private:
    QHash<QString, int> m_ids;
    QMap<int, std::pair<QString, std::shared_ptr<const XmlDocument>>> m_documents;
    int m_last = 0;
};

HeldDocuments &heldDocuments()
{
    thread_local HeldDocuments held;
    return held;
}

// The node an xml argument stands for: a document's root, or the node a reference names.
struct XmlContext
{
    std::shared_ptr<const XmlDocument> document;
    int id = 0;
    XmlNodeRef node;
};

XmlContext contextOf(const QString &value)
{
    XmlContext c;
    if (!value.startsWith(kReference)) {
        std::tie(c.id, c.document) = heldDocuments().byText(value);
        c.node = {&c.document->root(), -1};
        return c;
    }
    const QStringList parts = value.mid(1).split(u'.');
    c.id = parts.value(0).toInt();
    c.document = heldDocuments().byId(c.id);
    const XmlNode *node = c.document ? c.document->node(parts.value(1).toInt()) : nullptr;
    if (!node)
        raise(Messages::notSupported(0, QStringLiteral("a node of an xml value read too long before")));
    c.node = {node, parts.size() > 2 ? parts[2].toInt() : -1};
    return c;
}

const XmlPath &pathOf(const QString &text)
{
    thread_local QHash<QString, std::shared_ptr<XmlPath>> paths;
    if (paths.size() > 256)
        paths.clear();
    auto &path = paths[text];
    if (!path)
        path = std::make_shared<XmlPath>(text);
    return *path;
}

// Runs method(context, selected nodes) for a call (xml, path, externals ...): NULL for a NULL xml.
template <typename Method>
void withSelection(sqlite3_context *ctx, int argc, sqlite3_value **argv, Method method)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const XmlContext context = contextOf(argumentValue(argv[0]).toString());
        QList<QVariant> externals;
        for (int a = 2; a < argc; ++a)
            externals << argumentValue(argv[a]);
        method(context, pathOf(argumentValue(argv[1]).toString()).select(context.node, externals));
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

// kv_xml_check(text): the text as an xml value in the server's form; 9400-series for one that is
// not well-formed.
void xmlCheck(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const QString text = argumentValue(argv[0]).toString();
        if (text.startsWith(kReference))
            raise(Messages::notSupported(0, QStringLiteral("a column of the nodes method used as a value")));
        resultValue(ctx, XmlDocument(text).text());
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

// kv_xml_value(xml, path, externals ...): the string value of the one node selected, NULL for none.
void xmlValue(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    withSelection(ctx, argc, argv, [ctx](const XmlContext &, const QList<XmlNodeRef> &nodes) {
        if (nodes.size() > 1)
            raise(Messages::error(2389, 16, 0,
                                  QStringLiteral("XQuery [value()]: 'value()' requires a singleton (or empty "
                                                 "sequence), found operand of type 'xdt:untypedAtomic *'")));
        resultValue(ctx, nodes.isEmpty() ? QVariant() : QVariant(nodes.first().stringValue()));
    });
}

// kv_xml_count(xml, path, externals ...): how many nodes the path selects.
void xmlCount(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    withSelection(ctx, argc, argv, [ctx](const XmlContext &, const QList<XmlNodeRef> &nodes) {
        sqlite3_result_int64(ctx, nodes.size());
    });
}

// kv_xml_sum(xml, path, externals ...): the values of the nodes the path selects added as
// doubles (0 for none), as a number's text; a value that is no number is refused by name.
void xmlSum(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    withSelection(ctx, argc, argv, [ctx](const XmlContext &, const QList<XmlNodeRef> &nodes) {
        double sum = 0;
        for (const XmlNodeRef &n : nodes) {
            bool number = false;
            sum += n.stringValue().trimmed().toDouble(&number);
            if (!number)
                raise(Messages::notSupported(0, QStringLiteral("XQuery sum() of a value that is no number")));
        }
        const bool whole = sum == std::trunc(sum) && std::abs(sum) < 9007199254740992.0;
        resultValue(ctx, whole ? QString::number(qint64(sum)) : QString::number(sum, 'g', 17));
    });
}

// kv_xml_exist(xml, path, externals ...): 1 where the path selects a node, else 0.
void xmlExist(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    withSelection(ctx, argc, argv, [ctx](const XmlContext &, const QList<XmlNodeRef> &nodes) {
        sqlite3_result_int(ctx, nodes.isEmpty() ? 0 : 1);
    });
}

// kv_xml_query(xml, path, externals ...): the nodes selected as an xml value ("" for none).
void xmlQuery(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    withSelection(ctx, argc, argv, [ctx](const XmlContext &, const QList<XmlNodeRef> &nodes) {
        QString out;
        for (const XmlNodeRef &n : nodes) {
            if (n.attribute >= 0)
                raise(Messages::notSupported(0, QStringLiteral("an attribute selected by the xml query method")));
            out += XmlDocument::serialized(*n.node);
        }
        resultValue(ctx, out);
    });
}

// kv_xml_nodes(xml, path, externals ...): a JSON array of references to the nodes selected.
void xmlNodes(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        resultValue(ctx, QStringLiteral("[]"));
        return;
    }
    withSelection(ctx, argc, argv, [ctx](const XmlContext &context, const QList<XmlNodeRef> &nodes) {
        QJsonArray rows;
        for (const XmlNodeRef &n : nodes) {
            QString reference = kReference + QString::number(context.id) + u'.' + QString::number(n.node->order);
            if (n.attribute >= 0)
                reference += u'.' + QString::number(n.attribute);
            rows.append(reference);
        }
        resultValue(ctx, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    });
}

} // namespace

void registerXmlBuiltins(sqlite3 *db)
{
    static const ScalarFunction functions[] = {
        {"kv_xml_check", 1, xmlCheck},  {"kv_xml_value", -1, xmlValue}, {"kv_xml_exist", -1, xmlExist},
        {"kv_xml_count", -1, xmlCount}, {"kv_xml_sum", -1, xmlSum},     {"kv_xml_query", -1, xmlQuery},
        {"kv_xml_nodes", -1, xmlNodes},
    };
    registerScalarFunctions(db, functions);
}

} // namespace localdb
