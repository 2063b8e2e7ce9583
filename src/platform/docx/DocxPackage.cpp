#include "platform/docx/DocxPackage.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/KovraError.h"

#include <QFile>
#include <QXmlStreamWriter>
#include <zip.h>

#include <cmath>
#include <memory>

namespace {

const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString R = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString PackageRels = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString OfficeRels = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
constexpr int kTextWidthTwips = 9638; // A4 less 2 cm margins

[[noreturn]] void fail(const QString &what)
{
    throw KovraError(KovraError::kFileError, QStringLiteral("DocxPackage"), what);
}

// Characters XML 1.0 cannot carry are left out.
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != '\t' && u != '\n')) {
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

class Writer
{
public:
    explicit Writer(QByteArray *out) : x(out) { x.writeStartDocument(QStringLiteral("1.0"), true); }
    ~Writer() { x.writeEndDocument(); }
    QXmlStreamWriter x;

    void val(const QString &element, const QString &value)
    {
        x.writeEmptyElement(element);
        x.writeAttribute(QStringLiteral("w:val"), value);
    }
    void width(const QString &element, int w, const char *type)
    {
        x.writeEmptyElement(element);
        x.writeAttribute(QStringLiteral("w:w"), QString::number(w));
        x.writeAttribute(QStringLiteral("w:type"), QLatin1String(type));
    }

    void run(const DocxRun &r)
    {
        x.writeStartElement(QStringLiteral("w:r"));
        if (r.Bold || r.Italic || r.NoProof || !r.Color.isEmpty()) {
            x.writeStartElement(QStringLiteral("w:rPr"));
            if (r.Bold)
                x.writeEmptyElement(QStringLiteral("w:b"));
            if (r.Italic)
                x.writeEmptyElement(QStringLiteral("w:i"));
            if (r.NoProof)
                x.writeEmptyElement(QStringLiteral("w:noProof"));
            if (!r.Color.isEmpty())
                val(QStringLiteral("w:color"), r.Color);
            x.writeEndElement();
        }
        if (r.PageBreak) {
            x.writeEmptyElement(QStringLiteral("w:br"));
            x.writeAttribute(QStringLiteral("w:type"), QStringLiteral("page"));
        } else {
            const QStringList lines = xmlSafe(QString(r.Text).remove(QLatin1Char('\r'))).split(QLatin1Char('\n'));
            for (qsizetype l = 0; l < lines.size(); ++l) {
                if (l > 0)
                    x.writeEmptyElement(QStringLiteral("w:br"));
                const QStringList parts = lines[l].split(QLatin1Char('\t'));
                for (qsizetype p = 0; p < parts.size(); ++p) {
                    if (p > 0)
                        x.writeEmptyElement(QStringLiteral("w:tab"));
                    if (parts[p].isEmpty())
                        continue;
                    x.writeStartElement(QStringLiteral("w:t"));
                    x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                    x.writeCharacters(parts[p]);
                    x.writeEndElement();
                }
            }
        }
        x.writeEndElement();
    }

    void paragraph(const DocxParagraph &p)
    {
        x.writeStartElement(QStringLiteral("w:p"));
        if (!p.Style.isEmpty() || p.LeftIndentPt > 0 || p.Alignment != DocxAlign::Default) {
            x.writeStartElement(QStringLiteral("w:pPr"));
            if (!p.Style.isEmpty())
                val(QStringLiteral("w:pStyle"), p.Style);
            if (p.LeftIndentPt > 0) {
                x.writeEmptyElement(QStringLiteral("w:ind"));
                x.writeAttribute(QStringLiteral("w:left"), QString::number(std::lround(p.LeftIndentPt * 20)));
            }
            if (p.Alignment != DocxAlign::Default)
                val(QStringLiteral("w:jc"),
                    p.Alignment == DocxAlign::Center ? QStringLiteral("center") : QStringLiteral("left"));
            x.writeEndElement();
        }
        for (const DocxRun &r : p.Runs)
            run(r);
        x.writeEndElement();
    }

    // Returns false when nothing was written (a table without rows).
    bool table(const DocxTable &t, int availableTwips)
    {
        if (t.Rows.isEmpty() || t.ColumnWidthsPct.isEmpty())
            return false;
        x.writeStartElement(QStringLiteral("w:tbl"));
        x.writeStartElement(QStringLiteral("w:tblPr"));
        width(QStringLiteral("w:tblW"), int(std::lround(t.WidthPct * 50)), "pct");
        if (t.Borders) {
            x.writeStartElement(QStringLiteral("w:tblBorders"));
            for (const char *side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
                x.writeEmptyElement(QLatin1String(side));
                x.writeAttribute(QStringLiteral("w:val"), QStringLiteral("single"));
                x.writeAttribute(QStringLiteral("w:sz"), QStringLiteral("4"));
                x.writeAttribute(QStringLiteral("w:space"), QStringLiteral("0"));
                x.writeAttribute(QStringLiteral("w:color"), QStringLiteral("auto"));
            }
            x.writeEndElement();
        }
        val(QStringLiteral("w:tblLayout"), QStringLiteral("fixed"));
        x.writeEndElement();

        const int tableTwips = int(std::lround(availableTwips * t.WidthPct / 100));
        QList<int> columnTwips;
        x.writeStartElement(QStringLiteral("w:tblGrid"));
        for (double pct : t.ColumnWidthsPct) {
            columnTwips << int(std::lround(tableTwips * pct / 100));
            x.writeEmptyElement(QStringLiteral("w:gridCol"));
            x.writeAttribute(QStringLiteral("w:w"), QString::number(columnTwips.last()));
        }
        x.writeEndElement();

        for (const DocxRow &row : t.Rows) {
            x.writeStartElement(QStringLiteral("w:tr"));
            if (row.Header) {
                x.writeStartElement(QStringLiteral("w:trPr"));
                x.writeEmptyElement(QStringLiteral("w:tblHeader"));
                x.writeEndElement();
            }
            for (qsizetype c = 0; c < t.ColumnWidthsPct.size(); ++c) {
                const DocxCell cell = c < row.Cells.size() ? row.Cells[c] : DocxCell();
                x.writeStartElement(QStringLiteral("w:tc"));
                x.writeStartElement(QStringLiteral("w:tcPr"));
                width(QStringLiteral("w:tcW"), int(std::lround(t.ColumnWidthsPct[c] * 50)), "pct");
                if (!cell.Fill.isEmpty()) {
                    x.writeEmptyElement(QStringLiteral("w:shd"));
                    x.writeAttribute(QStringLiteral("w:val"), QStringLiteral("clear"));
                    x.writeAttribute(QStringLiteral("w:color"), QStringLiteral("auto"));
                    x.writeAttribute(QStringLiteral("w:fill"), cell.Fill);
                }
                if (cell.ZeroPadding) {
                    x.writeStartElement(QStringLiteral("w:tcMar"));
                    width(QStringLiteral("w:left"), 0, "dxa");
                    width(QStringLiteral("w:right"), 0, "dxa");
                    x.writeEndElement();
                }
                val(QStringLiteral("w:vAlign"),
                    cell.VerticalAlignment == DocxVAlign::Center ? QStringLiteral("center") : QStringLiteral("top"));
                x.writeEndElement();
                blocks(cell.Blocks, columnTwips[c]);
                x.writeEndElement();
            }
            x.writeEndElement();
        }
        x.writeEndElement();
        return true;
    }

    // A cell or the body; a cell must end with a paragraph.
    void blocks(const QList<DocxBlock> &list, int availableTwips, bool endWithParagraph = true)
    {
        bool lastWasParagraph = false;
        for (const DocxBlock &block : list) {
            if (const auto *p = std::get_if<DocxParagraph>(&block)) {
                paragraph(*p);
                lastWasParagraph = true;
            } else if (table(*std::get<std::shared_ptr<DocxTable>>(block), availableTwips)) {
                lastWasParagraph = false;
            }
        }
        if (endWithParagraph && !lastWasParagraph)
            x.writeEmptyElement(QStringLiteral("w:p"));
    }
};

QByteArray documentXml(const DocxDocument &document)
{
    QByteArray out;
    {
        Writer w(&out);
        w.x.writeNamespace(W, QStringLiteral("w"));
        w.x.writeNamespace(R, QStringLiteral("r"));
        w.x.writeStartElement(W, QStringLiteral("document"));
        w.x.writeStartElement(QStringLiteral("w:body"));
        w.blocks(document.Body, kTextWidthTwips);
        w.x.writeStartElement(QStringLiteral("w:sectPr"));
        w.x.writeEmptyElement(QStringLiteral("w:pgSz"));
        w.x.writeAttribute(QStringLiteral("w:w"), QStringLiteral("11906"));
        w.x.writeAttribute(QStringLiteral("w:h"), QStringLiteral("16838"));
        w.x.writeEmptyElement(QStringLiteral("w:pgMar"));
        for (const auto &[name, value] : {std::pair{"w:top", "1134"},
                                          {"w:right", "1134"},
                                          {"w:bottom", "1134"},
                                          {"w:left", "1134"},
                                          {"w:header", "708"},
                                          {"w:footer", "708"},
                                          {"w:gutter", "0"}})
            w.x.writeAttribute(QLatin1String(name), QLatin1String(value));
        w.x.writeEndElement();
        w.x.writeEndElement();
        w.x.writeEndElement();
    }
    return out;
}

// The style definitions the documentation relies on, by style id.
const std::pair<const char *, const char *> kRequiredStyles[] = {
    {"Heading1", "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn "
                 "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing "
                 "w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:color "
                 "w:val=\"002157\"/><w:sz w:val=\"36\"/></w:rPr></w:style>"},
    {"Heading2", "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/><w:basedOn "
                 "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing "
                 "w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"1\"/></w:pPr><w:rPr><w:b/><w:color "
                 "w:val=\"002157\"/><w:sz w:val=\"30\"/></w:rPr></w:style>"},
    {"Heading3", "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/><w:basedOn "
                 "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing "
                 "w:before=\"200\" w:after=\"80\"/><w:outlineLvl w:val=\"2\"/></w:pPr><w:rPr><w:b/><w:color "
                 "w:val=\"002157\"/><w:sz w:val=\"26\"/></w:rPr></w:style>"},
    {"Heading4", "<w:style w:type=\"paragraph\" w:styleId=\"Heading4\"><w:name w:val=\"heading 4\"/><w:basedOn "
                 "w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing "
                 "w:before=\"160\" w:after=\"60\"/><w:outlineLvl w:val=\"3\"/></w:pPr><w:rPr><w:b/><w:color "
                 "w:val=\"002157\"/><w:sz w:val=\"22\"/></w:rPr></w:style>"},
    {"Code", "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"Code\"><w:name w:val=\"Code\"/><w:basedOn "
             "w:val=\"Normal\"/><w:pPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFFCC\"/></w:pPr><w:rPr>"
             "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\" w:cs=\"Courier New\"/><w:noProof/><w:color "
             "w:val=\"808080\"/><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr></w:style>"},
};

QByteArray withRequiredStyles(QByteArray styles)
{
    const qsizetype end = styles.lastIndexOf("</w:styles>");
    if (end < 0)
        fail(QStringLiteral("The template's styles could not be read."));
    QByteArray missing;
    for (const auto &[id, definition] : kRequiredStyles) {
        if (!styles.contains(QByteArray("w:styleId=\"") + id + '"'))
            missing += definition;
    }
    styles.insert(end, missing);
    return styles;
}

QByteArray simpleXml(const QString &text)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") + text.toUtf8();
}

QString escaped(const QString &text)
{
    return xmlSafe(text).toHtmlEscaped();
}

} // namespace

QByteArray DocxPackage::DefaultStyles()
{
    QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Liberation Sans\" w:hAnsi=\"Liberation Sans\" "
        "w:cs=\"Liberation Sans\"/><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/><w:lang w:val=\"en-US\"/></w:rPr>"
        "</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"60\"/></w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
        "</w:style>"
        "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
        "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left "
        "w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
        "</w:tblCellMar></w:tblPr></w:style>"
        "</w:styles>";
    return withRequiredStyles(styles);
}

QMap<QString, QByteArray> DocxPackage::ReadPackage(const QString &path)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        fail(QStringLiteral("The file \"%1\" could not be opened as a Word document or template.").arg(path));
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(archive, &zip_discard);
    QMap<QString, QByteArray> parts;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            continue;
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file)
            fail(QStringLiteral("The file \"%1\" could not be read.").arg(path));
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        if (read != zip_int64_t(stat.size))
            fail(QStringLiteral("The file \"%1\" could not be read.").arg(path));
        parts.insert(QString::fromUtf8(stat.name), data);
    }
    return parts;
}

QMap<QString, QByteArray> DocxPackage::Parts(const DocxDocument &document, const QString &templatePath)
{
    QMap<QString, QByteArray> parts;
    QByteArray theme;
    if (templatePath.isEmpty()) {
        parts.insert(QStringLiteral("word/styles.xml"), DefaultStyles());
    } else {
        const QMap<QString, QByteArray> templateParts = ReadPackage(templatePath);
        const QByteArray styles = templateParts.value(QStringLiteral("word/styles.xml"));
        parts.insert(QStringLiteral("word/styles.xml"),
                     styles.isEmpty() ? DefaultStyles() : withRequiredStyles(styles));
        theme = templateParts.value(QStringLiteral("word/theme/theme1.xml"));
    }
    parts.insert(QStringLiteral("word/document.xml"), documentXml(document));
    parts.insert(QStringLiteral("word/settings.xml"),
                 simpleXml(QStringLiteral("<w:settings xmlns:w=\"%1\"><w:defaultTabStop w:val=\"720\"/><w:compat>"
                                          "<w:compatSetting w:name=\"compatibilityMode\" "
                                          "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/>"
                                          "</w:compat></w:settings>")
                               .arg(W)));
    const QString created = Clock::current().now().toUTC().toString(Qt::ISODate);
    parts.insert(
        QStringLiteral("docProps/core.xml"),
        simpleXml(
            QStringLiteral("<cp:coreProperties "
                           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>%1</dc:title>"
                           "<dc:creator>KOVRA</dc:creator><dcterms:created xsi:type=\"dcterms:W3CDTF\">%2"
                           "</dcterms:created></cp:coreProperties>")
                .arg(escaped(document.Title), created)));

    QString documentRels = QStringLiteral("<Relationship Id=\"rId1\" Type=\"%1/styles\" Target=\"styles.xml\"/>"
                                          "<Relationship Id=\"rId2\" Type=\"%1/settings\" Target=\"settings.xml\"/>")
                               .arg(OfficeRels);
    QString overrides = QStringLiteral(
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
        "<Override PartName=\"/word/settings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>");
    if (!theme.isEmpty()) {
        parts.insert(QStringLiteral("word/theme/theme1.xml"), theme);
        documentRels +=
            QStringLiteral("<Relationship Id=\"rId3\" Type=\"%1/theme\" Target=\"theme/theme1.xml\"/>").arg(OfficeRels);
        overrides += QStringLiteral("<Override PartName=\"/word/theme/theme1.xml\" "
                                    "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>");
    }
    parts.insert(
        QStringLiteral("word/_rels/document.xml.rels"),
        simpleXml(QStringLiteral("<Relationships xmlns=\"%1\">%2</Relationships>").arg(PackageRels, documentRels)));
    parts.insert(QStringLiteral("_rels/.rels"),
                 simpleXml(QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" "
                                          "Type=\"%2/officeDocument\" Target=\"word/document.xml\"/><Relationship "
                                          "Id=\"rId2\" "
                                          "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                                          "metadata/core-properties\" Target=\"docProps/core.xml\"/></Relationships>")
                               .arg(PackageRels, OfficeRels)));
    parts.insert(
        QStringLiteral("[Content_Types].xml"),
        simpleXml(QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                 "<Default Extension=\"rels\" "
                                 "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>%1</Types>")
                      .arg(overrides)));
    return parts;
}

QByteArray DocxPackage::Build(const DocxDocument &document, const QString &templatePath)
{
    const QMap<QString, QByteArray> parts = Parts(document, templatePath);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        fail(QStringLiteral("The document could not be packed."));
    zip_source_keep(buffer);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> bufferGuard(buffer, &zip_source_free);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        fail(QStringLiteral("The document could not be packed."));
    // "[Content_Types].xml" first, as readers expect.
    QStringList names = parts.keys();
    names.removeOne(QStringLiteral("[Content_Types].xml"));
    names.prepend(QStringLiteral("[Content_Types].xml"));
    for (const QString &name : names) {
        const QByteArray &data = parts[name];
        zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            fail(QStringLiteral("The document could not be packed."));
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        fail(QStringLiteral("The document could not be packed."));
    }
    if (zip_source_open(buffer) != 0)
        fail(QStringLiteral("The document could not be packed."));
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    QByteArray bytes(qsizetype(std::max<zip_int64_t>(size, 0)), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), zip_uint64_t(bytes.size()));
    zip_source_close(buffer);
    if (read != size)
        fail(QStringLiteral("The document could not be packed."));
    return bytes;
}

void DocxPackage::Save(const DocxDocument &document, const QString &path, const QString &templatePath)
{
    const QByteArray bytes = Build(document, templatePath);
    QString why;
    if (!AtomicFile::write(path, bytes, {.durability = AtomicFile::Durability::Synced}, &why))
        fail(QStringLiteral("Could not write the file \"%1\": %2").arg(path, why));
}
