#include "app/docgen/frmDocumentGenerationStart.h"
#include "app/docgen/frmModuleMaint.h"
#include "app/routes/WindowRoutes.h"
#include "core/common/modFSO.h"
#include "core/jobs/JobStepList.h"
#include "core/objects/ObjectModelFixture.h"
#include "platform/docx/DocxPackage.h"
#include "platform/localdb/LocalDb.h"
#include "support/QtPrinters.h"
#include "support/ServerHold.h"
#include "support/StoreMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

class DocGenWindows : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        exec(QStringLiteral("CREATE PROCEDURE dbo.GetOrders @id int, @Name nvarchar(100) = NULL, @Code nchar(3) = NULL, "
                            "@Note nvarchar(max) = NULL AS SELECT @id"));
        exec(QStringLiteral("CREATE VIEW dbo.vwCustomers AS SELECT 1 AS CustomerID"));
    }

    template <typename T> static T *child(QWidget *parent, const char *name)
    {
        T *widget = parent->findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static void click(QWidget *parent, const char *name)
    {
        QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton);
    }
    QStringList messageTitles()
    {
        QStringList titles;
        for (const auto &m : m_ui->messages())
            titles << m.title;
        return titles;
    }
    bool progressWindowOpen() const
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmDocumentGenerationProgress") && w->isVisible())
                return true;
        }
        return false;
    }
    static QWidget *progressWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmDocumentGenerationProgress") && w->isVisible())
                return w;
        return nullptr;
    }
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("user/Shop_documents.xml")); }

    QTemporaryDir m_out;
};

TEST_F(DocGenWindows, FirstOpeningOffersHtmlAndTheCompleteDocument)
{
    {
        frmDocumentGenerationStart dialog(*m_db);
        auto *types = child<QComboBox>(&dialog, "cboType");
        ASSERT_EQ(types->count(), 2);
        EXPECT_EQ(types->currentText(), QStringLiteral("HTML"));
        EXPECT_EQ(types->itemText(1), QStringLiteral("Microsoft Word"));
        EXPECT_TRUE(child<QWidget>(&dialog, "fraError")->isHidden());
        EXPECT_FALSE(child<QLineEdit>(&dialog, "txtTemplate")->isEnabled());
        EXPECT_TRUE(child<QRadioButton>(&dialog, "optComplete")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(&dialog, "chkObjectSummary")->isEnabled());
        EXPECT_FALSE(child<QCheckBox>(&dialog, "chkEncapsulateOwner")->isEnabled());
        EXPECT_EQ(child<QComboBox>(&dialog, "cboModules")->currentText(), QStringLiteral("-- Select a Module --"));
        QTest::mouseClick(child<QCheckBox>(&dialog, "chkOwnerNames"), Qt::LeftButton);
        EXPECT_TRUE(child<QCheckBox>(&dialog, "chkEncapsulateOwner")->isEnabled());

        // Each output type remembers its own file name.
        auto *name = child<QLineEdit>(&dialog, "txtDocumentName");
        name->setText(QStringLiteral("/out/doc.html"));
        types->setCurrentIndex(1);
        EXPECT_EQ(name->text(), QString());
        EXPECT_TRUE(child<QLineEdit>(&dialog, "txtTemplate")->isEnabled());
        name->setText(QStringLiteral("/out/doc.docx"));
        types->setCurrentIndex(0);
        EXPECT_EQ(name->text(), QStringLiteral("/out/doc.html"));
        dialog.show();
        click(&dialog, "cmdClose");
    }
    DocGenProject saved;
    ASSERT_EQ(saved.LoadDocumentSettings(settingsFile()), DocGenLoadResult::Loaded);
    EXPECT_EQ(saved.DocumentType, QStringLiteral("HTML"));
    EXPECT_EQ(saved.GenerateName, QStringLiteral("/out/doc.html"));
    EXPECT_EQ(saved.GenerateNameAlt, QStringLiteral("/out/doc.docx"));
}

TEST_F(DocGenWindows, TheRunGoesOnOffTheWindowsThreadAndCancelWritesNothing)
{
    const QString output = m_out.filePath(QStringLiteral("doc.html"));
    frmDocumentGenerationStart dialog(*m_db);
    dialog.show();
    child<QLineEdit>(&dialog, "txtDocumentName")->setText(output);
    // Every command of the run now waits; the progress window must go on turning meanwhile.
    ServerHold hold;
    bool sawProgress = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *w = progressWindow();
        if (!w)
            return;
        poll.stop();
        auto *steps = qobject_cast<JobStepList *>(child<QTreeView>(w, "lvwSteps")->model());
        ASSERT_NE(steps, nullptr);
        // The run waits at its first command; the window goes on turning and shows the step.
        EXPECT_TRUE(turnsWhileHeld([this] { return progressWindowOpen(); }))
            << "the progress window's events went on while the run waited";
        sawProgress =
            QTest::qWaitFor([steps] { return steps->StepStatus(0) != QStringLiteral("Not Started"); }, 20000);
        if (const QString folder = qEnvironmentVariable("KOVRA_SHOTS"); !folder.isEmpty())
            w->grab().save(QDir(folder).filePath(QStringLiteral("docgen-running.png")));
        click(w, "cmdCancel");
        EXPECT_FALSE(child<QPushButton>(w, "cmdCancel")->isEnabled());
    });
    poll.start();
    click(&dialog, "cmdGenerate"); // returns when the progress window has closed
    hold.release();
    EXPECT_TRUE(sawProgress);
    EXPECT_FALSE(progressWindowOpen());
    EXPECT_TRUE(m_ui->messages().isEmpty()) << messageTitles().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(FileExists(output));
}

TEST_F(DocGenWindows, GenerateFromTheStartDialog)
{
    const QString output = m_out.filePath(QStringLiteral("doc.html"));
    {
        frmDocumentGenerationStart dialog(*m_db);
        dialog.show();
        child<QLineEdit>(&dialog, "txtDocumentName")->setText(output);
        click(&dialog, "cmdGenerate"); // returns when the progress window has closed
        EXPECT_FALSE(progressWindowOpen());
        ASSERT_EQ(m_ui->messages().size(), 1);
        EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Document has been successfully generated!"));
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Document Generated"));
        const QString html = ReadTextFile(output, false);
        EXPECT_TRUE(html.contains(QStringLiteral("<td>GetOrders</td>")));
        // Parameter types as declared: characters, not the catalogue's bytes.
        for (const char *type : {">nvarchar(100)<", ">nchar(3)<", ">nvarchar(max)<"})
            EXPECT_TRUE(html.contains(QLatin1String(type))) << type;
        EXPECT_FALSE(html.contains(QStringLiteral("nvarchar(200)")));
        EXPECT_FALSE(html.contains(QStringLiteral("(-1)")));

        // Generating again asks before it replaces the document; No starts nothing.
        m_ui->answerMsgBox(Msg::No);
        click(&dialog, "cmdGenerate");
        EXPECT_EQ(messageTitles(), (QStringList{"Document Generated", "Overwrite File?"}));
        click(&dialog, "cmdClose");
    }
    DocGenProject saved;
    ASSERT_EQ(saved.LoadDocumentSettings(settingsFile()), DocGenLoadResult::Loaded);
    EXPECT_EQ(saved.GenerateName, output);
    EXPECT_EQ(saved.DocumentType, QStringLiteral("HTML"));
    EXPECT_EQ(saved.OptionSelected, 2);
}

// A store error the run's reload meets on its worker is recorded there and shown by the window
// once, when the run has ended, before the run's own message.
TEST_F(DocGenWindows, StoreErrorsMetByTheRunAreShownWhenItHasEnded)
{
    const auto [oldId, newId] = stageRefusedMove(QStringLiteral("P_moved"));
    m_ui->clear();
    const QString output = m_out.filePath(QStringLiteral("doc.html"));
    frmDocumentGenerationStart dialog(*m_db);
    dialog.show();
    child<QLineEdit>(&dialog, "txtDocumentName")->setText(output);
    click(&dialog, "cmdGenerate"); // returns when the progress window has closed
    EXPECT_EQ(messageTitles(), (QStringList{"Could not Rename Item", "Document Generated"}));
    EXPECT_TRUE(
        IsRefusedRename(m_ui->messages().value(0), oldId + QStringLiteral(".sp"), newId + QStringLiteral(".sp")));
    EXPECT_TRUE(FileExists(output));
}

TEST_F(DocGenWindows, AnErrorEndsTheRunWithTheAbortMessage)
{
    const QString output = m_out.filePath(QStringLiteral("no such folder/doc.html"));
    frmDocumentGenerationStart dialog(*m_db);
    dialog.show();
    child<QLineEdit>(&dialog, "txtDocumentName")->setText(output);
    click(&dialog, "cmdGenerate");
    EXPECT_FALSE(progressWindowOpen());
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Document Generation Aborted"));
    EXPECT_TRUE(m_ui->lastMessage().text.startsWith(QStringLiteral("An error occured: ")));
    EXPECT_TRUE(m_ui->lastMessage().text.endsWith(QStringLiteral("\n\nDocument could not be generated!")));
    EXPECT_FALSE(FileExists(output));
}

TEST_F(DocGenWindows, ModuleDocumentOfAStoredModule)
{
    const QString source = m_out.filePath(QStringLiteral("main.sql"));
    WriteNewTextFile(source, QStringLiteral("exec GetOrders 1"));
    DocGenProject stored;
    stored.CurrentModule = QStringLiteral("app");
    stored.OptionSelected = DocGenProject::ModuleDocument;
    stored.DocumentType = QStringLiteral("WORD");
    stored.GenerateName = m_out.filePath(QStringLiteral("module.docx"));
    DocGenModule &module = stored.Modules().Add();
    module.Name = QStringLiteral("App");
    module.Path = m_out.path() + QLatin1Char('/');
    module.Files().Add(source);
    module.Files().Add(m_out.filePath(QStringLiteral("gone.sql")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("user")));
    stored.SaveDocumentSettings(settingsFile());

    frmDocumentGenerationStart dialog(*m_db);
    dialog.show();
    EXPECT_EQ(child<QComboBox>(&dialog, "cboModules")->currentText(), QStringLiteral("App"));
    EXPECT_TRUE(child<QRadioButton>(&dialog, "optModule")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dialog, "chkObjectSummary")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(&dialog, "txtDocumentName")->text(), stored.GenerateName);
    // With the summary of the objects used, which lists their parameters.
    ASSERT_FALSE(child<QCheckBox>(&dialog, "chkObjectSummary")->isChecked());
    QTest::mouseClick(child<QCheckBox>(&dialog, "chkObjectSummary"), Qt::LeftButton);
    click(&dialog, "cmdGenerate");
    EXPECT_EQ(messageTitles(), (QStringList{"Continue Anyway?", "Document Generated"}));
    const QString document =
        QString::fromUtf8(DocxPackage::ReadPackage(stored.GenerateName).value(QStringLiteral("word/document.xml")));
    EXPECT_TRUE(document.contains(QStringLiteral(">GetOrders<"))) << document.toStdString();
    EXPECT_TRUE(document.contains(QStringLiteral(">Files used by Module<")));
    EXPECT_TRUE(document.contains(QStringLiteral(">nvarchar(100)<"))) << "parameter types as declared";
    EXPECT_FALSE(document.contains(QStringLiteral("nvarchar(200)")));
}

TEST_F(DocGenWindows, ModuleDialogChecksBeforeItStores)
{
    DocGenProject project;
    frmModuleMaint dialog(project, -1);
    dialog.show();
    struct Step
    {
        std::function<void()> change;
        const char *message;
    };
    const QString existing = m_out.filePath(QStringLiteral("a.sql"));
    WriteNewTextFile(existing, QStringLiteral("x"));
    const Step steps[] = {
        {[&] { child<QLineEdit>(&dialog, "txtName")->setText(QStringLiteral("  ")); }, "Module Name is missing!"},
        {[&] { child<QLineEdit>(&dialog, "txtName")->setText(QStringLiteral(" Sales")); },
         "Primary module path is missing!"},
        {[&] { child<QLineEdit>(&dialog, "txtPath")->setText(m_out.filePath(QStringLiteral("nope"))); },
         "The specified Primary module path does not exist!"},
        {[&] { child<QLineEdit>(&dialog, "txtPath")->setText(m_out.path()); }, "At least one File must be specified!"},
        {[&] {
             dialog.AddFiles({existing, existing.toUpper(), m_out.filePath(QStringLiteral("missing.sql"))});
             m_ui->answerMsgBox(Msg::No);
         },
         "Some of the files listed do not exist! Would you like to save the modules details anyway?"},
    };
    for (const Step &step : steps) {
        m_ui->clear();
        step.change();
        click(&dialog, "cmdOK");
        ASSERT_EQ(m_ui->messages().size(), 1) << step.message;
        EXPECT_EQ(m_ui->lastMessage().text, QLatin1String(step.message));
        EXPECT_EQ(project.Modules().Count(), 0);
    }
    auto *files = child<QTreeView>(&dialog, "lvwFiles");
    ASSERT_EQ(files->model()->rowCount(), 2); // the upper-case copy was not added
    const auto selected = files->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 1);
    click(&dialog, "cmdRemove");
    m_ui->clear();
    click(&dialog, "cmdOK");
    EXPECT_TRUE(m_ui->messages().isEmpty());
    ASSERT_EQ(project.Modules().Count(), 1);
    EXPECT_EQ(project.Modules().Item(1).Name, QStringLiteral(" Sales"));
    EXPECT_EQ(project.Modules().Item(1).Files().Count(), 1);
}

TEST_F(DocGenWindows, CancelAsksBeforeChangesAreLost)
{
    DocGenProject project;
    project.Modules().Add().Name = QStringLiteral("Kept");
    frmModuleMaint dialog(project, 1);
    dialog.show();
    child<QLineEdit>(&dialog, "txtName")->setText(QStringLiteral("Changed"));
    m_ui->answerMsgBox(Msg::No);
    click(&dialog, "cmdCancel");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Discard Changes?"));
    click(&dialog, "cmdCancel");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Stored());
    EXPECT_EQ(project.Modules().Item(1).Name, QStringLiteral("Kept"));
}

TEST(DocGenRoute, TheMainWindowReachesTheStartDialog)
{
    EXPECT_TRUE(bool(MakeWindowRoutes().StartDocumentGeneration));
}

} // namespace
