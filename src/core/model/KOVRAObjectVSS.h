#pragma once

#include "core/common/OperationNotice.h"
#include "core/common/UserInterface.h"
#include "core/common/modParser.h"
#include "core/connections/KOVRAVSS.h"
#include "core/model/ItemInfoOptions.h"
#include "core/model/KOVRAContextMenu.h"
#include "core/model/KOVRADBTItem.h"
#include "core/model/KOVRADescription.h"
#include "core/model/KOVRAField.h"
#include "core/model/SyncLocation.h"
#include "platform/base/KovraError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class JobContext;
class KOVRAHistoryData;
class KOVRAIcons;
class KOVRAPermissions;
class KOVRAOuterItem;
struct ObjectCheckInSubject;
struct CreatedObject;
struct StoreJobSubject;
struct ObjectOperationSubject;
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
    // The constants of one kind, set up once and shared by every object of the kind: an object
    // list of ten thousand entries holds one copy of them, not ten thousand. A setter below gives
    // its object a copy of its own first.
    struct KindConstants
    {
        QString parameterQuery1;
        QString parameterQuery2;
        QString existsSQL1;
        QString existsSQL2;
        QString dropSQL1;
        QString dropSQL2;
        QString dbQueryStart;
        QString dbQueryByName;
        QString dbQueryByOwner;
        QString dbQueryByID;
        PhraseTable parse;
        QString vssExt;
        QString objectType;
        QString objectDisplayName;
        QString parentObjectType;
        QString iconPrefix;
        qint16 permissionMode = 0;
        QString blankFieldDisplayName;
        bool hasPermissions = true;
        QString documentMiddleName;
    };

    KOVRAObjectVSS();
    ~KOVRAObjectVSS();
    KOVRAObjectVSS(const KOVRAObjectVSS &) = delete;
    KOVRAObjectVSS &operator=(const KOVRAObjectVSS &) = delete;

    // ---- Configuration ------------------------------------------------------------------------
    bool IsEditable() const { return true; }
    bool HasPermissions() const { return m_kind->hasPermissions; }
    const QString &ObjectType() const { return m_kind->objectType; }
    void SetObjectType(const QString &v) { editKind().objectType = v; }
    const QString &ObjectDisplayName() const { return m_kind->objectDisplayName; }
    void SetObjectDisplayName(const QString &v) { editKind().objectDisplayName = v; }
    const QString &ParentObjectType() const { return m_kind->parentObjectType; }
    void SetParentObjectType(const QString &v) { editKind().parentObjectType = v; }
    const QString &TreeParentObjectType() const { return m_kind->parentObjectType; }
    const QString &TreeParentObjectKey() const { return m_kind->parentObjectType; }
    const QString &ParameterQuery1() const { return m_kind->parameterQuery1; }
    const QString &ParameterQuery2() const { return m_kind->parameterQuery2; }
    const QString &ExistsSQL1() const { return m_kind->existsSQL1; }
    const QString &ExistsSQL2() const { return m_kind->existsSQL2; }
    const QString &DropSQL1() const { return m_kind->dropSQL1; }
    const QString &DropSQL2() const { return m_kind->dropSQL2; }
    const QString &DBQueryStart() const { return m_kind->dbQueryStart; }
    const QString &DBQueryByName() const { return m_kind->dbQueryByName; }
    const QString &DBQueryByOwner() const { return m_kind->dbQueryByOwner; }
    const QString &DBQueryByID() const { return m_kind->dbQueryByID; }
    const QString &DocumentMiddleName() const { return m_kind->documentMiddleName; }
    bool ObjectPermissionExecuteOnly() const { return m_kind->permissionMode == 1; }
    bool ObjectPermissionExecAndRefOnly() const { return m_kind->permissionMode == 2; }
    const PhraseTable &Parse() const { return m_kind->parse; }
    const QString &BlankFieldDisplayName() const { return m_kind->blankFieldDisplayName; }
    const QString &VSSExt() const { return m_kind->vssExt; }
    const QString &IconPrefix() const { return m_kind->iconPrefix; }
    void SetIconPrefix(const QString &v) { editKind().iconPrefix = v; }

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
    const std::shared_ptr<const KindConstants> &Kind() const { return m_kind; }
    const std::shared_ptr<KOVRASQL> &ActiveDBConnection() const { return m_sql; }
    const std::shared_ptr<KOVRAVSS> &ActiveVSSConnection() const { return m_vss; }
    const QString &FileExtension() const { return m_kind->vssExt; }

    // The script item's name (DBID + VSSExt); throws KovraError when DBID is not a valid id.
    QString ScriptItemName() const;
    // Check-out and undo check-out with the store's work done elsewhere (a job on a store
    // connection of its own, see KOVRAVSS::CheckOut): the login of the object's store, and
    // what CheckOut and UndoCheckout do after the store's work, on the owner's thread.
    KOVRAVSS::Login StoreLogin() const;
    // What the state read met (a store error), for the window to show.
    [[nodiscard]] OperationNotices AfterCheckOut();
    OperationOutcome AfterUndoCheckout();

    // What the object's state (identity and sides) reads as on SQL Server and in the store now:
    // what RefreshState reads, read on any thread with the connections given, so that a job that
    // changed the object hands the window the state it then shows and the window reads nothing.
    // An object re-created under another id takes its script item along, as RefreshState does.
    struct ObjectState
    {
        QString dbid;
        QString name;
        QString owner;
        bool inSQL = false;
        bool inVSS = false;
        QString checkedOutBy;
        QString description; // with StateRead::WithDescription, for an object on both sides
    };
    enum class StateRead { WithoutDescription, WithDescription };
    // A store error met on the way is added to notices, for the window that asked to show.
    static ObjectState ReadState(const KindConstants &kind, const QString &dbid, KOVRASQL &db, KOVRAVSS &store,
                                 StateRead read, OperationNotices &notices);
    void ApplyState(const ObjectState &state);
    // What a job that works on this object on connections of its own needs of it (see
    // ObjectStoreJob), copied on the owner's thread.
    StoreJobSubject JobSubject() const;
    // The same with the object's identity and sides, for an operation that changes them (see
    // RunObjectOperation).
    ObjectOperationSubject OperationSubject() const;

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
    // script item (fetched when missing; a store error met fetching it is added to notices).
    QString FileName(OperationNotices &notices);
    void SetFileName(const QString &path);
    // Whether the store's latest text and the database's differ. A store error reading the
    // store's text is added to notices (the text then reads as none); without notices it is raised.
    bool SQLAndVSSDiffer(OperationNotices *notices = nullptr);
    // The state icon key, or with bGetDefaultIcon the kind's plain icon.
    QString IconToUse(bool bGetDefaultIcon = false) const;
    QString Description();
    void SetDescription(const QString &text);

    KOVRAFields GetFields(bool bIncludeNullable = true);
    KOVRADBTItems GetItemInfo(const ItemInfoOptions &options = {}, const QString &BlankNameText = QString());
    KOVRAContextMenu GetContextMenu(bool bShowOwnerInName = false) const;
    // A store error the state read met is added to notices.
    std::shared_ptr<KOVRADBTItem> Refresh(OperationNotices &notices, bool bShowOwnerInName = false);
    // Brings the working copy up to the latest version; a store error is a notice, not done.
    OperationOutcome GetLatestVersion();

    // ---- Synchronisation and content ----------------------------------------------------------
    // Every statement these operations send needs an open SQL Server connection: with the
    // connection closed they fail rather than report work that was not done.

    // These operations hand back what the user is to be told (see OperationOutcome); none of them
    // shows anything itself.

    // Removes the script item (VersionStore) or drops the object (SQLServer). Errors of the connections reach the
    // caller; not done for another location or, at SQL Server, a closed connection.
    OperationOutcome SyncRemove(SyncLocation removeLocation);
    // Creates the object on the side where it is missing. A failure is not done, with the notice
    // "Item not added" last.
    OperationOutcome SyncAdd(SyncLocation addLocation);
    // Overwrites one side's text with the other's. A failure is not done, with the notice "Item not
    // changed" last; a stored text without a CREATE statement is refused.
    OperationOutcome SyncChange(SyncLocation chngLocation);
    // The text of a version (-1 the latest) in the store or the live text at SQL Server, optionally with
    // its first CREATE turned into ALTER; "" for another location. A store text that cannot be read
    // raises the store's StoreItemError: the caller decides whether it notes it and goes on.
    QString GetContent(SyncLocation getContentLocation = SyncLocation::VersionStore, qint32 VersionNumber = -1,
                       bool GetAlterContent = false);

    // ---- Editing cycle ------------------------------------------------------------------------
    // Not done for a new object; otherwise the store's answer, with the state read again (a store
    // error reading it is a notice). The store's refusal reaches the caller as a StoreItemError,
    // for the window to show.
    OperationOutcome CheckOut();
    OperationOutcome UndoCheckout();
    // Tests the text, runs it against the database (ALTER for an existing object, CREATE for a new
    // one) and only then stores it. Done when the store took it. When the database took the text and
    // the store did not, a notice says so and the text stays in the working file.
    OperationOutcome CheckIn(const QString &strContent, const QString &strComment = QString());
    // Creates and drops the text under a throw-away name; for an existing object also checks that
    // the text keeps the object's owner and name. Nothing of the throw-away object stays behind
    // unless its drop fails. Done when the text passed; a failure's notice says why.
    OperationOutcome TestItem(const QString &strContent);
    // For a check-in run elsewhere (a job on connections of its own, see ObjectCheckIn): what it
    // needs of the object, read on the owner's thread, and what CheckIn does after the store took
    // the text.
    ObjectCheckInSubject CheckInSubject() const;
    [[nodiscard]] OperationNotices AfterCheckIn();
    // What CheckIn does after a new object's check-in created it: the object takes its identity,
    // and when the store did not add the text a notice says where it is kept. Done when the store
    // added it.
    OperationOutcome AfterCheckInNew(const CreatedObject &created, const QString &strContent);
    static QString qualifiedName(const QString &owner, const QString &name);
    // The tree node's record as Refresh makes it, from a state read elsewhere (with its
    // description): the object takes the state, nothing is read.
    std::shared_ptr<KOVRADBTItem> Refresh(const ObjectState &state, bool bShowOwnerInName);

    // ---- Identity: delete, rename, history, rollback, undelete ---------------------------------
    // A rename or rollback the object's state refuses (new, checked out, out of sync, the same name;
    // the version is the current text or holds no definition) throws OperationError before anything
    // changed. Once the operation has changed a side it runs to its end and hands back notices.
    OperationOutcome DeleteItem();
    OperationOutcome RenameItem(const QString &NewName);
    // Element 0 empty, then the script item's versions, newest first.
    QList<std::shared_ptr<KOVRAHistoryData>> History();
    OperationOutcome Rollback(qint32 RollbackToVersion);
    OperationOutcome UnDelete();

    // The object's grantees (quick list: only those with explicit rights) filtered by ListFilter
    // (0 all, 1 roles, 2 users). Empty and without connection for a kind without permissions, a
    // new object or one missing in SQL Server.
    std::shared_ptr<KOVRAPermissions> GetPermissions(bool bOnlyShowSetPermissions = true, qint32 ListFilter = 0);
    // The same list not read yet (see KOVRAObjectItem::PermissionsToRead).
    std::shared_ptr<KOVRAPermissions> PermissionsToRead(bool bOnlyShowSetPermissions, qint32 ListFilter);

    // ---- Setters for the item classes and their collections ---------------------------------
    void SetKind(std::shared_ptr<const KindConstants> kind) { m_kind = std::move(kind); }
    void SetHasPermissions(bool v) { editKind().hasPermissions = v; }
    void SetParameterQuery1(const QString &v) { editKind().parameterQuery1 = v; }
    void SetParameterQuery2(const QString &v) { editKind().parameterQuery2 = v; }
    void SetExistsSQL1(const QString &v) { editKind().existsSQL1 = v; }
    void SetExistsSQL2(const QString &v) { editKind().existsSQL2 = v; }
    void SetDropSQL1(const QString &v) { editKind().dropSQL1 = v; }
    void SetDropSQL2(const QString &v) { editKind().dropSQL2 = v; }
    void SetDBQueryStart(const QString &v) { editKind().dbQueryStart = v; }
    void SetDBQueryByName(const QString &v) { editKind().dbQueryByName = v; }
    void SetDBQueryByOwner(const QString &v) { editKind().dbQueryByOwner = v; }
    void SetDBQueryByID(const QString &v) { editKind().dbQueryByID = v; }
    void SetDocumentMiddleName(const QString &v) { editKind().documentMiddleName = v; }
    void SetObjectPermissionExecuteOnly(bool b) { editKind().permissionMode = b ? 1 : 0; }
    void SetObjectPermissionExecAndRefOnly(bool b) { editKind().permissionMode = b ? 2 : 0; }
    void SetOuterItem(KOVRAOuterItem *item) { m_outerItem = item; }
    void SetParse(const PhraseTable &phrases) { editKind().parse = phrases; }
    void SetBlankFieldDisplayName(const QString &v) { editKind().blankFieldDisplayName = v; }
    void SetVSSExt(const QString &v) { editKind().vssExt = v; }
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
    // The job the operations run under (none on the owner's thread): its cancel stops the command
    // that would make an operation's first change while that command waits, and the operation then
    // ends as never begun (JobCancelled), with nothing to tell. After that change it runs to its end.
    void SetJob(const JobContext *job) { m_job = job; }

private:
    KindConstants &editKind();
    void RefreshState(OperationNotices &notices);
    std::shared_ptr<KOVRADBTItem> nodeRecord(bool bShowOwnerInName, const QString &oldId,
                                             const std::function<QString()> &description);
    void RefreshCheckedOutBy();
    OperationOutcome checkInNew(const QString &strContent, const QString &strComment);
    // Runs a statement; throws when the connection is closed, since ExecuteSQL would do nothing.
    void execute(const QString &statement);
    // execute() for the statement that makes an operation's first change (see SetJob).
    void executeFirstChange(const QString &statement);
    // The kind's conditional drop of the object written as owner (may be "") and name.
    QString dropStatement(const QString &owner, const QString &name) const;
    QString throwAwayName() const;
    static QString StripODBCErrorPrefix(const QString &text);
    QString GetParseKeywordList() const;
    // Removes the script item from the store; false when the store refused (its refusal added to
    // notices). A working copy left behind is noted as well, and the answer stays true.
    bool removeScriptItem(OperationNotices &notices);
    // Writes text into the script item's working file; the path, or "" when that failed.
    QString keepInWorkingFile(const QString &text);
    // Hands the permissions read before a rename to the object under newId; a failure is shown
    // under title. True when they were written.
    static bool transferPermissions(KOVRAPermissions &permissions, const QString &newId, QString &failure);
    // Drops the object the operation replaced; the server's error text, or "" when dropped.
    QString dropReplaced(const QString &dropSql);
    QString dateBound(bool earliest);
    QList<std::shared_ptr<KOVRAHistoryData>> history();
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
    std::shared_ptr<const KindConstants> m_kind;
    KOVRADescription m_description;
    QString m_tempFile;
    bool m_tempFileCreated = false;
    const JobContext *m_job = nullptr;
};
