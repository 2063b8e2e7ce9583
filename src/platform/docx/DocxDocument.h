#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <variant>

// A small model of a word-processing document: paragraphs of formatted runs and tables (which
// may nest), written as WordprocessingML by DocxPackage. Colours are "RRGGBB" texts, "" for the
// style's own; widths are percentages.

struct DocxRun
{
    QString Text{}; // line breaks (LF, CR LF) become line breaks within the paragraph
    bool Bold = false;
    bool Italic = false;
    QString Color{};
    bool NoProof = false;   // no spelling check (names, code)
    bool PageBreak = false; // the run is a page break; Text is ignored
};

enum class DocxAlign { Default, Left, Center };

struct DocxParagraph
{
    QString Style; // a style id ("Heading1", "Code"); "" for Normal
    QList<DocxRun> Runs;
    DocxAlign Alignment = DocxAlign::Default;
    double LeftIndentPt = 0;

    DocxParagraph &add(DocxRun run)
    {
        Runs << std::move(run);
        return *this;
    }
};

struct DocxTable;
using DocxBlock = std::variant<DocxParagraph, std::shared_ptr<DocxTable>>;

enum class DocxVAlign { Top, Center };

struct DocxCell
{
    // Paragraphs and nested tables; a cell always ends with a paragraph in the file.
    QList<DocxBlock> Blocks;
    QString Fill;
    DocxVAlign VerticalAlignment = DocxVAlign::Top;
    bool ZeroPadding = false;
};

struct DocxRow
{
    QList<DocxCell> Cells;
    bool Header = false; // repeated at the top of each page
};

struct DocxTable
{
    QList<double> ColumnWidthsPct; // one per column
    double WidthPct = 100;
    bool Borders = true;
    QList<DocxRow> Rows; // a table without rows is not written
};

struct DocxDocument
{
    QString Title; // the package's title property
    QList<DocxBlock> Body;
};
