#pragma once

#include "core/docgen/DocGenProject.h"
#include "core/docgen/DocGenScanner.h"
#include "core/docgen/DocGenStepSink.h"

#include <QString>

// The naming rules every documentation writer shares, from the run's settings.
class DocGenNames
{
public:
    explicit DocGenNames(const DocGenProject &settings) : m_settings(settings) {}

    // "[" owner "]" when owner brackets are on, else the owner.
    QString EncapsulateOwner(const QString &strOwner) const;
    // The name (bracketed when asked), with the owner and "." in front when owner names are on and
    // the owner is not shown in a column of its own (bOwnerColumn and OwnerInOwnCol).
    QString GetObjectDisplayName(const DocGenObject &objItem, bool bOwnerColumn) const;
    // The file's name relative to the module path, its separators shown as ":" and ":" appended;
    // "@" name ":" and a note for a file outside the path; the file name itself when the module
    // has no path (strNote then keeps its value).
    static QString GetRelativeFileName(const DocGenModule &module, const QString &strFileName, QString &strNote);
    // The module's detail rows (label, value): "Name:", the descriptive fields that are not
    // empty, "Amount of Files:".
    static QList<std::pair<QString, QString>> ModuleDetails(const DocGenModule &module);
    // Begins a kind's ADDOBJECTS step: a kind without objects gets range 1 and progress 1 and
    // false; otherwise range objects + 2, progress 0 and true.
    static bool BeginKindStep(DocGenStepSink &sink, qsizetype objects);
    // Whether tables get an owner column.
    bool OwnerColumn() const { return m_settings.OwnerInOwnCol && m_settings.IncludeOwnerNames; }
    const DocGenProject &Settings() const { return m_settings; }

private:
    const DocGenProject &m_settings;
};

// Writes the documentation as one HTML 4.01 page with an embedded style sheet: the complete
// document (every object of every kind) or a module document (the module's details, the objects
// its files use and, per file, every reference). Runs on any thread: it reads only the snapshot
// objects and the settings, and reports its steps to the sink from the START step on.
class DocGenHtmlWriter
{
public:
    DocGenHtmlWriter(const DocGenProject &settings, DocGenStepSink &sink) : m_names(settings), m_sink(sink) {}

    // The START and ADDOBJECTS steps of a complete run; answers the page.
    QString BuildAll(const QList<DocGenKind> &kinds);
    // The START, ADDOBJECTS (with the module summary) and FILES steps of a module run, after the
    // reference search filled the module's files and the used objects.
    QString BuildModule(const DocGenModule &module, const QList<DocGenKind> &kinds, const DocGenUsedObjects &used);
    // The END step: writes the page to the settings' GenerateName as UTF-8, through a temporary
    // file renamed over the old one, so a failed write leaves an existing document whole.
    void WritePage(const QString &page);

    // "&", "<", ">", '"' as entities, CR LF and LF as "<br>"; an empty text gives "&nbsp;" when
    // asked, else "".
    static QString HtmlEncode(const QString &strText, bool bNbspIfEmpty);
    static void AddHtmlLine(QString &strPage, const QString &strLine, int lIndent = 0);
    static void AddHtmlHeader(QString &strPage, const QString &strTitle);
    static void AddHtmlFooter(QString &strPage);

private:
    enum class FieldColumn { Shown, Hidden };
    // Opens the table with its header when firstRow is set; counts progress when progress > -1.
    void AddHtmlObjectRow(QString &strPage, const DocGenObject &objItem, qint32 &lProgress, bool &bFirstRow,
                          FieldColumn fields);
    void progress(qint32 value);
    void addDetailsRow(QString &page, const QString &labelCell, const QString &value);

    DocGenNames m_names;
    DocGenStepSink &m_sink;
};
