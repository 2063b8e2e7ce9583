#pragma once

#include "platform/base/PasswordHash.h"
#include "platform/versionstore/ServerStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class StoreConnection;

// Creating stores and keeping their users. Every step on an existing store is made by a logged-in
// user: managing users needs an administrator; a user may change only their own password.
class VssStoreAdmin
{
public:
    struct User
    {
        QString name;
        bool admin = false;
    };

    // Makes a store in folder (created when missing): its "srcsafe.ini", its data file and its
    // first administrator. Refused when the folder holds a store already. Answers the ini path.
    static QString Create(const QString &folder, const QString &adminName, const QString &adminPassword,
                          bool multipleCheckouts = false, PasswordHash::Cost cost = PasswordHash::Cost::Default);

    // Makes a store on a PostgreSQL server: the tables in server's schema (made when missing; refused
    // when it holds a store already), the first administrator, and a "srcsafe.ini" in folder that
    // names the server store. The server login is the user's own (libpq password or service file);
    // serverPassword serves only a server that asks for a password none of those gives.
    static QString CreateOnServer(const QString &folder, const ServerStore &server, const QString &adminName,
                                  const QString &adminPassword, bool multipleCheckouts = false,
                                  PasswordHash::Cost cost = PasswordHash::Cost::Default,
                                  const QString &serverPassword = QString());
    // Copies the data-file store of fromIni, whole history included (users, settings, the project
    // tree with deleted items, every version and label, the check-outs), into a new server store,
    // in one transaction, and writes the server store's "srcsafe.ini" in folder. The copy keeps the
    // users' password hashes; no password is needed or seen. Answers the new ini path.
    static QString CopyToServer(const QString &fromIni, const QString &folder, const ServerStore &server,
                                const QString &serverPassword = QString());

    // Puts the rules of a server store made by an earlier release on the server (its functions, and
    // every live user's role made a member); run as the store's owner, the "srcsafe.ini"'s server
    // login. Answers false when the store keeps them already. Refused, changing nothing, when a live
    // user has no role on the server yet.
    static bool UpgradeServerStore(const QString &iniPath, const QString &serverPassword = QString());

    // Whether the server asks for a password that the user's libpq files do not give.
    static bool ServerNeedsPassword(const ServerStore &server);

    // What is wrong with a store's data file: SQLite's integrity check, then the hash of every
    // version's text. Empty when the store is sound; versionsChecked (when given) counts the texts
    // verified. Needs no login: it reads nothing a reader of the file could not read anyway, and a
    // damaged user table must not keep the owner from finding out. Throws when the data file
    // cannot be opened at all or is no version store.
    static QStringList Check(const QString &iniPath, qint64 *versionsChecked = nullptr);

    // Throws as VssDatabase::Open does.
    VssStoreAdmin(const QString &iniPath, const QString &userName, const QString &password);
    ~VssStoreAdmin();

    bool IsAdmin() const { return m_admin; }
    void AddUser(const QString &name, const QString &password, bool admin = false,
                 PasswordHash::Cost cost = PasswordHash::Cost::Default);
    // Refused for the connected user, and for a user who still holds check-outs. The user's
    // history keeps the name.
    void RemoveUser(const QString &name);
    void SetPassword(const QString &name, const QString &password,
                     PasswordHash::Cost cost = PasswordHash::Cost::Default);
    // Live users, by name.
    QList<User> Users();

    // Checks a login on an open data file; answers the user's id and stored name, throws kBadLogin.
    static qint64 login(StoreConnection &db, const QString &iniPath, const QString &userName, const QString &password,
                        QString *storedName, bool *admin);

private:
    void requireAdmin() const;
    qint64 userId(const QString &name);

    std::unique_ptr<StoreConnection> m_db;
    qint64 m_userId = 0;
    QString m_userName;
    bool m_admin = false;
};
