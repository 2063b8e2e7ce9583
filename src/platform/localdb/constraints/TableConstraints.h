#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace localdb {

class DefinitionParser;

enum class ConstraintKind { PrimaryKey, Unique, Check, ForeignKey };

// What a foreign key does to the referencing rows when the referenced key is deleted or changed.
enum class ReferentialAction { NoAction, Cascade, SetNull, SetDefault };
// The change to a referenced row that a foreign key's action answers.
enum class ReferentialEvent { Delete, Update };

// CLUSTERED or NONCLUSTERED as a key's index is declared; Default when neither is written.
enum class KeyLayout { Default, Clustered, Nonclustered };

// A PRIMARY KEY, UNIQUE, CHECK or FOREIGN KEY constraint of CREATE TABLE, as written.
struct TableConstraint
{
    ConstraintKind kind = ConstraintKind::Check;
    QString name;        // "" when the statement gives none
    QStringList columns; // the key or the referencing columns; a column-level CHECK's column
    QStringList keyOrder; // a key's: "A" (ascending) or "D" (descending) per column
    KeyLayout layout = KeyLayout::Default;
    // A CHECK's condition: the tokens [checkFirst, checkEnd).
    int checkFirst = -1;
    int checkEnd = -1;
    QStringList referencedTable;   // name parts, last part last
    QStringList referencedColumns; // empty: the referenced table's primary key
    ReferentialAction onDelete = ReferentialAction::NoAction;
    ReferentialAction onUpdate = ReferentialAction::NoAction;
    int line = 0;
};

// Reads one constraint at i ([CONSTRAINT name] PRIMARY KEY | UNIQUE | CHECK | [FOREIGN KEY]
// REFERENCES, with their key lists, index options and actions); i moves past it. column is the
// column a column-level constraint belongs to, "" for a table-level one. Throws the parser's syntax
// errors.
TableConstraint readConstraint(DefinitionParser &p, int &i, const QString &column);

// "( column [ASC | DESC] [, ...] )" at i: a key's or an index's columns; i moves past it. order,
// when given, receives "A" or "D" per column.
QStringList keyColumns(const DefinitionParser &p, int &i, QStringList *order = nullptr);

// Whether the token at i starts a constraint of a column or table definition.
bool startsConstraint(const DefinitionParser &p, int i);

} // namespace localdb
