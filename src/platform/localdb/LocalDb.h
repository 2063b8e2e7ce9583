#pragma once

// The embedded SQL Server stand-in, as the data-access layer and the admin tool see it. A server
// name "(localdb)" or "(localdb)\<instance>" selects an instance ("(localdb)" alone is
// "(localdb)\default"); each instance keeps its master (logins, database list) and one SQLite file
// per database in its folder under $XDG_DATA_HOME/kovra/localdb/<instance>/.
//
// A Session is one connection: it runs batches of T-SQL (no GO splitting: that is the client's
// job) and answers with what SQL Server would send back, in order. Errors read as SQL Server's
// (number, severity, state, line, text).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace localdb {

// A message from the server: an error (severity above 10) or an informational message (PRINT,
// severity 0; warnings up to 10).
struct ServerMessage
{
    int number = 0;
    int severity = 0;
    int state = 1;
    int line = 0; // line within the batch, from 1
    QString procedure;
    QString text;
    // The schema of the procedure, trigger or function procedure names ("" for a system
    // procedure): ERROR_PROCEDURE() answers schema.name, as the server has since its 2017 release.
    QString schema;
    // Raised in a dynamic batch (EXEC of a text, sp_executesql): no module around the batch names
    // it, as the batch is not part of that module.
    bool fromDynamicBatch = false;
};

enum class ColumnType {
    Int,
    BigInt,
    SmallInt,
    TinyInt,
    Bit,
    Float,
    Real,
    Decimal,
    Money,
    Char,
    VarChar,
    NChar,
    NVarChar,
    Text,
    NText,
    DateTime,
    SmallDateTime,
    Binary,
    VarBinary,
    Image,
    UniqueIdentifier,
    SqlVariant
};

struct Column
{
    QString name;
    ColumnType type = ColumnType::NVarChar;
    int size = 0; // characters or bytes where the type has a length, else 0
    bool nullable = true;
};

// One thing a batch produced, in the order the server produced them.
struct ResultItem
{
    enum Kind { ResultSet, RowCount, Message } kind = ResultSet;
    QList<Column> columns;    // ResultSet
    QList<QVariantList> rows; // ResultSet: a null QVariant is NULL; "" is an empty text
    qint64 rowsAffected = -1; // RowCount (also set on a ResultSet: its row count)
    ServerMessage message;    // Message
    bool streamed = false;    // ResultSet: its rows went to the batch's RowSink; rows is empty
    bool countShown = true;   // ResultSet: "(n rows affected)" follows it (not under SET NOCOUNT ON)
};

// Receives the rows of each result set while a batch runs, in chunks: the result set's columns,
// the next rows (the receiver may move them out) and whether they are the result set's first.
// Answering false stops the batch with error 3617 "Query was cancelled by user." (see interrupt).
using RowSink = std::function<bool(const QList<Column> &columns, QList<QVariantList> &rows, bool first)>;

struct BatchResult
{
    QList<ResultItem> items;
};

// A failed batch: the first error (severity above 10) and everything else the batch produced, its
// later errors included as messages. position says where the error stood among those items (the
// ones before it came first), so that a client shows the batch's output in the server's order.
class ServerError : public std::exception
{
public:
    // position -1: after every item of partial.
    ServerError(ServerMessage message, BatchResult partial = {}, qsizetype position = -1);
    const ServerMessage &message() const { return m_message; }
    const BatchResult &partial() const { return m_partial; }
    qsizetype position() const { return m_position; }
    // partial with the error put back in its place, as a Message item.
    BatchResult inOrder() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    ServerMessage m_message;
    BatchResult m_partial;
    qsizetype m_position;
    QByteArray m_what;
};

struct ConnectOptions
{
    QString server = QStringLiteral("(localdb)"); // "(localdb)" or "(localdb)\<instance>"
    QString database;                             // "" opens the login's default database (master)
    bool trusted = false;                         // Windows authentication: the operating-system user
    QString login;
    QString password;
    // The batches' commits wait in one open transaction until Session::syncCommitted (group
    // commit): fewer writes for a run of many small batches, such as a script. Other sessions'
    // writes to the database wait meanwhile; the session must call syncCommitted before it
    // reports a batch's success and at reasonable intervals.
    bool groupCommits = false;
};

// For a process that runs scripts with group commits: call before it opens any database (SQLite
// takes these settings only before its first connection). Each statement of a group keeps what it
// would undo in memory, in 1 KiB pieces by default: a catalogue change copying a few pages paid
// dozens of allocations. After this call it takes one piece of up to 1 MiB (a statement that
// changes more is journalled to a temporary file past that). SQLite also stops counting its memory
// use, which took a lock around every allocation; nothing in the program reads the count. The
// process's database pages come from one pool that asks for huge pages, kept until it ends. Answers
// false when it came too late (a database was opened already): group sessions then keep the 1 KiB
// pieces.
bool tuneSqliteForScripts();

class Session
{
public:
    virtual ~Session() = default;

    // Opens a connection. Throws ServerError 18456 "Login failed for user '<login>'." for an unknown
    // login or a wrong password, 4060 "Cannot open database \"<db>\" requested by the login. The
    // login failed." for an unknown database.
    static std::unique_ptr<Session> open(const ConnectOptions &options);

    // Runs one batch. Throws ServerError when a statement fails; statements before it keep their
    // effect, as on SQL Server without a transaction.
    virtual BatchResult execute(const QString &batch) = 0;
    // The same, handing the rows of every result set to rows as they are read: the result sets
    // in the answer then carry their columns and row count, marked streamed, without rows.
    virtual BatchResult execute(const QString &batch, const RowSink &rows) = 0;

    // Any thread, while execute runs on another: stops the running batch at its next SQLite step
    // or WHILE round; execute then throws error 3617 "Query was cancelled by user.". Statements
    // before that point keep their effect. A request that arrives between batches is forgotten.
    virtual void interrupt() = 0;

    // Commits the commit group (ConnectOptions::groupCommits) and makes everything the session has
    // committed so far survive a power loss. A commit is atomic and survives a crash of the
    // program, but the disk is synced only now and then: a caller that reports a batch's success
    // to someone who relies on it calls this first (one call covers any number of batches).
    // Throws ServerError 50000 when the disk refuses or the group was rolled back.
    virtual void syncCommitted() = 0;

    // Checks the syntax of a batch without running it: "" when it parses, else the error.
    virtual bool parseOnly(const QString &batch, ServerMessage *error) = 0;

    virtual QString database() const = 0;
    virtual QString login() const = 0;
};

// True when the server name selects the embedded server.
bool isEmbeddedServerName(const QString &server);
// "default" for "(localdb)", "x" for "(localdb)\x".
QString instanceName(const QString &server);

// Instance administration (the admin tool, the server list and the database list).
QString dataFolder();                                // $XDG_DATA_HOME/kovra/localdb
QStringList instanceNames();                         // instances that exist, sorted
QStringList databaseNames(const QString &server);    // master first, then by name
void createInstanceIfMissing(const QString &server); // creates its master; the OS user is sysadmin
void createDatabase(const QString &server, const QString &database);
void createLogin(const QString &server, const QString &login, const QString &password);

// For tests and benchmarks of a window's responsiveness: every login and every command a session
// is sent first waits this many milliseconds, as a server across a slow network answers. A command
// waiting so stops at once when interrupted. 0, the default, costs one atomic read. The environment
// variable KOVRA_LOCALDB_DELAY_MS sets the first value; a shorter one set later also shortens the
// waits under way.
void setCommandDelay(int milliseconds);
int commandDelay();
// For tests of a window's responsiveness: while held, every command a session executes waits
// (after the delay) until the last hold is released, so that a test sees the work under way for as
// long as it needs, however loaded the machine. A command waiting so stops at once when
// interrupted; logins and parse-only checks, which cannot be interrupted, are not held. Holds nest;
// heldCommands() counts the commands waiting in one now.
void holdCommands();
void releaseCommands();
int heldCommands();
// Waits commandDelay() and then, when interrupted is given, while commands are held; returns
// early (true) once interrupted is set.
bool waitCommandDelay(const std::atomic_bool *interrupted = nullptr);

} // namespace localdb
