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

namespace {

// A SQL Server connection opened by a job, with what the main window reads from the server once
// the project opens: the window builds its tree and status bar from these without waiting.
struct OpenedSql
{
    std::unique_ptr<Connection> connection;
    KOVRASQL::ServerFacts facts;
};

} // namespace

void ProjectConnector::failSql(JobError error)
{
    error.text = KOVRASQL::FormatSQLError(error.text);
    fail(error);
}

void ProjectConnector::connectSql()
{
    KOVRASQL &sql = *m_project->SQL();
    if (sql.ConnectionOpen()) {
        readServerFacts();
        return;
    }
    emit stepStarted(Step::SqlServer);
    const std::optional<KOVRASQL::Login> login = sql.PrepareLogin({.authentication = SQLAuthentication::StoredSetting});
    if (!login) {
        fail(JobError::failed(kPasswordNotEntered));
        return;
    }
    m_runner->start(
        [login = *login](JobContext &) {
            OpenedSql opened{KOVRASQL::OpenLogin(login), {}};
            opened.facts = KOVRASQL::ReadServerFacts(*opened.connection, login.login);
            return opened;
        },
        [this, login = *login](OpenedSql opened) {
            KOVRASQL &sql = *m_project->SQL();
            sql.AdoptConnection(login, std::move(opened.connection));
            sql.AdoptServerFacts(opened.facts);
            connectStore();
        },
        [this](const JobError &error) { failSql(error); });
}

void ProjectConnector::readServerFacts()
{
    KOVRASQL &sql = *m_project->SQL();
    if (sql.HasServerFacts()) {
        connectStore();
        return;
    }
    // The project's connection is open already (it belongs to this thread): the facts are read on
    // a login of the job's own.
    emit stepStarted(Step::SqlServer);
    m_runner->start(
        [login = sql.CurrentLogin()](JobContext &) {
            const std::unique_ptr<Connection> connection = KOVRASQL::OpenLogin(login);
            return KOVRASQL::ReadServerFacts(*connection, login.login);
        },
        [this](const KOVRASQL::ServerFacts &facts) {
            m_project->SQL()->AdoptServerFacts(facts);
            connectStore();
        },
        [this](const JobError &error) { failSql(error); });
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
