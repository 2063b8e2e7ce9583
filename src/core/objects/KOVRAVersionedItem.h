#pragma once

#include "core/model/KOVRAObjectItem.h"
#include "core/model/KOVRAObjectVSS.h"
#include "core/model/KOVRAOuterItem.h"
#include "core/model/ObjectCheckIn.h"

#include <memory>

struct KOVRAItemKind;
class KOVRAVersionedCollection;

// The front shared by the items of the four versioned kinds: it owns one KOVRAObjectVSS, writes
// its kind's constants into it when created, and passes every member through unchanged. Only the
// collections create items and set their identity and state (the Set... members).
class KOVRAVersionedItem : public KOVRAObjectItem,
                           public KOVRAOuterItem,
                           public std::enable_shared_from_this<KOVRAVersionedItem>
{
public:
    explicit KOVRAVersionedItem(const KOVRAItemKind &kind);
    ~KOVRAVersionedItem() override;

    bool IsEditable() const override { return m_object->IsEditable(); }
    bool HasPermissions() const override { return m_object->HasPermissions(); }
    QString ObjectType() const override { return m_object->ObjectType(); }
    QString ObjectDisplayName() const override { return m_object->ObjectDisplayName(); }
    QString ParentObjectType() const { return m_object->ParentObjectType(); }
    QString DocumentMiddleName() const { return m_object->DocumentMiddleName(); }
    QString Name() const override { return m_object->Name(); }
    QString Owner() const override { return m_object->Owner(); }
    QString DBID() const override { return m_object->DBID(); }
    bool InSQL() const { return m_object->InSQL(); }
    bool InVSS() const { return m_object->InVSS(); }
    bool IsCheckedOut() const { return m_object->IsCheckedOut(); }
    bool IsCheckedOutByMe() const { return m_object->IsCheckedOutByMe(); }
    QString CheckedOutBy() const { return m_object->CheckedOutBy(); }
    bool RemovalRequest() const { return m_object->RemovalRequest(); }
    QString FirstDate() { return m_object->FirstDate(); }
    QString LastDate() { return m_object->LastDate(); }
    QList<QStringList> DateSummary(bool OrderByDateAsc = true) { return m_object->DateSummary(OrderByDateAsc); }
    bool IsDeleted() { return m_object->IsDeleted(); }
    QString FileName(OperationNotices &notices) { return m_object->FileName(notices); }
    void SetFileName(const QString &Value) { m_object->SetFileName(Value); }
    QString FileExtension() const { return m_object->FileExtension(); }
    bool SQLAndVSSDiffer(OperationNotices *notices = nullptr) { return m_object->SQLAndVSSDiffer(notices); }
    QString IconToUse(bool bGetDefaultIcon = false) const { return m_object->IconToUse(bGetDefaultIcon); }
    const std::shared_ptr<KOVRASQL> &ActiveDBConnection() const { return m_object->ActiveDBConnection(); }
    const std::shared_ptr<KOVRAVSS> &ActiveVSSConnection() const { return m_object->ActiveVSSConnection(); }
    QString Description() { return m_object->Description(); }
    void SetDescription(const QString &Value) { m_object->SetDescription(Value); }
    bool IsNew() const { return m_object->IsNew(); }
    QString DropScript() const { return m_object->DropScript(); }
    KOVRAFields GetFields(bool bIncludeNullable = true) override { return m_object->GetFields(bIncludeNullable); }
    KOVRADBTItems GetItemInfo(const ItemInfoOptions &options = {}) override { return m_object->GetItemInfo(options); }
    OperationOutcome SyncRemove(SyncLocation removeLocation) { return m_object->SyncRemove(removeLocation); }
    OperationOutcome SyncAdd(SyncLocation addLocation) { return m_object->SyncAdd(addLocation); }
    OperationOutcome SyncChange(SyncLocation chngLocation) { return m_object->SyncChange(chngLocation); }
    QString GetContent(SyncLocation getContentLocation = SyncLocation::VersionStore, qint32 VersionNumber = -1,
                       bool GetAlterContent = false)
    {
        return m_object->GetContent(getContentLocation, VersionNumber, GetAlterContent);
    }
    KOVRAContextMenu GetContextMenu(bool bShowOwnerInName = false) override
    {
        return m_object->GetContextMenu(bShowOwnerInName);
    }
    std::shared_ptr<KOVRADBTItem> Refresh(OperationNotices &notices, bool bShowOwnerInName = false) override
    {
        return m_object->Refresh(notices, bShowOwnerInName);
    }
    OperationOutcome GetLatestVersion() { return m_object->GetLatestVersion(); }
    OperationOutcome CheckOut() { return m_object->CheckOut(); }
    OperationOutcome UndoCheckout() { return m_object->UndoCheckout(); }
    // For a check-out or undo check-out whose store work runs as a job (see KOVRAObjectVSS).
    QString ScriptItemName() const { return m_object->ScriptItemName(); }
    KOVRAVSS::Login StoreLogin() const { return m_object->StoreLogin(); }
    [[nodiscard]] OperationNotices AfterCheckOut() { return m_object->AfterCheckOut(); }
    OperationOutcome AfterUndoCheckout() { return m_object->AfterUndoCheckout(); }
    // For a check-in of an existing object whose work runs as a job (see ObjectCheckIn).
    ObjectCheckInSubject CheckInSubject() const { return m_object->CheckInSubject(); }
    [[nodiscard]] OperationNotices AfterCheckIn() { return m_object->AfterCheckIn(); }
    // After a new object's check-in job created it (see KOVRAObjectVSS::AfterCheckInNew).
    virtual OperationOutcome AfterCheckInNew(const CreatedObject &created, const QString &strContent)
    {
        return m_object->AfterCheckInNew(created, strContent);
    }
    virtual OperationOutcome CheckIn(const QString &strContent, const QString &strComment = QString())
    {
        return m_object->CheckIn(strContent, strComment);
    }
    OperationOutcome TestItem(const QString &strContent) { return m_object->TestItem(strContent); }
    OperationOutcome RenameItem(const QString &NewName) { return m_object->RenameItem(NewName); }
    OperationOutcome DeleteItem() { return m_object->DeleteItem(); }
    OperationOutcome Rollback(qint32 RollbackToVersion) { return m_object->Rollback(RollbackToVersion); }
    OperationOutcome UnDelete() { return m_object->UnDelete(); }
    QList<std::shared_ptr<KOVRAHistoryData>> History() { return m_object->History(); }
    std::shared_ptr<KOVRAPermissions> GetPermissions(bool bOnlyShowSetPermissions = true,
                                                     qint32 ListFilter = 0) override
    {
        return m_object->GetPermissions(bOnlyShowSetPermissions, ListFilter);
    }
    std::shared_ptr<KOVRAPermissions> PermissionsToRead(bool bOnlyShowSetPermissions, qint32 ListFilter) override
    {
        return m_object->PermissionsToRead(bOnlyShowSetPermissions, ListFilter);
    }
    // Called by the generic object once the first check-in created the object in SQL Server:
    // hands the item to its collection's main list.
    void NewItemCreated_Event() override;

    // The generic object, for the kinds' own members.
    KOVRAObjectVSS &Object() const { return *m_object; }

    // ---- For the collections ------------------------------------------------------------------
    void SetName(const QString &v) { m_object->SetName(v); }
    void SetOwner(const QString &v) { m_object->SetOwner(v); }
    void SetDBID(const QString &v) { m_object->SetDBID(v); }
    void SetInSQL(bool v) { m_object->SetInSQL(v); }
    void SetInVSS(bool v) { m_object->SetInVSS(v); }
    void SetCheckedOutBy(const QString &v) { m_object->SetCheckedOutBy(v); }
    void SetIcons(KOVRAIcons *icons) { m_object->SetIcons(icons); }
    void SetActiveDBConnection(std::shared_ptr<KOVRASQL> c) { m_object->SetActiveDBConnection(std::move(c)); }
    void SetActiveVSSConnection(std::shared_ptr<KOVRAVSS> c) { m_object->SetActiveVSSConnection(std::move(c)); }
    void SetParentCollection(KOVRAVersionedCollection *collection) { m_parent = collection; }
    KOVRAVersionedCollection *ParentCollection() const { return m_parent; }
    void SetIsNew(bool v) { m_object->SetIsNew(v); }

private:
    std::unique_ptr<KOVRAObjectVSS> m_object;
    KOVRAVersionedCollection *m_parent = nullptr;
};
