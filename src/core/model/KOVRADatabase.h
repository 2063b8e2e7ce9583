#pragma once

#include "core/model/KOVRAIcons.h"
#include "core/model/KOVRAMainWindow.h"
#include "core/projects/KOVRAProject.h"
#include "core/projects/KOVRAProjects.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ProjectSecrets;
class ProjectStore;
class Registry;
class RegistryFile;
class SecretStore;

// The current database object: one per process. It owns the current project, the icon registry
// and the registry store, keeps the user's settings and the project list, and (with the object
// kinds) the collections built on the current project's connections.
class KOVRADatabase
{
public:
    // On the user's registry file, the desktop secret store and the user's side-file folder.
    KOVRADatabase();
    // On the given registry file, secret store and side-file folder.
    KOVRADatabase(std::shared_ptr<RegistryFile> registryFile, std::shared_ptr<SecretStore> secretStore,
                  QString userFolder);
    ~KOVRADatabase();
    KOVRADatabase(const KOVRADatabase &) = delete;
    KOVRADatabase &operator=(const KOVRADatabase &) = delete;

    // The per-user folder of the side files (default texts, generator settings):
    // $XDG_DATA_HOME/kovra/<user name>.
    static QString DefaultUserFolder();

    // ---- Current project and shared registries ----------------------------------------------
    const std::shared_ptr<KOVRAProject> &Project() const { return m_project; }
    // Makes the project current. The object kinds' collections, when they are added, are rebuilt
    // here on its connections.
    void SetProject(std::shared_ptr<KOVRAProject> project);
    KOVRAIcons &Icons() { return m_icons; }
    const KOVRAIcons &Icons() const { return m_icons; }

    // ---- Opening a project -------------------------------------------------------------------
    // The main window is made on first need by the factory the application installs, and kept
    // for the rest of the process.
    using MainWindowFactory = std::function<KOVRAMainWindow *()>;
    void SetMainWindowFactory(MainWindowFactory factory) { m_mainWindowFactory = std::move(factory); }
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
    // Not cached: each read takes the registry as it is now, each change is written at once; a
    // value that is missing or not accepted reads as the setting's default. Sizes are in twips
    // (15 per pixel at the usual resolution), except ExtraPanelHeight and the diff rectangle, which
    // are in pixels.
    bool OpenMostRecent() const;
    void SetOpenMostRecent(bool value);
    qint32 WindowHeight() const;
    void SetWindowHeight(qint32 value);
    qint32 WindowWidth() const;
    void SetWindowWidth(qint32 value);
    qint32 WindowState() const;        // 0 normal, 2 maximised
    void SetWindowState(qint32 value); // 1 (minimised) is not stored
    qint32 DBTWidth() const;
    void SetDBTWidth(qint32 value);
    bool DBTVisible() const;
    void SetDBTVisible(bool value);
    bool ExtraPanelVisible() const;
    void SetExtraPanelVisible(bool value);
    qint32 ExtraPanelHeight() const;
    void SetExtraPanelHeight(qint32 value);
    // "left, top, right, bottom"; a change sets each of the four that its comma-separated parts
    // give as numbers.
    QString diffRect() const;
    void SetDiffRect(const QString &value);
    qint32 diffLeft() const;
    void SetDiffLeft(qint32 value);
    qint32 diffTop() const;
    void SetDiffTop(qint32 value);
    qint32 diffRight() const;
    void SetDiffRight(qint32 value);
    qint32 diffBottom() const;
    void SetDiffBottom(qint32 value);
    bool diffMaximized() const;
    void SetDiffMaximized(bool value);
    bool ShowMainStatusBar() const;
    void SetShowMainStatusBar(bool value);
    bool ShowDescriptionPrompt() const;
    void SetShowDescriptionPrompt(bool value);
    bool ShowDescriptionInDBT() const;
    void SetShowDescriptionInDBT(bool value);
    bool ShowOwnerNameInName() const;
    void SetShowOwnerNameInName(bool value);
    bool ShowOwnerNameInProp() const;
    void SetShowOwnerNameInProp(bool value);
    qint16 DocGenType() const;
    void SetDocGenType(qint16 value);
    QString DocGenFileName() const;
    void SetDocGenFileName(const QString &value);
    QString DocGenTempalte() const;
    void SetDocGenTempalte(const QString &value);
    bool ShowSaveChangesNew() const;
    void SetShowSaveChangesNew(bool value);
    bool ShowSaveChangesEdit() const;
    void SetShowSaveChangesEdit(bool value);
    qint16 ShowSaveChangesPermission() const; // 0 ask, 1 discard, 2 save
    void SetShowSaveChangesPermission(qint16 value);
    qint32 SaveChangesEditDefault() const; // a close action, 0 none
    void SetSaveChangesEditDefault(qint32 value);
    qint32 SaveChangesNewDefault() const;
    void SetSaveChangesNewDefault(qint32 value);
    bool ShowPermissionsOnNewObjectCreate() const;
    void SetShowPermissionsOnNewObjectCreate(bool value);
    bool ShowCommentPrompt() const;
    void SetShowCommentPrompt(bool value);

    // ---- Default object texts -----------------------------------------------------------------
    // The text a new object of the kind (its collection type, such as "StoredProcedures") starts
    // from, exactly as saved; "" when none is saved. Throws KovraError when the file cannot be read
    // or written.
    QString GetDefaultText(const QString &ObjectTag) const;
    void SetDefaultText(const QString &ObjectTag, const QString &DefaultText);

    qint32 ChildWindowState() const; // 0 normal, 2 maximised
    void SetChildWindowState(qint32 value);
    qint32 ChildWindowWidth() const;
    void SetChildWindowWidth(qint32 value);
    qint32 ChildWindowHeight() const;
    void SetChildWindowHeight(qint32 value);
    qint16 ShowPermissionsInDBT() const; // 0 roles and users, 1 roles only, 2 users only
    void SetShowPermissionsInDBT(qint16 value);
    qint16 ShowPermissionsInEditor() const;
    void SetShowPermissionsInEditor(qint16 value);

    // ---- Object collections -------------------------------------------------------------------
    // (The five collections, their dispatch and progress events are added with the object kinds.)

private:
    // Renumbers the stored projects so that the one with that number becomes number 1; opening a
    // project uses it.
    void MoveProjectToTop(qint32 SequenceID);
    void registerIcons();
    QString defaultTextPath(const QString &objectTag) const;

    QString setting(const QString &valueName) const;
    void writeSetting(const QString &valueName, const QString &text);
    bool flagSetting(const QString &valueName, bool defaultOn) const;
    qint32 boundedSetting(const QString &valueName, qint32 fallback, double lower, double upper) const;

    std::shared_ptr<KOVRAProject> m_project;
    MainWindowFactory m_mainWindowFactory;
    KOVRAMainWindow *m_mainWindow = nullptr;
    KOVRAIcons m_icons;
    std::shared_ptr<Registry> m_registry;
    std::shared_ptr<ProjectSecrets> m_secrets;
    std::unique_ptr<ProjectStore> m_projectStore;
    QString m_userFolder;
};
