#pragma once

#include "platform/localdb/Instance.h"
#include "platform/localdb/LocalDb.h"
#include "platform/localdb/catalogue/Catalogue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QTemporaryFile>
#include <atomic>
#include <memory>
#include <optional>

struct sqlite3_stmt;

namespace localdb {

class SqliteConnection;
struct FunctionBody;
struct Cursor;
class ApplicationLocks;
class SessionContext;

// What the statements of a session run against: the instance, the login, the current database
// (its SQLite connection with our SQL functions registered) and the other databases attached to it
// for three-part names.
class ExecutionContext
{
public:
    ExecutionContext(Instance instance, LoginInfo login);
    ~ExecutionContext();

    // Makes a database current. Throws ServerError 911 for an unknown database when line > 0,
    // 4060 (as at login) when line is 0.
    void useDatabase(const QString &database, int line);

    const Instance &instance() const { return m_instance; }
    const LoginInfo &login() const { return m_login; }
    const QString &database() const { return m_database; }
    SqliteConnection &db() { return *m_db; }
    Catalogue catalogue() { return Catalogue(*m_db); }
    bool isMaster() const { return m_database.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0; }

    // The SQLite schema name under which a database's tables are reached: "main" for the current
    // one (or ""), an attached alias for another. nullopt when the database does not exist.
    std::optional<QString> schemaFor(const QString &database);
    // The schema holding the server-wide tables (syslogins, sysdatabases).
    QString masterSchema();
    // The schema of the instance's global temporary tables (##name), attached on first use. Throws
    // 40517 when that first use is inside a transaction, where SQLite cannot attach.
    QString globalTempSchema(int line);

    // Forces to disk what the session has committed so far (CommittedSync.h), committing the
    // commit group first.
    void syncCommitted();

    // Group commit (ConnectOptions::groupCommits): the statements of the session's batches commit
    // into one SQLite transaction held open from batch to batch, so that the pages they share are
    // written once; commitGroup() commits it. Before a batch, openCommitGroup() opens the group
    // unless the user holds a transaction or master is current (other connections write master).
    // Whatever cannot run inside a transaction (USE, ATTACH of another database, the user's BEGIN
    // TRANSACTION) commits the group first. Each statement still commits or rolls back on its own
    // within the group (WriteTransaction's savepoints). commitGroup throws ServerError when SQLite
    // rolled the group back by itself (a storage failure): none of its batches took effect.
    bool groupCommits = false;
    void openCommitGroup();
    void commitGroup();
    // Whether the connection's transaction is the commit group alone, with no transaction of the
    // user open: a statement that leaves nothing written when it fails may do without a savepoint.
    bool inCommitGroupOnly() const;
    // Rolls the commit group back after a failure that left a statement half written without a
    // savepoint; the next commitGroup reports that none of the group's batches took effect.
    void abandonCommitGroup();

    // The database user the login maps to ("dbo" for the database owner and sysadmins).
    QString userName();

    // The prepared "xtype and uid of an id" lookup that OBJECTPROPERTY runs per row; owned by the
    // connection's statement cache.
    sqlite3_stmt *objectTypeQuery();

    bool noCount = false;
    bool dayFirst = false; // SET DATEFORMAT dmy (setDayFirst)
    // SET ROWCOUNT: the most rows a SELECT gives (0: all); a procedure's setting ends with it.
    qint64 rowCountLimit = 0;
    // The tables (object ids) whose identity column takes explicit values (SET IDENTITY_INSERT).
    QSet<qint64> identityInsert;
    bool parseOnly = false;
    // SET NOEXEC ON: the statements after it are parsed and checked but not run, until SET NOEXEC OFF.
    bool noExec = false;
    bool quotedIdentifier = true; // SET QUOTED_IDENTIFIER: how the grammar reads "text"
    // SET QUOTED_IDENTIFIER as the running batch began: a module the batch creates keeps it.
    bool batchQuotedIdentifier = true;
    qint64 rowCount = 0;    // @@ROWCOUNT
    int tranCount = 0;      // @@TRANCOUNT: BEGIN TRANSACTION of the user, nested
    bool xactAbort = false; // SET XACT_ABORT: an error rolls the user's transaction back
    // SET IMPLICIT_TRANSACTIONS: a statement that reads or changes data or objects opens a
    // transaction when none is open (BatchExecutor::beginImplicitTransaction).
    bool implicitTransactions = false;
    // SET ANSI_WARNINGS: off, a text too long for its column is cut where it is written. SET
    // ARITHABORT as the session set it (nullopt: never), which decides what divide by zero and
    // overflow do then. cutTexts: a write that cuts such texts afterwards is running.
    bool ansiWarnings = true;
    // SET ANSI_NULLS: off, = and <> beside a NULL variable or constant compare null-ness (a module
    // keeps the setting it was created under). SET CONCAT_NULL_YIELDS_NULL: off, text + NULL is
    // the text.
    bool ansiNulls = true;
    bool concatNullYieldsNull = true;
    std::optional<bool> arithAbort;
    bool arithIgnore = false; // SET ARITHIGNORE: read by @@OPTIONS alone
    bool cutTexts = false;
    int nestLevel = 0;      // @@NESTLEVEL: procedures running inside each other
    qint64 procId = 0;      // @@PROCID: the procedure, trigger or function running (0: none)
    int dateFirst = 7;      // SET DATEFIRST (@@DATEFIRST): the week's first day, 7 Sunday
    bool british = false;   // SET LANGUAGE british (@@LANGUAGE British), else us_english
    // SET LOCK_TIMEOUT (@@LOCK_TIMEOUT): -1 until set. None once a procedure, trigger or dynamic batch
    // that changed it has returned, until the session sets it again: whether the caller's own
    // setting comes back then is not known here.
    std::optional<int> lockTimeout = -1;
    // The application locks the session holds (sp_getapplock), made at the first request.
    std::shared_ptr<ApplicationLocks> applicationLocks;
    // SET CONTEXT_INFO's value and the keys of sp_set_session_context (SessionContext.h).
    std::shared_ptr<SessionContext> sessionContext;
    QList<qint64> runningTriggers; // ids of the triggers whose bodies are running, innermost last
    QList<qint64> runningInsteadOf; // those of them that are INSTEAD OF triggers (TRIGGER_NESTLEVEL)
    // While an INSERT, UPDATE or DELETE on a view runs against a table standing in for the view's
    // rows (Triggers.h): the stand-in's SQLite name -> the view's id.
    QHash<QString, qint64> viewStandIns;
    // Triggers of the running statement alone (a view's CHECK OPTION): dropped when it ends.
    QStringList statementTriggers;
    QHash<QString, std::shared_ptr<Cursor>> globalCursors; // by lower-case name, until DEALLOCATE
    // The LOCAL cursors and cursor variables of the batch or module body running now (CURSOR_STATUS).
    const QHash<QString, std::shared_ptr<Cursor>> *localCursors = nullptr;
    int fetchStatus = -1;  // @@FETCH_STATUS of the session's last FETCH
    // Tables a running statement reads that hold multi-statement functions' rows (TableFunctions.h).
    QStringList scratchTables;
    // The rows of the common table expressions of the INSERT, UPDATE, DELETE or MERGE running
    // (lower-case name -> SQLite table; CommonTableDml.cpp), which its translators read for them.
    QHash<QString, QString> commonTableStandIns;
    // @@CURSOR_ROWS: the rows of the cursor opened last, -1 for a dynamic one; none where the server
    // may have turned a dynamic cursor into one of another kind (an ordered query), refused then.
    std::optional<qint64> cursorRows = 0;
    // @@SPID: the session's number, from 51 as the server numbers user sessions, one per session
    // of the process.
    const qint64 spid = nextSessionNumber();
    static qint64 nextSessionNumber();
    const void *lastOpenedCursor = nullptr; // that cursor: its CLOSE or DEALLOCATE makes it 0
    int lastError = 0;      // @@ERROR: the number of the last statement's error, 0 after success
    int errorWithoutFailing = 0; // @@ERROR a statement sets without failing (RAISERROR ... WITH SETERROR)
    // TRY blocks running (of this batch and the procedures it calls): an error goes to the
    // innermost CATCH instead of letting the batch go on.
    int tryDepth = 0;
    // The errors whose CATCH blocks are running, innermost last: what ERROR_NUMBER() and the other
    // ERROR_ functions and a THROW without arguments read.
    QList<ServerMessage> caughtErrors;
    // THROW ends the whole batch (every calling scope), not only its statement.
    bool batchAborting = false;
    // An error inside TRY under XACT_ABORT leaves the transaction uncommittable (XACT_STATE -1):
    // only a full rollback ends it.
    bool transactionDoomed = false;
    // The error on its way to a CATCH comes from RAISERROR, which XACT_ABORT leaves alone.
    bool raiserrorInFlight = false;
    // What an error does that leaves a procedure or dynamic batch which set XACT_ABORT on for
    // itself: inside TRY the transaction is doomed; outside, the whole batch ends and the user's
    // transaction is rolled back.
    void abortAsUnderXactAbort();
    QStringList savepoints;       // SAVE TRANSACTION names of the open transaction, as SQLite savepoints
    // The name the outermost BEGIN TRANSACTION gave ("" none; nothing when a variable gave it):
    // ROLLBACK TRANSACTION of another name that is no savepoint is 6401.
    std::optional<QString> transactionName;
    QStringList globalTempTables; // ##name tables this session created: dropped when it ends
    // The #name tables (as SQLite names them) that callers of the running procedure or dynamic batch
    // made, and how many such scopes are open: a scope may make a table of a caller's name, its own.
    QStringList callerTempTables;
    int tempScopeDepth = 0;
    int tableVariables = 0;       // table variables declared so far: their tables' numbers
    // Scalar functions the queries of this session call (FunctionCall.h): their bodies as read,
    // and the ones registered on the current connection.
    QHash<qint64, std::shared_ptr<FunctionBody>> functionBodies;
    QSet<qint64> registeredFunctions;
    // Counts the batches the session runs: a function's name and text, once looked up, hold for
    // the rest of the batch (a function cannot be altered inside a batch that calls it).
    quint64 batchSerial = 0;
    QHash<QString, qint64> functionIds; // lower-case written name -> id, for batchSerial
    quint64 functionIdsSerial = 0;
    // Set by Session::interrupt from another thread: the SQLite connections' progress handler and
    // every WHILE round stop the batch.
    std::atomic_bool interruptRequested{false};
    // Where the rows of result sets go while a batch streams them (Session::execute with a sink);
    // empty otherwise.
    RowSink rowSink;
    // SCOPE_IDENTITY(): the last identity value inserted in the running scope (batch, procedure,
    // trigger, function), which points here while it runs; NULL before the first.
    QVariant *scopeIdentity = nullptr;
    // @@IDENTITY: the last identity value inserted in the session, whatever the scope (a trigger's
    // insert included); NULL before the first.
    QVariant lastIdentity;
    // RAND: the session's generator. seedRandom starts it again from a seed (RAND(seed)); RAND()
    // without one goes on from where it is (seeded from the clock at first use).
    void seedRandom(qint64 seed);
    double nextRandom();

private:
    Instance m_instance;
    LoginInfo m_login;
    QString m_database;
    std::unique_ptr<SqliteConnection> m_db;
    QHash<QString, QString> m_attached;         // lower-case database name -> schema alias
    std::unique_ptr<QTemporaryFile> m_tempFile; // the session's temporary tables (schema kv_temp)
    bool m_globalAttached = false;
    bool m_groupOpen = false;
    bool m_groupDoomed = false; // abandonCommitGroup could not roll the group back: never commit it
    bool m_groupTuned = false; // the connection keeps its statement journals in memory
    sqlite3_stmt *m_objectTypeQuery = nullptr;
    quint64 m_random = 0;
    bool m_randomSeeded = false;
};

} // namespace localdb
