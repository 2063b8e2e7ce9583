#pragma once

#include "platform/versionstore/VssItem.h"

#include <QString>
#include <memory>

// A connection to one version store, opened through its "srcsafe.ini" with one of the store's
// users. Items handed out keep the connection's data file open while they live.
class VssDatabase
{
public:
    // Throws kIniUnreadable, kNotAStore, kNewerStore or kBadLogin (the same error for an unknown
    // user and a wrong password). A failed open leaves an earlier connection of this object closed.
    void Open(const QString &iniPath, const QString &userName, const QString &password);
    void Close() { m_session.reset(); }
    bool IsOpen() const { return bool(m_session); }

    // The item path of the current project, "$/A/B" ("$/" for the root).
    QString CurrentProject() const;
    // Accepts any item path form; throws kNotFound for a missing project and kWrongType for a file.
    void SetCurrentProject(const QString &itemPath);
    // The item of item path (absolute, or relative to the current project). With deleted, the deleted
    // item of that name (the one deleted last). Throws kNotFound.
    VssItem VSSItem(const QString &itemPath, bool deleted = false) const;
    // VSSItem(CurrentProject() + "/" + relativePath, deleted), resolved from the current project
    // without building and walking its path from the root (a failure names the whole path).
    VssItem VSSItemInCurrentProject(const QString &relativePath, bool deleted = false) const;

    // A read snapshot of the connection (StoreConnection::beginRead/endRead): a run of reads
    // between the two sees one state and takes the data file's locks once. EndReadSnapshot never
    // throws and does nothing while no store is open.
    void BeginReadSnapshot() const;
    void EndReadSnapshot() const;

    // The connected user's name as the store holds it.
    QString Username() const;
    QString SrcSafeIni() const;

private:
    VssSession &session() const;
    std::shared_ptr<VssSession> m_session;
};
