#pragma once

#include "platform/localdb/types/SqlTypes.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace localdb {

class ExecutionContext;
class SqliteConnection;

// A user-defined type: an alias of a system type (CREATE TYPE x FROM varchar(20) [NOT NULL]) or a
// table type (CREATE TYPE x AS TABLE (columns)) that table variables and parameters take.
struct UserType
{
    int id = 0; // user_type_id, from UserTypes::kFirstId
    QString name;
    int uid = 1;          // its schema
    ResolvedType type;    // an alias's system type with its sizes; a table type's marker
    bool notNull = false; // an alias declared NOT NULL: columns of it are NOT NULL unless they say NULL
    QString columns;      // a table type's column list "( ... )" as written
    qint64 objectId = 0;  // a table type's type_table_object_id
    bool isTable() const { return type.type == &tableTypeMarker(); }
    static const SqlType &tableTypeMarker();
};

// The user-defined types of one database file. Every type has its systypes row (xusertype its
// user_type_id, xtype its system type's, 243 for a table type, uid its schema, allownulls); a table
// type's column list is kept in kovra_table_types, made by the first CREATE TYPE ... AS TABLE (a
// file made before types has neither rows nor that table, and reads as having no user types).
class UserTypes
{
public:
    static constexpr int kFirstId = 257;
    static constexpr int kTableTypeXtype = 243;

    explicit UserTypes(SqliteConnection &db) : m_db(db) {}

    // A type by its one- or two-part name (schema dbo when none), or by its id.
    std::optional<UserType> find(const QStringList &parts);
    std::optional<UserType> find(int id);
    // Writes a new type's rows under the next free id and answers the id; the caller has checked
    // that the name is free.
    int create(UserType type);
    void remove(const UserType &type);
    // The name of an object with a column or parameter of type id, "" when none.
    QString referencingObject(int id);

    static bool isTableType(const ResolvedType &type) { return type.type == &UserType::tableTypeMarker(); }

    // Type names are read where no session is at hand (module headers are parsed in many places):
    // the session whose batch runs on this thread names its current database for the time of the
    // batch. Nested scopes restore the one before.
    class Scope
    {
    public:
        explicit Scope(ExecutionContext &context);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ExecutionContext *m_before;
    };
    // The database of the running batch's session; nullptr outside a batch.
    static SqliteConnection *current();

private:
    std::optional<UserType> read(const char *where, const QVariant &a, const QVariant &b);

    SqliteConnection &m_db;
};

} // namespace localdb
