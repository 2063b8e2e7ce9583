#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

namespace localdb {

// A node of an xml value: the document (its top-level nodes as children, a fragment allowed), an
// element with its attributes, a text, a comment or a processing instruction (target in name).
struct XmlNode
{
    enum class Kind { Document, Element, Text, Comment, Instruction };
    Kind kind = Kind::Document;
    QString name;
    QString text;
    QList<QPair<QString, QString>> attributes;
    const XmlNode *parent = nullptr;
    int order = 0; // place in document order, the document 0
    std::vector<std::unique_ptr<XmlNode>> children;
};

// An xml value read as the server reads untyped xml: well-formed (a fragment of several top-level
// nodes too), the XML declaration dropped, texts of white space alone dropped, CDATA read as text.
// A DTD is refused (40517).
class XmlDocument
{
public:
    // Throws ServerError 9400 ("unexpected end of input"), 9436 ("end tag does not match start
    // tag") or, for other faults, 9400 with the reader's description, each naming line and character.
    explicit XmlDocument(const QString &text);
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    const XmlNode &root() const { return m_root; }
    const XmlNode *node(int order) const;
    // The value's text as the server shows it: <a /> for an empty element, attributes in double
    // quotes, &amp; &lt; &gt; in texts (&quot; in attributes).
    QString text() const { return serialized(m_root); }

    static QString serialized(const XmlNode &node);
    // The string value of a node: the texts of an element joined, a text's own.
    static QString stringValue(const XmlNode &node);

private:
    void read(const QString &text);
    XmlNode &add(XmlNode &parent, XmlNode::Kind kind);

    XmlNode m_root;
    std::vector<const XmlNode *> m_byOrder;
};

// A text escaped for XML: & < > always, " and line breaks and tabs inside an attribute, carriage
// returns as &#x0D;.
QString xmlEscaped(const QString &text, bool attribute);

} // namespace localdb
