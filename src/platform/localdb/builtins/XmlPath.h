#pragma once

#include "platform/localdb/types/XmlDocument.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace localdb {

// A node an XML path selects: a node of a document, or one of an element's attributes.
struct XmlNodeRef
{
    const XmlNode *node = nullptr;
    int attribute = -1; // index into node->attributes, -1 for the node itself
    QString stringValue() const;
    bool operator==(const XmlNodeRef &o) const { return node == o.node && attribute == o.attribute; }
};

// The path language of the xml methods, a subset of XQuery: absolute and relative location paths
// with / and //, names and *, @name and @*, text(), node(), . and ..; predicates [n], [last()], a
// comparison of a relative path with a literal, sql:variable("@v") or sql:column("c") (= != < <=
// > >=), or a relative path alone; (path)[n] followed by more steps. Anything else (functions,
// FLWOR, variables, axes, namespaces) is refused with 40517 naming it.
//
// sql:variable and sql:column are taken out of the text when the statement is translated:
// externals() lists them in order and the path reads the n-th one's value from the call's
// arguments.
class XmlPath
{
public:
    struct Expression;
    // Throws ServerError 40517 for what is outside the subset, and 2389 (with method naming the
    // method) where singleton is asked and the path may select more than one node.
    explicit XmlPath(const QString &text);
    ~XmlPath();

    struct External
    {
        bool column = false; // sql:column, else sql:variable
        QString name;        // "@v" or "c" / "t.c"
    };
    const QList<External> &externals() const;
    // Whether the path selects one node at most whatever the document: every step one node
    // ([n], ., .., @name) from a start of one node, or a (path)[n].
    bool isSingleton() const;
    // Whether the path's last step selects attributes (@name, @*).
    bool endsInAttribute() const;
    // The nodes the path selects from context, in document order; externals' values in order.
    QList<XmlNodeRef> select(const XmlNodeRef &context, const QList<QVariant> &externals) const;

private:
    std::unique_ptr<Expression> m_expression;
    QList<External> m_externals;
};

} // namespace localdb
