#include "DocGenFixtures.h"
#include "core/common/modFSO.h"
#include "core/docgen/DocGenScanner.h"
#include "platform/base/KovraError.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

DocGenObjectPtr object(const QString &name, const QString &owner = QStringLiteral("dbo"))
{
    return docObject(name, owner);
}

// The references one text gives for one object: "line:position:start:end:snippet" each.
QStringList scan(const QString &text, const QList<DocGenObjectPtr> &objects)
{
    const DocGenScanner scanner({DocGenKind{QStringLiteral("StoredProcedures"), {}, {}, objects}});
    DocGenFile file(QStringLiteral("/x.sql"));
    scanner.Record(file, text, scanner.FindInText(text));
    QStringList out;
    for (qint32 i = 1; i <= file.FoundCount(); ++i) {
        const DocGenFileFound &f = file.FoundDetails(i);
        out << QStringLiteral("%1:%2:%3:%4:%5")
                   .arg(f.FoundAt)
                   .arg(f.CharPosiInContent)
                   .arg(f.PositionStart)
                   .arg(f.PositionEnd)
                   .arg(f.FoundString);
    }
    return out;
}

TEST(DocGenReferenceScanner, FormsDelimitersAndCase)
{
    struct Case
    {
        const char *text;
        QStringList expected;
    };
    const Case cases[] = {
        {"exec GetOrders 5", {"1:6:5:15:exec GetOrders 5"}},
        {"exec GetOrdersX", {}},
        {"exec GetOrders(", {}},
        {"exec xGetOrders", {}},
        {"EXEC GETORDERS", {"1:6:5:15:EXEC GETORDERS"}},
        {"[dbo].[GetOrders]", {"1:1:0:18:[dbo].[GetOrders]"}},
        {"x dbo.GetOrders;", {"1:3:2:16:x dbo.GetOrders;"}},
        {"x dbo.[GetOrders]", {"1:3:2:18:x dbo.[GetOrders]"}},
        {"x [dbo].GetOrders}", {"1:3:2:18:x [dbo].GetOrders}"}},
        {"x [GetOrders],", {"1:3:2:14:x [GetOrders],"}},
        {"x sales.GetOrders", {}},
        {"x [GetOrders].y", {}},
        {"'GetOrders'\t\"GetOrders\"",
         {"1:2:1:11:'GetOrders'\t\"GetOrders\"", "1:14:13:23:'GetOrders'\t\"GetOrders\""}},
        {"a\r\nb\rc\n  GetOrders", {"3:10:9:19:a\r\nb\rc\n  GetOrders"}},
        {"GetOrders", {"1:1:0:10:GetOrders"}},
    };
    for (const Case &c : cases) {
        QStringList expected;
        for (const auto &e : c.expected)
            expected << e;
        EXPECT_EQ(scan(QString::fromUtf8(c.text), {object(QStringLiteral("GetOrders"))}), expected) << c.text;
    }
}

TEST(DocGenReferenceScanner, SnippetsAroundLaterMatches)
{
    // A 6-character name at position 40 of a 100-character text.
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QChar(u'a' + i % 26);
    text.replace(38, 8, QStringLiteral(" Orders "));
    const QStringList found = scan(text, {object(QStringLiteral("Orders"))});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], QStringLiteral("1:40:23:30:...") + text.mid(19, 46) + QStringLiteral("..."));

    EXPECT_EQ(DocGenScanner::GetContextSnippet(QStringLiteral("abc"), 1, 3), QStringLiteral("abc"));
    EXPECT_EQ(DocGenScanner::CountLines(QString()), 0);
    EXPECT_EQ(DocGenScanner::CountLines(QStringLiteral("a\nb\n")), 3);
    EXPECT_TRUE(DocGenScanner::IsDelimiter(-1));
    EXPECT_FALSE(DocGenScanner::IsDelimiter('('));
}

TEST(DocGenReferenceScanner, NamesWithSpacesAndEqualNamesOfTwoOwners)
{
    const auto spaced = object(QStringLiteral("Order Details"));
    EXPECT_EQ(scan(QStringLiteral("select * from [dbo].[order details] x"), {spaced}),
              QStringList{QStringLiteral("1:15:14:36:select * from [dbo].[order details] x")});

    const auto dboOrders = object(QStringLiteral("Orders"));
    const auto salesOrders = object(QStringLiteral("Orders"), QStringLiteral("sales"));
    EXPECT_EQ(scan(QStringLiteral("Orders sales.Orders"), {dboOrders, salesOrders}),
              (QStringList{QStringLiteral("1:1:0:7:Orders sales.Orders"), QStringLiteral("1:1:0:7:Orders sales.Orders"),
                           QStringLiteral("1:8:7:20:Orders sales.Orders")}));
}

TEST(DocGenReferenceScanner, ModuleSearchRecordsFilesAndUsedObjects)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.sql"));
    const QString b = dir.filePath(QStringLiteral("b.sql"));
    WriteNewTextFile(a, QStringLiteral("exec Two\nexec One; exec One"));
    WriteNewTextFile(b, QStringLiteral("select * from vwThree, One"));
    const auto one = object(QStringLiteral("One"));
    const auto two = object(QStringLiteral("Two"));
    const auto three = object(QStringLiteral("vwThree"));
    const QList<DocGenKind> kinds{{QStringLiteral("StoredProcedures"), {}, {}, {one, two}},
                                  {QStringLiteral("UserDefinedFunctions"), {}, {}, {}},
                                  {QStringLiteral("Views"), {}, {}, {three}}};
    DocGenModule module;
    module.Files().Add(a);
    module.Files().Add(b);
    module.Files().Add(dir.filePath(QStringLiteral("missing.sql")));
    module.Files().Item(1).AddFoundDetails(); // cleared by each search

    for (int threads : {1, 3}) {
        RecordingSink sink;
        const DocGenUsedObjects used = DocGenScanner::SearchModule(module, kinds, sink, threads);
        EXPECT_EQ(sink.calls, (QStringList{"next", "max 2", "progress 0", "next", "max 1", "progress 1", "next",
                                           "max 1", "progress 0"}));
        ASSERT_EQ(used.size(), 3);
        EXPECT_EQ(used[0], (QList<DocGenObjectPtr>{one, two})) << threads;
        EXPECT_TRUE(used[1].isEmpty());
        EXPECT_EQ(used[2], QList<DocGenObjectPtr>{three}) << threads;

        const DocGenFile &fileA = module.Files().Item(1);
        ASSERT_EQ(fileA.FoundCount(), 3);
        EXPECT_EQ(fileA.FoundDetails(1).ObjectFound, one); // recorded object by object
        EXPECT_EQ(fileA.FoundDetails(3).ObjectFound, two);
        EXPECT_EQ(fileA.FoundUniqueCount(), 2);
        EXPECT_EQ(fileA.ReadingOrder().first()->ObjectFound, two);
        EXPECT_EQ(module.Files().Item(2).FoundCount(), 2);
        EXPECT_EQ(module.Files().Item(3).FoundCount(), 0);
    }

    RecordingSink sink;
    sink.cancel = true;
    EXPECT_THROW(DocGenScanner::SearchModule(module, kinds, sink), DocGenCancelled);
}

} // namespace
