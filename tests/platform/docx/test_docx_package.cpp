#include "DocxChecks.h"
#include "platform/base/KovraError.h"
#include "support/QtPrinters.h"
#include "support/ScopedFileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

DocxParagraph text(const QString &t, const QString &style = QString())
{
    DocxParagraph p;
    p.Style = style;
    p.add(DocxRun{t});
    return p;
}

DocxDocument sample()
{
    DocxDocument document;
    document.Title = QStringLiteral("A & B");
    document.Body << text(QStringLiteral("Title <1>"), QStringLiteral("Heading1"));
    auto nested = std::make_shared<DocxTable>();
    nested->ColumnWidthsPct = {65, 35};
    nested->Borders = false;
    nested->Rows << DocxRow{{DocxCell{{text(QStringLiteral("@id"))}}, DocxCell{{text(QStringLiteral("int"))}}}, false};
    auto table = std::make_shared<DocxTable>();
    table->ColumnWidthsPct = {33, 12, 33, 22};
    DocxCell fields;
    fields.Blocks << nested;
    table->Rows << DocxRow{{DocxCell{{text(QStringLiteral("Name"))}, QStringLiteral("333333")}}, true};
    table->Rows << DocxRow{{DocxCell{{text(QStringLiteral("a\x01\r\nb"))}}, DocxCell{}, fields, DocxCell{}}, false};
    document.Body << table;
    auto empty = std::make_shared<DocxTable>();
    empty->ColumnWidthsPct = {100};
    document.Body << empty; // no rows: left out
    DocxParagraph breakThenCode;
    breakThenCode.add(DocxRun{.PageBreak = true});
    document.Body << breakThenCode << text(QStringLiteral("exec x"), QStringLiteral("Code"));
    return document;
}

// A template package of the given parts.
void writeZip(const QString &path, const QMap<QString, QByteArray> &parts)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        zip_source_t *source = zip_source_buffer(archive, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        ASSERT_GE(zip_file_add(archive, it.key().toUtf8().constData(), source, 0), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

TEST(DocxPackageFormat, PackageIsCompleteAndWellFormed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.docx"));
    DocxPackage::Save(sample(), path, QString());
    const auto parts = DocxPackage::ReadPackage(path);
    EXPECT_EQ(DocxProblems(parts), QStringList());
    EXPECT_EQ(parts.firstKey(), QStringLiteral("[Content_Types].xml"));

    const QString document = QString::fromUtf8(parts.value(QStringLiteral("word/document.xml")));
    EXPECT_TRUE(document.contains(QStringLiteral("Title &lt;1&gt;")));
    EXPECT_TRUE(document.contains(
        QStringLiteral("<w:t xml:space=\"preserve\">a</w:t><w:br/><w:t xml:space=\"preserve\">b</w:t>")));
    EXPECT_TRUE(document.contains(QStringLiteral("<w:br w:type=\"page\"/>")));
    EXPECT_EQ(document.count(QStringLiteral("<w:tbl>")), 2); // the table without rows is left out
    // Widths in fiftieths of a percent, and a grid column per column.
    EXPECT_TRUE(document.contains(QStringLiteral("<w:tblW w:w=\"5000\" w:type=\"pct\"/>")));
    for (const char *width : {"1650", "600", "1100", "3250", "1750"})
        EXPECT_TRUE(document.contains(QStringLiteral("<w:tcW w:w=\"%1\" w:type=\"pct\"/>").arg(QLatin1String(width))))
            << width;
    EXPECT_EQ(document.count(QStringLiteral("<w:gridCol ")), 6);
    EXPECT_TRUE(document.contains(QStringLiteral("w:fill=\"333333\"")));
    EXPECT_TRUE(
        QString::fromUtf8(parts.value(QStringLiteral("docProps/core.xml"))).contains(QStringLiteral("A &amp; B")));

    const QStringList styles = DocxStyleIds(parts.value(QStringLiteral("word/styles.xml")));
    for (const char *id : {"Normal", "Heading1", "Heading2", "Heading3", "Heading4", "Code"})
        EXPECT_TRUE(styles.contains(QLatin1String(id))) << id;
}

TEST(DocxPackageFormat, TemplateSuppliesStylesAndTheme)
{
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("corporate.dotx"));
    const QByteArray styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:style w:type=\"paragraph\" "
        "w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style><w:style w:type=\"paragraph\" "
        "w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:rPr><w:rFonts w:ascii=\"CorporateSans\"/></w:rPr>"
        "</w:style><w:style w:type=\"paragraph\" w:styleId=\"Corporate\"><w:name w:val=\"Corporate\"/></w:style>"
        "</w:styles>";
    const QByteArray theme = "<?xml version=\"1.0\"?><a:theme xmlns:a=\"http://schemas.openxmlformats.org/"
                             "drawingml/2006/main\" name=\"Corporate\"/>";
    writeZip(templatePath,
             {{QStringLiteral("word/styles.xml"), styles}, {QStringLiteral("word/theme/theme1.xml"), theme}});

    const auto parts = DocxPackage::Parts(sample(), templatePath);
    EXPECT_EQ(DocxProblems(parts), QStringList());
    const QByteArray used = parts.value(QStringLiteral("word/styles.xml"));
    EXPECT_TRUE(used.contains("CorporateSans"));
    const QStringList ids = DocxStyleIds(used);
    EXPECT_EQ(ids.count(QStringLiteral("Heading1")), 1); // the template's own, not a second one
    for (const char *id : {"Corporate", "Heading2", "Heading3", "Heading4", "Code"})
        EXPECT_TRUE(ids.contains(QLatin1String(id))) << id;
    EXPECT_EQ(parts.value(QStringLiteral("word/theme/theme1.xml")), theme);

    const QString notAPackage = dir.filePath(QStringLiteral("plain.dotx"));
    QFile file(notAPackage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip");
    file.close();
    EXPECT_THROW(DocxPackage::Parts(sample(), notAPackage), KovraError);
}

TEST(DocxPackageFormat, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.docx"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    {
        // The document cannot be written whole: the write fails half way.
        const ScopedFileSizeLimit limit(512);
        ASSERT_TRUE(limit.isSet());
        EXPECT_THROW(DocxPackage::Save(sample(), path, QString()), KovraError);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

} // namespace
