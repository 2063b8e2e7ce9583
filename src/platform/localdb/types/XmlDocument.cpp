#include "platform/localdb/types/XmlDocument.h"

#include "platform/localdb/execution/Messages.h"

#include <QXmlStreamReader>

namespace localdb {

namespace {

// The reader takes one root element: a fragment is read inside one of ours, on the first line.
const QString kWrapperOpen = QStringLiteral("<kv_fragment>");
const QString kWrapperClose = QStringLiteral("</kv_fragment>");

// The text without a leading XML declaration, which may only stand first.
QString withoutDeclaration(const QString &text, int *dropped)
{
    *dropped = 0;
    if (!text.startsWith(QLatin1String("<?xml")) || text.size() < 6 || !text[5].isSpace())
        return text;
    const qsizetype end = text.indexOf(QLatin1String("?>"));
    if (end < 0)
        return text;
    *dropped = int(end + 2);
    return text.mid(end + 2);
}

// The server's error for a value that does not parse, at offset (into text) where the reader
// stopped: a value that ends inside an element is "unexpected end of input" at its last character,
// an end tag that closes another element is named at its ">".
[[noreturn]] void parsingError(const QXmlStreamReader &reader, const QString &text, int offset)
{
    int number = 9400;
    QString what = reader.errorString();
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError || offset > text.size()) {
        what = QStringLiteral("unexpected end of input");
        offset = int(text.size());
    } else if (what.contains(QLatin1String("tag mismatch"), Qt::CaseInsensitive)) {
        number = 9436;
        what = QStringLiteral("end tag does not match start tag");
        const qsizetype close = text.indexOf(u'>', qMax(0, offset - 1));
        offset = close < 0 ? int(text.size()) : int(close + 1);
    } else {
        what = what.left(1).toLower() + what.mid(1);
    }
    offset = qBound(0, offset, int(text.size()));
    const QStringView before = QStringView(text).left(offset);
    const int line = int(before.count(u'\n')) + 1;
    const int character = int(offset - (before.lastIndexOf(u'\n') + 1));
    raise(Messages::error(number, 16, 0,
                          QStringLiteral("XML parsing: line %1, character %2, %3").arg(line).arg(character).arg(what)));
}

} // namespace

XmlDocument::XmlDocument(const QString &text)
{
    read(text);
}

XmlNode &XmlDocument::add(XmlNode &parent, XmlNode::Kind kind)
{
    auto node = std::make_unique<XmlNode>();
    node->kind = kind;
    node->parent = &parent;
    node->order = int(m_byOrder.size());
    m_byOrder.push_back(node.get());
    parent.children.push_back(std::move(node));
    return *parent.children.back();
}

void XmlDocument::read(const QString &text)
{
    m_byOrder.push_back(&m_root);
    int dropped = 0;
    const QString body = withoutDeclaration(text, &dropped);
    QXmlStreamReader reader(kWrapperOpen + body + kWrapperClose);
    XmlNode *current = &m_root;
    bool inWrapper = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            raise(Messages::notSupported(0, QStringLiteral("a DTD in an xml value")));
        if (token == QXmlStreamReader::StartElement) {
            if (!inWrapper) {
                inWrapper = true;
                continue;
            }
            XmlNode &e = add(*current, XmlNode::Kind::Element);
            e.name = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                e.attributes.append({a.qualifiedName().toString(), a.value().toString()});
            current = &e;
        } else if (token == QXmlStreamReader::EndElement) {
            current = const_cast<XmlNode *>(current->parent);
            if (!current)
                break;
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace()) {
            const bool joins = !current->children.empty() && current->children.back()->kind == XmlNode::Kind::Text;
            XmlNode &t = joins ? *current->children.back() : add(*current, XmlNode::Kind::Text);
            t.text += reader.text();
        } else if (token == QXmlStreamReader::Comment) {
            add(*current, XmlNode::Kind::Comment).text = reader.text().toString();
        } else if (token == QXmlStreamReader::ProcessingInstruction) {
            XmlNode &p = add(*current, XmlNode::Kind::Instruction);
            p.name = reader.processingInstructionTarget().toString();
            p.text = reader.processingInstructionData().toString();
        }
    }
    if (reader.hasError())
        parsingError(reader, text, int(reader.characterOffset()) - int(kWrapperOpen.size()) + dropped);
}

const XmlNode *XmlDocument::node(int order) const
{
    return order >= 0 && order < int(m_byOrder.size()) ? m_byOrder[size_t(order)] : nullptr;
}

QString XmlDocument::stringValue(const XmlNode &node)
{
    if (node.kind != XmlNode::Kind::Element && node.kind != XmlNode::Kind::Document)
        return node.text;
    QString out;
    for (const auto &c : node.children) {
        if (c->kind == XmlNode::Kind::Text || c->kind == XmlNode::Kind::Element)
            out += stringValue(*c);
    }
    return out;
}

QString XmlDocument::serialized(const XmlNode &node)
{
    switch (node.kind) {
    case XmlNode::Kind::Text: return xmlEscaped(node.text, false);
    case XmlNode::Kind::Comment: return QStringLiteral("<!--") + node.text + QStringLiteral("-->");
    case XmlNode::Kind::Instruction:
        return QStringLiteral("<?") + node.name + (node.text.isEmpty() ? QString() : u' ' + node.text) +
               QStringLiteral("?>");
    default: break;
    }
    QString inner;
    for (const auto &c : node.children)
        inner += serialized(*c);
    if (node.kind == XmlNode::Kind::Document)
        return inner;
    QString out = u'<' + node.name;
    for (const auto &[name, value] : node.attributes)
        out += u' ' + name + QStringLiteral("=\"") + xmlEscaped(value, true) + u'"';
    if (node.children.empty())
        return out + QStringLiteral(" />");
    return out + u'>' + inner + QStringLiteral("</") + node.name + u'>';
}

QString xmlEscaped(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '\r': out += QStringLiteral("&#x0D;"); break;
        case '"': out += attribute ? QStringLiteral("&quot;") : QStringLiteral("\""); break;
        case '\n': out += attribute ? QStringLiteral("&#x0A;") : QStringLiteral("\n"); break;
        case '\t': out += attribute ? QStringLiteral("&#x09;") : QStringLiteral("\t"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace localdb
