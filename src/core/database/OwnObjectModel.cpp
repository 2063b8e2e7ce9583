#include "core/database/OwnObjectModel.h"

#include "core/database/KOVRADatabase.h"
#include "core/database/KOVRADatabaseEvents.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "core/objects/KOVRATables.h"
#include "core/objects/KOVRATriggers.h"
#include "core/objects/KOVRAUserDefinedFunctions.h"
#include "core/objects/KOVRAViews.h"

OwnObjectModel::Logins OwnObjectModel::LoginsOf(const KOVRADatabase &database)
{
    Logins logins;
    logins.showOwnerNameInName = database.ShowOwnerNameInName();
    if (const auto &project = database.Project()) {
        if (project->SQL() && project->SQL()->ConnectionOpen())
            logins.sql = project->SQL()->CurrentLogin();
        if (project->VSS() && project->VSS()->ConnectionOpen())
            logins.store = project->VSS()->CurrentLogin();
    }
    return logins;
}

OwnObjectModel::OwnObjectModel(const Logins &logins)
    : m_showOwnerNameInName(logins.showOwnerNameInName), m_sql(std::make_shared<KOVRASQL>()),
      m_vss(std::make_shared<KOVRAVSS>())
{
    if (logins.sql)
        m_sql->OpenOwnConnection(*logins.sql);
    if (logins.store)
        m_vss->OpenOwnConnection(*logins.store);
    m_collections = newCollections();
    for (const auto &collection : std::as_const(m_collections)) {
        wire(collection, m_sql, m_vss);
        collection->LoadIcons();
    }
}

OwnObjectModel::~OwnObjectModel()
{
    // Objects handed on may outlive this model; their collections must not call back into it.
    for (const auto &collection : std::as_const(m_collections))
        collection->SetEventListener(nullptr);
    for (const auto &collection : std::as_const(m_other))
        collection->SetEventListener(nullptr);
}

QList<std::shared_ptr<KOVRAObjectCollection>> OwnObjectModel::newCollections() const
{
    auto tables = std::make_shared<KOVRATables>();
    auto triggers = std::make_shared<KOVRATriggers>();
    triggers->SetTables(tables);
    tables->SetTriggersInfo(std::make_shared<KOVRATriggersInfo>());
    tables->TriggersInfo()->SetObjectType(triggers->ObjectType());
    tables->TriggersInfo()->SetObjectDisplayName(triggers->ObjectDisplayName());
    tables->TriggersInfo()->SetIcon(triggers->IconToUse());
    return {std::make_shared<KOVRAStoredProcedures>(), tables, std::make_shared<KOVRAUserDefinedFunctions>(),
            std::make_shared<KOVRAViews>(), triggers};
}

void OwnObjectModel::wire(const std::shared_ptr<KOVRAObjectCollection> &collection,
                          const std::shared_ptr<KOVRASQL> &sql, const std::shared_ptr<KOVRAVSS> &vss)
{
    collection->SetActiveDBConnection(sql);
    collection->SetActiveVSSConnection(vss);
    collection->SetIcons(&m_icons);
    collection->SetEventListener(&m_relay);
}

KOVRADBTItems OwnObjectModel::GetItemsForSyncronisation() const
{
    KOVRADBTItems kinds;
    for (const auto &collection : m_collections) {
        if (!collection->IsEditable())
            continue;
        const auto &item = kinds.Add(collection->ObjectType());
        item->SetText(collection->ObjectDisplayName());
    }
    return kinds;
}

std::shared_ptr<KOVRAObjectCollection> OwnObjectModel::GetObjectObjects(const QString &ObjectKey,
                                                                        OperationNotices &notices)
{
    for (const auto &collection : std::as_const(m_collections)) {
        if (collection->ObjectType() == ObjectKey) {
            bool cancel = false;
            collection->RefreshList(cancel);
            notices += collection->ReloadFailures();
            return collection;
        }
    }
    return nullptr;
}

std::shared_ptr<KOVRAObjectItem> OwnObjectModel::GetObject(const QString &ObjectTag, const QString &ObjectKey,
                                                           bool bDeletedObject)
{
    for (const auto &collection : std::as_const(m_collections))
        if (collection->SubObjectType() == ObjectTag)
            return collection->ItemObject(ObjectKey, bDeletedObject);
    return nullptr;
}

QList<std::shared_ptr<KOVRADBTItems>> OwnObjectModel::GetObjectsForUndeleteing(const QString &ObjectKey,
                                                                               OperationNotices &notices)
{
    QList<std::shared_ptr<KOVRADBTItems>> lists{nullptr};
    for (const auto &collection : std::as_const(m_collections)) {
        if (collection->IsEditable() && (ObjectKey.isEmpty() || ObjectKey == collection->ObjectType())) {
            lists << collection->GetDeletedItems(m_showOwnerNameInName);
            notices += collection->ReloadFailures();
        }
    }
    return lists;
}

QList<std::shared_ptr<KOVRAObjectCollection>>
OwnObjectModel::EditableCollectionsForAnotherDB(const std::shared_ptr<KOVRASQL> &SQLConn)
{
    // As the database object: user-defined functions only when the project's server takes them.
    const bool functions = m_sql->ConnectionOpen() && m_sql->UserDefinedFunctionsAllowed();
    for (const auto &collection : std::as_const(m_other))
        collection->SetEventListener(nullptr);
    m_other.clear();
    QList<std::shared_ptr<KOVRAObjectCollection>> result;
    const auto fresh = newCollections();
    // The order in which the database object sets them up: procedures, triggers, functions, views.
    for (int index : {0, 4, 2, 3}) {
        const auto &collection = fresh.at(index);
        if (index == 2 && !functions)
            continue;
        wire(collection, SQLConn, nullptr);
        collection->SetCheckSQLOnly(true);
        m_other << collection;
        result << collection;
    }
    return result;
}

void OwnObjectModel::AddEventListener(KOVRADatabaseEvents *listener)
{
    m_relay.Add(listener);
}

void OwnObjectModel::RemoveEventListener(KOVRADatabaseEvents *listener)
{
    m_relay.Remove(listener);
}
