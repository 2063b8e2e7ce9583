#pragma once

#include "core/common/modParser.h"
#include "core/model/KOVRAContextMenu.h"
#include "core/model/KOVRADBTItem.h"
#include "core/model/KOVRADescription.h"
#include "core/model/KOVRAField.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class KOVRAIcons;
class KOVRAOuterItem;
class KOVRASQL;
class KOVRAVSS;

// The generic version-controlled database object behind every stored procedure, view,
// user-defined function and trigger item. The item configures it with its kind's constants; the
// collection sets its identity and its state on both sides. Its script item in the version store
// is DBID + VSSExt, its description item that name + ".desc"; names are built from the DBID at
// every access, and only from a valid DBID.
//
// Nothing is cached: dates, differences and descriptions are read at every call. Errors of the
// connections that they do not handle themselves reach the caller.
class KOVRAObjectVSS
{
public:
    KOVRAObjectVSS();
    ~KOVRAObjectVSS();
    KOVRAObjectVSS(const KOVRAObjectVSS &) = delete;
    KOVRAObjectVSS &operator=(const KOVRAObjectVSS &) = delete;

    // ---- Configuration ------------------------------------------------------------------------
    bool IsEditable() const { return true; }
    bool HasPermissions() const { return m_hasPermissions; }
    const QString &ObjectType() const { return m_objectType; }
    void SetObjectType(const QString &v) { m_objectType = v; }
    const QString &ObjectDisplayName() const { return m_objectDisplayName; }
    void SetObjectDisplayName(const QString &v) { m_objectDisplayName = v; }
    const QString &ParentObjectType() const { return m_parentObjectType; }
    void SetParentObjectType(const QString &v) { m_parentObjectType = v; }
    const QString &TreeParentObjectType() const { return m_parentObjectType; }
    const QString &TreeParentObjectKey() const { return m_parentObjectType; }
    const QString &ParameterQuery1() const { return m_parameterQuery1; }
    const QString &ParameterQuery2() const { return m_parameterQuery2; }
    const QString &ExistsSQL1() const { return m_existsSQL1; }
    const QString &ExistsSQL2() const { return m_existsSQL2; }
    const QString &DropSQL1() const { return m_dropSQL1; }
    const QString &DropSQL2() const { return m_dropSQL2; }
    const QString &DBQueryStart() const { return m_dbQueryStart; }
    const QString &DBQueryByName() const { return m_dbQueryByName; }
    const QString &DBQueryByOwner() const { return m_dbQueryByOwner; }
    const QString &DBQueryByID() const { return m_dbQueryByID; }
    const QString &DocumentMiddleName() const { return m_documentMiddleName; }
    bool ObjectPermissionExecuteOnly() const { return m_permissionMode == 1; }
    bool ObjectPermissionExecAndRefOnly() const { return m_permissionMode == 2; }
    const PhraseTable &Parse() const { return m_parse; }
    const QString &BlankFieldDisplayName() const { return m_blankFieldDisplayName; }
    const QString &VSSExt() const { return m_vssExt; }
    const QString &IconPrefix() const { return m_iconPrefix; }
    void SetIconPrefix(const QString &v) { m_iconPrefix = v; }

    // ---- State --------------------------------------------------------------------------------
    const QString &Name() const { return m_name; }
    const QString &Owner() const { return m_owner; }
    const QString &DBID() const { return m_dbid; }
    bool InSQL() const { return m_inSQL; }
    bool InVSS() const { return m_inVSS; }
    bool IsCheckedOut() const { return !m_checkedOutBy.isEmpty(); }
    bool IsCheckedOutByMe() const;
    const QString &CheckedOutBy() const { return m_checkedOutBy; }
    bool RemovalRequest() const { return !(m_inSQL && m_inVSS); }
    bool IsNew() const { return m_isNew; }
    KOVRAIcons *Icons() const { return m_icons; }
    const std::shared_ptr<KOVRASQL> &ActiveDBConnection() const { return m_sql; }
    const std::shared_ptr<KOVRAVSS> &ActiveVSSConnection() const { return m_vss; }
    const QString &FileExtension() const { return m_vssExt; }

    // The script item's name (DBID + VSSExt); throws KovraError when DBID is not a valid id.
    QString ScriptItemName() const;

    // Earliest and latest version date of the script item ("2100.01.01" and "1900.01.01" without
    // history).
    QString FirstDate();
    QString LastDate();
    // Rows 0..3 (row 1 date, 2 comment, 3 version number), columns 0..n; row 0 and column 0 empty.
    QList<QStringList> DateSummary(bool OrderByDateAsc = true);
    bool IsDeleted();
    // The conditional drop statement; names are bracket-quoted, and the name inside the OBJECT_ID
    // literal has its apostrophes doubled.
    QString DropScript() const;
    // The working file: for a new object a private temporary file, else the working copy of the
    // script item (fetched when missing).
    QString FileName();
    void SetFileName(const QString &path);
    bool SQLAndVSSDiffer();
    // The state icon key, or with bGetDefaultIcon the kind's plain icon.
    QString IconToUse(bool bGetDefaultIcon = false) const;
    QString Description();
    void SetDescription(const QString &text);

    KOVRAFields GetFields(bool bIncludeNullable = true);
    KOVRADBTItems GetItemInfo(bool bDisplayOwner = false, const QString &BlankNameText = QString(),
                              bool bOnlyFields = false, bool bIncludeNullable = true);
    KOVRAContextMenu GetContextMenu(bool bShowOwnerInName = false) const;
    std::shared_ptr<KOVRADBTItem> Refresh(bool bShowOwnerInName = false);
    bool GetLatestVersion();

    // Synchronisation, content, check-out/check-in, test, rename, delete, history, rollback and
    // undelete are provided by a later version; until then they throw KovraError "not available".
    bool SyncRemove(qint32 removeLocation);
    bool SyncAdd(qint32 addLocation);
    bool SyncChange(qint32 chngLocation);
    QString GetContent(qint32 getContentLocation = 1, qint32 VersionNumber = -1, bool GetAlterContent = false);
    bool CheckOut();
    bool UndoCheckout();
    bool CheckIn(const QString &strContent, const QString &strComment = QString());
    bool TestItem(const QString &strContent);
    bool DeleteItem();
    bool RenameItem(const QString &NewName, bool bSilent = false);
    bool Rollback(qint32 RollbackToVersion, bool bSilent = false);
    bool UnDelete(bool bSilent = false);

    // ---- Setters for the item classes and their collections ---------------------------------
    void SetHasPermissions(bool v) { m_hasPermissions = v; }
    void SetParameterQuery1(const QString &v) { m_parameterQuery1 = v; }
    void SetParameterQuery2(const QString &v) { m_parameterQuery2 = v; }
    void SetExistsSQL1(const QString &v) { m_existsSQL1 = v; }
    void SetExistsSQL2(const QString &v) { m_existsSQL2 = v; }
    void SetDropSQL1(const QString &v) { m_dropSQL1 = v; }
    void SetDropSQL2(const QString &v) { m_dropSQL2 = v; }
    void SetDBQueryStart(const QString &v) { m_dbQueryStart = v; }
    void SetDBQueryByName(const QString &v) { m_dbQueryByName = v; }
    void SetDBQueryByOwner(const QString &v) { m_dbQueryByOwner = v; }
    void SetDBQueryByID(const QString &v) { m_dbQueryByID = v; }
    void SetDocumentMiddleName(const QString &v) { m_documentMiddleName = v; }
    void SetObjectPermissionExecuteOnly(bool b) { m_permissionMode = b ? 1 : 0; }
    void SetObjectPermissionExecAndRefOnly(bool b) { m_permissionMode = b ? 2 : 0; }
    void SetOuterItem(KOVRAOuterItem *item) { m_outerItem = item; }
    void SetParse(const PhraseTable &phrases) { m_parse = phrases; }
    void SetBlankFieldDisplayName(const QString &v) { m_blankFieldDisplayName = v; }
    void SetVSSExt(const QString &v) { m_vssExt = v; }
    void SetName(const QString &v) { m_name = v; }
    void SetOwner(const QString &v) { m_owner = v; }
    void SetDBID(const QString &v) { m_dbid = v; }
    void SetInSQL(bool v) { m_inSQL = v; }
    void SetInVSS(bool v) { m_inVSS = v; }
    void SetCheckedOutBy(const QString &v) { m_checkedOutBy = v; }
    void SetIcons(KOVRAIcons *icons) { m_icons = icons; }
    void SetActiveDBConnection(std::shared_ptr<KOVRASQL> conn) { m_sql = std::move(conn); }
    void SetActiveVSSConnection(std::shared_ptr<KOVRAVSS> conn);
    void SetIsNew(bool v);

private:
    void RefreshState();
    QString dateBound(bool earliest);
    QList<std::shared_ptr<class KOVRAHistoryData>> history();
    void deleteTempFile();
    QString tempFileName();
    KOVRASQL &sql() const;
    KOVRAVSS &vss() const;

    KOVRAOuterItem *m_outerItem = nullptr;
    QString m_name;
    QString m_owner;
    QString m_dbid;
    bool m_inSQL = false;
    bool m_inVSS = false;
    QString m_checkedOutBy;
    bool m_isNew = false;
    std::shared_ptr<KOVRASQL> m_sql;
    std::shared_ptr<KOVRAVSS> m_vss;
    KOVRAIcons *m_icons = nullptr;
    KOVRADescription m_description;
    QString m_tempFile;
    bool m_tempFileCreated = false;
    QString m_parameterQuery1;
    QString m_parameterQuery2;
    QString m_existsSQL1;
    QString m_existsSQL2;
    QString m_dropSQL1;
    QString m_dropSQL2;
    QString m_dbQueryStart;
    QString m_dbQueryByName;
    QString m_dbQueryByOwner;
    QString m_dbQueryByID;
    PhraseTable m_parse;
    QString m_vssExt;
    QString m_objectType;
    QString m_objectDisplayName;
    QString m_parentObjectType;
    QString m_iconPrefix;
    qint16 m_permissionMode = 0;
    QString m_blankFieldDisplayName;
    bool m_hasPermissions = true;
    QString m_documentMiddleName;
};
