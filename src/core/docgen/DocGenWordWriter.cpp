#include "core/docgen/DocGenWordWriter.h"

#include "platform/docx/DocxPackage.h"

namespace {

const QString kHeaderFill = QStringLiteral("333333");
const QString kWhite = QStringLiteral("FFFFFF");
const QString kContextRed = QStringLiteral("D20000");

// How a paragraph's text is set: in bold, and left out of the spelling check (names, types and
// file names, which a spelling check would only mark).
struct TextLook
{
    bool bold = false;
    bool noProof = false;
};

DocxParagraph paragraph(const QString &text, const QString &style = QString(), TextLook look = {})
{
    DocxParagraph p;
    p.Style = style;
    if (!text.isEmpty())
        p.add(DocxRun{.Text = text, .Bold = look.bold, .NoProof = look.noProof});
    return p;
}

DocxCell textCell(const QString &text, TextLook look = {})
{
    DocxCell cell;
    cell.Blocks << paragraph(text, QString(), look);
    return cell;
}

// The header row: white bold text on dark grey, centred.
DocxRow headerRow(const QStringList &texts, DocxVAlign alignment)
{
    DocxRow row;
    row.Header = true;
    for (const QString &text : texts) {
        DocxCell cell;
        DocxParagraph p;
        p.Alignment = DocxAlign::Center;
        p.add(DocxRun{.Text = text, .Bold = true, .Color = kWhite});
        cell.Blocks << p;
        cell.Fill = kHeaderFill;
        cell.VerticalAlignment = alignment;
        row.Cells << cell;
    }
    return row;
}

// A borderless table of label/value rows.
std::shared_ptr<DocxTable> detailsTable(const QList<std::pair<QString, QString>> &rows, double labelWidth)
{
    auto table = std::make_shared<DocxTable>();
    table->Borders = false;
    table->ColumnWidthsPct = {labelWidth, 100 - labelWidth};
    for (const auto &[label, value] : rows)
        table->Rows << DocxRow{{textCell(label, {.bold = true}), textCell(value)}, false};
    return table;
}

} // namespace

void DocGenWordWriter::progress(qint32 value)
{
    m_sink.SetDocStepProgress(value, QString());
}

void DocGenWordWriter::startDocument(qint32 range)
{
    m_sink.NextStep();
    m_sink.SetDocStepMax(range);
    progress(0);
    progress(1);
    progress(2);
}

void DocGenWordWriter::AddWordObjectRow(QList<DocxBlock> &body, TablePtr &table, const DocGenObject &objItem,
                                        qint32 &lProgress, FieldColumn fields)
{
    const bool owner = m_names.OwnerColumn();
    const bool showFields = fields == FieldColumn::Shown;
    if (!table) {
        table = std::make_shared<DocxTable>();
        QStringList headers{objItem.ObjectDisplayName + QStringLiteral(" Name")};
        if (owner)
            headers << QStringLiteral("Owner");
        if (showFields)
            headers << objItem.DocumentMiddleName;
        headers << QStringLiteral("Description");
        if (owner)
            table->ColumnWidthsPct = showFields ? QList<double>{33, 12, 33, 22} : QList<double>{39, 12, 49};
        else
            table->ColumnWidthsPct = showFields ? QList<double>{37, 35, 28} : QList<double>{45, 55};
        table->Rows << headerRow(headers, DocxVAlign::Top);
        body << table;
        if (lProgress > -1)
            progress(++lProgress);
    }
    ThrowIfCancelled(m_sink);

    DocxRow row;
    row.Cells << textCell(m_names.GetObjectDisplayName(objItem, true), {.noProof = true});
    if (owner)
        row.Cells << textCell(m_names.EncapsulateOwner(objItem.Owner), {.noProof = true});
    if (showFields) {
        DocxCell cell;
        cell.ZeroPadding = true;
        // An object without fields leaves the cell empty: no table without rows.
        if (!objItem.Fields.isEmpty()) {
            auto nested = std::make_shared<DocxTable>();
            nested->Borders = false;
            nested->ColumnWidthsPct = {65, 35};
            for (const DocGenField &field : objItem.Fields) {
                DocxRow line{{textCell(field.Text, {.noProof = true}), textCell(field.TypeText, {.noProof = true})}, false};
                // The field cell is narrow: type names must not break inside a word.
                line.Cells[0].ZeroPadding = line.Cells[1].ZeroPadding = true;
                nested->Rows << line;
            }
            cell.Blocks << nested;
        }
        row.Cells << cell;
    }
    row.Cells << textCell(objItem.Description);
    table->Rows << row;
    if (lProgress > -1)
        progress(++lProgress);
}

DocxDocument DocGenWordWriter::BuildAll(const QList<DocGenKind> &kinds)
{
    DocxDocument document;
    document.Title = QStringLiteral("Database Object Documentation");
    startDocument(3);
    document.Body << paragraph(QStringLiteral("Database Object Documentation"), QStringLiteral("Heading1"));
    progress(3);
    for (const DocGenKind &kind : kinds) {
        if (!DocGenNames::BeginKindStep(m_sink, kind.Objects.size()))
            continue;
        qint32 counter = 0;
        document.Body << paragraph(kind.ObjectDisplayName, QStringLiteral("Heading2"));
        progress(++counter);
        TablePtr table;
        for (const auto &object : kind.Objects)
            AddWordObjectRow(document.Body, table, *object, counter, FieldColumn::Shown);
    }
    document.Body << paragraph(QString());
    return document;
}

DocxDocument DocGenWordWriter::BuildModule(const DocGenModule &module, const QList<DocGenKind> &kinds,
                                           const DocGenUsedObjects &used)
{
    const DocGenProject &settings = m_names.Settings();
    const bool owner = m_names.OwnerColumn();
    DocxDocument document;
    document.Title = QStringLiteral("Module \"") + module.Name + QLatin1Char('"');
    QList<DocxBlock> &body = document.Body;

    startDocument(5);
    body << paragraph(document.Title, QStringLiteral("Heading1"));
    progress(3);
    progress(4);
    body << detailsTable(DocGenNames::ModuleDetails(module), 26);
    progress(5);

    if (settings.IncludeModuleSummay) {
        body << paragraph(QStringLiteral("Summary of Objects used"), QStringLiteral("Heading2"));
        for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
            const QList<DocGenObjectPtr> &objects = used.value(kind);
            if (!DocGenNames::BeginKindStep(m_sink, objects.size()))
                continue;
            qint32 counter = 0;
            body << paragraph(kinds[kind].ObjectDisplayName, QStringLiteral("Heading3"));
            progress(++counter);
            TablePtr table;
            for (const auto &object : objects)
                AddWordObjectRow(body, table, *object, counter, FieldColumn::Shown);
        }
    }

    m_sink.NextStep();
    const qint32 files = module.Files().Count();
    m_sink.SetDocStepMax(files * (settings.IncludeModuleSummayPerFile ? 3 : 2) + 2);
    progress(0);
    progress(1); // the "Code" style: part of every package's styles
    DocxParagraph pageBreak;
    pageBreak.add(DocxRun{.PageBreak = true});
    body << pageBreak;
    body << paragraph(QStringLiteral("Files used by Module"), QStringLiteral("Heading2"));
    if (!module.Path.isEmpty())
        body << detailsTable({{QStringLiteral("Module Primary path:"), module.Path}}, 30);
    qint32 counter = 2;
    progress(counter);

    for (const auto &file : module.Files()) {
        ThrowIfCancelled(m_sink);
        QString note;
        body << paragraph(DocGenNames::GetRelativeFileName(module, file->FileName(), note), QStringLiteral("Heading3"),
                          {.noProof = true});
        body << detailsTable(
            {{QStringLiteral("Absolute path:"), file->Path()}, {QStringLiteral("File Name:"), file->Name()}}, 30);
        if (!note.isEmpty()) {
            DocxParagraph p = paragraph(note, QString(), {.bold = true});
            p.LeftIndentPt = 35.4;
            body << p;
        }
        if (settings.IncludeModuleSummayPerFile) {
            body << paragraph(QStringLiteral("Object Summary:"), QStringLiteral("Heading4"));
            TablePtr table;
            for (qint32 u = 1; u <= file->FoundUniqueCount(); ++u) {
                qint32 noProgress = -1;
                AddWordObjectRow(body, table, *file->FoundUnique(u), noProgress, FieldColumn::Hidden);
            }
            progress(++counter);
        }
        body << paragraph(QString());
        body << paragraph(QStringLiteral("Object References:"), QStringLiteral("Heading4"));

        // Sized from the references found: one row each, all of them, in reading order.
        auto references = std::make_shared<DocxTable>();
        QStringList headers{QStringLiteral("Line"), QStringLiteral("Object")};
        if (owner)
            headers << QStringLiteral("Owner");
        headers << QStringLiteral("Context");
        references->ColumnWidthsPct = owner ? QList<double>{8.8, 27.4, 10.7, 53.1} : QList<double>{8.8, 36.1, 55.1};
        references->Rows << headerRow(headers, DocxVAlign::Center);
        progress(++counter);
        for (const DocGenFileFound *found : file->ReadingOrder()) {
            DocxRow row;
            row.Cells << textCell(QString::number(found->FoundAt));
            row.Cells << textCell(m_names.GetObjectDisplayName(*found->ObjectFound, true), {.noProof = true});
            if (owner)
                row.Cells << textCell(m_names.EncapsulateOwner(found->ObjectFound->Owner));
            const QString &s = found->FoundString;
            DocxParagraph context;
            context.Style = QStringLiteral("Code");
            const QString before = s.left(found->PositionStart);
            const QString match = s.mid(found->PositionStart, found->PositionEnd - 1 - found->PositionStart);
            const QString after = s.mid(found->PositionEnd - 1);
            if (!before.isEmpty())
                context.add(DocxRun{.Text = before, .NoProof = true});
            context.add(DocxRun{.Text = match, .Bold = true, .Color = kContextRed, .NoProof = true});
            if (!after.isEmpty())
                context.add(DocxRun{.Text = after, .NoProof = true});
            DocxCell cell;
            cell.ZeroPadding = true;
            cell.Blocks << context;
            row.Cells << cell;
            references->Rows << row;
        }
        body << references;
        progress(++counter);
    }
    body << paragraph(QString());
    return document;
}

void DocGenWordWriter::WriteDocument(const DocxDocument &document)
{
    m_sink.NextStep();
    m_sink.SetDocStepMax(2);
    progress(0);
    ThrowIfCancelled(m_sink);
    DocxPackage::Save(document, m_names.Settings().GenerateName, m_names.Settings().TemplateName.trimmed());
    progress(1);
    progress(2);
    m_sink.NextStep();
}
