#pragma once

#include "core/common/KeyedList.h"
#include "core/model/KOVRAPermission.h"

#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class KOVRASQL;
class Recordset;

// The grantees of one database object and their rights, read from SQL Server and written back
// as GRANT, DENY and REVOKE statements. The list never caches: it is read once, right after it is
// configured, by GetItemPermissions.
//
// Reading: the quick list takes the grantees that hold explicit rows in sp_helprotect; the full
// list every user and every role that can hold object rights (public and the roles created in the
// database). Only sp_helprotect's "no matching rows" answer counts as "no rights"; any other error
// of the server reaches the caller.
class KOVRAPermissions
{
public:
    using PermissionPtr = std::shared_ptr<KOVRAPermission>;

    const std::shared_ptr<KOVRASQL> &ActiveDBConnection() const { return m_sql; }
    // The grantee's record; a name not in the list raises the list's error.
    const PermissionPtr &Item(const QString &Name) const { return m_items.Item(Name); }
    bool HasExecuteOnly() const { return m_hasExecuteOnly; }
    void SetHasExecuteOnly(bool v) { m_hasExecuteOnly = v; }
    bool HasExecAndRefOnly() const { return m_hasExecAndRefOnly; }
    void SetHasExecAndRefOnly(bool v) { m_hasExecAndRefOnly = v; }
    // 0 roles and users, 1 roles only, 2 users only.
    qint32 Show() const { return m_show; }
    void SetShow(qint32 v) { m_show = v; }
    const QString &DatabaseID() const { return m_databaseID; }
    void SetDatabaseID(const QString &v) { m_databaseID = v; }
    bool QuickList() const { return m_quickList; }
    void SetQuickList(bool v) { m_quickList = v; }
    int Count() const { return m_items.Count(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Reads the grantees and their states afresh (the list is emptied first). An id that names no
    // object leaves the list empty.
    void GetItemPermissions();
    // One statement per line (CR LF) for every grantee but the owner; "" when there is none or
    // the object is not found. Without both names the name is read by DatabaseID.
    QString CreateScript(const QString &strObjectName = QString(), const QString &strOwnerName = QString());
    // Executes the statements one by one, without a transaction. False (and nothing executed)
    // when DatabaseID names no object. A statement the server refuses raises an error whose
    // description names that statement and how many statements had already taken effect.
    bool Save();

    // For the object classes that hand the list out.
    void SetActiveDBConnection(std::shared_ptr<KOVRASQL> conn) { m_sql = std::move(conn); }
    // A list configured for the object (permission mode 0 the five table rights, 1 EXECUTE only,
    // 2 EXECUTE and REFERENCES), not read yet. A table-valued function takes the table rights in any
    // mode.
    static std::shared_ptr<KOVRAPermissions> PrepareFor(std::shared_ptr<KOVRASQL> conn, const QString &objectId,
                                                        qint16 permissionMode, bool quickList, qint32 show);
    // PrepareFor, then read.
    static std::shared_ptr<KOVRAPermissions> ReadFor(std::shared_ptr<KOVRASQL> conn, const QString &objectId,
                                                     qint16 permissionMode, bool quickList, qint32 show);

    // The statement of one right: "REVOKE ", "GRANT " or "DENY ", the right, " ON ", the object
    // name, " TO " and the quoted grantee; "" for state 3 or a state outside 0..2. A grantee that
    // may pass a granted right on keeps that option (WITH GRANT OPTION), and taking such a right
    // away takes it from those it was passed on to as well (CASCADE), as SQL Server requires.
    static QString BuildStatement(int right, qint32 state, const QString &objectName, const QString &granteeName,
                                  bool grantOption = false);

    // Applies one row of sp_helprotect to the record: "Grant" and "Grant_WGO" (a grant that may be
    // passed on) read 1, "Deny" 2, anything else 0. objectWide collects the rights the record
    // holds on the whole object: a right on some columns only never overrides them and is
    // otherwise left unchanged (state 3), since writing it as an object right would widen it to
    // every column or revoke it.
    static void ReadProtectRow(KOVRAPermission &record, const QString &Action, const QString &ProtectType,
                               const QString &Column, QSet<int> &objectWide);

private:
    struct ObjectName
    {
        QString quoted; // [owner].[name]
        QString owner;
        bool returnsTable = false; // an inline or multi-statement table-valued function
    };

    void Clear();
    std::optional<ObjectName> readObjectName();
    bool GranteeIsRole(const QString &name);
    void readFullList(const ObjectName &object);
    void readQuickList(const ObjectName &object);
    // sp_helprotect's answer; nullptr when the server reports that there are no matching rows.
    std::unique_ptr<Recordset> helpRotect(const QString &objectName, const QString &grantee = QString());
    PermissionPtr newRecord(const QString &name, bool isRole, const QString &owner) const;
    QStringList statements(const QString &objectName, bool forSave) const;

    KeyedList<KOVRAPermission> m_items;
    std::shared_ptr<KOVRASQL> m_sql;
    QString m_databaseID;
    bool m_hasExecuteOnly = false;
    bool m_hasExecAndRefOnly = false;
    qint32 m_show = 0;
    bool m_quickList = false;
    std::optional<QSet<QString>> m_roles; // folded role names, read once per reading
};
