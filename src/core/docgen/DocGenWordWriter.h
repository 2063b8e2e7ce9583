#pragma once

#include "core/docgen/DocGenHtmlWriter.h"
#include "platform/docx/DocxDocument.h"

// Writes the documentation as a Word document (.docx): the same texts as the HTML page, headings
// as Heading 1 to 4 paragraphs and tables as Word tables; references in the "Code" style with the
// object's name bold and red. Texts are written as they are; an empty value leaves its cell empty.
// Runs on any thread, like the HTML writer, and reports its steps from the START step on.
class DocGenWordWriter
{
public:
    DocGenWordWriter(const DocGenProject &settings, DocGenStepSink &sink) : m_names(settings), m_sink(sink) {}

    // The START and ADDOBJECTS steps of a complete run.
    DocxDocument BuildAll(const QList<DocGenKind> &kinds);
    // The START, ADDOBJECTS and FILES steps of a module run.
    DocxDocument BuildModule(const DocGenModule &module, const QList<DocGenKind> &kinds, const DocGenUsedObjects &used);
    // The END step: writes the document to GenerateName with the styles of TemplateName (when
    // given), through a temporary file renamed over the old one.
    void WriteDocument(const DocxDocument &document);

private:
    using TablePtr = std::shared_ptr<DocxTable>;
    enum class FieldColumn { Shown, Hidden };
    // Appends one object's row, creating the table (and adding it to body) when table is empty.
    void AddWordObjectRow(QList<DocxBlock> &body, TablePtr &table, const DocGenObject &objItem, qint32 &lProgress,
                          FieldColumn fields);
    void startDocument(qint32 range);
    void progress(qint32 value);

    DocGenNames m_names;
    DocGenStepSink &m_sink;
};
