#pragma once

#include "platform/localdb/LocalDb.h"

#include <QList>
#include <QString>

#include <optional>

namespace localdb {

// A system data type as systypes lists it.
struct SqlType
{
    const char *name;
    int xtype;
    int xusertype;
    int length; // bytes; for types with a declared length the maximum
    int xprec;
    int xscale;
    bool variable; // length given in the declaration (char, varchar, nvarchar, binary, ...)
    bool wide;     // two bytes per declared character (nchar, nvarchar)
    ColumnType column;
};

// A declared type resolved to what syscolumns stores.
struct ResolvedType
{
    const SqlType *type = nullptr;
    int length = 0; // bytes, -1 for (max)
    int xprec = 0;
    int xscale = 0;
    // A user-defined type's user_type_id (UserTypes.h), 0 for a system type: an alias type keeps
    // its system type above, a table type has UserTypes::tableType() there.
    int userType = 0;
};

class SqlTypes
{
public:
    static const QList<SqlType> &all();
    static const SqlType *find(const QString &name);
    static const SqlType *findByUserType(int xusertype);
    // Declared size arguments (none, one or two; "max" as -1) applied to a type.
    static ResolvedType resolve(const SqlType &type, const QList<int> &args);
    // The type a table's column was declared with in the storage ("nvarchar(40)", "date blob");
    // nothing for an expression's column, which SQLite declares none for.
    static std::optional<ResolvedType> fromDeclared(const QString &declared);
    // The character types: char, varchar, nchar, nvarchar, text, ntext.
    static bool isText(ColumnType type);
    // The xml type (a text to the storage, with its own rules for conversions and comparisons).
    static bool isXml(const std::optional<ResolvedType> &type);
    // The numeric types: the integers, bit, float, real, decimal and numeric, money and smallmoney.
    static bool isNumber(ColumnType type);
    // The column of UNION, EXCEPT, INTERSECT or VALUES whose items are all texts: the longest,
    // nvarchar or nchar where one is wide, a fixed length only where every item has one; nothing
    // where one item is no char, varchar, nchar or nvarchar.
    static std::optional<ResolvedType> combinedText(const QList<ResolvedType> &types);
};

} // namespace localdb
