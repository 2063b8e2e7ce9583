#pragma once

#include "app/projects/frmProjectDetails.h"
#include "core/database/KOVRADatabase.h"
#include "core/projects/KOVRAProject.h"
#include "platform/dataaccess/ScopedDataHome.h"
#include "platform/localdb/LocalDb.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"
#include "platform/versionstore/VssDatabase.h"
#include "platform/versionstore/VssStoreAdmin.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// The wizard on real fixtures: a private embedded server with the database "Sales" and the login
// "anna", a temporary version store with the user "anna" and the project "$/Sales", a working
// folder, and a database object on a temporary registry file with an in-memory secret store.
class WizardFixture : public ::testing::Test
{
protected:
    static inline const QString kServer = QStringLiteral("(localdb)");
    static inline const QString kSqlPassword = QStringLiteral("s3cret;{x}");
    static inline const QString kVssPassword = QStringLiteral(" anna pw ");
    static inline const QString kAdminPassword = QStringLiteral("adm1n");

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_data.isValid());
        localdb::createInstanceIfMissing(kServer);
        localdb::createDatabase(kServer, QStringLiteral("Sales"));
        localdb::createLogin(kServer, QStringLiteral("anna"), kSqlPassword);

        m_ini = VssStoreAdmin::Create(m_dir.filePath(QStringLiteral("store")), QStringLiteral("Admin"), kAdminPassword,
                                      false, PasswordHash::Cost::Minimal);
        VssStoreAdmin(m_ini, QStringLiteral("Admin"), kAdminPassword)
            .AddUser(QStringLiteral("anna"), kVssPassword, false, PasswordHash::Cost::Minimal);
        VssDatabase admin;
        admin.Open(m_ini, QStringLiteral("Admin"), kAdminPassword);
        admin.VSSItem(QStringLiteral("$/")).NewSubproject(QStringLiteral("Sales"), QString());

        m_work = m_dir.filePath(QStringLiteral("work"));
        QDir().mkpath(m_work);
        m_registryFile = std::make_shared<RegistryFile>(m_dir.filePath(QStringLiteral("registry.json")));
        m_db = std::make_unique<KOVRADatabase>(m_registryFile, m_secrets, m_dir.filePath(QStringLiteral("user")));
        m_wizard = std::make_unique<frmProjectDetails>(*m_db);
    }

    template <typename T = QWidget> T *find(const char *name) const
    {
        T *w = m_wizard->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit *edit(const char *name) const { return find<QLineEdit>(name); }
    QCheckBox *box(const char *name) const { return find<QCheckBox>(name); }
    QLabel *label(const char *name) const { return find<QLabel>(name); }
    QComboBox *databaseField() const { return find<QComboBox>("cboSQLDatabase"); }
    // Clicks a button and lets the live tests it started answer.
    void click(const char *name) const
    {
        find<QAbstractButton>(name)->click();
        settle();
    }
    // Runs the event loop until no validation is running (the live tests are jobs).
    void settle() const
    {
        QElapsedTimer waited;
        waited.start();
        while (m_wizard->isChecking() && waited.elapsed() < 60000)
            QTest::qWait(5);
        EXPECT_FALSE(m_wizard->isChecking());
    }
    // Types text into a field as the user would, replacing what it held.
    void type(const char *name, const QString &text) const
    {
        QLineEdit *field = edit(name);
        field->clear();
        QTest::keyClicks(field, text);
    }
    // The page on show: 1 to 5, 0 when none is visible.
    int page() const
    {
        for (int i = 1; i <= frmProjectDetails::kPageCount; ++i)
            if (find<QGroupBox>(QStringLiteral("fraStep%1").arg(i).toLatin1().constData())->isVisible())
                return i;
        return 0;
    }
    QWidget *focused() const { return m_wizard->focusWidget(); }
    QString lastText() { return m_ui->shown.isEmpty() ? QString() : m_ui->shown.last().text; }

    // Runs work while the wizard's modal loop runs, then closes the wizard if work left it open, so
    // that a failing check cannot hang the test.
    void whileShown(std::function<void()> work)
    {
        QTimer::singleShot(0, m_wizard.get(), [this, work] {
            work();
            if (m_wizard->isVisible())
                m_wizard->done(QDialog::Rejected);
        });
    }

    // Valid entries for every page: SQL login anna, store user anna, project $/Sales.
    void fillPage1(const QString &name = QStringLiteral("Sales project"))
    {
        type("txtProjectName", name);
        type("txtWorkingFolder", m_work);
    }
    void fillPage2()
    {
        type("txtSQLServer", kServer);
        type("txtSQLUsername", QStringLiteral("anna"));
        type("txtSQLPassword", kSqlPassword);
    }
    void fillPage3() { databaseField()->setEditText(QStringLiteral("Sales")); }
    void fillPage4()
    {
        type("txtVSSIniFile", m_ini);
        type("txtVSSUserName", QStringLiteral("anna"));
        type("txtVSSPassword", kVssPassword);
    }
    void fillPage5() { type("txtVSSProject", QStringLiteral("$/Sales")); }
    void fillAll()
    {
        fillPage1();
        fillPage2();
        fillPage3();
        fillPage4();
        fillPage5();
    }

    ScopedScriptedUI m_ui;
    ScopedDataHome m_data;
    QTemporaryDir m_dir;
    QString m_ini;
    QString m_work;
    std::shared_ptr<RegistryFile> m_registryFile;
    std::shared_ptr<MemorySecretStore> m_secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<KOVRADatabase> m_db;
    std::unique_ptr<frmProjectDetails> m_wizard;
};
