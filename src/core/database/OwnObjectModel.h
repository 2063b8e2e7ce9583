#pragma once

#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/CollectionEventRelay.h"
#include "core/database/KOVRAObjectSource.h"
#include "core/model/KOVRAIcons.h"

#include <optional>

class KOVRADatabase;

// The current project's collections on a database connection and a version-store connection of
// their own, for a job on a worker thread: the window's database object and its connections are
// never touched there. Built on the worker; once the job has ended, its objects (and the
// connections they hold) may be used on the window's thread, one thread at a time.
class OwnObjectModel : public KOVRAObjectSource
{
public:
    // What the model is opened with, taken from the database object on the window's thread.
    struct Logins
    {
        std::optional<KOVRASQL::Login> sql;   // nullopt: the project's SQL Server connection is not open
        std::optional<KOVRAVSS::Login> store; // nullopt: its store connection is not open
        bool showOwnerNameInName = false;     // the names of deleted objects' nodes
    };
    static Logins LoginsOf(const KOVRADatabase &database);

    // Opens the connections the logins name (a connection that was not open stays closed here too,
    // so that every step fails as it would on the window's). Throws KovraError when a login fails.
    explicit OwnObjectModel(const Logins &logins);
    ~OwnObjectModel() override;
    OwnObjectModel(const OwnObjectModel &) = delete;
    OwnObjectModel &operator=(const OwnObjectModel &) = delete;

    // The database connection, for the job to attach (nullptr while closed).
    Connection *DBConn() const { return m_sql->DBConn(); }

    KOVRADBTItems GetItemsForSyncronisation() const override;
    std::shared_ptr<KOVRAObjectCollection> GetObjectObjects(const QString &ObjectKey,
                                                            OperationNotices &notices) override;
    std::shared_ptr<KOVRAObjectItem> GetObject(const QString &ObjectTag, const QString &ObjectKey,
                                               bool bDeletedObject = false) override;
    QList<std::shared_ptr<KOVRADBTItems>> GetObjectsForUndeleteing(const QString &ObjectKey,
                                                                   OperationNotices &notices) override;
    QList<std::shared_ptr<KOVRAObjectCollection>>
    EditableCollectionsForAnotherDB(const std::shared_ptr<KOVRASQL> &SQLConn) override;
    void AddEventListener(KOVRADatabaseEvents *listener) override;
    void RemoveEventListener(KOVRADatabaseEvents *listener) override;

private:
    QList<std::shared_ptr<KOVRAObjectCollection>> newCollections() const;
    void wire(const std::shared_ptr<KOVRAObjectCollection> &collection, const std::shared_ptr<KOVRASQL> &sql,
              const std::shared_ptr<KOVRAVSS> &vss);

    bool m_showOwnerNameInName;
    std::shared_ptr<KOVRASQL> m_sql;
    std::shared_ptr<KOVRAVSS> m_vss;
    KOVRAIcons m_icons;
    // The project's collections, in the database object's order of kinds.
    QList<std::shared_ptr<KOVRAObjectCollection>> m_collections;
    // Those on another database (the script comparison).
    QList<std::shared_ptr<KOVRAObjectCollection>> m_other;
    CollectionEventRelay m_relay; // the collections' listener
};
