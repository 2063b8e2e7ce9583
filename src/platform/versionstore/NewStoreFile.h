#pragma once

#include "platform/versionstore/ServerStore.h"

#include <QString>
#include <optional>

// The "srcsafe.ini" of a store being made. It is written first under a temporary name (beside the
// final one, so the rename stays in one folder) and takes its own name only once the store is
// committed, and the store keeps the ini's store id (the settings key "store_id"): whatever point a
// killed run stopped at, a run of the same command again either starts afresh (nothing was
// committed) or adopts the store that was (complete, with the pending file's id).
class NewStoreFile
{
public:
    // The new store goes to folder (made when missing): a data file at dataPath, or (dataPath empty)
    // the server store. Refused (kStoreExists) when the folder holds a store file, when the data file
    // or schema holds a store that is not the pending file's, or when a pending file names another
    // store. serverPassword serves only the look at the server.
    NewStoreFile(const QString &folder, const QString &dataPath, const std::optional<ServerStore> &server,
                 const QString &serverPassword);

    // Whether an earlier run had committed the store already: finish() is all that is left.
    bool adopted() const { return m_adopted; }
    const QString &storeId() const { return m_storeId; }
    // Writes the pending file; before the store is made.
    void writePending();
    // Gives the pending file its own name; after the store's commit. Answers the ini path.
    QString finish();

    static QString pendingPath(const QString &iniPath) { return iniPath + QStringLiteral(".pending"); }

private:
    // The store id the data file or the schema holds; empty when it holds no store at all.
    QString committedStoreId() const;
    bool namesThisStore(const class StoreIni &pending) const;

    QString m_folder;
    QString m_iniPath;
    QString m_dataPath;
    std::optional<ServerStore> m_server;
    QString m_serverPassword;
    QString m_storeId;
    bool m_adopted = false;
};
