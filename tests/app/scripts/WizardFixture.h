#pragma once

#include "app/scripts/frmScriptCreator.h"
#include "core/scripts/ScriptFixture.h"
#include "support/LayoutChecks.h"
#include "support/QtPrinters.h"
#include "support/RecordingMainServices.h"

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
    void click(const char *button) { QTest::mouseClick(find<QAbstractButton>(button), Qt::LeftButton); }
    int page() const { return m_wizard->currentId(); }
    QString lastMessage() { return m_ui->messages().isEmpty() ? QString() : m_ui->lastMessage().text; }
    QString settingsFile() const { return m_db->UserFolder() + QStringLiteral("/Shop_scripts.xml"); }
    QString scriptFile() const { return m_dir.filePath(QStringLiteral("deploy.sql")); }

    std::unique_ptr<RecordingMainServices> m_services;
    std::unique_ptr<frmScriptCreator> m_wizard;
    QString m_chosenFile;
};
