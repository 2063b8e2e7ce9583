#pragma once

#include "core/database/CollectionEventRelay.h"
#include "core/database/KOVRADatabaseSettings.h"
#include "core/database/KOVRAMainWindow.h"
#include "core/database/KOVRAObjectSource.h"
#include "core/database/TableRefreshJob.h"
#include "core/database/TreeLevelJob.h"
#include "core/model/KOVRAContextMenu.h"
#include "core/model/KOVRADBTItem.h"
#include "core/model/KOVRAField.h"
#include "core/model/KOVRAGranteeRights.h"
#include "core/model/KOVRAIcons.h"
#include "core/model/KOVRAObjectCollection.h"
#include "core/model/KOVRAObjectVSS.h"
#include "core/model/ObjectStoreJob.h"
#include "core/projects/KOVRAProject.h"
#include "core/projects/KOVRAProjects.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class KOVRADatabaseEvents;
class KOVRAPermissions;
class KOVRAStoredProcedures;
class KOVRATables;
class KOVRATriggers;
class KOVRAUserDefinedFunctions;
class KOVRAViews;
class ProjectSecrets;
class ProjectStore;
class Registry;
class RegistryFile;
class SecretStore;

// Which lines of an editable object's node KOVRADatabase::GetItemInfo lists.
struct ObjectLines
{
    bool bOnlyFields = false;
    bool bIncludeNullable = false;
};

// The current database object: one per process. It owns the current project, the icon registry
// and the registry store, keeps the user's settings and the project list, and (with the object
// kinds) the collections built on the current project's connections.
class KOVRADatabase : public KOVRAObjectSource
{
public:
    // On the user's registry file, the desktop secret store and the user's side-file folder.
    KOVRADatabase();
    // On the given registry file, secret store and side-file folder.
    KOVRADatabase(std::shared_ptr<RegistryFile> registryFile, std::shared_ptr<SecretStore> secretStore,
                  QString userFolder);
    ~KOVRADatabase() override;
    KOVRADatabase(const KOVRADatabase &) = delete;
    KOVRADatabase &operator=(const KOVRADatabase &) = delete;

    // The per-user folder of the side files (default texts, generator settings):
    // $XDG_DATA_HOME/kovra/<user name>.
    static QString DefaultUserFolder();
    // This object's side-file folder (it may not exist yet).
    const QString &UserFolder() const { return m_userFolder; }

    // ---- Current project and shared registries ----------------------------------------------
    const std::shared_ptr<KOVRAProject> &Project() const { return m_project; }
    // Makes the project current and builds the five collections anew on its connections.
    void SetProject(std::shared_ptr<KOVRAProject> project);
    KOVRAIcons &Icons() { return m_icons; }
    const KOVRAIcons &Icons() const { return m_icons; }

    // ---- Opening a project -------------------------------------------------------------------
    // The main window is made on first need by the factory the application installs, and kept
    // for the rest of the process.
    using MainWindowFactory = std::function<KOVRAMainWindow *()>;
    void SetMainWindowFactory(MainWindowFactory factory) { m_mainWindowFactory = std::move(factory); }
    // Where the notices go that no operation hands back: a settings file that could not be read
    // ("Settings Not Readable") and passwords that can be kept for the session only ("Saved
    // Passwords"). Those met before a handler is set wait for it.
    void SetNoticeHandler(const NoticeHandler &handler);
    KOVRAMainWindow *MainWindow() const { return m_mainWindow; }
    // Makes the project current, gives it number 1 in the project list and brings up the main
    // window on it. Errors of a step reach the caller; when it returns, the result is true.
    bool OpenProject(const std::shared_ptr<KOVRAProject> &prjToOpen);

    // ---- Project store ------------------------------------------------------------------------
    std::shared_ptr<KOVRAProject> GetDefaultProject() const;
    std::shared_ptr<KOVRAProject> FindProjectByID(qint32 SequenceID) const;
    std::shared_ptr<KOVRAProjects> FindAllProjects(bool bGetProjectValues = true, bool bGetAllSubProjects = true) const;
    bool ProjectNameExists(const QString &strNewName, const QString &strOldName) const;
    void SaveProject(KOVRAProject &spToSave);
    qint32 GetRegistryProjectCount() const;
    void RemoveProject(const KOVRAProject &spToRemove);
    QStringList GetMostRecentProject() const;

    // ---- User settings ------------------------------------------------------------------------
    // The settings table (KOVRADatabaseSettings says how values are read and written); the members
    // below forward the settings the windows and editors use by name.
    KOVRADatabaseSettings &Settings() { return *m_settings; }
    const KOVRADatabaseSettings &Settings() const { return *m_settings; }
    bool OpenMostRecent() const { return m_settings->flag(DatabaseSetting::OpenMostRecent); }
    void SetOpenMostRecent(bool value) { m_settings->setFlag(DatabaseSetting::OpenMostRecent, value); }
    qint32 WindowHeight() const { return m_settings->number(DatabaseSetting::WindowHeight); }
    void SetWindowHeight(qint32 value) { m_settings->setNumber(DatabaseSetting::WindowHeight, value); }
    qint32 WindowWidth() const { return m_settings->number(DatabaseSetting::WindowWidth); }
    void SetWindowWidth(qint32 value) { m_settings->setNumber(DatabaseSetting::WindowWidth, value); }
    // 0 normal, 2 maximised; 1 (minimised) is not stored
    qint32 WindowState() const { return m_settings->number(DatabaseSetting::WindowState); }
    void SetWindowState(qint32 value) { m_settings->setNumber(DatabaseSetting::WindowState, value); }
    qint32 DBTWidth() const { return m_settings->number(DatabaseSetting::DBTWidth); }
    void SetDBTWidth(qint32 value) { m_settings->setNumber(DatabaseSetting::DBTWidth, value); }
    bool DBTVisible() const { return m_settings->flag(DatabaseSetting::DBTVisible); }
    void SetDBTVisible(bool value) { m_settings->setFlag(DatabaseSetting::DBTVisible, value); }
    bool ExtraPanelVisible() const { return m_settings->flag(DatabaseSetting::ExtraPanelVisible); }
    void SetExtraPanelVisible(bool value) { m_settings->setFlag(DatabaseSetting::ExtraPanelVisible, value); }
    qint32 ExtraPanelHeight() const { return m_settings->number(DatabaseSetting::ExtraPanelHeight); }
    void SetExtraPanelHeight(qint32 value) { m_settings->setNumber(DatabaseSetting::ExtraPanelHeight, value); }
    bool ShowMainStatusBar() const { return m_settings->flag(DatabaseSetting::ShowMainStatusBar); }
    void SetShowMainStatusBar(bool value) { m_settings->setFlag(DatabaseSetting::ShowMainStatusBar, value); }
    bool ShowDescriptionPrompt() const { return m_settings->flag(DatabaseSetting::ShowDescriptionPrompt); }
    void SetShowDescriptionPrompt(bool value) { m_settings->setFlag(DatabaseSetting::ShowDescriptionPrompt, value); }
    bool ShowDescriptionInDBT() const { return m_settings->flag(DatabaseSetting::ShowDescriptionInDBT); }
    void SetShowDescriptionInDBT(bool value) { m_settings->setFlag(DatabaseSetting::ShowDescriptionInDBT, value); }
    bool ShowOwnerNameInName() const { return m_settings->flag(DatabaseSetting::ShowOwnerNameInName); }
    void SetShowOwnerNameInName(bool value) { m_settings->setFlag(DatabaseSetting::ShowOwnerNameInName, value); }
    bool ShowOwnerNameInProp() const { return m_settings->flag(DatabaseSetting::ShowOwnerNameInProp); }
    void SetShowOwnerNameInProp(bool value) { m_settings->setFlag(DatabaseSetting::ShowOwnerNameInProp, value); }
    bool ShowSaveChangesNew() const { return m_settings->flag(DatabaseSetting::ShowSaveChangesNew); }
    void SetShowSaveChangesNew(bool value) { m_settings->setFlag(DatabaseSetting::ShowSaveChangesNew, value); }
    bool ShowSaveChangesEdit() const { return m_settings->flag(DatabaseSetting::ShowSaveChangesEdit); }
    void SetShowSaveChangesEdit(bool value) { m_settings->setFlag(DatabaseSetting::ShowSaveChangesEdit, value); }
    // 0 ask, 1 discard, 2 save
    qint16 ShowSaveChangesPermission() const
    {
        return qint16(m_settings->number(DatabaseSetting::ShowSaveChangesPermission));
    }
    void SetShowSaveChangesPermission(qint16 value)
    {
        m_settings->setNumber(DatabaseSetting::ShowSaveChangesPermission, value);
    }
    // a close action, 0 none
    qint32 SaveChangesEditDefault() const { return m_settings->number(DatabaseSetting::SaveChangesEditDefault); }
    void SetSaveChangesEditDefault(qint32 value)
    {
        m_settings->setNumber(DatabaseSetting::SaveChangesEditDefault, value);
    }
    qint32 SaveChangesNewDefault() const { return m_settings->number(DatabaseSetting::SaveChangesNewDefault); }
    void SetSaveChangesNewDefault(qint32 value)
    {
        m_settings->setNumber(DatabaseSetting::SaveChangesNewDefault, value);
    }
    bool ShowPermissionsOnNewObjectCreate() const
    {
        return m_settings->flag(DatabaseSetting::ShowPermissionsOnNewObjectCreate);
    }
    void SetShowPermissionsOnNewObjectCreate(bool value)
    {
        m_settings->setFlag(DatabaseSetting::ShowPermissionsOnNewObjectCreate, value);
    }
    bool ShowCommentPrompt() const { return m_settings->flag(DatabaseSetting::ShowCommentPrompt); }
    void SetShowCommentPrompt(bool value) { m_settings->setFlag(DatabaseSetting::ShowCommentPrompt, value); }
    ChildWindowShow ChildWindowState() const
    {
        return ChildWindowShow(m_settings->number(DatabaseSetting::ChildWindowState));
    }
    void SetChildWindowState(ChildWindowShow value)
    {
        m_settings->setNumber(DatabaseSetting::ChildWindowState, qint32(value));
    }
    qint32 ChildWindowWidth() const { return m_settings->number(DatabaseSetting::ChildWindowWidth); }
    void SetChildWindowWidth(qint32 value) { m_settings->setNumber(DatabaseSetting::ChildWindowWidth, value); }
    qint32 ChildWindowHeight() const { return m_settings->number(DatabaseSetting::ChildWindowHeight); }
    void SetChildWindowHeight(qint32 value) { m_settings->setNumber(DatabaseSetting::ChildWindowHeight, value); }
    // 0 roles and users, 1 roles only, 2 users only
    qint16 ShowPermissionsInDBT() const { return qint16(m_settings->number(DatabaseSetting::ShowPermissionsInDBT)); }
    void SetShowPermissionsInDBT(qint16 value) { m_settings->setNumber(DatabaseSetting::ShowPermissionsInDBT, value); }
    qint16 ShowPermissionsInEditor() const
    {
        return qint16(m_settings->number(DatabaseSetting::ShowPermissionsInEditor));
    }
    void SetShowPermissionsInEditor(qint16 value)
    {
        m_settings->setNumber(DatabaseSetting::ShowPermissionsInEditor, value);
    }

    // ---- Default object texts -----------------------------------------------------------------
    // The text a new object of the kind (its collection type, such as "StoredProcedures") starts
    // from, exactly as saved; "" when none is saved. Throws KovraError when the file cannot be read
    // or written.
    QString GetDefaultText(const QString &ObjectTag) const;
    void SetDefaultText(const QString &ObjectTag, const QString &DefaultText);

    // ---- Object collections -------------------------------------------------------------------
    // The five collections of the current project, in the order stored procedures, tables,
    // user-defined functions, views, triggers: every list of kinds follows this order.
    const std::shared_ptr<KOVRAStoredProcedures> &StoredProcedures() const { return m_storedProcedures; }
    const std::shared_ptr<KOVRATables> &Tables() const { return m_tables; }
    const std::shared_ptr<KOVRAUserDefinedFunctions> &UserDefinedFunctions() const { return m_userDefinedFunctions; }
    const std::shared_ptr<KOVRAViews> &Views() const { return m_views; }
    const std::shared_ptr<KOVRATriggers> &Triggers() const { return m_triggers; }
    // The fields of the object with that id or tree key; empty when no collection holds it.
    KOVRAFields GetObjectFields(const QString &ObjectID);
    // Name and owner of the table whose id is the key (or the key without its letter); False and
    // two empty texts otherwise. The tag is not used.
    bool GetTableName(const QString &strObjectTag, const QString &strObjectKey, QString &strTableName,
                      QString &strTableOwner);

    // ---- Object dispatch (by tree tag and key) ------------------------------------------------
    // Tags match a collection's type (root nodes, triggers folders) or its item type (objects),
    // exactly, letter case included. Nothing here catches: a key the matching collection does not
    // hold raises its lookup error.
    KOVRADBTItems GetItemsForNewMenu() const;
    KOVRADBTItems GetItemsForSyncronisation() const override;
    // The children of a tree node: "Start" the roots, "Permission" the grantees, a collection type
    // the kind's objects (for triggers, of the table keyed strKey), an item type the object's lines.
    // An editable object's lines follow lines (the owner line follows ShowOwnerNameInProp); other
    // objects list all their lines.
    KOVRADBTItems GetItemInfo(const QString &strTag, const QString &strKey = QString(), ObjectLines lines = {});
    // The same children of a collection's node (a kind's root, a table's triggers folder) read as
    // a job: prepared here, run on a worker (see TreeLevelJob), and its result adopted here, which
    // brings the collection's list up to date and answers the records. nullopt for the other tags,
    // whose children GetItemInfo reads.
    std::optional<TreeLevelJob> PrepareLevelJob(const QString &strTag, const QString &strKey);
    KOVRADBTItems AdoptLevel(const TreeLevelResult &result);
    // The roots of the tree; user-defined functions only when the server accepts them.
    KOVRADBTItems AvailableDBTObjects();
    KOVRADBTItems AvailableEditableObjects(bool bOnlyForThisProject = false);
    // Editable collections on another database's connection, reading SQL Server only; element 0
    // is nullptr, the collections stand at 1..n. Their events reach this object's listeners.
    QList<std::shared_ptr<KOVRAObjectCollection>>
    SetupAvailableEditableObjectsForAnotherDB(const std::shared_ptr<KOVRASQL> &SQLConn);
    // The same collections, from 0.
    QList<std::shared_ptr<KOVRAObjectCollection>>
    EditableCollectionsForAnotherDB(const std::shared_ptr<KOVRASQL> &SQLConn) override;
    std::shared_ptr<KOVRAObjectCollection> GetObjectObjects(const QString &ObjectKey,
                                                            OperationNotices &notices) override;
    std::shared_ptr<KOVRAObjectItem> GetObject(const QString &ObjectTag, const QString &ObjectKey,
                                               bool bDeletedObject = false) override;
    QString GetObjectType(const QString &ObjectKey) const;
    // The node's record read again; a store error an object's state read met is added to notices,
    // for the window to show.
    std::shared_ptr<KOVRADBTItem> RefreshItem(const QString &ObjectTag, const QString &ObjectKey,
                                              OperationNotices &notices);
    // RefreshItem for a versioned object whose state a job read on connections of its own: the
    // object takes it and nothing is read (other objects are refreshed as RefreshItem does).
    std::shared_ptr<KOVRADBTItem> RefreshItemState(const QString &ObjectTag, const QString &ObjectKey,
                                                   const KOVRAObjectVSS::ObjectState &state, OperationNotices &notices);
    // A table node's refresh as a job: the read prepared here for a worker (none for other nodes),
    // then applied to the table on the window's thread as RefreshItem does (nullptr when the table
    // is no longer listed under the key).
    std::optional<TableRefreshJob> PrepareTableRefreshJob(const QString &ObjectTag, const QString &ObjectKey);
    std::shared_ptr<KOVRADBTItem> RefreshTable(const QString &ObjectKey, const KOVRAObjectNonVSS::RefreshRead &read);
    KOVRAContextMenu GetContextMenu(const QString &ObjectTag, const QString &ObjectKey);
    QString GetObjectSubDisplayName(const QString &SubObjectTag) const;
    std::shared_ptr<KOVRAObjectItem> NewItemOfType(const QString &ObjectType);
    bool CanOpenObject(const QString &ObjectTag, const QString &ObjectKey) const;
    // The object's operation (see KOVRAObjectVSS): not done for a kind that has no such object.
    OperationOutcome RenameItem(const QString &ObjectTag, const QString &ObjectKey, const QString &NewName);
    OperationOutcome DeleteItem(const QString &ObjectTag, const QString &ObjectKey);
    QList<std::shared_ptr<KOVRADBTItems>> GetObjectsForUndeleteing(const QString &ObjectKey,
                                                                   OperationNotices &notices) override;
    OperationOutcome UnDeleteItem(const QString &ObjectTag, const QString &ObjectKey);

    // The grantee nodes under an object's permissions node: grantees with at least one right set
    // are numbered from 1 ("P<DBID>_value<g>"), their rights with one running number across all
    // grantees ("<grantee key>_<r>").
    static KOVRADBTItems BuildPermissionItems(const QString &dbid, const QList<KOVRAGranteeRights> &grantees);
    // What the permission nodes read of a permission list.
    static QList<KOVRAGranteeRights> granteeRights(const KOVRAPermissions &permissions);

    // ---- Progress events ------------------------------------------------------------------------
    void AddEventListener(KOVRADatabaseEvents *listener) override;
    void RemoveEventListener(KOVRADatabaseEvents *listener) override;

private:
    // Renumbers the stored projects so that the one with that number becomes number 1; opening a
    // project uses it.
    void MoveProjectToTop(qint32 SequenceID);
    void registerIcons();
    // Drops a removed object from its list, or moves one that changed its id.
    static std::shared_ptr<KOVRADBTItem> keepListInStep(KOVRAObjectCollection &c,
                                                        const std::shared_ptr<KOVRADBTItem> &item);
    void InitCollections();
    // The first collection of the list whose type (or, with byItemType, item type) is tag.
    std::shared_ptr<KOVRAObjectCollection> collectionByType(const QString &tag) const;
    std::shared_ptr<KOVRAObjectCollection> collectionByItemType(const QString &tag) const;
    // PrepareLevelJob for a versioned object's or a table's own lines; none for other nodes.
    std::optional<TreeLevelJob> prepareObjectLinesJob(const QString &strTag, const QString &strKey);
    std::optional<TreeLevelJob> prepareTableLinesJob(const QString &strKey);
    std::shared_ptr<KOVRAObjectCollection> collectionHolding(const QString &key) const;
    // The kinds (editable ones, or the tree's roots) as nodes: named by item type, or by collection
    // type with icon and tag when the server is asked about user-defined functions, with a
    // placeholder child when the nodes expand.
    struct KindListOptions
    {
        bool editableOnly;
        bool byItemType;
        bool probeFunctions;
        bool withPlaceholder;
    };
    KOVRADBTItems kindList(KindListOptions options);
    bool functionsAllowed();
    // Listens to collection (and no longer to the one it replaces).
    template <typename T> void hold(std::shared_ptr<T> &reference, std::shared_ptr<T> collection);

    QString defaultTextPath(const QString &objectTag) const;

    std::shared_ptr<KOVRAProject> m_project;
    MainWindowFactory m_mainWindowFactory;
    KOVRAMainWindow *m_mainWindow = nullptr;
    KOVRAIcons m_icons;
    std::shared_ptr<Registry> m_registry;
    std::unique_ptr<KOVRADatabaseSettings> m_settings;
    std::shared_ptr<ProjectSecrets> m_secrets;
    std::unique_ptr<ProjectStore> m_projectStore;
    QString m_userFolder;

    KeyedList<KOVRAObjectCollection> m_collections;
    std::shared_ptr<KOVRAStoredProcedures> m_storedProcedures;
    std::shared_ptr<KOVRATables> m_tables;
    std::shared_ptr<KOVRAUserDefinedFunctions> m_userDefinedFunctions;
    std::shared_ptr<KOVRAViews> m_views;
    std::shared_ptr<KOVRATriggers> m_triggers;
    std::shared_ptr<KOVRAStoredProcedures> m_extraObjInstSPs;
    std::shared_ptr<KOVRATables> m_extraObjInstTBLs;
    std::shared_ptr<KOVRAUserDefinedFunctions> m_extraObjInstUDFs;
    std::shared_ptr<KOVRAViews> m_extraObjInstVWs;
    std::shared_ptr<KOVRATriggers> m_extraObjInstTRGs;
    CollectionEventRelay m_relay; // the collections' listener
};
