#include "DocGenFixtures.h"
#include "core/common/modFSO.h"
#include "core/docgen/DocGenHtmlWriter.h"
#include "platform/base/KovraError.h"

#include "support/QtPrinters.h"
#include "support/ScopedFileSizeLimit.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void expectGolden(const QString &page, const char *name)
{
    const QString path = QStringLiteral(KOVRA_DOCGEN_GOLDEN "/") + QLatin1String(name);
    if (qEnvironmentVariableIsSet("KOVRA_UPDATE_GOLDEN"))
        WriteNewTextFile(path, page);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(page.toUtf8(), file.readAll()) << "differs from " << path.toStdString();
}

TEST(DocGenHtml, CompleteDocumentMatchesGolden)
{
    DocGenProject settings;
    settings.IncludeOwnerNames = true;
    settings.OwnerInOwnCol = true;
    settings.EncapsOwnerNames = true;
    RecordingSink sink;
    DocGenHtmlWriter writer(settings, sink);
    const QString page = writer.BuildAll(sampleKinds());
    expectGolden(page, "complete.html");
    EXPECT_TRUE(page.contains(QStringLiteral("<td>Tom &amp; &lt;Jerry&gt; &quot;x&quot;</td>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<Jerry>")));
    EXPECT_EQ(sink.calls.mid(0, 6), (QStringList{"next", "max 2", "progress 0", "progress 1", "progress 2", "next"}));
    EXPECT_EQ(sink.calls.mid(6, 5), (QStringList{"max 4", "progress 0", "progress 1", "progress 2", "progress 3"}));
}

TEST(DocGenHtml, ModuleDocumentMatchesGolden)
{
    SampleModule sample;
    DocGenProject settings;
    settings.IncludeOwnerNames = true;
    settings.EncapsObjects = true;
    settings.IncludeModuleSummay = true;
    settings.IncludeModuleSummayPerFile = true;
    RecordingSink sink;
    DocGenHtmlWriter writer(settings, sink);
    const QString page = writer.BuildModule(sample.module, sample.kinds, sample.used);
    expectGolden(page, "module.html");
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>Module &quot;Sales &amp; Orders&quot;</h1>")));
    EXPECT_TRUE(sink.calls.contains(QStringLiteral("max 10"))); // FILES: 2 files x 4 + 2
    EXPECT_EQ(sink.calls.last(), QStringLiteral("progress 10"));
}

TEST(DocGenHtml, ModuleWithoutPathOrFiles)
{
    SampleModule sample;
    sample.module.Path.clear();
    DocGenProject settings;
    RecordingSink sink;
    QString page = DocGenHtmlWriter(settings, sink).BuildModule(sample.module, sample.kinds, sample.used);
    EXPECT_TRUE(page.contains(QStringLiteral("<td><a href=\"#file1\">/src/sales/ui/orders.sql</a></td>")));
    EXPECT_FALSE(page.contains(QStringLiteral("Module Primary path:")));
    EXPECT_FALSE(page.contains(QStringLiteral("class=\"note\"")));

    sample.module.Files().Clear();
    sink.calls.clear();
    page = DocGenHtmlWriter(settings, sink).BuildModule(sample.module, sample.kinds, sample.used);
    EXPECT_TRUE(page.contains(QStringLiteral("<td>0</td>")));
    EXPECT_EQ(sink.calls.mid(sink.calls.size() - 5),
              (QStringList{"next", "max 2", "progress 0", "progress 1", "progress 2"}));
}

TEST(DocGenHtml, NamingRules)
{
    struct Case
    {
        bool ownerNames, ownColumn, encapsOwner, encapsObject;
        const char *withColumn, *withoutColumn;
    };
    const Case cases[] = {
        {true, false, true, true, "[dbo].[GetOrders]", "[dbo].[GetOrders]"},
        {true, true, true, true, "[GetOrders]", "[dbo].[GetOrders]"},
        {false, true, true, true, "[GetOrders]", "[GetOrders]"},
        {true, false, false, false, "dbo.GetOrders", "dbo.GetOrders"},
    };
    const auto object = docObject(QStringLiteral("GetOrders"));
    for (const Case &c : cases) {
        DocGenProject settings;
        settings.IncludeOwnerNames = c.ownerNames;
        settings.OwnerInOwnCol = c.ownColumn;
        settings.EncapsOwnerNames = c.encapsOwner;
        settings.EncapsObjects = c.encapsObject;
        const DocGenNames names(settings);
        EXPECT_EQ(names.GetObjectDisplayName(*object, true), QLatin1String(c.withColumn));
        EXPECT_EQ(names.GetObjectDisplayName(*object, false), QLatin1String(c.withoutColumn));
    }

    DocGenModule module;
    module.Path = QStringLiteral("C:\\Src\\Sales\\");
    QString note = QStringLiteral("old");
    EXPECT_EQ(DocGenNames::GetRelativeFileName(module, QStringLiteral("C:\\Src\\Sales\\Orders\\Load.sql"), note),
              QStringLiteral("Orders:Load.sql:"));
    EXPECT_EQ(note, QString());
    EXPECT_EQ(DocGenNames::GetRelativeFileName(module, QStringLiteral("C:\\Src\\Common\\Util.sql"), note),
              QStringLiteral("@Util.sql:"));
    EXPECT_EQ(note, QStringLiteral("Note: this object resides outside the module path!"));
    // Only a path at the start counts.
    EXPECT_EQ(DocGenNames::GetRelativeFileName(module, QStringLiteral("D:\\C:\\Src\\Sales\\x.sql"), note),
              QStringLiteral("@x.sql:"));
    module.Path = QStringLiteral("/src/sales/");
    EXPECT_EQ(DocGenNames::GetRelativeFileName(module, QStringLiteral("/src/sales/a/b.sql"), note),
              QStringLiteral("a:b.sql:"));

    EXPECT_EQ(DocGenHtmlWriter::HtmlEncode(QStringLiteral("a<b & c>d"), true), QStringLiteral("a&lt;b &amp; c&gt;d"));
    EXPECT_EQ(DocGenHtmlWriter::HtmlEncode(QStringLiteral("Say \"hi\""), true), QStringLiteral("Say &quot;hi&quot;"));
    EXPECT_EQ(DocGenHtmlWriter::HtmlEncode(QStringLiteral("a\r\nb\nc\rd"), true), QStringLiteral("a<br>b<br>c\rd"));
    EXPECT_EQ(DocGenHtmlWriter::HtmlEncode(QString(), true), QStringLiteral("&nbsp;"));
    EXPECT_EQ(DocGenHtmlWriter::HtmlEncode(QString(), false), QString());
}

TEST(DocGenHtml, WritingReplacesTheDocumentWholeOrNotAtAll)
{
    QTemporaryDir dir;
    DocGenProject settings;
    settings.GenerateName = dir.filePath(QStringLiteral("doc.html"));
    WriteNewTextFile(settings.GenerateName, QStringLiteral("old"));
    SetReadOnlyFile(settings.GenerateName, true);
    RecordingSink sink;
    DocGenHtmlWriter(settings, sink).WritePage(QStringLiteral("new ä"));
    EXPECT_EQ(ReadTextFile(settings.GenerateName, false), QStringLiteral("new ä"));
    EXPECT_EQ(sink.calls, (QStringList{"next", "max 1", "progress 0", "progress 1", "next"}));

    // A name as long as a name may be is written too (the temporary name beside it is shortened).
    settings.GenerateName = dir.filePath(QString(250, QLatin1Char('d')));
    WriteNewTextFile(settings.GenerateName, QStringLiteral("old"));
    DocGenHtmlWriter(settings, sink).WritePage(QStringLiteral("long"));
    EXPECT_EQ(ReadTextFile(settings.GenerateName, false), QStringLiteral("long"));

    // A write that fails half way (a file-size limit, which binds root too) leaves the old page
    // whole and nothing else beside it.
    settings.GenerateName = dir.filePath(QStringLiteral("big.html"));
    WriteNewTextFile(settings.GenerateName, QStringLiteral("old"));
    {
        const ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isSet());
        EXPECT_THROW(DocGenHtmlWriter(settings, sink).WritePage(QString(10000, QLatin1Char('n'))), KovraError);
    }
    EXPECT_EQ(ReadTextFile(settings.GenerateName, false), QStringLiteral("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

} // namespace
