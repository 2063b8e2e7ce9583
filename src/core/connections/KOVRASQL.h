#pragma once

#include "core/common/modParser.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class Connection;
class Recordset;

// The kind of value sqlFMTOUT writes as an SQL literal. Currency is written as a number, like
// Number.
enum class SqlDataType : qint32 {
    Text = 0,
    Number = 1,
    DateTime = 2,
    Currency = 3,
    Null = 12,
};

// How OpenConnection logs in: as the stored settings say, with Windows authentication, or with a
// login and password.
enum class SQLAuthentication : qint16 {
    StoredSetting = -2,
    Windows = -1,
    Login = 0,
};

// What a login is made of. Each empty text stands for the setting the connection already holds.
struct KOVRASQLLoginSettings
{
    QString server{};
    QString database{};
    QString userName{};
    QString password{};
    SQLAuthentication authentication = SQLAuthentication::Login;
};

// The SQL Server connection of one project: its settings, one open connection, statement
// execution, detached read-only record sets, the server-management services that need no open
// connection (server and database lists, login checks, parse-only execution), the probe for
// user-defined functions, catalogue lookups and the SQL text and name routines.
//
// Errors of the server reach the caller as KovraError unless a member says otherwise; the window
// that started the work shows them. The only user interaction is the password prompt, through the
// UserInterface port.
class KOVRASQL
{
public:
    KOVRASQL();
    ~KOVRASQL();
    KOVRASQL(const KOVRASQL &) = delete;
    KOVRASQL &operator=(const KOVRASQL &) = delete;

    // The connection text of the stored settings.
    QString ConnectionString() const;
    bool ConnectionOpen() const { return m_connectionOpen; }

    const QString &Server() const { return m_server; }
    void SetServer(const QString &value) { m_server = value; }
    const QString &Database() const { return m_database; }
    void SetDatabase(const QString &value) { m_database = value; }
    // "(Windows authentication)" while UseWinNTAuth is on, else the stored login.
    QString UserName() const;
    void SetUserName(const QString &value) { m_userName = value; }
    const QString &Password() const { return m_password; }
    void SetPassword(const QString &value) { m_password = value; }
    bool StorePassword() const { return m_storePassword; }
    void SetStorePassword(bool value) { m_storePassword = value; }
    bool UseWinNTAuth() const { return m_useWinNTAuth; }
    void SetUseWinNTAuth(bool value) { m_useWinNTAuth = value; }
    // Set by the first successful OpenConnection, never cleared: no password prompt from then on.
    bool PasswordEntered() const { return m_passwordEntered; }

    // Whether the server accepts CREATE FUNCTION (creates and drops a test function). The answer
    // is kept while the connection stays open. Errors other than the server's refusal of the
    // command (a closed connection, a lost server) are thrown as KovraError.
    bool UserDefinedFunctionsAllowed();

    // The open connection, nullptr while closed.
    Connection *DBConn() const { return m_conn.get(); }

    bool SQLDMOInstalled() const;

    // Values that need it are brace-quoted, so no value can add an attribute.
    static QString CreateConnectionString(const QString &Server, const QString &Database,
                                          const QString &UserName = QString(), const QString &Password = QString(),
                                          bool bUseWinNTAuth = false);

    void CloseConnection();

    // Opening in three steps, so that the wait on the server can run on a worker thread.
    struct Login
    {
        QString server{};
        QString database{};
        QString login{};
        QString password{};
        bool trusted = false;
    };
    // On the thread that owns this object: the stored settings stand in for empty arguments, and a
    // login without a password (never entered, not stored) is asked for one. nullopt when the user
    // cancelled the prompt ("Password was not entered!").
    using LoginSettings = KOVRASQLLoginSettings;
    std::optional<Login> PrepareLogin(const LoginSettings &given);
    // Any thread: logs in. Throws KovraError with the driver's description.
    static std::unique_ptr<Connection> OpenLogin(const Login &login);
    // The login the open connection was opened with, for a worker that opens one of its own.
    Login CurrentLogin() const { return Login{m_server, m_database, m_userName, m_password, m_useWinNTAuth}; }
    // On the owner's thread: keeps the opened connection and the login it was opened with.
    void AdoptConnection(const Login &login, std::unique_ptr<Connection> connection);
    // What the main window needs from the server beside an open connection: whether it accepts
    // user-defined functions and the login's user in the database. Read on any thread on the
    // connection a job opened (ReadServerFacts), kept with it on the owner's thread
    // (AdoptServerFacts), so that UserDefinedFunctionsAllowed and DatabaseUserName answer without
    // asking the server again while that connection lasts. A server error other than a refusal of
    // the probe is thrown.
    struct ServerFacts
    {
        bool functionsAllowed = false;
        std::optional<QString> databaseUserName; // unset when the server could not answer
    };
    static ServerFacts ReadServerFacts(Connection &connection, const QString &login);
    void AdoptServerFacts(const ServerFacts &facts);
    // Only the database user of ReadServerFacts, for a window that needs no more: unset when the
    // server has no such catalogues; another server error is thrown.
    static std::optional<QString> ReadDatabaseUserName(Connection &connection, const QString &login);
    // The database user kept for the open connection (AdoptServerFacts, AdoptDatabaseUserName):
    // what DatabaseUserName answers without asking the server; unset while not known.
    std::optional<QString> KnownDatabaseUserName() const;
    // Keeps a database user read on another connection of the same login for the open one.
    void AdoptDatabaseUserName(const QString &name);
    bool HasServerFacts() const { return m_udfAllowed.has_value(); }
    // On the owner's thread, which may be a worker: logs in and keeps the connection (OpenLogin,
    // then AdoptConnection). Throws KovraError with the driver's description.
    void OpenOwnConnection(const Login &login);

    // The number of the KovraError OpenConnection throws when the user cancelled the password
    // prompt ("Password was not entered!").
    static constexpr qint32 kPasswordNotEntered = 1001;
    // PrepareLogin and OpenOwnConnection in one call. Throws KovraError: the driver's error with its
    // unformatted description (a window shows it through FormatSQLError under "Connection Error"),
    // or kPasswordNotEntered. The connection is closed after any failure.
    void OpenConnection(const LoginSettings &given = {});

    // Opens a throw-away connection with these values and closes it again; changes nothing. A
    // connection that does not open throws the driver's KovraError as it is (its description keeps
    // the driver prefixes). Safe on any thread: it uses only its arguments.
    static void TestConnection(const QString &strServer, const QString &strDatabase, const QString &strUsername,
                               const QString &strPassword = QString(), bool bUseWinNTAuth = false);

    // Runs a statement on the open connection; does nothing while closed.
    void ExecuteSQL(const QString &Query);

    // The detached read-only result of Query, nullptr while closed.
    std::unique_ptr<Recordset> OpenRecordset(const QString &Query);

    // Element 0 is "", the servers stand at 1..n.
    QStringList FindServers() const;
    // The same servers, from 0.
    static QStringList ServerNames();

    // TestConnection, with the driver prefixes taken off the thrown error's description.
    static void ValidateConnectionInformationADO(const QString &strServer, const QString &strUsername = QString(),
                                                 const QString &strPassword = QString(),
                                                 const QVariant &strDatabase = QVariant(), bool bUseWinNTAuth = false);
    // Logs in to the login's server and, when its database is not "", looks the database up;
    // changes nothing. A refusal throws a KovraError with the number of the management services
    // and the text a user reads ("Login failed for user 'x'.", the server's own text without the
    // driver prefix ...). Safe on any thread: it uses only its arguments and a session of its own.
    static void ValidSQLDMOConnectionString(const Login &login);

    // The text without the "SQL Server" driver's message prefixes.
    static QString FormatSQLError(const QString &strError);

    // Element 0 is "", the databases stand at 1..n. Connection and login errors reach the caller.
    QStringList FindDatabases(const QString &strServer, const QString &strUsername = QString(),
                              const QString &strPassword = QString(), bool bUseWinNTAuth = false) const;
    // The same databases, from 0.
    static QStringList DatabaseNames(const QString &strServer, const QString &strUsername, const QString &strPassword,
                                     bool bUseWinNTAuth);

    // Catalogue lookups; "" for a missing object.
    QString GetObjectOwnerName(const QString &ObjectID);
    // The owner of every object that condition (on "so", a sysobjects row) covers, by object id:
    // the objects' owner ids in one query and the database's users in another, so that one user's
    // name is held once for all of its objects. An object whose owner is no user of the database
    // is left out, as is everything while the connection is closed.
    QHash<qint64, QString> GetObjectOwnerNames(const QString &condition);
    // The text of every object that condition (on "so") covers, by object id, read in one query:
    // an object's text chunks joined in order, which is the text GetObjectText reads through
    // sp_helptext. Encrypted objects are left out (the server answers for those differently). An
    // error of the server is thrown; nothing is shown.
    QHash<qint64, QString> GetObjectTexts(const QString &condition);
    QString GetObjectID(const QString &ObjectName, const QString &OwnerName = QString());
    QString GetObjectName(const QString &ObjectID, bool IncludeOwnerName = false);
    QString GetObjectText(const QString &ObjectID);
    QString DatabaseUserName();

    // A value as an SQL literal behind a blank; NULL for a null value or the Null type, "" for a type
    // this list does not name. bAddComma appends "," in every case.
    static QString sqlFMTOUT(const QVariant &vData, SqlDataType lDataType = SqlDataType::Text, bool bAddComma = false);
    static bool IsValidObjectName(const QString &ObjectName);
    // Element 0 the owner (possibly ""), element 1 the name, both without brackets.
    static QStringList ExtractOwnerAndItemName(const QString &ObjectName);
    static QString ExtractTableNameFromTrigger(const QString &text, const PhraseTable &triggerPhrases);

    // Checks the syntax on the server without running anything, connecting with the stored
    // settings. Text the server refuses throws the server's KovraError as it is (the command error
    // number, the server's message number, state and line, the description with the driver
    // prefixes); a failed connection throws the management services' error as it is (the server
    // missing, the login refused), never the command error number.
    void ParseSQL(const QString &strQuery);

private:
    std::unique_ptr<Recordset> requireRecordset(const QString &query);

    QString m_server;
    QString m_database;
    QString m_userName;
    QString m_password;
    bool m_storePassword = false;
    bool m_useWinNTAuth = false;
    bool m_connectionOpen = false;
    bool m_passwordEntered = false;
    std::unique_ptr<Connection> m_conn;
    std::optional<bool> m_udfAllowed;
    std::optional<QString> m_databaseUserName;
};
