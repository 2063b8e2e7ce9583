#pragma once

#include "platform/localdb/types/SqlTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace localdb {

class SqliteConnection;

// An object as sysobjects keeps it.
struct ObjectInfo
{
    qint64 id = 0;
    QString name;
    QString xtype; // "P", "V", "FN", "IF", "TF", "TR", "U", "S"
    int uid = 1;
    qint64 parentObj = 0;
};

// A table column, a parameter or a function's return value, as syscolumns keeps it.
struct ColumnDef
{
    QString name;
    ResolvedType type;
    bool nullable = true;
    bool saysNull = false; // a table column declared NULL in so many words
    bool output = false;
    bool readOnly = false; // a table-valued parameter's READONLY
    int colid = 0;
    int number = 0; // 1 for procedure parameters, 0 otherwise
    bool identity = false;
    qint64 identitySeed = 1; // IDENTITY(seed, increment)
    qint64 identityIncrement = 1;
    QString defaultValue;  // a table column's DEFAULT as SQLite SQL, "" when none or not a constant
    // A DEFAULT that is an expression (NEWID()): its tokens, for the DDL to translate
    // (translateDefaults, DdlExpressions.h); -1 when none.
    int defaultFirst = -1;
    int defaultEnd = -1;
    // A computed column (name AS expression [PERSISTED]): its expression's tokens, -1 for a column
    // of its own values; its SQLite SQL once typed (typeComputedColumns, DdlExpressions.h).
    int computedFirst = -1;
    int computedEnd = -1;
    bool persisted = false;
    QString computedSql;
    QString computedShown; // the expression as sys.computed_columns shows it ("([a]*(2))")
    bool computed() const { return computedFirst >= 0 || !computedSql.isEmpty(); }
    int defaultToken = -1; // a parameter's default: the index of its first token, -1 when none
    QString collation;     // a text column's SQLite collation (KV_CI unless declared otherwise)
    QString collationName; // the collation as declared (Latin1_General_CS_AS), "" for the database's
    QString defaultName;   // CONSTRAINT name DEFAULT ...: the default's name in CREATE TABLE, else ""
    QString defaultShown;  // the DEFAULT as the catalogue views show it ("((0))"), "" when none
    bool withValues = false; // ALTER TABLE ADD ... DEFAULT ... WITH VALUES: the rows there get the default
};

// The first of names that repeats an earlier one (names are compared without regard to case; ""
// is no name); nothing when each stands once.
std::optional<QString> repeatedName(const QStringList &names);

// Trigger events kept beside a trigger's text.
struct TriggerEvents
{
    bool onInsert = false;
    bool onUpdate = false;
    bool onDelete = false;
};

// Whether an object's rows are being written for the first time: a new object has nothing stored
// that its text and columns would replace.
enum class ObjectState { Existing, New };

// The catalogue of one database file: the system tables the system reads (sysobjects, syscolumns,
// syscomments, sysusers, systypes) plus our private tables (module texts, the id sequence). All
// writes are expected inside the caller's WriteTransaction.
class Catalogue
{
public:
    explicit Catalogue(SqliteConnection &db) : m_db(db) {}

    // Creates the schema of a user database (or of master, which also gets syslogins and
    // sysdatabases). ownerSid becomes the sid of the user dbo.
    static void createDatabaseSchema(SqliteConnection &db, const QByteArray &ownerSid, bool master);
    // True when the file carries our application id and schema version.
    static bool hasSchema(SqliteConnection &db);
    // Adds to a database file made before them the indexes the schema has since gained (the
    // objects of one type in name order, for the object lists). A file busy with another session's
    // write is left as it is: the indexes only make reads faster.
    static void addMissingIndexes(SqliteConnection &db);

    std::optional<ObjectInfo> findObject(const QString &name, int uid);
    std::optional<ObjectInfo> findObject(qint64 id);
    // Resolves a one-, two- or three-part name as OBJECT_ID does (owner defaults to dbo).
    std::optional<ObjectInfo> resolve(const QString &qualifiedName);
    // The same for a name the parser has already split into parts (last part last): the parts are
    // taken as they are, so a part may hold ".", "[" or '"'.
    std::optional<ObjectInfo> resolve(const QStringList &parts);
    // resolve(parts) with the object's module text (nullopt when it has none) read in the same
    // statement: one read of the file where sp_helptext per object made two.
    struct ObjectText
    {
        ObjectInfo object;
        std::optional<QString> text;
    };
    std::optional<ObjectText> resolveWithText(const QStringList &parts);
    std::optional<int> userId(const QString &name);
    QString userName(int uid);
    // The schema an owner part names (Schemas.h), nullopt for none; the name of a schema id ("" for
    // none). An object's uid is its schema's id.
    std::optional<int> schemaId(const QString &name);
    QString schemaName(int id);

    // Next object id of the database's sequence: large, positive and distinct, as ids look on
    // SQL Server.
    // With sequenceBefore, a caller that writes without a savepoint learns what to give back if
    // the object is refused: the sequence's value before this call first wrote it (left empty when
    // the call wrote nothing).
    qint64 allocateId(std::optional<qint64> *sequenceBefore = nullptr);
    // allocateId without its test that the id is free (a value may have been given out
    // differently by an older file), for a caller that inserts the object at once: the insert
    // refuses a taken id (isIdTaken), and the caller takes the next one.
    qint64 nextId(std::optional<qint64> *sequenceBefore = nullptr);
    // Whether insertObject's refusal (a SqliteError's code) was for the object's id, not its name.
    static bool isIdTaken(int refusalCode);
    // Writes `next` back into the id sequence and drops the values counted off since, as rolling
    // back a savepoint around allocateId does.
    void restoreSequence(qint64 next);
    // quotedIdentifier is the SET QUOTED_IDENTIFIER setting a module is created under (see
    // setQuotedIdentifier).
    void insertObject(const ObjectInfo &object, bool quotedIdentifier = true);
    // Removes the object with its columns, text and (for a table) its triggers and constraints.
    void removeObject(qint64 id);
    void setText(qint64 id, const QString &text, const TriggerEvents &events = {},
                 ObjectState state = ObjectState::Existing);
    std::optional<QString> text(qint64 id);
    // SET QUOTED_IDENTIFIER as it was when the module was created: its text always reads so.
    void setQuotedIdentifier(qint64 id, bool on);
    bool quotedIdentifier(qint64 id);
    // SET ANSI_NULLS as it was when the module was created: it runs so.
    void setAnsiNulls(qint64 id, bool on);
    bool ansiNulls(qint64 id);
    // DISABLE TRIGGER / ENABLE TRIGGER: a disabled trigger stays but does not fire. The state is a
    // bit of sysobjects.status (kTriggerDisabled).
    static constexpr qint64 kTriggerDisabled = 0x800;
    void setTriggerDisabled(qint64 id, bool disabled);
    bool triggerDisabled(qint64 id);
    TriggerEvents triggerEvents(qint64 id);
    void setColumns(qint64 id, const QList<ColumnDef> &columns, ObjectState state = ObjectState::Existing);
    // A table's columns in colid order: name, type, nullability (not whether one is the identity).
    QList<ColumnDef> columns(qint64 id);
    // ALTER TABLE: a new column takes the next colid; a dropped one leaves a gap, as on the server.
    // dropColumn answers false when the table has no such column.
    void addColumn(qint64 id, ColumnDef column);
    bool dropColumn(qint64 id, const QString &name);

    // Splits a one-, two- or three-part name (brackets and quotes honoured) into its parts, last
    // part last. Empty parts stay (db..name).
    static QStringList splitName(const QString &qualifiedName);

private:
    // The schema a name's owner part stands for (dbo when it names none); nullopt for an unknown
    // schema or a name resolve() cannot take.
    std::optional<int> ownerOf(const QStringList &parts);
    void insertColumn(qint64 id, const ColumnDef &column);
    // Clears the status bit of an option a module keeps when on, sets it when off; whether it is
    // on (an unknown id's options are on).
    void setStatusOff(qint64 id, qint64 bit, bool on);
    bool statusOn(qint64 id, qint64 bit);

    SqliteConnection &m_db;
};

} // namespace localdb
