#include "core/projects/ProjectConnector.h"

#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/jobs/JobRunner.h"
#include "core/projects/KOVRAProject.h"
#include "platform/dataaccess/Connection.h"
#include "platform/versionstore/VssDatabase.h"

namespace {
const QString kPasswordNotEntered = QStringLiteral("Password was not entered!");
}

ProjectConnector::ProjectConnector(QObject *parent) : QObject(parent), m_runner(new JobRunner(this))
{}

ProjectConnector::~ProjectConnector() = default;

bool ProjectConnector::isRunning() const
{
    return m_running;
}

void ProjectConnector::start(std::shared_ptr<KOVRAProject> project)
{
    m_runner->abandon();
    m_project = std::move(project);
    m_running = true;
    connectSql();
}

void ProjectConnector::cancel()
{
    if (!m_running)
        return;
    if (m_runner->isRunning())
        m_runner->abandon();
    else
        fail(JobError::cancelled());
}

void ProjectConnector::succeed()
{
    m_running = false;
    m_project.reset();
    emit connected();
}

void ProjectConnector::fail(const JobError &error)
{
    m_running = false;
    m_project.reset();
    emit failed(error);
}

void ProjectConnector::connectSql()
{
    KOVRASQL &sql = *m_project->SQL();
    if (sql.ConnectionOpen()) {
        connectStore();
        return;
    }
    emit stepStarted(Step::SqlServer);
    const std::optional<KOVRASQL::Login> login = sql.PrepareLogin({.authentication = SQLAuthentication::StoredSetting});
    if (!login) {
        fail(JobError::failed(kPasswordNotEntered));
        return;
    }
    m_runner->start([login = *login](JobContext &) { return KOVRASQL::OpenLogin(login); },
                    [this, login = *login](std::unique_ptr<Connection> connection) {
                        m_project->SQL()->AdoptConnection(login, std::move(connection));
                        connectStore();
                    },
                    [this](JobError error) {
                        error.text = KOVRASQL::FormatSQLError(error.text);
                        fail(error);
                    });
}

void ProjectConnector::connectStore()
{
    KOVRAVSS &vss = *m_project->VSS();
    if (vss.ConnectionOpen()) {
        succeed();
        return;
    }
    emit stepStarted(Step::VersionStore);
    const std::optional<KOVRAVSS::Login> login = vss.PrepareLogin({});
    if (!login) {
        fail(JobError::failed(kPasswordNotEntered));
        return;
    }
    m_runner->start([login = *login](JobContext &) { return KOVRAVSS::OpenLogin(login); },
                    [this, login = *login](std::unique_ptr<VssDatabase> database) {
                        m_project->VSS()->AdoptConnection(login, std::move(database));
                        succeed();
                    },
                    [this](const JobError &error) { fail(error); });
}
