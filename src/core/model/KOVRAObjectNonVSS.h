#pragma once

#include "core/model/KOVRAContextMenu.h"
#include "core/model/KOVRADBTItem.h"
#include "core/model/KOVRAField.h"

#include <QString>
#include <memory>

class KOVRAIcons;
class KOVRAPermissions;
class KOVRASQL;
class KOVRAVSS;

// The generic read-only database object behind every table item: it lives in SQL Server only,
// reads its columns from the catalogue and refreshes itself by id, or by name and owner when the
// id is gone. Errors of the SQL Server connection reach the caller; an object that is gone is
// reported through RemoveItem on its refreshed node.
class KOVRAObjectNonVSS
{
public:
    enum class RefreshOutcome { Gone, SameId, NewId };
    // What a refresh reads on SQL Server: the object under its id, under its name and owner with a
    // new id, or gone. Read apart from the object it is applied to, so that a job can read it on a
    // copy with a connection of its own while the window's object stays as it is.
    struct RefreshRead
    {
        RefreshOutcome outcome = RefreshOutcome::Gone;
        QString dbid;
        QString name;
        QString owner;
    };

    bool IsEditable() const { return false; }
    bool HasPermissions() const { return m_hasPermissions; }
    const QString &ObjectType() const { return m_objectType; }
    void SetObjectType(const QString &v) { m_objectType = v; }
    const QString &ObjectDisplayName() const { return m_objectDisplayName; }
    void SetObjectDisplayName(const QString &v) { m_objectDisplayName = v; }
    const QString &ParameterQuery1() const { return m_parameterQuery1; }
    const QString &ParameterQuery2() const { return m_parameterQuery2; }
    const QString &DBQuery() const { return m_dbQuery; }
    const QString &BlankFieldDisplayName() const { return m_blankFieldDisplayName; }
    const QString &DBQueryByName() const { return m_dbQueryByName; }
    const QString &DBQueryByOwner() const { return m_dbQueryByOwner; }
    const QString &Name() const { return m_name; }
    const QString &Owner() const { return m_owner; }
    const QString &DBID() const { return m_dbid; }
    const std::shared_ptr<KOVRASQL> &ActiveDBConnection() const { return m_sql; }
    const std::shared_ptr<KOVRAVSS> &ActiveVSSConnection() const { return m_vss; }
    KOVRAIcons *Icons() const { return m_icons; }
    const QString &IconToUse() const { return m_iconToUse; }
    void SetIconToUse(const QString &v) { m_iconToUse = v; }
    bool ObjectPermissionExecuteOnly() const { return m_permissionMode == 1; }
    bool ObjectPermissionExecAndRefOnly() const { return m_permissionMode == 2; }

    KOVRAFields GetFields();
    KOVRADBTItems GetItemInfo(bool bDisplayOwner = false);
    std::shared_ptr<KOVRADBTItem> Refresh(bool bShowOwnerInName = false);
    RefreshRead ReadRefresh() const;
    // The refresh with what was read: the object takes it and makes its node's record.
    std::shared_ptr<KOVRADBTItem> Refresh(const RefreshRead &read, bool bShowOwnerInName);
    KOVRAContextMenu GetContextMenu() const;
    // The table's grantees and their rights (SELECT, INSERT, UPDATE, DELETE, REFERENCES); empty
    // when the kind carries no permissions.
    std::shared_ptr<KOVRAPermissions> GetPermissions(bool bOnlyShowSetPermissions = false, qint32 ListFilter = 0);
    // The same list not read yet (see KOVRAObjectItem::PermissionsToRead).
    std::shared_ptr<KOVRAPermissions> PermissionsToRead(bool bOnlyShowSetPermissions, qint32 ListFilter);

    // Setters for the item that contains the object.
    void SetHasPermissions(bool v) { m_hasPermissions = v; }
    void SetParameterQuery1(const QString &v) { m_parameterQuery1 = v; }
    void SetParameterQuery2(const QString &v) { m_parameterQuery2 = v; }
    void SetDBQuery(const QString &v) { m_dbQuery = v; }
    void SetBlankFieldDisplayName(const QString &v) { m_blankFieldDisplayName = v; }
    void SetDBQueryByName(const QString &v) { m_dbQueryByName = v; }
    void SetDBQueryByOwner(const QString &v) { m_dbQueryByOwner = v; }
    void SetName(const QString &v) { m_name = v; }
    void SetOwner(const QString &v) { m_owner = v; }
    void SetDBID(const QString &v) { m_dbid = v; }
    void SetActiveDBConnection(std::shared_ptr<KOVRASQL> c) { m_sql = std::move(c); }
    void SetActiveVSSConnection(std::shared_ptr<KOVRAVSS> c) { m_vss = std::move(c); }
    void SetIcons(KOVRAIcons *icons) { m_icons = icons; }
    void SetObjectPermissionExecuteOnly(bool b) { m_permissionMode = b ? 1 : 0; }
    void SetObjectPermissionExecAndRefOnly(bool b) { m_permissionMode = b ? 2 : 0; }

private:
    KOVRASQL &sql() const;

    QString m_name;
    QString m_owner;
    QString m_dbid;
    std::shared_ptr<KOVRASQL> m_sql;
    std::shared_ptr<KOVRAVSS> m_vss;
    KOVRAIcons *m_icons = nullptr;
    QString m_objectType;
    QString m_objectDisplayName;
    QString m_iconToUse;
    QString m_blankFieldDisplayName;
    QString m_parameterQuery1;
    QString m_parameterQuery2;
    QString m_dbQuery;
    QString m_dbQueryByName;
    QString m_dbQueryByOwner;
    qint16 m_permissionMode = 0;
    bool m_hasPermissions = true;
};
