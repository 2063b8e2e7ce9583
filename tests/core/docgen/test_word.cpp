#include "DocGenFixtures.h"
#include "core/docgen/DocGenWordWriter.h"
#include "platform/docx/DocxChecks.h"
#include "support/QtPrinters.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

class WordDocuments : public ::testing::Test
{
protected:
    QString writeComplete()
    {
        DocGenProject settings;
        settings.IncludeOwnerNames = true;
        settings.OwnerInOwnCol = true;
        settings.EncapsOwnerNames = true;
        settings.GenerateName = m_dir.filePath(QStringLiteral("complete.docx"));
        DocGenWordWriter writer(settings, m_sink);
        writer.WriteDocument(writer.BuildAll(sampleKinds()));
        return settings.GenerateName;
    }
    QString writeModule()
    {
        DocGenProject settings;
        settings.IncludeOwnerNames = true;
        settings.EncapsObjects = true;
        settings.IncludeModuleSummay = true;
        settings.IncludeModuleSummayPerFile = true;
        settings.GenerateName = m_dir.filePath(QStringLiteral("module.docx"));
        DocGenWordWriter writer(settings, m_sink);
        writer.WriteDocument(writer.BuildModule(m_sample.module, m_sample.kinds, m_sample.used));
        return settings.GenerateName;
    }
    static QString documentXml(const QString &path)
    {
        return QString::fromUtf8(DocxPackage::ReadPackage(path).value(QStringLiteral("word/document.xml")));
    }

    QTemporaryDir m_dir;
    RecordingSink m_sink;
    SampleModule m_sample;
};

TEST_F(WordDocuments, CompleteDocument)
{
    const QString path = writeComplete();
    EXPECT_EQ(DocxProblems(DocxPackage::ReadPackage(path)), QStringList());
    const QString xml = documentXml(path);
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:pStyle w:val=\"Heading1\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral(">Database Object Documentation<")));
    EXPECT_TRUE(xml.contains(QStringLiteral(">Tom &amp; &lt;Jerry&gt; &quot;x&quot;<"))); // the text itself, not HTML
    EXPECT_TRUE(xml.contains(QStringLiteral(">[sales]<")));
    EXPECT_FALSE(xml.contains(QStringLiteral("User Defined Functions")));
    for (const char *width : {"1650", "600", "1100"}) // 33, 12, 33 and 22 percent
        EXPECT_TRUE(xml.contains(QStringLiteral("<w:tcW w:w=\"%1\" w:type=\"pct\"/>").arg(QLatin1String(width))))
            << width;
    // Three kind tables and a field table for each object with fields; none for the one without.
    EXPECT_EQ(xml.count(QStringLiteral("<w:tbl>")), 6);
    EXPECT_EQ(m_sink.calls.mid(0, 6),
              (QStringList{"next", "max 3", "progress 0", "progress 1", "progress 2", "progress 3"}));
    EXPECT_EQ(m_sink.calls.mid(m_sink.calls.size() - 6),
              (QStringList{"next", "max 2", "progress 0", "progress 1", "progress 2", "next"}));
}

TEST_F(WordDocuments, ModuleDocument)
{
    const QString path = writeModule();
    EXPECT_EQ(DocxProblems(DocxPackage::ReadPackage(path)), QStringList());
    const QString xml = documentXml(path);
    for (const char *text :
         {">Module &quot;Sales &amp; Orders&quot;<", ">Summary of Objects used<", ">Files used by Module<",
          ">Note: this object resides outside the module path!<", ">@util.sql:<", ">ui:orders.sql:<",
          "<w:br w:type=\"page\"/>", "<w:pStyle w:val=\"Code\"/>", ">Object References:<"})
        EXPECT_TRUE(xml.contains(QLatin1String(text))) << text;
    // The referenced name is bold and red inside the context.
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:rPr><w:b/><w:noProof/><w:color w:val=\"D20000\"/></w:rPr><w:t "
                                            "xml:space=\"preserve\">GetOrders</w:t>")));
    EXPECT_TRUE(xml.contains(QStringLiteral(">[dbo].[vwCustomers]<")));
    const QStringList styles = DocxStyleIds(DocxPackage::ReadPackage(path).value(QStringLiteral("word/styles.xml")));
    EXPECT_TRUE(styles.contains(QStringLiteral("Code")));
    EXPECT_TRUE(m_sink.calls.contains(QStringLiteral("max 8"))); // FILES: 2 files x 3 + 2
}

// Converts a document with LibreOffice and answers the PDF's text.
QString pdfText(const QString &docx, const QString &workDir)
{
    QProcess convert;
    convert.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=") +
                                                  QUrl::fromLocalFile(workDir + QStringLiteral("/profile")).toString(),
                                              QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                              QStringLiteral("pdf"), QStringLiteral("--outdir"), workDir, docx});
    EXPECT_TRUE(convert.waitForFinished(180000));
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    const QString pdf = workDir + QLatin1Char('/') + QFileInfo(docx).completeBaseName() + QStringLiteral(".pdf");
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(60000));
    EXPECT_EQ(text.exitCode(), 0);
    return QString::fromUtf8(text.readAllStandardOutput());
}

TEST_F(WordDocuments, LibreOfficeReadsBothDocuments)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) or pdftotext is not installed";
    const QString complete = pdfText(writeComplete(), m_dir.path());
    for (const auto &kind : sampleKinds()) {
        for (const auto &object : kind.Objects)
            EXPECT_TRUE(complete.contains(object->Name)) << object->Name.toStdString();
    }
    const QString module = pdfText(writeModule(), m_dir.path());
    for (const char *text : {"GetOrders", "vwCustomers", "Files used by Module", "orders.sql"})
        EXPECT_TRUE(module.contains(QLatin1String(text))) << text;
}

} // namespace
