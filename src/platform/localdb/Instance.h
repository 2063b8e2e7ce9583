#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace localdb {

class SqliteConnection;

// A login as syslogins keeps it.
struct LoginInfo
{
    QByteArray sid;
    QString name;
    QString defaultDatabase;
    bool windows = false;
    bool sysadmin = false;
};

// One embedded server instance: its folder, its master file, logins and the database list.
class Instance
{
public:
    // Resolves the server name ("(localdb)" or "(localdb)\<name>"). Throws ServerError 17 when the
    // name does not select an instance (unknown form or a name unfit for a folder).
    explicit Instance(const QString &server);

    const QString &name() const { return m_name; }
    // The server name that selects it: "(localdb)" for the default instance, "(localdb)\<name>".
    QString serverName() const;
    QString folder() const;
    QString masterPath() const;
    bool exists() const;
    // Creates the folder and master (the operating-system user becomes a sysadmin login) unless
    // they exist; safe against a concurrent creation by another process.
    void createIfMissing();

    std::unique_ptr<SqliteConnection> openMaster() const;

    // The login that may connect: the operating-system user for trusted connections, or a SQL
    // login whose password matches its salted hash. Throws ServerError 18456 otherwise.
    LoginInfo authenticate(bool trusted, const QString &login, const QString &password) const;
    // Canonical name and file of a database; nullopt when there is none of that name.
    std::optional<std::pair<QString, QString>> findDatabase(const QString &database) const;
    QStringList databaseNames() const;
    void createDatabase(const QString &database) const;
    void createLogin(const QString &login, const QString &password) const;

    // The login name of the operating-system user (getpwuid).
    static QString osUserName();
    // True when a name may become an object, login or database name.
    static bool isValidName(const QString &name);
    // True when a name may name an instance (its folder): 1 to 64 ASCII letters, digits, "_"
    // and "-".
    static bool isValidInstanceName(const QString &name);

private:
    QString m_name;
};

} // namespace localdb
