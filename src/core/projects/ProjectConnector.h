#pragma once

#include "core/jobs/JobError.h"

#include <QObject>

#include <memory>

class JobRunner;
class KOVRAProject;

// Opens a project's SQL Server connection and then its version-store connection, each as a job:
// the window that opens the project keeps turning while the servers answer. A missing password is
// asked for on the owner's thread just before its connection is opened (the SQL Server login's
// first, as before). A connection becomes the project's only on the owner's thread, once opened,
// so a cancelled or failed opening leaves the record as it was (a connection opened already
// stays open). A connection the record holds open already is kept. Beside the SQL Server login the
// job reads what the main window needs from the server (function support, the database user), so
// that opening the project asks the server nothing on the window's thread.
class ProjectConnector : public QObject
{
    Q_OBJECT
public:
    enum class Step { SqlServer, VersionStore };

    explicit ProjectConnector(QObject *parent = nullptr);
    ~ProjectConnector() override;

    void start(std::shared_ptr<KOVRAProject> project);
    // Stops at once: a login still under way is forgotten and its connection closed when it comes.
    void cancel();
    bool isRunning() const;

signals:
    void stepStarted(ProjectConnector::Step step);
    // Receivers that delete the connector use deleteLater.
    void connected();
    // error.text is what the user reads under "Connection Error"; JobErrorCode::Cancelled after
    // cancel().
    void failed(const JobError &error);

private:
    void connectSql();
    void readServerFacts();
    void connectStore();
    void succeed();
    void fail(const JobError &error);
    // A failure of a SQL Server job, with the server's text as the user reads it.
    void failSql(JobError error);

    JobRunner *m_runner;
    std::shared_ptr<KOVRAProject> m_project;
    bool m_running = false;
};
