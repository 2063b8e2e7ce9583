#pragma once

#include "core/model/KOVRAObjectItem.h"
#include "core/model/KOVRAObjectNonVSS.h"
#include "core/objects/KOVRATriggersInfo.h"

#include <memory>

// One user table: a read-only item over a KOVRAObjectNonVSS with the table constants. Its lines
// end with the Triggers folder node ("T" + DBID) described by the shared KOVRATriggersInfo.
class KOVRATable : public KOVRAObjectItem
{
public:
    KOVRATable();

    bool HasPermissions() const override { return m_object.HasPermissions(); }
    bool IsEditable() const override { return m_object.IsEditable(); }
    QString ObjectType() const override { return m_object.ObjectType(); }
    QString ObjectDisplayName() const override { return m_object.ObjectDisplayName(); }
    QString Name() const override { return m_object.Name(); }
    QString Owner() const override { return m_object.Owner(); }
    QString DBID() const override { return m_object.DBID(); }
    const std::shared_ptr<KOVRASQL> &ActiveDBConnection() const { return m_object.ActiveDBConnection(); }
    const std::shared_ptr<KOVRAVSS> &ActiveVSSConnection() const { return m_object.ActiveVSSConnection(); }
    const std::shared_ptr<KOVRATriggersInfo> &TriggersInfo() const { return m_triggersInfo; }
    QString IconToUse() const { return m_object.IconToUse(); }
    // The table's columns; bIncludeNullable plays no part, every column has its nullability line.
    KOVRAFields GetFields(bool bIncludeNullable = true) override;
    // The generic lines, then the Triggers folder. bOnlyFields and bIncludeNullable play no part.
    KOVRADBTItems GetItemInfo(const ItemInfoOptions &options = {}) override;
    // A table's refresh reads nothing from the store: it adds no notices.
    std::shared_ptr<KOVRADBTItem> Refresh(OperationNotices &, bool bShowOwnerInName = false) override
    {
        return m_object.Refresh(bShowOwnerInName);
    }
    KOVRAObjectNonVSS::RefreshRead ReadRefresh() const { return m_object.ReadRefresh(); }
    std::shared_ptr<KOVRADBTItem> Refresh(const KOVRAObjectNonVSS::RefreshRead &read, bool bShowOwnerInName)
    {
        return m_object.Refresh(read, bShowOwnerInName);
    }
    KOVRAContextMenu GetContextMenu(bool bShowOwnerInName = false) override;
    std::shared_ptr<KOVRAPermissions> GetPermissions(bool bOnlyShowSetPermissions = false,
                                                     qint32 ListFilter = 0) override
    {
        return m_object.GetPermissions(bOnlyShowSetPermissions, ListFilter);
    }
    std::shared_ptr<KOVRAPermissions> PermissionsToRead(bool bOnlyShowSetPermissions, qint32 ListFilter) override
    {
        return m_object.PermissionsToRead(bOnlyShowSetPermissions, ListFilter);
    }

    // ---- For the table collection ------------------------------------------------------------
    void SetName(const QString &v) { m_object.SetName(v); }
    void SetOwner(const QString &v) { m_object.SetOwner(v); }
    void SetDBID(const QString &v) { m_object.SetDBID(v); }
    void SetActiveDBConnection(std::shared_ptr<KOVRASQL> c) { m_object.SetActiveDBConnection(std::move(c)); }
    void SetActiveVSSConnection(std::shared_ptr<KOVRAVSS> c) { m_object.SetActiveVSSConnection(std::move(c)); }
    void SetTriggersInfo(std::shared_ptr<KOVRATriggersInfo> info) { m_triggersInfo = std::move(info); }
    void SetIcons(KOVRAIcons *icons) { m_object.SetIcons(icons); }

private:
    KOVRAObjectNonVSS m_object;
    std::shared_ptr<KOVRATriggersInfo> m_triggersInfo;
};
