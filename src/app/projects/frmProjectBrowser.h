#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class BusyPointer;
struct JobError;
class ProjectConnector;
class KOVRADatabase;
class KOVRAProject;
class KOVRAProjects;
class QCheckBox;
class QStandardItemModel;
class QTreeView;

// The project browser: lists the user's projects and opens, creates, changes and removes them. One
// window serves three entries (ProjectBrowser, OpenProjectBrowser, OpenRecentProject).
class frmProjectBrowser : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Open, ConnectAndReturn, Choose };
    // The wizard's two entries; the browser saves what they hand back.
    struct Wizard
    {
        std::function<std::shared_ptr<KOVRAProject>(KOVRADatabase &)> newProject;
        std::function<std::shared_ptr<KOVRAProject>(KOVRADatabase &, const std::shared_ptr<KOVRAProject> &)>
            editProject;
    };

    frmProjectBrowser(KOVRADatabase &database, Wizard wizard, QWidget *parent = nullptr);
    ~frmProjectBrowser() override;

    // Modeless (mode Open) or modal (mode ConnectAndReturn, returning the connected project).
    std::shared_ptr<KOVRAProject> ProjectBrowser(std::shared_ptr<KOVRAProjects> prjList = {},
                                                 bool ShowFormAsModal = false);
    // Modal, mode Choose: the chosen project, not connected; none when nothing was chosen or the
    // choice equals currentProject in every connection value.
    std::shared_ptr<KOVRAProject> OpenProjectBrowser(const std::shared_ptr<KOVRAProject> &currentProject);
    // Finds a project by exact name or by number, connects and opens it without showing the window.
    // The connections open as jobs (as Open Project's do) and recentProjectEnded answers once the
    // project is open or could not be. When it cannot (an error while opening is reported to the
    // user), the browser is shown modeless before the answer, which is false. Ignored while an
    // opening runs.
    void OpenRecentProject(qint32 SequenceID = -1, const QString &ProjectName = QString());

    // One row per project, in the order of projects(); each row's key (KeyRole of its first
    // column) is the project's Sequence.
    static constexpr int KeyRole = Qt::UserRole;
    QTreeView *projectList() const { return m_lvwProjects; }
    const std::shared_ptr<KOVRAProjects> &projects() const { return m_projects; }

    // True while Open Project waits for the project's connections.
    bool isOpening() const;

public slots:
    void reject() override;

signals:
    void recentProjectEnded(bool opened);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    // The end of an opening by name: the browser shown when it failed, then the answer.
    void recentEnded(bool opened);
    void SetupProjectList();
    void FillProjectList();
    void RefreshProjectList();
    std::shared_ptr<KOVRAProject> selectedProject() const;
    void cmdOpenClick();
    void setOpening(bool opening);
    // The connections are open (no error), or opening them failed or was stopped.
    void connectorEnded(const std::optional<JobError> &error);
    void cmdNewClick();
    void cmdEditClick();
    void cmdRemoveClick();

    KOVRADatabase &m_database;
    Wizard m_wizard;
    Mode m_mode = Mode::Open;
    std::shared_ptr<KOVRAProjects> m_projects;
    std::shared_ptr<KOVRAProject> m_chosen;
    QStandardItemModel *m_projectRows;
    QTreeView *m_lvwProjects;
    QCheckBox *m_chkMostResent;
    ProjectConnector *m_connector;
    std::shared_ptr<KOVRAProject> m_opening;
    bool m_openingRecent = false; // the opening under way is OpenRecentProject's
    std::unique_ptr<BusyPointer> m_busy;
};
