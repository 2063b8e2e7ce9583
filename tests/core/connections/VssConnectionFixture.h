#pragma once

#include "core/connections/KOVRAVSS.h"
#include "platform/versionstore/StoreFixture.h"
#include "support/ScriptedUserInterface.h"

#include <memory>

// A temporary store with the project "$/Db" and a KOVRAVSS opened on it as anna, with a scripted
// user interface that records every message.
class VssConnectionFixture : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        prepare();
    }

    void prepare()
    {
        VssDatabase admin = open(QStringLiteral("Admin"), kAdminPassword);
        admin.VSSItem(QStringLiteral("$/")).NewSubproject(QStringLiteral("Db"), QString());
        m_vss = std::make_shared<KOVRAVSS>();
        ASSERT_NO_THROW(m_vss->OpenConnection({.iniFile = m_ini,
                                               .userName = QStringLiteral("anna"),
                                               .password = kAnnaPassword,
                                               .project = QStringLiteral("$/Db"),
                                               .generalWorkingFolder = m_work}));
        m_ui->clear();
    }

    // Another user's view of $/Db.
    VssDatabase other(const QString &user, const QString &password) const
    {
        VssDatabase db = open(user, password);
        db.SetCurrentProject(QStringLiteral("$/Db"));
        return db;
    }

    // The working copy of an item as KOVRAVSS names it.
    QString working(const QString &name) const { return m_vss->GetItemFileName(name); }
    QStringList workFolderFiles() const { return QDir(m_work).entryList(QDir::Files, QDir::Name); }

    ScopedScriptedUI m_ui;
    std::shared_ptr<KOVRAVSS> m_vss;
};
