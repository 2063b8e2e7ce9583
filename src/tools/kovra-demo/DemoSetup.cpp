#include "DemoSetup.h"
#include "DemoData.h"

#include "core/common/modWindowsUser.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "platform/base/KovraError.h"
#include "platform/dataaccess/Recordset.h"
#include "platform/localdb/LocalDb.h"
#include "platform/registry/RegistryFile.h"
#include "platform/tsql/ScriptSplitter.h"
#include "platform/versionstore/VssDatabase.h"
#include "platform/versionstore/VssItem.h"
#include "platform/versionstore/VssStoreAdmin.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
const QString kServer = QStringLiteral("(localdb)");
const QString kStoreProject = QStringLiteral("$/KovraDemo");

QString storeFolder()
{
    return QDir(DemoSetup::demoFolder()).filePath(QStringLiteral("store"));
}
QString workFolder()
{
    return QDir(DemoSetup::demoFolder()).filePath(QStringLiteral("work"));
}

// The item name of an object kind, by its sysobjects type.
QString extensionOf(const QString &xtype)
{
    const QString t = xtype.trimmed().toUpper();
    if (t == QLatin1String("P"))
        return QStringLiteral(".sp");
    if (t == QLatin1String("V"))
        return QStringLiteral(".vw");
    if (t == QLatin1String("TR"))
        return QStringLiteral(".trg");
    return QStringLiteral(".udf");
}
} // namespace

QString DemoSetup::demoFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kovra/demo");
}

int DemoSetup::run(QTextStream &err)
{
    try {
        QDir().mkpath(workFolder());
        createDatabase();
        const QString ini = createStore();
        fillStore(ini);
        if (registerProject(ini))
            m_out << "The demo project \"" << projectName() << "\" is ready.\n";
        return 0;
    } catch (const KovraError &e) {
        err << "kovra-demo: " << e.description() << '\n';
    } catch (const localdb::ServerError &e) {
        err << "kovra-demo: Msg " << e.message().number << ", line " << e.message().line << ": " << e.message().text
            << '\n';
    } catch (const std::exception &e) {
        err << "kovra-demo: " << e.what() << '\n';
    }
    return 1;
}

void DemoSetup::createDatabase()
{
    localdb::createInstanceIfMissing(kServer);
    if (localdb::databaseNames(kServer).contains(databaseName(), Qt::CaseInsensitive))
        return;
    QFile script(QStringLiteral(":/demo/demo.sql"));
    script.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(script.readAll());
    localdb::createDatabase(kServer, databaseName());
    localdb::ConnectOptions options;
    options.server = kServer;
    options.database = databaseName();
    options.trusted = true;
    auto session = localdb::Session::open(options);
    for (const tsql::ScriptBatch &batch : tsql::splitScript(text))
        if (!batch.text.trimmed().isEmpty())
            session->execute(batch.text);
    for (const QString &insert : DemoData::insertBatches())
        session->execute(insert);
    m_out << "Created the embedded database " << databaseName() << " with " << DemoData::rowCount()
          << " sample rows.\n";
}

QString DemoSetup::createStore()
{
    const QString ini = QDir(storeFolder()).filePath(QStringLiteral("srcsafe.ini"));
    if (QFile::exists(ini))
        return ini;
    const QString user = GetWindowsUserName();
    VssStoreAdmin::Create(storeFolder(), user, QString());
    VssDatabase db;
    db.Open(ini, user, QString());
    db.VSSItem(QStringLiteral("$/")).NewSubproject(kStoreProject.mid(2), QStringLiteral("Demo project"));
    m_out << "Created the version store " << ini << ".\n";
    return ini;
}

void DemoSetup::fillStore(const QString &iniFile)
{
    KOVRASQL sql;
    sql.OpenConnection({.server = kServer, .database = databaseName(), .authentication = SQLAuthentication::Windows});
    KOVRAProject project;
    const std::shared_ptr<KOVRAVSS> &vss = project.VSS();
    vss->OpenConnection({.iniFile = iniFile,
                         .userName = GetWindowsUserName(),
                         .project = kStoreProject,
                         .generalWorkingFolder = workFolder(),
                         .ignorePasswordSetFlag = true});

    auto rs = sql.OpenRecordset(QStringLiteral(
        "SELECT id, xtype FROM sysobjects WHERE xtype IN ('P', 'V', 'FN', 'IF', 'TF', 'TR') ORDER BY id"));
    int added = 0;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const QString id = rs->Value(QStringLiteral("id")).toString();
        const QString item = id + extensionOf(rs->Value(QStringLiteral("xtype")).toString());
        if (vss->ItemExists(item, false))
            continue;
        if (!answerOr(false, [&] { return vss->AddItem(item, sql.GetObjectText(id), QStringLiteral("Demo set-up")); }))
            throw KovraError(KovraError::kGeneric, QStringLiteral("kovra-demo"),
                             QStringLiteral("Could not add %1 to the version store.").arg(item));
        ++added;
    }
    if (!vss->ItemExists(QStringLiteral("SyncHistory"), false))
        project.ProjectWasSyncronized(QStringLiteral("Demo set-up"));
    if (added > 0)
        m_out << "Added " << added << " objects to " << kStoreProject << ".\n";
}

bool DemoSetup::registerProject(const QString &iniFile)
{
    // An unreadable project list is the program's to set aside, with a word to the user that names
    // the copy it keeps; opened here, it would be set aside with nobody told.
    const QString registry = RegistryFile::defaultPath();
    if (const QString problem = RegistryFile::readProblem(registry); !problem.isEmpty()) {
        m_out << "The settings file \"" << QDir::toNativeSeparators(registry) << "\" could not be read: " << problem
              << ".\nThe project \"" << projectName()
              << "\" was not added to the project list; KOVRA sets the file aside when it starts, and "
                 "running kovra-demo again then adds the project.\n";
        return false;
    }
    KOVRADatabase database;
    if (database.ProjectNameExists(projectName(), QString()))
        return true;
    KOVRAProject project;
    project.SetName(projectName());
    project.SetSequence(-1);
    project.SQL()->SetServer(kServer);
    project.SQL()->SetDatabase(databaseName());
    project.SQL()->SetUseWinNTAuth(true);
    project.VSS()->SetIniFile(iniFile);
    project.VSS()->SetUserName(GetWindowsUserName());
    project.VSS()->SetProject(kStoreProject);
    project.VSS()->SetGeneralWorkingFolder(workFolder());
    // The demo user has no password: mark it saved so that opening does not prompt for it.
    project.VSS()->SetStorePassword(true);
    database.SaveProject(project);
    m_out << "Added the project \"" << projectName() << "\" to the project list.\n";
    return true;
}
