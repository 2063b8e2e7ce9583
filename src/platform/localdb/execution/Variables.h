#pragma once

#include "platform/localdb/types/SqlTypes.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

namespace localdb {

// A T-SQL local variable (or a procedure parameter): its declared type and current value (a null
// QVariant is NULL).
struct Variable
{
    QString name; // as declared, with its "@"
    ResolvedType type;
    QVariant value;
    int declaredAt = -1; // token index of the declaration, to tell a re-run from a second DECLARE
};

// The variables of one batch or one procedure call. Names compare without regard to case.
class Variables
{
public:
    // Declares a variable (value NULL). Throws 134 when another declaration of the batch already
    // used the name; running the same DECLARE again (in a loop) keeps the variable.
    void declare(const QString &name, const ResolvedType &type, int declaredAt, int line);
    const Variable *find(const QString &name) const;
    // DECLARE @t TABLE: table is the SQLite table that holds its rows. Running the same DECLARE
    // again keeps the table and its rows; another declaration of the name is 134.
    // Answers false when this DECLARE ran before (the table exists).
    // userType: the user-defined table type it was declared of, 0 for DECLARE @t TABLE (...).
    bool declareTable(const QString &name, const QString &table, int declaredAt, int line, int userType = 0);
    // A table-valued parameter: the caller's table variable, read only here and not dropped with
    // these variables.
    void lendTable(const QString &name, const QString &table, int userType, int declaredAt, int line);
    // The SQLite table of a table variable, "" when name is none.
    QString table(const QString &name) const;
    // The user-defined table type of a table variable, 0 when none.
    int tableType(const QString &name) const { return m_tableTypes.value(name.toLower()); }
    // Whether a table variable is a table-valued parameter (READONLY).
    bool isReadOnly(const QString &name) const { return m_lent.contains(name.toLower()); }
    // The SQLite tables of the table variables these variables own (not the lent ones).
    QStringList tables() const;
    // Stores a value converted to the variable's type. Throws 137 for an undeclared name and 245
    // when a text does not convert to a number.
    void assign(const QString &name, const QVariant &value, int line);

    // A value converted to a declared type as an assignment does: numbers from texts, integers
    // truncated, texts cut to the declared length and char/nchar padded with blanks.
    static QVariant convert(const ResolvedType &type, const QVariant &value, int line);
    // True for the character types (char, varchar, nchar, nvarchar, text, ntext).
    static bool isText(const ResolvedType &type);
    // A value of type from as CAST to a text writes it: a datetime in style 0's form, a decimal
    // at its scale, money with two decimals, a float in six digits; other values as they are.
    static QVariant asText(const ResolvedType &from, const QVariant &value);

private:
    QHash<QString, Variable> m_variables; // key: lower-case name
    QHash<QString, QString> m_tables;     // table variables: lower-case name -> SQLite table
    QHash<QString, int> m_tableDeclaredAt;
    QHash<QString, int> m_tableTypes; // lower-case name -> user_type_id
    QSet<QString> m_lent;             // lower-case names of table-valued parameters
};

} // namespace localdb
