#include "platform/versionstore/VssDatabase.h"

#include "platform/versionstore/StoreIni.h"
#include "platform/versionstore/StoreSchema.h"
#include "platform/versionstore/VssError.h"
#include "platform/versionstore/VssStoreAdmin.h"

#include <QFileInfo>

void VssDatabase::Open(const QString &iniPath, const QString &userName, const QString &password)
{
    m_session.reset();
    const StoreIni ini = StoreIni::read(iniPath);
    const QString iniAbsolute = QFileInfo(iniPath).absoluteFilePath();
    auto session = std::make_shared<VssSession>(iniAbsolute, ini, userName, password);
    StoreSchema::check(session->db());
    QString storedName;
    const qint64 id = VssStoreAdmin::login(session->db(), iniPath, userName, password, &storedName, nullptr);
    session->setUser(id, storedName);
    m_session = std::move(session);
}

VssSession &VssDatabase::session() const
{
    if (!m_session)
        VssError::raise(VssError::kNotOpen, QStringLiteral("No version store is open"));
    return *m_session;
}

QString VssDatabase::CurrentProject() const
{
    const QString itemPath = session().specOf(session().currentProject());
    return itemPath;
}

void VssDatabase::SetCurrentProject(const QString &itemPath)
{
    const VssSession::Row row = session().resolve(itemPath, false);
    if (row.type != 0)
        VssError::raise(VssError::kWrongType, QStringLiteral("'%1' is not a project").arg(itemPath));
    session().setCurrentProject(row.id);
}

VssItem VssDatabase::VSSItem(const QString &itemPath, bool deleted) const
{
    return VssItem(m_session, session().resolve(itemPath, deleted));
}

VssItem VssDatabase::VSSItemInCurrentProject(const QString &relativePath, bool deleted) const
{
    return VssItem(m_session, session().resolveInCurrentProject(relativePath, deleted));
}

void VssDatabase::BeginReadSnapshot() const
{
    session().db().beginRead();
}

void VssDatabase::EndReadSnapshot() const
{
    if (m_session)
        m_session->db().endRead();
}

QString VssDatabase::Username() const
{
    return session().userName();
}

QString VssDatabase::SrcSafeIni() const
{
    return session().iniPath();
}
