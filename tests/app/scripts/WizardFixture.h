#pragma once

#include "app/scripts/frmScriptCreator.h"
#include "core/jobs/JobStepList.h"
#include "platform/localdb/LocalDb.h"
#include "core/scripts/ScriptFixture.h"
#include "support/LayoutChecks.h"
#include "support/QtPrinters.h"
#include "support/RecordingMainServices.h"
#include "support/ServerHold.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

// The script wizard on the object-model project ("Shop" and "$/Db"), shown offscreen. Its
// settings file lives in the database object's side-file folder.
class WizardFixture : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        m_services = std::make_unique<RecordingMainServices>(m_db.get());
    }
    void TearDown() override
    {
        m_hold.reset();
        m_wizard.reset();
        ScriptFixture::TearDown();
    }

    frmScriptCreator &open()
    {
        m_wizard = std::make_unique<frmScriptCreator>(*m_services);
        m_wizard->setSaveFileDialog(
            [this](QWidget *, const QString &, const QString &, const QString &) { return m_chosenFile; });
        m_wizard->show();
        return *m_wizard;
    }

    template <typename W> W *find(const char *name)
    {
        W *w = m_wizard->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Clicks the button and, as a user watching the progress page, waits until the search or the
    // script writing it started has ended (its job runs off the window's thread).
    void click(const char *button)
    {
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_wizard->isIdle(), 30000);
    }
    int page() const { return m_wizard->currentId(); }
    QString lastMessage() { return m_ui->messages().isEmpty() ? QString() : m_ui->lastMessage().text; }
    QString settingsFile() const { return m_db->UserFolder() + QStringLiteral("/Shop_scripts.xml"); }
    QString scriptFile() const { return m_dir.filePath(QStringLiteral("deploy.sql")); }

    // Starts the search or the writing behind the button with the server's commands held, so that
    // it is still running when the wizard has shown its first progress; the window's event loop
    // must turn meanwhile.
    void startHeld(const char *button)
    {
        // The hold begins as the wizard turns to its progress page, just before the work starts:
        // a check the button runs first (the other database's connection) goes through unheld.
        const QMetaObject::Connection holdAtProgress =
            QObject::connect(m_wizard.get(), &QWizard::currentIdChanged, [this](int id) {
                if (id == frmScriptCreator::fraProgress && !m_hold)
                    m_hold.emplace();
            });
        QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton);
        EXPECT_TRUE(turnsWhileHeld([this] { return !m_wizard->isIdle(); }));
        QObject::disconnect(holdAtProgress);
        QTRY_VERIFY_WITH_TIMEOUT(m_wizard->steps().rowCount() > 0 &&
                                     m_wizard->steps().StepStatus(0) != QStringLiteral("Not Started"),
                                 20000);
    }
    // Answers Yes to "Are you sure?" and waits until the interrupted wizard has closed.
    void interrupt()
    {
        m_ui->answerMsgBox(Msg::Yes);
        QTest::mouseClick(find<QAbstractButton>("cmdCancel"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_wizard->isVisible(), 20000);
        m_hold.reset();
    }

    std::unique_ptr<RecordingMainServices> m_services;
    std::unique_ptr<frmScriptCreator> m_wizard;
    std::optional<ServerHold> m_hold;
    QString m_chosenFile;
};
