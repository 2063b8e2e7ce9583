#include "support/PgCluster.h"

#include "platform/postgres/Connection.h"
#include "platform/postgres/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString g_whyNot;

// The newest installed server's programs (Debian: /usr/lib/postgresql/<version>/bin).
QString findBinaries()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : versions) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return QString();
}

int freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

} // namespace

PgCluster *PgCluster::shared()
{
    static std::unique_ptr<PgCluster> cluster = [] {
        std::unique_ptr<PgCluster> c(new PgCluster);
        if (!c->init(&g_whyNot))
            c.reset();
        return c;
    }();
    return cluster.get();
}

QString PgCluster::whyNot()
{
    return g_whyNot;
}

int PgCluster::run(const QString &program, const QStringList &arguments, QString *output) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = arguments;
    QString exe = m_bin + QLatin1Char('/') + program;
    if (m_uid >= 0) {
        args.prepend(exe);
        args = QStringList{QStringLiteral("--reuid=%1").arg(m_uid), QStringLiteral("--regid=%1").arg(m_gid),
                           QStringLiteral("--clear-groups")} +
               args;
        exe = QStringLiteral("setpriv");
    }
    p.start(exe, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool PgCluster::init(QString *why)
{
    m_bin = findBinaries();
    if (m_bin.isEmpty()) {
        *why = QStringLiteral("the PostgreSQL server programs (Debian package postgresql) are not installed");
        return false;
    }
    if (geteuid() == 0) {
        const passwd *nobody = getpwnam("nobody");
        if (!nobody) {
            *why = QStringLiteral("running as root and there is no user 'nobody' to run the server as");
            return false;
        }
        m_uid = int(nobody->pw_uid);
        m_gid = int(nobody->pw_gid);
    }
    // Below /tmp: the server's user must reach the folder, which a root-only TMPDIR would forbid.
    QByteArray templ = (geteuid() == 0 ? QByteArray("/tmp") : QDir::tempPath().toLocal8Bit()) + "/kovra-pg-XXXXXX";
    if (!mkdtemp(templ.data())) {
        *why = QStringLiteral("no temporary folder for the cluster");
        return false;
    }
    m_dir = QString::fromLocal8Bit(templ);
    if (m_uid >= 0 && chown(templ.constData(), uid_t(m_uid), gid_t(m_gid)) != 0) {
        *why = QStringLiteral("the cluster's folder cannot be handed to 'nobody'");
        return false;
    }
    QString out;
    if (run(QStringLiteral("initdb"), {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-A"),
                                       QStringLiteral("trust"), QStringLiteral("-U"), user(), QStringLiteral("-E"),
                                       QStringLiteral("UTF8"), QStringLiteral("--no-locale"), QStringLiteral("-N")},
            &out) != 0) {
        *why = QStringLiteral("initdb failed: %1").arg(out);
        return false;
    }
    for (int attempt = 0; attempt < 5 && m_port == 0; ++attempt) {
        m_port = freePort();
        if (!start())
            m_port = 0;
    }
    if (m_port == 0) {
        QFile log(m_dir + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        *why = QStringLiteral("the server did not start: %1").arg(QString::fromLocal8Bit(log.readAll().right(2000)));
        return false;
    }
    return true;
}

bool PgCluster::start()
{
    // Only 127.0.0.1 and a socket in the cluster's own folder; no durability needed for tests.
    const QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -c unix_socket_directories='%2' "
                                           "-c fsync=off -c full_page_writes=off -c max_connections=60")
                                .arg(m_port)
                                .arg(m_dir);
    return run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-l"),
                                          m_dir + QStringLiteral("/server.log"), QStringLiteral("-o"), options,
                                          QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                                          QStringLiteral("start")}) == 0;
}

bool PgCluster::stop()
{
    return run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-m"),
                                          QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")}) == 0;
}

PgCluster::~PgCluster()
{
    stop();
    QDir(m_dir).removeRecursively();
}

QString PgCluster::freshSchema()
{
    return QStringLiteral("store_%1_%2").arg(getpid()).arg(++m_schemas);
}

bool PgCluster::ensureRole(const QString &name)
{
    try {
        pg::Connection admin({{"host", host()}, {"port", QString::number(port())}, {"dbname", database()},
                              {"user", user()}});
        auto q = admin.query("SELECT 1 FROM pg_roles WHERE rolname = $1");
        q.bind(1, name);
        if (q.step())
            return true;
        auto make = admin.query("SELECT format('CREATE ROLE %I LOGIN', $1::text)");
        make.bind(1, name);
        make.step();
        admin.exec(make.text(0));
        return true;
    } catch (const pg::Error &) {
        // Another test process of this cluster made it meanwhile; the look-up below says.
    }
    return false;
}

ServerStore PgCluster::freshStore()
{
    ServerStore server;
    server.host = host();
    server.port = port();
    server.database = database();
    server.user = user();
    server.schema = freshSchema();
    return server;
}
