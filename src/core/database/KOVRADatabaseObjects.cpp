// The collection side of the current database object: building the five collections of a
// project, the dispatch by tree tag and key, and the re-raising of the collections' progress.

#include "core/database/KOVRADatabase.h"

#include "core/common/SqlQuoting.h"
#include "core/connections/KOVRASQL.h"
#include "core/database/KOVRADatabaseEvents.h"
#include "core/model/KOVRAPermissions.h"
#include "core/model/ObjectFieldLines.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "core/objects/KOVRATables.h"
#include "core/objects/KOVRATriggers.h"
#include "core/objects/KOVRAUserDefinedFunctions.h"
#include "core/objects/KOVRAVersionedCollection.h"
#include "core/objects/KOVRAVersionedItem.h"
#include "core/objects/KOVRAViews.h"
#include "core/projects/ProjectSecrets.h"
#include "core/projects/ProjectStore.h"
#include "platform/base/KovraError.h"
#include "platform/registry/Registry.h"

KOVRADatabase::~KOVRADatabase()
{
    // Collections that outlive this object (held by a generator) must not call back into it.
    for (const auto &collection : m_collections)
        collection->SetEventListener(nullptr);
    for (KOVRAObjectCollection *c : {static_cast<KOVRAObjectCollection *>(m_extraObjInstSPs.get()),
                                     static_cast<KOVRAObjectCollection *>(m_extraObjInstTBLs.get()),
                                     static_cast<KOVRAObjectCollection *>(m_extraObjInstUDFs.get()),
                                     static_cast<KOVRAObjectCollection *>(m_extraObjInstVWs.get()),
                                     static_cast<KOVRAObjectCollection *>(m_extraObjInstTRGs.get())})
        if (c)
            c->SetEventListener(nullptr);
}

template <typename T> void KOVRADatabase::hold(std::shared_ptr<T> &reference, std::shared_ptr<T> collection)
{
    if (reference)
        reference->SetEventListener(nullptr);
    reference = std::move(collection);
    if (reference)
        reference->SetEventListener(&m_relay);
}

void KOVRADatabase::SetProject(std::shared_ptr<KOVRAProject> project)
{
    m_project = std::move(project);
    InitCollections();
}

void KOVRADatabase::InitCollections()
{
    hold(m_storedProcedures, std::make_shared<KOVRAStoredProcedures>());
    hold(m_tables, std::make_shared<KOVRATables>());
    hold(m_triggers, std::make_shared<KOVRATriggers>());
    hold(m_views, std::make_shared<KOVRAViews>());
    hold(m_userDefinedFunctions, std::make_shared<KOVRAUserDefinedFunctions>());
    for (KOVRAObjectCollection *c :
         {static_cast<KOVRAObjectCollection *>(m_storedProcedures.get()),
          static_cast<KOVRAObjectCollection *>(m_tables.get()), static_cast<KOVRAObjectCollection *>(m_views.get()),
          static_cast<KOVRAObjectCollection *>(m_userDefinedFunctions.get()),
          static_cast<KOVRAObjectCollection *>(m_triggers.get())}) {
        c->SetActiveDBConnection(m_project->SQL());
        c->SetActiveVSSConnection(m_project->VSS());
        c->SetIcons(&m_icons);
        c->SetDatabase(this);
    }
    m_triggers->SetTables(m_tables);
    m_tables->SetTriggersInfo(std::make_shared<KOVRATriggersInfo>());
    m_tables->TriggersInfo()->SetObjectType(m_triggers->ObjectType());
    m_tables->TriggersInfo()->SetObjectDisplayName(m_triggers->ObjectDisplayName());
    m_tables->TriggersInfo()->SetIcon(m_triggers->IconToUse());
    m_collections.Clear();
    for (const std::shared_ptr<KOVRAObjectCollection> &c :
         {std::static_pointer_cast<KOVRAObjectCollection>(m_storedProcedures),
          std::static_pointer_cast<KOVRAObjectCollection>(m_tables),
          std::static_pointer_cast<KOVRAObjectCollection>(m_userDefinedFunctions),
          std::static_pointer_cast<KOVRAObjectCollection>(m_views),
          std::static_pointer_cast<KOVRAObjectCollection>(m_triggers)})
        m_collections.Add(c->ObjectType(), c);
}

// ---- Lookups ---------------------------------------------------------------------------------

std::shared_ptr<KOVRAObjectCollection> KOVRADatabase::collectionByType(const QString &tag) const
{
    for (const auto &c : m_collections)
        if (c->ObjectType() == tag)
            return c;
    return nullptr;
}

std::shared_ptr<KOVRAObjectCollection> KOVRADatabase::collectionByItemType(const QString &tag) const
{
    for (const auto &c : m_collections)
        if (c->SubObjectType() == tag)
            return c;
    return nullptr;
}

std::shared_ptr<KOVRAObjectCollection> KOVRADatabase::collectionHolding(const QString &key) const
{
    for (const auto &c : m_collections)
        if (c->ObjectIsOfThisType(key))
            return c;
    return nullptr;
}

KOVRAFields KOVRADatabase::GetObjectFields(const QString &ObjectID)
{
    const QString id = IsValidDBID(ObjectID) ? ObjectID : ObjectID.mid(1);
    if (const auto c = collectionHolding(id))
        return c->ItemObject(id)->GetFields();
    return KOVRAFields();
}

bool KOVRADatabase::GetTableName(const QString &, const QString &strObjectKey, QString &strTableName,
                                 QString &strTableOwner)
{
    strTableName.clear();
    strTableOwner.clear();
    if (!m_tables->IsTable(strObjectKey))
        return false;
    const auto table = m_tables->Item(strObjectKey, false);
    strTableName = table->Name();
    strTableOwner = table->Owner();
    return true;
}

// ---- Lists of kinds --------------------------------------------------------------------------

bool KOVRADatabase::functionsAllowed()
{
    return m_project->SQL() && m_project->SQL()->UserDefinedFunctionsAllowed();
}

KOVRADBTItems KOVRADatabase::kindList(KindListOptions options)
{
    const auto [editableOnly, byItemType, probeFunctions, withPlaceholder] = options;
    const bool functions = !probeFunctions || functionsAllowed();
    KOVRADBTItems list;
    for (const auto &c : m_collections) {
        if (editableOnly ? !c->IsEditable() : !c->IsRootNode())
            continue;
        if (!functions && c == m_userDefinedFunctions)
            continue;
        if (byItemType) {
            list.Add(c->SubObjectType())->SetText(c->SubObjectDisplayName());
            continue;
        }
        const QString image = probeFunctions ? m_icons.Item(c->IconToUse())->Name() : QString();
        const QString tag = probeFunctions ? c->ObjectType() : QString();
        if (withPlaceholder) {
            AppendExpandableNode(list, c->ObjectType(), c->ObjectDisplayName(), image, tag);
            continue;
        }
        const auto &item = list.Add(c->ObjectType());
        item->SetText(c->ObjectDisplayName());
        item->SetTag(tag);
        item->SetImageName(image);
    }
    return list;
}

KOVRADBTItems KOVRADatabase::GetItemsForNewMenu() const
{
    return const_cast<KOVRADatabase *>(this)->kindList(
        {.editableOnly = true, .byItemType = true, .probeFunctions = false, .withPlaceholder = false});
}

KOVRADBTItems KOVRADatabase::GetItemsForSyncronisation() const
{
    return const_cast<KOVRADatabase *>(this)->kindList(
        {.editableOnly = true, .byItemType = false, .probeFunctions = false, .withPlaceholder = false});
}

KOVRADBTItems KOVRADatabase::AvailableDBTObjects()
{
    return kindList({.editableOnly = false, .byItemType = false, .probeFunctions = true, .withPlaceholder = true});
}

KOVRADBTItems KOVRADatabase::AvailableEditableObjects(bool)
{
    return kindList({.editableOnly = true, .byItemType = false, .probeFunctions = true, .withPlaceholder = false});
}

// ---- Dispatch by tag and key -----------------------------------------------------------------

KOVRADBTItems KOVRADatabase::GetItemInfo(const QString &strTag, const QString &strKey, ObjectLines lines)
{
    if (strTag == QLatin1String("Start"))
        return AvailableDBTObjects();
    if (strTag == QLatin1String("Permission")) {
        const auto c = collectionHolding(strKey);
        if (!c)
            return KOVRADBTItems();
        const auto object = c->ItemObject(strKey);
        return BuildPermissionItems(object->DBID(),
                                    granteeRights(*object->GetPermissions(true, ShowPermissionsInDBT())));
    }
    for (const auto &c : m_collections) {
        if (c->ObjectType() == strTag) {
            if (c == m_triggers)
                return m_triggers->GetItemInfo(ShowOwnerNameInName(), m_tables->Item(strKey, false));
            return c->GetItemInfo(ShowOwnerNameInName());
        }
        if (c->SubObjectType() == strTag) {
            const auto object = c->ItemObject(strKey);
            if (object->IsEditable())
                return object->GetItemInfo({.bDisplayOwner = ShowOwnerNameInProp(),
                                            .bOnlyFields = lines.bOnlyFields,
                                            .bIncludeNullable = lines.bIncludeNullable});
            return object->GetItemInfo({.bDisplayOwner = ShowOwnerNameInProp()});
        }
    }
    return KOVRADBTItems();
}

std::optional<TreeLevelJob> KOVRADatabase::PrepareLevelJob(const QString &strTag, const QString &strKey)
{
    const auto c = collectionByType(strTag);
    if (!c)
        return prepareObjectLinesJob(strTag, strKey);
    TreeLevelJob job;
    if (c == m_storedProcedures)
        job.m_collection = std::make_shared<KOVRAStoredProcedures>();
    else if (c == m_views)
        job.m_collection = std::make_shared<KOVRAViews>();
    else if (c == m_userDefinedFunctions)
        job.m_collection = std::make_shared<KOVRAUserDefinedFunctions>();
    else if (c == m_tables)
        job.m_collection = std::make_shared<KOVRATables>();
    else if (c == m_triggers)
        job.m_collection = std::make_shared<KOVRATriggers>();
    else
        return std::nullopt;
    if (c == m_triggers)
        job.m_parentTableID = m_tables->Item(strKey, false)->DBID(); // a missing table raises its lookup error
    job.m_collection->SetCheckSQLOnly(c->CheckSQLOnly());
    job.m_icons = std::make_shared<KOVRAIcons>(m_icons);
    job.m_showOwnerInName = ShowOwnerNameInName();
    if (const auto &sql = c->ActiveDBConnection(); sql && sql->ConnectionOpen())
        job.m_sql = sql->CurrentLogin();
    if (const auto &store = c->ActiveVSSConnection(); store && store->ConnectionOpen())
        job.m_store = store->CurrentLogin();
    return job;
}

std::optional<TreeLevelJob> KOVRADatabase::prepareObjectLinesJob(const QString &strTag, const QString &strKey)
{
    for (const auto &c : m_collections) {
        if (c->SubObjectType() != strTag)
            continue;
        // An object the kind's list does not hold is read in the window, which reports it as before.
        if (!c->ObjectIsOfThisType(strKey))
            return std::nullopt;
        if (c == m_tables)
            return prepareTableLinesJob(strKey);
        const auto versioned = std::dynamic_pointer_cast<KOVRAVersionedItem>(c->ItemObject(strKey));
        if (!versioned || versioned->IsNew())
            return std::nullopt;
        const KOVRAObjectVSS &object = versioned->Object();
        TreeLevelJob job;
        job.m_object = std::make_shared<KOVRAObjectVSS>();
        job.m_object->SetKind(object.Kind());
        job.m_object->SetDBID(object.DBID());
        job.m_object->SetName(object.Name());
        job.m_object->SetOwner(object.Owner());
        job.m_object->SetInSQL(object.InSQL());
        job.m_object->SetInVSS(object.InVSS());
        job.m_object->SetCheckedOutBy(object.CheckedOutBy());
        job.m_lineOptions = {.bDisplayOwner = ShowOwnerNameInProp(), .bOnlyFields = false, .bIncludeNullable = false};
        job.m_icons = std::make_shared<KOVRAIcons>(m_icons);
        if (const auto &sql = object.ActiveDBConnection(); sql && sql->ConnectionOpen())
            job.m_sql = sql->CurrentLogin();
        if (const auto &store = object.ActiveVSSConnection(); store && store->ConnectionOpen())
            job.m_store = store->CurrentLogin();
        return job;
    }
    return std::nullopt;
}

std::optional<TreeLevelJob> KOVRADatabase::prepareTableLinesJob(const QString &strKey)
{
    const auto table = m_tables->Item(strKey, true);
    if (!table)
        return std::nullopt;
    TreeLevelJob job;
    job.m_table = std::make_shared<KOVRATable>();
    job.m_table->SetDBID(table->DBID());
    job.m_table->SetName(table->Name());
    job.m_table->SetOwner(table->Owner());
    // The descriptor is the window's; the copy's lines read their folder from a copy of their own.
    if (const auto &info = table->TriggersInfo())
        job.m_table->SetTriggersInfo(std::make_shared<KOVRATriggersInfo>(*info));
    job.m_lineOptions = {.bDisplayOwner = ShowOwnerNameInProp(), .bOnlyFields = false, .bIncludeNullable = false};
    job.m_icons = std::make_shared<KOVRAIcons>(m_icons);
    if (const auto &sql = table->ActiveDBConnection(); sql && sql->ConnectionOpen())
        job.m_sql = sql->CurrentLogin();
    if (const auto &store = table->ActiveVSSConnection(); store && store->ConnectionOpen())
        job.m_store = store->CurrentLogin();
    return job;
}

KOVRADBTItems KOVRADatabase::AdoptLevel(const TreeLevelResult &result)
{
    if (result.collectionType.isEmpty() && !result.loaded)
        return result.records; // an object's own lines: nothing to adopt
    const auto c = collectionByType(result.collectionType);
    if (!c || !result.loaded || !c->AdoptList(*result.loaded))
        throw KovraError(KovraError::kGeneric, QStringLiteral("KOVRADatabase"),
                         QStringLiteral("The loaded list does not belong to this project."));
    return result.records;
}

QList<KOVRAGranteeRights> KOVRADatabase::granteeRights(const KOVRAPermissions &permissions)
{
    // The tree shows granted and denied rights; a right held on some columns only (read as
    // "leave unchanged") is not shown as a right on the whole object.
    auto shown = [](qint32 state) -> qint16 { return state == 1 || state == 2 ? qint16(state) : 0; };
    QList<KOVRAGranteeRights> out;
    for (const auto &p : permissions) {
        KOVRAGranteeRights g;
        g.Name = p->Name();
        g.IsRole = p->IsRole();
        g.HasExecuteOnly = p->HasExecuteOnly();
        g.HasExecAndRefOnly = p->HasExecAndRefOnly();
        g.Execute = shown(p->HasExecute());
        g.Select = shown(p->HasSelect());
        g.Insert = shown(p->HasInsert());
        g.Update = shown(p->HasUpdate());
        g.Delete = shown(p->HasDelete());
        g.References = shown(p->HasReferences());
        out << g;
    }
    return out;
}

KOVRADBTItems KOVRADatabase::BuildPermissionItems(const QString &dbid, const QList<KOVRAGranteeRights> &grantees)
{
    KOVRADBTItems list;
    qint32 g = 0;
    qint32 r = 0;
    for (const KOVRAGranteeRights &p : grantees) {
        if (!p.HasAnyPermissionSet())
            continue;
        const auto &item = list.Add(QStringLiteral("P%1_value%2").arg(dbid).arg(++g));
        item->SetText(p.Name);
        item->SetImageName(p.IsRole ? QStringLiteral("PERMISSION:ROLE") : QStringLiteral("PERMISSION:USER"));
        QList<QPair<QString, qint16>> rights;
        if (p.HasExecuteOnly)
            rights = {{QStringLiteral("EXECUTE"), p.Execute}};
        else if (p.HasExecAndRefOnly)
            rights = {{QStringLiteral("EXECUTE"), p.Execute}, {QStringLiteral("REFERENCES"), p.References}};
        else
            rights = {{QStringLiteral("SELECT"), p.Select},
                      {QStringLiteral("INSERT"), p.Insert},
                      {QStringLiteral("UPDATE"), p.Update},
                      {QStringLiteral("DELETE"), p.Delete},
                      {QStringLiteral("REFERENCES"), p.References}};
        for (const auto &[right, value] : rights) {
            if (value == 0)
                continue;
            AppendLine(item->Children(), item->Key() + QStringLiteral("_%1").arg(++r), right,
                       value == 1 ? QStringLiteral("PERMISSION:GRANT") : QStringLiteral("PERMISSION:DENY"));
        }
    }
    return list;
}

std::shared_ptr<KOVRAObjectCollection> KOVRADatabase::GetObjectObjects(const QString &ObjectKey,
                                                                       OperationNotices &notices)
{
    const auto c = collectionByType(ObjectKey);
    if (c) {
        bool cancel = false;
        c->RefreshList(cancel);
        notices += c->ReloadFailures();
    }
    return c;
}

std::shared_ptr<KOVRAObjectItem> KOVRADatabase::GetObject(const QString &ObjectTag, const QString &ObjectKey,
                                                          bool bDeletedObject)
{
    const auto c = collectionByItemType(ObjectTag);
    return c ? c->ItemObject(ObjectKey, bDeletedObject) : nullptr;
}

QString KOVRADatabase::GetObjectType(const QString &ObjectKey) const
{
    const auto c = collectionHolding(ObjectKey);
    return c ? c->SubObjectType() : QString();
}

std::shared_ptr<KOVRADBTItem> KOVRADatabase::RefreshItem(const QString &ObjectTag, const QString &ObjectKey,
                                                         OperationNotices &notices)
{
    for (const auto &c : m_collections) {
        if (c->ObjectType() == ObjectTag) {
            auto item = std::make_shared<KOVRADBTItem>();
            item->SetImageName(m_icons.Item(c->IconToUse())->Name());
            item->SetKey(c == m_triggers ? ObjectKey : c->ObjectType());
            item->SetTag(c->ObjectType());
            item->SetText(c->ObjectDisplayName());
            return item;
        }
        if (c->SubObjectType() == ObjectTag)
            return keepListInStep(*c, c->ItemObject(ObjectKey)->Refresh(notices, ShowOwnerNameInName()));
    }
    return nullptr;
}

std::shared_ptr<KOVRADBTItem> KOVRADatabase::keepListInStep(KOVRAObjectCollection &c,
                                                            const std::shared_ptr<KOVRADBTItem> &item)
{
    if (item->RemoveItem())
        c.RemoveItem(item->Key());
    else if (!item->KeyChanged().isEmpty())
        c.ChangeKey(item->KeyChanged());
    return item;
}

std::shared_ptr<KOVRADBTItem> KOVRADatabase::RefreshItemState(const QString &ObjectTag, const QString &ObjectKey,
                                                              const KOVRAObjectVSS::ObjectState &state,
                                                              OperationNotices &notices)
{
    const auto c = collectionByItemType(ObjectTag);
    const auto versioned = c ? std::dynamic_pointer_cast<KOVRAVersionedItem>(c->ItemObject(ObjectKey)) : nullptr;
    if (!versioned)
        return RefreshItem(ObjectTag, ObjectKey, notices);
    return keepListInStep(*c, versioned->Object().Refresh(state, ShowOwnerNameInName()));
}

std::optional<TableRefreshJob> KOVRADatabase::PrepareTableRefreshJob(const QString &ObjectTag,
                                                                    const QString &ObjectKey)
{
    if (!m_tables || m_tables->SubObjectType() != ObjectTag)
        return std::nullopt;
    const auto table = m_tables->Item(ObjectKey, true);
    if (!table)
        return std::nullopt;
    TableRefreshJob job;
    job.m_dbid = table->DBID();
    job.m_name = table->Name();
    job.m_owner = table->Owner();
    if (const auto &sql = table->ActiveDBConnection(); sql && sql->ConnectionOpen())
        job.m_sql = sql->CurrentLogin();
    return job;
}

std::shared_ptr<KOVRADBTItem> KOVRADatabase::RefreshTable(const QString &ObjectKey,
                                                          const KOVRAObjectNonVSS::RefreshRead &read)
{
    const auto table = m_tables ? m_tables->Item(ObjectKey, true) : nullptr;
    if (!table)
        return nullptr;
    return keepListInStep(*m_tables, table->Refresh(read, ShowOwnerNameInName()));
}

KOVRAContextMenu KOVRADatabase::GetContextMenu(const QString &ObjectTag, const QString &ObjectKey)
{
    for (const auto &c : m_collections) {
        if (c->ObjectType() == ObjectTag)
            return c->GetContextMenu();
        if (c->SubObjectType() == ObjectTag)
            return c->ItemObject(ObjectKey)->GetContextMenu();
    }
    return KOVRAContextMenu();
}

QString KOVRADatabase::GetObjectSubDisplayName(const QString &SubObjectTag) const
{
    const auto c = collectionByItemType(SubObjectTag);
    return c ? c->SubObjectDisplayName() : QString();
}

std::shared_ptr<KOVRAObjectItem> KOVRADatabase::NewItemOfType(const QString &ObjectType)
{
    const auto c = collectionByItemType(ObjectType);
    return c ? c->newItemObject() : nullptr;
}

bool KOVRADatabase::CanOpenObject(const QString &ObjectTag, const QString &ObjectKey) const
{
    const auto c = collectionByItemType(ObjectTag);
    return c && c->ObjectIsOfThisType(ObjectKey);
}

OperationOutcome KOVRADatabase::RenameItem(const QString &ObjectTag, const QString &ObjectKey, const QString &NewName)
{
    const auto c = collectionByItemType(ObjectTag);
    return c ? c->RenameItem(ObjectKey, NewName) : OperationOutcome();
}

OperationOutcome KOVRADatabase::DeleteItem(const QString &ObjectTag, const QString &ObjectKey)
{
    const auto c = collectionByItemType(ObjectTag);
    return c ? c->DeleteItem(ObjectKey) : OperationOutcome();
}

OperationOutcome KOVRADatabase::UnDeleteItem(const QString &ObjectTag, const QString &ObjectKey)
{
    const auto c = collectionByItemType(ObjectTag);
    return c ? c->UnDeleteObject(ObjectKey) : OperationOutcome();
}

QList<std::shared_ptr<KOVRADBTItems>> KOVRADatabase::GetObjectsForUndeleteing(const QString &ObjectKey,
                                                                              OperationNotices &notices)
{
    QList<std::shared_ptr<KOVRADBTItems>> lists{nullptr};
    for (const auto &c : m_collections) {
        if (c->IsEditable() && (ObjectKey.isEmpty() || ObjectKey == c->ObjectType())) {
            lists << c->GetDeletedItems(ShowOwnerNameInName());
            notices += c->ReloadFailures();
        }
    }
    return lists;
}

QList<std::shared_ptr<KOVRAObjectCollection>>
KOVRADatabase::SetupAvailableEditableObjectsForAnotherDB(const std::shared_ptr<KOVRASQL> &SQLConn)
{
    return QList<std::shared_ptr<KOVRAObjectCollection>>{nullptr} + EditableCollectionsForAnotherDB(SQLConn);
}

QList<std::shared_ptr<KOVRAObjectCollection>>
KOVRADatabase::EditableCollectionsForAnotherDB(const std::shared_ptr<KOVRASQL> &SQLConn)
{
    const bool functions = functionsAllowed();
    QList<std::shared_ptr<KOVRAObjectCollection>> result;
    auto wire = [&](const std::shared_ptr<KOVRAObjectCollection> &c) {
        if (!c->IsEditable())
            return false;
        c->SetActiveDBConnection(SQLConn);
        c->SetActiveVSSConnection(nullptr);
        c->SetIcons(&m_icons);
        c->SetDatabase(this);
        c->SetCheckSQLOnly(true);
        result << c;
        return true;
    };
    hold(m_extraObjInstSPs, std::make_shared<KOVRAStoredProcedures>());
    wire(m_extraObjInstSPs);
    // Tables are not editable: the reference is released at once.
    hold(m_extraObjInstTBLs, std::make_shared<KOVRATables>());
    if (!wire(m_extraObjInstTBLs))
        hold(m_extraObjInstTBLs, std::shared_ptr<KOVRATables>());
    hold(m_extraObjInstTRGs, std::make_shared<KOVRATriggers>());
    wire(m_extraObjInstTRGs);
    if (functions) {
        hold(m_extraObjInstUDFs, std::make_shared<KOVRAUserDefinedFunctions>());
        wire(m_extraObjInstUDFs);
    }
    hold(m_extraObjInstVWs, std::make_shared<KOVRAViews>());
    wire(m_extraObjInstVWs);
    return result;
}

// ---- Progress events -------------------------------------------------------------------------

void KOVRADatabase::AddEventListener(KOVRADatabaseEvents *listener)
{
    m_relay.Add(listener);
}

void KOVRADatabase::RemoveEventListener(KOVRADatabaseEvents *listener)
{
    m_relay.Remove(listener);
}
