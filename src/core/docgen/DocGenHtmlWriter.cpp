#include "core/docgen/DocGenHtmlWriter.h"

#include "core/common/modFSO.h"

#include <algorithm>

namespace {

const char *const kStyleRules[] = {
    "body { font: normal normal 100 12px Verdana, Arial, Helvetica, sans-serif; color: #002157; margin: 0px 0px 50px "
    "0px; background-color: #E7EDF5; }",
    "h1 { font-size: 19px; margin: 15px 5px 15px 20px; }",
    "h2 { font-size: 17px; margin: 25px 5px 15px 20px; }",
    "h3 { font-size: 15px; margin: 10px 5px 10px 20px; }",
    "h4 { font-size: 13px; margin: 10px 5px 10px 50px; }",
    "a:link { color: #0054A6; text-decoration: none; }",
    "a:visited { color: #818181; text-decoration: none; }",
    "a:active { color: #A5BAFF; text-decoration: none; }",
    "a:hover { color: #A5BAFF; text-decoration: underline; }",
    "hr { margin-top: 20px; border: 1px solid #002157; height: 2px; width: 400px; }",
    "hr.sub { margin-top: 15px; width: 200px; height: 1px;  }",
    "table { border: 1px solid #002157; width: 700px; margin-left: 50px; margin-right: 50px; }",
    "table.filelist { width: 400px; margin: 15px 10px 20px 50px; }",
    "table.filelist td { padding-left: 20px; }",
    "th { padding: 1px 1px 1px 1px; font-weight: bold; font-size: 13px; color: #E7EDF5; background-color: #002157; "
    "border: 1px solid #002157; border-top-width: 0px; }",
    "td { padding: 1px 1px 1px 1px; font-size: 12px; border: 1px solid #002157; border-top-width: 0px; "
    "vertical-align : top; }",
    "td.line { text-align: right; padding-right: 5px; }",
    "td.note { padding-left: 50px; padding-top: 10px; padding-bottom: 10px; font-weight: bold; }",
    "table.frameless { width:100%; border: 0px; margin: 0px 0px 0px 0px; }",
    "table.frameless td { border: 0px; }",
    "table.details { border: 0px; }",
    "table.details td { border: 0px; }",
    "table.back { border: 0px; margin-top: 20px; }",
    "table.back td { border: 0px; }",
    ".bold { font-weight: bold; }",
    ".code { font-family: \"Courier New\", Courier, monospace; color: #808080; background-color: #FFFFCC; }",
    ".contextobject { font-weight: bold; color: #d20000; }",
    "div#pagecontent { width: 800px; margin: 15px 5px 0px 15px; }",
};

const QString kDetailsTable =
    QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" class=\"details\">");

QString boldLabel(const QString &label, bool firstColumn)
{
    return (firstColumn ? QStringLiteral("<td width=\"150\">") : QStringLiteral("<td>")) +
           QStringLiteral("<span class=\"bold\">") + label + QStringLiteral("</span></td>");
}

} // namespace

QString DocGenNames::EncapsulateOwner(const QString &strOwner) const
{
    return m_settings.EncapsOwnerNames ? QLatin1Char('[') + strOwner + QLatin1Char(']') : strOwner;
}

QString DocGenNames::GetObjectDisplayName(const DocGenObject &objItem, bool bOwnerColumn) const
{
    QString name = m_settings.EncapsObjects ? QLatin1Char('[') + objItem.Name + QLatin1Char(']') : objItem.Name;
    if (m_settings.IncludeOwnerNames && !(bOwnerColumn && m_settings.OwnerInOwnCol))
        name = EncapsulateOwner(objItem.Owner) + QLatin1Char('.') + name;
    return name;
}

QString DocGenNames::GetRelativeFileName(const DocGenModule &module, const QString &strFileName, QString &strNote)
{
    if (module.Path.isEmpty())
        return strFileName;
    if (strFileName.startsWith(module.Path)) {
        strNote.clear();
        QString relative = strFileName.mid(module.Path.size());
        relative.replace(QLatin1Char('\\'), QLatin1Char(':')).replace(QLatin1Char('/'), QLatin1Char(':'));
        return relative + QLatin1Char(':');
    }
    strNote = QStringLiteral("Note: this object resides outside the module path!");
    return QLatin1Char('@') + DocGenFile(strFileName).Name() + QLatin1Char(':');
}

QList<std::pair<QString, QString>> DocGenNames::ModuleDetails(const DocGenModule &module)
{
    QList<std::pair<QString, QString>> rows{{QStringLiteral("Name:"), module.Name}};
    const std::pair<const char *, QString> optional[] = {
        {"Project:", module.Project},          {"Created By:", module.CreatedBy},    {"Created On:", module.CreatedOn},
        {"Developed By:", module.DevelopedBy}, {"Description:", module.Description}, {"Primray Path:", module.Path}};
    for (const auto &[label, value] : optional) {
        if (!value.isEmpty())
            rows << std::pair{QString::fromLatin1(label), value};
    }
    rows << std::pair{QStringLiteral("Amount of Files:"), QString::number(module.Files().Count())};
    return rows;
}

bool DocGenNames::BeginKindStep(DocGenStepSink &sink, qsizetype objects)
{
    sink.NextStep();
    if (objects == 0) {
        sink.SetDocStepMax(1);
        sink.SetDocStepProgress(1, QString());
        return false;
    }
    sink.SetDocStepMax(qint32(objects) + 2);
    sink.SetDocStepProgress(0, QString());
    return true;
}

QString DocGenHtmlWriter::HtmlEncode(const QString &strText, bool bNbspIfEmpty)
{
    if (strText.isEmpty())
        return bNbspIfEmpty ? QStringLiteral("&nbsp;") : QString();
    QString out = strText;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"))
        .replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
        .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return out;
}

void DocGenHtmlWriter::AddHtmlLine(QString &strPage, const QString &strLine, int lIndent)
{
    strPage += QString(lIndent, QLatin1Char('\t'));
    strPage += strLine;
    strPage += QStringLiteral("\r\n");
}

void DocGenHtmlWriter::AddHtmlHeader(QString &strPage, const QString &strTitle)
{
    strPage.clear();
    AddHtmlLine(strPage, QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"));
    AddHtmlLine(strPage, QStringLiteral("<html>"));
    AddHtmlLine(strPage, QStringLiteral("<head>"));
    AddHtmlLine(strPage, QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"), 1);
    AddHtmlLine(strPage, QStringLiteral("<title>") + strTitle + QStringLiteral("</title>"), 1);
    AddHtmlLine(strPage, QStringLiteral("<style type=\"text/css\">"), 1);
    for (const char *rule : kStyleRules)
        AddHtmlLine(strPage, QLatin1String(rule), 2);
    AddHtmlLine(strPage, QStringLiteral("</style>"), 1);
    AddHtmlLine(strPage, QStringLiteral("</head>"));
    AddHtmlLine(strPage, QStringLiteral("<body>"));
    AddHtmlLine(strPage, QStringLiteral("<div id=\"pagecontent\">"));
}

void DocGenHtmlWriter::AddHtmlFooter(QString &strPage)
{
    AddHtmlLine(strPage, QStringLiteral("</div>"));
    AddHtmlLine(strPage, QStringLiteral("</body>"));
    AddHtmlLine(strPage, QStringLiteral("</html>"));
}

void DocGenHtmlWriter::progress(qint32 value)
{
    m_sink.SetDocStepProgress(value, QString());
}

void DocGenHtmlWriter::AddHtmlObjectRow(QString &strPage, const DocGenObject &objItem, qint32 &lProgress,
                                        bool &bFirstRow, FieldColumn fields)
{
    const bool owner = m_names.OwnerColumn();
    const bool showFields = fields == FieldColumn::Shown;
    if (bFirstRow) {
        bFirstRow = false;
        const char *nameWidth = owner ? (showFields ? "30%" : "39%") : (showFields ? "35%" : "45%");
        const char *ownerWidth = showFields ? "8%" : "12%";
        const char *descriptionWidth = owner ? (showFields ? "37%" : "49%") : (showFields ? "40%" : "55%");
        AddHtmlLine(strPage, QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\">"));
        AddHtmlLine(strPage, QStringLiteral("<tr>"));
        AddHtmlLine(strPage,
                    QStringLiteral("<th width=\"%1\">").arg(QLatin1String(nameWidth)) +
                        HtmlEncode(objItem.ObjectDisplayName, false) + QStringLiteral(" Name</th>"),
                    1);
        if (owner)
            AddHtmlLine(strPage, QStringLiteral("<th width=\"%1\">Owner</th>").arg(QLatin1String(ownerWidth)), 1);
        if (showFields)
            AddHtmlLine(strPage,
                        QStringLiteral("<th width=\"25%\">") + HtmlEncode(objItem.DocumentMiddleName, true) +
                            QStringLiteral("</th>"),
                        1);
        AddHtmlLine(strPage, QStringLiteral("<th width=\"%1\">Description</th>").arg(QLatin1String(descriptionWidth)),
                    1);
        AddHtmlLine(strPage, QStringLiteral("</tr>"));
        if (lProgress > -1)
            progress(++lProgress);
    }
    ThrowIfCancelled(m_sink);

    AddHtmlLine(strPage, QStringLiteral("<tr>"));
    AddHtmlLine(strPage,
                QStringLiteral("<td>") + HtmlEncode(m_names.GetObjectDisplayName(objItem, true), true) +
                    QStringLiteral("</td>"),
                1);
    if (owner)
        AddHtmlLine(strPage,
                    QStringLiteral("<td>") + HtmlEncode(m_names.EncapsulateOwner(objItem.Owner), true) +
                        QStringLiteral("</td>"),
                    1);
    if (showFields) {
        QString nested;
        AddHtmlLine(nested,
                    QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" class=\"frameless\">"), 2);
        for (const DocGenField &field : objItem.Fields) {
            AddHtmlLine(nested, QStringLiteral("<tr>"), 2);
            AddHtmlLine(nested,
                        QStringLiteral("<td width=\"65%\">") + HtmlEncode(field.Text, false) + QStringLiteral("</td>"),
                        3);
            AddHtmlLine(
                nested,
                QStringLiteral("<td width=\"35%\">") + HtmlEncode(field.TypeText, true) + QStringLiteral("</td>"), 3);
            AddHtmlLine(nested, QStringLiteral("</tr>"), 2);
        }
        AddHtmlLine(nested, QStringLiteral("</table>"), 2);
        AddHtmlLine(strPage, QStringLiteral("<td>"), 1);
        AddHtmlLine(strPage, nested);
        AddHtmlLine(strPage, QStringLiteral("</td>"), 1);
    }
    AddHtmlLine(strPage, QStringLiteral("<td>") + HtmlEncode(objItem.Description, true) + QStringLiteral("</td>"), 1);
    AddHtmlLine(strPage, QStringLiteral("</tr>"));
    if (lProgress > -1)
        progress(++lProgress);
}

QString DocGenHtmlWriter::BuildAll(const QList<DocGenKind> &kinds)
{
    QString page;
    m_sink.NextStep();
    m_sink.SetDocStepMax(2);
    progress(0);
    AddHtmlHeader(page, QStringLiteral("Database Object Documentation"));
    progress(1);
    AddHtmlLine(page, QStringLiteral("<h1>Database Object Documentation</h1>"));
    progress(2);

    bool firstSection = true;
    for (const DocGenKind &kind : kinds) {
        if (!DocGenNames::BeginKindStep(m_sink, kind.Objects.size()))
            continue;
        qint32 counter = 0;
        if (!firstSection)
            AddHtmlLine(page, QStringLiteral("<hr class=\"sub\">"));
        firstSection = false;
        AddHtmlLine(page, QStringLiteral("<h2>") + HtmlEncode(kind.ObjectDisplayName, true) + QStringLiteral("</h2>"));
        progress(++counter);
        bool firstRow = true;
        for (const auto &object : kind.Objects)
            AddHtmlObjectRow(page, *object, counter, firstRow, FieldColumn::Shown);
        AddHtmlLine(page, QStringLiteral("</table>"));
    }
    AddHtmlLine(page, QStringLiteral("<hr>"));
    AddHtmlFooter(page);
    return page;
}

void DocGenHtmlWriter::addDetailsRow(QString &page, const QString &labelCell, const QString &value)
{
    AddHtmlLine(page, QStringLiteral("<tr>"));
    AddHtmlLine(page, labelCell, 1);
    AddHtmlLine(page, QStringLiteral("<td>") + HtmlEncode(value, true) + QStringLiteral("</td>"), 1);
    AddHtmlLine(page, QStringLiteral("</tr>"));
}

QString DocGenHtmlWriter::BuildModule(const DocGenModule &module, const QList<DocGenKind> &kinds,
                                      const DocGenUsedObjects &used)
{
    const DocGenProject &settings = m_names.Settings();
    const bool owner = m_names.OwnerColumn();
    QString page;
    m_sink.NextStep();
    m_sink.SetDocStepMax(3);
    progress(0);
    const QString quotedName = HtmlEncode(QLatin1Char('"') + module.Name + QLatin1Char('"'), false);
    AddHtmlHeader(page, QStringLiteral("Module ") + quotedName);
    progress(1);
    AddHtmlLine(page, QStringLiteral("<h1>Module ") + quotedName + QStringLiteral("</h1>"));
    progress(2);
    AddHtmlLine(page, kDetailsTable);
    bool firstRow = true;
    for (const auto &[label, value] : DocGenNames::ModuleDetails(module)) {
        addDetailsRow(page, boldLabel(label, firstRow), value);
        firstRow = false;
    }
    AddHtmlLine(page, QStringLiteral("</table>"));
    AddHtmlLine(page, QStringLiteral("<hr>"));
    progress(3);

    if (settings.IncludeModuleSummay) {
        AddHtmlLine(page, QStringLiteral("<h2>Summary of Objects used</h2>"));
        bool firstSection = true;
        for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
            const QList<DocGenObjectPtr> &objects = used.value(kind);
            if (!DocGenNames::BeginKindStep(m_sink, objects.size()))
                continue;
            qint32 counter = 0;
            if (!firstSection)
                AddHtmlLine(page, QStringLiteral("<hr class=\"sub\">"));
            firstSection = false;
            AddHtmlLine(page, QStringLiteral("<h4>") + HtmlEncode(kinds[kind].ObjectDisplayName, true) +
                                  QStringLiteral(":</h4>"));
            progress(++counter);
            bool firstRow = true;
            for (const auto &object : objects)
                AddHtmlObjectRow(page, *object, counter, firstRow, FieldColumn::Shown);
            AddHtmlLine(page, QStringLiteral("</table>"));
        }
    }

    m_sink.NextStep();
    const qint32 files = module.Files().Count();
    m_sink.SetDocStepMax(files * (settings.IncludeModuleSummayPerFile ? 4 : 3) + 2);
    qint32 counter = 0;
    progress(counter);
    AddHtmlLine(page, QStringLiteral("<hr>"));
    AddHtmlLine(page, QStringLiteral("<a name=\"filelist\"></a><h2>Files Used</h2>"));
    if (!module.Path.isEmpty()) {
        AddHtmlLine(page, kDetailsTable);
        addDetailsRow(page, boldLabel(QStringLiteral("Module Primary path:"), true), module.Path);
        AddHtmlLine(page, QStringLiteral("</table>"));
    }
    progress(++counter);
    AddHtmlLine(page, QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" class=\"filelist\">"));
    AddHtmlLine(page, QStringLiteral("<tr>"));
    AddHtmlLine(page, QStringLiteral("<th width=\"100%\">Overview</th>"), 1);
    AddHtmlLine(page, QStringLiteral("</tr>"));
    qint32 j = 0;
    for (const auto &file : module.Files()) {
        QString note;
        ++j;
        AddHtmlLine(page, QStringLiteral("<tr>"));
        AddHtmlLine(page,
                    QStringLiteral("<td><a href=\"#file%1\">").arg(j) +
                        HtmlEncode(DocGenNames::GetRelativeFileName(module, file->FileName(), note), true) +
                        QStringLiteral("</a></td>"),
                    1);
        AddHtmlLine(page, QStringLiteral("</tr>"));
        progress(++counter);
    }
    AddHtmlLine(page, QStringLiteral("</table>"));
    progress(++counter);

    j = 0;
    for (const auto &file : module.Files()) {
        ThrowIfCancelled(m_sink);
        ++j;
        QString note;
        const QString relative = DocGenNames::GetRelativeFileName(module, file->FileName(), note);
        AddHtmlLine(page, QStringLiteral("<hr class=\"sub\">"));
        AddHtmlLine(page, QStringLiteral("<a name=\"file%1\"></a><h3>").arg(j) + HtmlEncode(relative, true) +
                              QStringLiteral("</h3>"));
        AddHtmlLine(page, kDetailsTable);
        addDetailsRow(page, boldLabel(QStringLiteral("Absolute path:"), true), file->Path());
        addDetailsRow(page, boldLabel(QStringLiteral("File Name:"), false), file->Name());
        if (!note.isEmpty()) {
            AddHtmlLine(page, QStringLiteral("<tr>"));
            AddHtmlLine(page,
                        QStringLiteral("<td colspan=\"2\" class=\"note\">") + HtmlEncode(note, true) +
                            QStringLiteral("</td>"),
                        1);
            AddHtmlLine(page, QStringLiteral("</tr>"));
        }
        AddHtmlLine(page, QStringLiteral("</table>"));

        if (settings.IncludeModuleSummayPerFile) {
            AddHtmlLine(page, QStringLiteral("<h4>Object Summary:</h4>"));
            bool firstRow = true;
            qint32 noProgress = -1;
            for (qint32 u = 1; u <= file->FoundUniqueCount(); ++u)
                AddHtmlObjectRow(page, *file->FoundUnique(u), noProgress, firstRow, FieldColumn::Hidden);
            if (!firstRow)
                AddHtmlLine(page, QStringLiteral("</table>"));
            progress(++counter);
        }

        AddHtmlLine(page, QStringLiteral("<h4>Object References:</h4>"));
        AddHtmlLine(page, QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"));
        AddHtmlLine(page, QStringLiteral("<tr>"));
        AddHtmlLine(page, QStringLiteral("<th width=\"7%\">Line</th>"), 1);
        if (owner) {
            AddHtmlLine(page, QStringLiteral("<th width=\"23%\">Object</th>"), 1);
            AddHtmlLine(page, QStringLiteral("<th width=\"12%\">Owner</th>"), 1);
        } else {
            AddHtmlLine(page, QStringLiteral("<th width=\"35%\">Object</th>"), 1);
        }
        AddHtmlLine(page, QStringLiteral("<th width=\"58%\">Context</th>"), 1);
        AddHtmlLine(page, QStringLiteral("</tr>"));
        progress(++counter);

        for (const DocGenFileFound *found : file->ReadingOrder()) {
            const QString &s = found->FoundString;
            const QString before = s.left(found->PositionStart);
            const QString match = s.mid(found->PositionStart, found->PositionEnd - 1 - found->PositionStart);
            const QString after = s.mid(found->PositionEnd - 1);
            AddHtmlLine(page, QStringLiteral("<tr>"));
            AddHtmlLine(page, QStringLiteral("<td class=\"line\">%1</td>").arg(found->FoundAt), 1);
            AddHtmlLine(page,
                        QStringLiteral("<td>") +
                            HtmlEncode(m_names.GetObjectDisplayName(*found->ObjectFound, true), true) +
                            QStringLiteral("</td>"),
                        1);
            if (owner)
                AddHtmlLine(page,
                            QStringLiteral("<td>") +
                                HtmlEncode(m_names.EncapsulateOwner(found->ObjectFound->Owner), true) +
                                QStringLiteral("</td>"),
                            1);
            AddHtmlLine(page,
                        QStringLiteral("<td class=\"code\">") + HtmlEncode(before, false) +
                            QStringLiteral("<span class=\"contextobject\">") + HtmlEncode(match, false) +
                            QStringLiteral("</span>") + HtmlEncode(after, false) + QStringLiteral("</td>"),
                        1);
            AddHtmlLine(page, QStringLiteral("</tr>"));
        }
        AddHtmlLine(page, QStringLiteral("</table>"));
        AddHtmlLine(page, QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" class=\"back\">"));
        AddHtmlLine(page, QStringLiteral("<tr>"));
        AddHtmlLine(page, QStringLiteral("<td align=\"right\"><a href=\"#filelist\">Back to Overview</a></td>"), 1);
        AddHtmlLine(page, QStringLiteral("</tr>"));
        AddHtmlLine(page, QStringLiteral("</table>"));
        progress(++counter);
    }
    AddHtmlLine(page, QStringLiteral("<hr>"));
    AddHtmlFooter(page);
    return page;
}

void DocGenHtmlWriter::WritePage(const QString &page)
{
    m_sink.NextStep();
    m_sink.SetDocStepMax(1);
    progress(0);
    ThrowIfCancelled(m_sink);
    OverwriteTextFile(m_names.Settings().GenerateName, page);
    progress(1);
    m_sink.NextStep();
}
