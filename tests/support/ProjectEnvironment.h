#pragma once

#include "core/database/KOVRADatabase.h"
#include "platform/base/PasswordHash.h"
#include "platform/localdb/LocalDb.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"
#include "platform/versionstore/VssDatabase.h"
#include "platform/versionstore/VssItem.h"
#include "platform/versionstore/VssStoreAdmin.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

// Everything a project needs, in one private folder: a database object on its own registry file
// and in-memory secret store, an embedded server instance (XDG_DATA_HOME points into the folder
// while the object lives) with the database "Sales", and a version store with the user "anna" and
// the project "$/Sales". makeProject() gives a project record that connects to both.
class ProjectEnvironment
{
public:
    static inline const QString kStorePassword = QStringLiteral("anna's secret");

    ProjectEnvironment() : m_oldDataHome(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
        localdb::createInstanceIfMissing(QStringLiteral("(localdb)"));
        localdb::createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Sales"));

        m_ini = VssStoreAdmin::Create(m_dir.filePath(QStringLiteral("store")), QStringLiteral("Admin"),
                                      QStringLiteral("adm1n"), false, PasswordHash::Cost::Minimal);
        VssStoreAdmin admin(m_ini, QStringLiteral("Admin"), QStringLiteral("adm1n"));
        admin.AddUser(QStringLiteral("anna"), kStorePassword, false, PasswordHash::Cost::Minimal);
        VssDatabase db;
        db.Open(m_ini, QStringLiteral("Admin"), QStringLiteral("adm1n"));
        db.VSSItem(QStringLiteral("$/")).NewSubproject(QStringLiteral("Sales"), QString());
        QDir().mkpath(workFolder());

        m_database = std::make_shared<KOVRADatabase>(
            std::make_shared<RegistryFile>(m_dir.filePath(QStringLiteral("registry.json"))),
            std::make_shared<MemorySecretStore>(), m_dir.filePath(QStringLiteral("user")));
    }
    ~ProjectEnvironment() { qputenv("XDG_DATA_HOME", m_oldDataHome); }
    ProjectEnvironment(const ProjectEnvironment &) = delete;
    ProjectEnvironment &operator=(const ProjectEnvironment &) = delete;

    // A project (not yet stored) on the embedded "Sales" with Windows authentication and on the
    // store's "$/Sales" as anna with her password saved.
    std::shared_ptr<KOVRAProject> makeProject(const QString &name, const QString &server = QStringLiteral("(localdb)"))
    {
        auto p = std::make_shared<KOVRAProject>();
        p->SetName(name);
        p->SetSequence(-1);
        p->SQL()->SetServer(server);
        p->SQL()->SetDatabase(QStringLiteral("Sales"));
        p->SQL()->SetUseWinNTAuth(true);
        p->VSS()->SetIniFile(m_ini);
        p->VSS()->SetUserName(QStringLiteral("anna"));
        p->VSS()->SetPassword(kStorePassword);
        p->VSS()->SetStorePassword(true);
        p->VSS()->SetProject(QStringLiteral("$/Sales"));
        p->VSS()->SetGeneralWorkingFolder(workFolder());
        return p;
    }
    // Stores a project made by makeProject and returns its number.
    qint32 storeProject(const QString &name, const QString &server = QStringLiteral("(localdb)"))
    {
        auto p = makeProject(name, server);
        m_database->SaveProject(*p);
        return p->Sequence();
    }

    KOVRADatabase &database() { return *m_database; }
    const std::shared_ptr<KOVRADatabase> &databasePtr() const { return m_database; }
    QString iniFile() const { return m_ini; }
    QString workFolder() const { return m_dir.filePath(QStringLiteral("work")); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
    QString m_ini;
    std::shared_ptr<KOVRADatabase> m_database;
};
