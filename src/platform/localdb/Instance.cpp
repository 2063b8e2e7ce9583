#include "platform/localdb/Instance.h"

#include "platform/base/PasswordHash.h"
#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/LocalDb.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/types/ValueFormats.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <pwd.h>
#include <sodium.h>
#include <unistd.h>

namespace localdb {

namespace {

QByteArray newSid()
{
    QByteArray sid(16, Qt::Uninitialized);
    randombytes_buf(sid.data(), size_t(sid.size()));
    return sid;
}

} // namespace

Instance::Instance(const QString &server)
{
    if (!isEmbeddedServerName(server))
        raise(Messages::serverNotFound());
    m_name = instanceName(server);
    if (!isValidInstanceName(m_name))
        raise(Messages::serverNotFound());
    m_name = m_name.toLower();
}

QString Instance::serverName() const
{
    return m_name == QLatin1String("default") ? QStringLiteral("(localdb)") : QStringLiteral("(localdb)\\") + m_name;
}

QString Instance::folder() const
{
    return dataFolder() + u'/' + m_name;
}

QString Instance::masterPath() const
{
    return folder() + QStringLiteral("/master.sqlite");
}

bool Instance::exists() const
{
    return QFile::exists(masterPath());
}

QString Instance::osUserName()
{
    const passwd *pw = getpwuid(getuid());
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString::number(getuid());
}

bool Instance::isValidInstanceName(const QString &name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return valid.match(name).hasMatch();
}

bool Instance::isValidName(const QString &name)
{
    if (name.isEmpty() || name.size() > 128 || name.trimmed() != name)
        return false;
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void Instance::createIfMissing()
{
    QDir().mkpath(folder());
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SqliteConnection master(masterPath(), true);
    WriteTransaction tx(master);
    if (Catalogue::hasSchema(master))
        return;
    const QByteArray sid = newSid();
    Catalogue::createDatabaseSchema(master, sid, true);
    const QString now = ValueFormats::currentDateTimeText();
    const QString user = osUserName();
    auto login = master.prepare(QStringLiteral(
        "INSERT INTO syslogins (sid, createdate, updatedate, accdate, name, isntname, isntuser, sysadmin, loginname) "
        "VALUES (?, ?, ?, ?, ?, 1, 1, 1, ?)"));
    login.bind(1, sid).bind(2, now).bind(3, now).bind(4, now).bind(5, user).bind(6, user);
    login.run();
    auto db = master.prepare(QStringLiteral(
        "INSERT INTO sysdatabases (name, dbid, sid, crdate, reserved, filename) VALUES ('master', 1, ?, ?, ?, ?)"));
    db.bind(1, sid).bind(2, now).bind(3, now).bind(4, QStringLiteral("master.sqlite"));
    db.run();
    tx.commit();
}

std::unique_ptr<SqliteConnection> Instance::openMaster() const
{
    // The default instance comes into being on first use, as LocalDB's does; others must be
    // created first.
    if (!exists() && m_name == QLatin1String("default"))
        Instance(*this).createIfMissing();
    if (!exists())
        raise(Messages::serverNotFound());
    return std::make_unique<SqliteConnection>(masterPath(), false);
}

LoginInfo Instance::authenticate(bool trusted, const QString &login, const QString &password) const
{
    const QString name = trusted ? osUserName() : login;
    auto master = openMaster();
    auto q = master->prepare(QStringLiteral(
        "SELECT l.sid, l.name, l.dbname, l.isntname, l.sysadmin, s.hash FROM syslogins l "
        "LEFT JOIN kovra_login_secrets s ON s.sid = l.sid WHERE l.name = ? AND l.isntname = ? AND l.denylogin = 0"));
    q.bind(1, name).bind(2, qint64(trusted ? 1 : 0));
    if (!q.step())
        raise(Messages::loginFailed(name));
    LoginInfo info{q.blob(0), q.text(1), q.text(2), q.integer(3) != 0, q.integer(4) != 0};
    if (!trusted) {
        if (!PasswordHash::matches(q.text(5), password))
            raise(Messages::loginFailed(name));
    }
    return info;
}

std::optional<std::pair<QString, QString>> Instance::findDatabase(const QString &database) const
{
    auto master = openMaster();
    auto q = master->prepare(QStringLiteral("SELECT name, filename FROM sysdatabases WHERE name = ?"));
    q.bind(1, database);
    if (!q.step())
        return std::nullopt;
    return std::make_pair(q.text(0), folder() + u'/' + q.text(1));
}

QStringList Instance::databaseNames() const
{
    auto master = openMaster();
    auto q = master->prepare(QStringLiteral("SELECT name FROM sysdatabases ORDER BY dbid <> 1, name"));
    QStringList names;
    while (q.step())
        names << q.text(0);
    return names;
}

void Instance::createDatabase(const QString &database) const
{
    if (!isValidName(database))
        raise(Messages::error(15151, 16, 1, QStringLiteral("'%1' is not a valid database name.").arg(database)));
    auto master = openMaster();
    WriteTransaction tx(*master);
    {
        auto q = master->prepare(QStringLiteral("SELECT 1 FROM sysdatabases WHERE name = ?"));
        q.bind(1, database);
        if (q.step())
            raise(Messages::error(
                1801, 16, 1,
                QStringLiteral("Database '%1' already exists. Choose a different database name.").arg(database)));
    }
    qint64 dbid = 0;
    {
        auto q = master->prepare(QStringLiteral("SELECT COALESCE(MAX(dbid), 4) + 1 FROM sysdatabases"));
        q.step();
        dbid = qMax<qint64>(q.integer(0), 5);
    }
    QByteArray ownerSid;
    {
        auto q = master->prepare(QStringLiteral("SELECT sid FROM syslogins WHERE name = ? AND isntname = 1"));
        q.bind(1, osUserName());
        if (q.step())
            ownerSid = q.blob(0);
    }
    // File names come from the database id, never from the database name.
    const QString fileName = QStringLiteral("db_%1.sqlite").arg(dbid);
    const QString path = folder() + u'/' + fileName;
    for (const QString &suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral(".identity"),
          QStringLiteral(".identity-wal"), QStringLiteral(".identity-shm")})
        QFile::remove(path + suffix);
    {
        SqliteConnection db(path, true);
        WriteTransaction dbtx(db);
        Catalogue::createDatabaseSchema(db, ownerSid, false);
        dbtx.commit();
    }
    const QString now = ValueFormats::currentDateTimeText();
    auto ins = master->prepare(QStringLiteral(
        "INSERT INTO sysdatabases (name, dbid, sid, crdate, reserved, filename) VALUES (?, ?, ?, ?, ?, ?)"));
    ins.bind(1, database).bind(2, dbid).bind(3, ownerSid).bind(4, now).bind(5, now).bind(6, fileName);
    ins.run();
    tx.commit();
}

void Instance::createLogin(const QString &login, const QString &password) const
{
    if (!isValidName(login) || login.contains(u'\\'))
        raise(Messages::error(15006, 16, 1,
                              QStringLiteral("'%1' is not a valid name because it contains invalid "
                                             "characters.")
                                  .arg(login)));
    const std::optional<QString> hash = PasswordHash::make(password);
    if (!hash)
        raise(Messages::error(50000, 16, 1, QStringLiteral("Out of memory while hashing the password.")));
    auto master = openMaster();
    WriteTransaction tx(*master);
    {
        auto q = master->prepare(QStringLiteral("SELECT 1 FROM syslogins WHERE name = ?"));
        q.bind(1, login);
        if (q.step())
            raise(
                Messages::error(15025, 16, 1, QStringLiteral("The server principal '%1' already exists.").arg(login)));
    }
    const QByteArray sid = newSid();
    const QString now = ValueFormats::currentDateTimeText();
    auto ins = master->prepare(QStringLiteral(
        "INSERT INTO syslogins (sid, createdate, updatedate, accdate, name, loginname) VALUES (?, ?, ?, ?, ?, ?)"));
    ins.bind(1, sid).bind(2, now).bind(3, now).bind(4, now).bind(5, login).bind(6, login);
    ins.run();
    auto secret = master->prepare(QStringLiteral("INSERT INTO kovra_login_secrets (sid, hash) VALUES (?, ?)"));
    secret.bind(1, sid).bind(2, *hash);
    secret.run();
    tx.commit();
}

} // namespace localdb
