#include "core/common/modFSO.h"
#include "core/docgen/DocGenProject.h"
#include "core/docgen/DocGenSteps.h"
#include "platform/base/KovraError.h"

#include "support/QtPrinters.h"
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsFile : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("Shop_documents.xml")); }
    void write(const QString &text) { WriteNewTextFile(path(), text); }
    DocGenProject load(const QString &settingsAttributes, const QString &modules = QStringLiteral("<Modules/>"))
    {
        write(QStringLiteral("<ModuleManager><Settings %1/>%2</ModuleManager>").arg(settingsAttributes, modules));
        DocGenProject project;
        EXPECT_EQ(project.LoadDocumentSettings(path()), DocGenLoadResult::Loaded);
        return project;
    }
    QTemporaryDir m_dir;
};

TEST_F(SettingsFile, RoundTripKeepsEveryValue)
{
    DocGenProject saved;
    saved.CurrentModule = QStringLiteral("Sales & <Orders>");
    saved.TemplateName = QStringLiteral("/t/report.dotx");
    saved.GenerateName = QStringLiteral("/out/doc \"1\".html");
    saved.GenerateNameAlt = QStringLiteral("/out/doc.docx");
    saved.DocumentType = QStringLiteral("HTML");
    saved.OptionSelected = 1;
    saved.IncludeModuleSummay = true;
    saved.IncludeOwnerNames = true;
    saved.EncapsObjects = true;
    DocGenModule &first = saved.Modules().Add();
    first.Name = QStringLiteral("Sales");
    first.Project = QStringLiteral("Shop");
    first.CreatedBy = QStringLiteral("anna");
    first.CreatedOn = QStringLiteral("last week");
    first.Description = QStringLiteral("line one\r\nline two");
    first.DevelopedBy = QStringLiteral("team ä");
    first.Path = QStringLiteral("/src/sales/");
    first.Files().Add(QStringLiteral("/src/sales/a.sql"));
    first.Files().Add(QStringLiteral("/src/sales/b.sql"));
    saved.Modules().Add().Name = QStringLiteral("Empty");
    saved.SaveDocumentSettings(path());

    const QString text = ReadTextFile(path(), false);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Module name=\"Empty\" project=\"\" createdby=\"\" createdon=\"\">"
                                             "<Description></Description><DevelopedBy></DevelopedBy>"
                                             "<PrimaryPath></PrimaryPath></Module>")))
        << text.toStdString();

    DocGenProject loaded;
    ASSERT_EQ(loaded.LoadDocumentSettings(path()), DocGenLoadResult::Loaded);
    EXPECT_EQ(loaded.CurrentModule, saved.CurrentModule);
    EXPECT_EQ(loaded.TemplateName, saved.TemplateName);
    EXPECT_EQ(loaded.GenerateName, saved.GenerateName);
    EXPECT_EQ(loaded.GenerateNameAlt, saved.GenerateNameAlt);
    EXPECT_EQ(loaded.DocumentType, saved.DocumentType);
    EXPECT_EQ(loaded.OptionSelected, 1);
    EXPECT_TRUE(loaded.IncludeModuleSummay);
    EXPECT_FALSE(loaded.IncludeModuleSummayPerFile);
    EXPECT_TRUE(loaded.IncludeOwnerNames);
    EXPECT_FALSE(loaded.EncapsOwnerNames);
    EXPECT_TRUE(loaded.EncapsObjects);
    EXPECT_FALSE(loaded.OwnerInOwnCol);
    ASSERT_EQ(loaded.Modules().Count(), 2);
    const DocGenModule &back = loaded.Modules().Item(1);
    EXPECT_EQ(back.Name, QStringLiteral("Sales"));
    EXPECT_EQ(back.Project, QStringLiteral("Shop"));
    EXPECT_EQ(back.CreatedBy, QStringLiteral("anna"));
    EXPECT_EQ(back.CreatedOn, QStringLiteral("last week"));
    // The line break survives (as CR LF or, after XML end-of-line handling, as LF).
    EXPECT_EQ(QString(back.Description).remove(QLatin1Char('\r')), QStringLiteral("line one\nline two"));
    EXPECT_EQ(back.DevelopedBy, QStringLiteral("team ä"));
    EXPECT_EQ(back.Path, QStringLiteral("/src/sales/"));
    ASSERT_EQ(back.Files().Count(), 2);
    EXPECT_EQ(back.Files().Item(2).FileName(), QStringLiteral("/src/sales/b.sql"));
    EXPECT_EQ(loaded.Modules().Item(2).Index, 2);
    EXPECT_EQ(loaded.Modules().Item(2).Files().Count(), 0);
}

TEST_F(SettingsFile, ReadRules)
{
    struct Case
    {
        const char *attributes;
        qint32 option;
        bool summary;
        QString currentModule;
    };
    const Case cases[] = {
        {"option=\"0\"", 2, false, {}},
        {"option=\"4\"", 2, false, {}},
        {"option=\"two\"", 2, false, {}},
        {"option=\"3\"", 3, false, {}},
        {"option=\"1\"", 1, false, {}},
        {"showsummary=\"YES\"", 2, true, {}},
        {"showsummary=\"true\"", 2, false, {}},
        {"showsummary=\"1\"", 2, false, {}},
        {"showsummary=\"\"", 2, false, {}},
        {"CurrModule=\"Sales\" unknown=\"x\"", 2, false, QStringLiteral("Sales")},
    };
    for (const Case &c : cases) {
        const DocGenProject project = load(QLatin1String(c.attributes));
        EXPECT_EQ(project.OptionSelected, c.option) << c.attributes;
        EXPECT_EQ(project.IncludeModuleSummay, c.summary) << c.attributes;
        EXPECT_EQ(project.CurrentModule, c.currentModule) << c.attributes;
    }
}

TEST_F(SettingsFile, FilesAreDeduplicatedWithoutRegardToCase)
{
    const DocGenProject project =
        load(QString(), QStringLiteral("<Modules><Module NAME=\"M\"><File>/a/X.sql</File><File>/a/x.SQL</File>"
                                       "<File>/a/y.sql</File></Module></Modules>"));
    ASSERT_EQ(project.Modules().Count(), 1);
    EXPECT_EQ(project.Modules().Item(1).Name, QStringLiteral("M"));
    ASSERT_EQ(project.Modules().Item(1).Files().Count(), 2);
    EXPECT_EQ(project.Modules().Item(1).Files().Item(1).FileName(), QStringLiteral("/a/X.sql"));
}

TEST_F(SettingsFile, MissingForeignAndBrokenFilesChangeNothing)
{
    DocGenProject project;
    project.Modules().Add().Name = QStringLiteral("kept");
    project.GenerateName = QStringLiteral("kept.html");
    EXPECT_EQ(project.LoadDocumentSettings(path()), DocGenLoadResult::Missing);

    write(QStringLiteral("<Other><Settings generatename=\"x\"/><Modules/></Other>"));
    EXPECT_EQ(project.LoadDocumentSettings(path()), DocGenLoadResult::NotSettings);

    const QString broken = QStringLiteral("<ModuleManager><Settings generatename=\"x\"><Modules>");
    write(broken);
    EXPECT_EQ(project.LoadDocumentSettings(path()), DocGenLoadResult::Unreadable);
    EXPECT_EQ(project.GenerateName, QStringLiteral("kept.html"));
    ASSERT_EQ(project.Modules().Count(), 1);

    // The broken file may still hold the user's modules: saving refuses to replace it.
    EXPECT_THROW(project.SaveDocumentSettings(path()), KovraError);
    EXPECT_EQ(ReadTextFile(path(), false), broken);
}

TEST_F(SettingsFile, SettingsWithoutModulesEmptyTheModuleList)
{
    write(QStringLiteral("<ModuleManager><Settings generatename=\"g.html\"/></ModuleManager>"));
    DocGenProject project;
    project.Modules().Add();
    EXPECT_EQ(project.LoadDocumentSettings(path()), DocGenLoadResult::Loaded);
    EXPECT_EQ(project.GenerateName, QStringLiteral("g.html"));
    EXPECT_EQ(project.Modules().Count(), 0);
}

TEST(DocGenSettingsName, ProjectNameIsMadeSafe)
{
    EXPECT_EQ(DocGenProject::SettingsFileName(QStringLiteral("/u"), QStringLiteral("Shop")),
              QStringLiteral("/u/Shop_documents.xml"));
    EXPECT_EQ(DocGenProject::SettingsFileName(QStringLiteral("/u"), QStringLiteral("../a/b\\c\n")),
              QStringLiteral("/u/_._a_b_c__documents.xml"));
}

TEST(DocGenModules, PositionsFollowTheList)
{
    DocGenModules modules;
    modules.Add().Name = QStringLiteral("a");
    modules.Add().Name = QStringLiteral("b");
    modules.Add().Name = QStringLiteral("c");
    modules.Remove(2);
    EXPECT_EQ(modules.Item(2).Name, QStringLiteral("c"));
    EXPECT_EQ(modules.Item(2).Index, 2);
    EXPECT_THROW(modules.Item(3), KovraError);
    modules.Clear();
    EXPECT_EQ(modules.Add().Index, 1);
}

TEST(DocGenFileRecord, NameParts)
{
    struct Case
    {
        const char *fileName, *path, *name, *extension;
    };
    const Case cases[] = {
        {"C:\\src\\app\\main.cpp", "C:\\src\\app\\", "main.cpp", "cpp"},
        {"README", "", "README", "README"},
        {"C:\\a.b\\readme", "C:\\a.b\\", "readme", "readme"},
        {"/data/.profile", "/data/", ".profile", "profile"},
        {"/src/x.tar.gz", "/src/", "x.tar.gz", "gz"},
    };
    for (const Case &c : cases) {
        const DocGenFile file(QString::fromUtf8(c.fileName));
        EXPECT_EQ(file.Path(), QString::fromUtf8(c.path)) << c.fileName;
        EXPECT_EQ(file.Name(), QString::fromUtf8(c.name)) << c.fileName;
        EXPECT_EQ(file.Extenstion(), QString::fromUtf8(c.extension)) << c.fileName;
    }
}

TEST(DocGenFileRecord, ReadingOrderWalk)
{
    DocGenFile file(QStringLiteral("/a.sql"));
    EXPECT_EQ(file.FoundDetailsGetNext(0, 0), nullptr);
    auto a = std::make_shared<DocGenObject>();
    auto b = std::make_shared<DocGenObject>();
    const std::tuple<int, int, DocGenObjectPtr> entries[] = {{5, 80, a}, {2, 30, a}, {5, 60, a}, {5, 60, b}};
    for (const auto &[line, position, object] : entries) {
        DocGenFileFound &found = file.AddFoundDetails();
        found.FoundAt = line;
        found.CharPosiInContent = position;
        found.ObjectFound = object;
        file.AddFoundUnique(object);
    }
    QList<std::pair<int, int>> walked;
    for (auto *f = file.FoundDetailsGetNext(0, 0); f; f = file.FoundDetailsGetNext(f->FoundAt, f->CharPosiInContent))
        walked << std::pair{f->FoundAt, f->CharPosiInContent};
    EXPECT_EQ(walked, (QList<std::pair<int, int>>{{2, 30}, {5, 60}, {5, 80}}));

    // The documents list every reference, also two at the same place, in the order added.
    const auto order = file.ReadingOrder();
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order[1]->ObjectFound, a);
    EXPECT_EQ(order[2]->ObjectFound, b);
    EXPECT_EQ(order[3]->CharPosiInContent, 80);
    EXPECT_EQ(file.FoundUniqueCount(), 2);
    file.FoundClear();
    EXPECT_EQ(file.FoundCount(), 0);
    EXPECT_EQ(file.FoundUniqueCount(), 0);
}

TEST(DocGenStepList, LinesAndPercentages)
{
    QList<DocGenKind> kinds;
    for (const char *key : {"StoredProcedures", "UserDefinedFunctions", "Views", "Triggers"})
        kinds << DocGenKind{QLatin1String(key), QLatin1String(key), QLatin1String(key), {}};
    DocGenSteps steps;
    steps.Build(kinds, DocGenSteps::RunKind::Complete, false);
    EXPECT_EQ(steps.Lines().size(), 10);
    steps.Build(kinds, DocGenSteps::RunKind::Module, false);
    EXPECT_EQ(steps.Lines().size(), 11);
    steps.Build(kinds, DocGenSteps::RunKind::Module, true);
    ASSERT_EQ(steps.Lines().size(), 15);
    EXPECT_EQ(steps.Lines()[4].Text, QStringLiteral("Step 5 - Find all StoredProcedures used in Module "));
    EXPECT_EQ(steps.Lines()[4].Key, QStringLiteral("FINDOBJECTS-StoredProcedures"));
    EXPECT_EQ(steps.Lines()[0].Status, QStringLiteral("Not Started"));

    steps.NextStep();
    steps.SetDocStepMax(25);
    steps.SetDocStepProgress(0, QString());
    EXPECT_EQ(steps.Lines()[0].Status, QStringLiteral("Progress: 0%"));
    EXPECT_EQ(steps.Lines()[0].Picture, DocGenSteps::Image::Arrow);
    steps.SetDocStepMax(3);
    steps.SetDocStepProgress(1, QString());
    EXPECT_EQ(steps.Lines()[0].Status, QStringLiteral("Progress: 33%"));
    steps.SetDocStepProgress(2, QStringLiteral("rows"));
    EXPECT_EQ(steps.BarCaption(), QStringLiteral("rows: 67%"));
    steps.SetDocStepProgress(4, QString());
    EXPECT_EQ(steps.Lines()[0].Status, QStringLiteral("Progress: 133%"));
    EXPECT_EQ(steps.BarPosition(), 2);
    EXPECT_EQ(DocGenSteps::PercentText(5, 0), QStringLiteral("0%"));

    while (steps.CurrentStep() < steps.Lines().size())
        steps.NextStep();
    steps.SetDocStepMax(1);
    EXPECT_EQ(steps.Lines().last().Status, QStringLiteral("Not Started")); // the last line is never "Initialising"
    EXPECT_EQ(steps.Lines().last().Picture, DocGenSteps::Image::None);
    steps.NextStep();
    EXPECT_EQ(steps.Lines().last().Status, QStringLiteral("Completed"));
    EXPECT_EQ(steps.Lines()[0].Picture, DocGenSteps::Image::Tick);
}

} // namespace
