#pragma once

#include "platform/localdb/dml/IdentityColumns.h"

#include <QString>
#include <optional>

namespace localdb {

class SqliteConnection;

// A sequence object as CREATE SEQUENCE defined it: the catalogue keeps its name (sysobjects, type
// SO), this table its range and the key of its counter (IdentityColumns.h).
struct SequenceDefinition
{
    QString key;
    SequenceRange range;
    QString type; // tinyint, smallint, int or bigint
};

// The definition of the sequence with object id id; nullopt for none.
std::optional<SequenceDefinition> sequenceDefinition(SqliteConnection &db, qint64 id);
void addSequenceDefinition(SqliteConnection &db, qint64 id, const SequenceDefinition &definition);
// ALTER SEQUENCE: the new range, and the new counter key after a restart.
void updateSequenceDefinition(SqliteConnection &db, qint64 id, const SequenceDefinition &definition);
void removeSequenceDefinition(SqliteConnection &db, qint64 id);
// A table's DEFAULT keeps the range of the sequence it reads as it was when the default was made:
// ALTER SEQUENCE or DROP SEQUENCE (what, at line) of a sequence (its definition) that a DEFAULT of
// a table reads is refused by name rather than leave the default on the old range.
void refuseWhileDefaultsRead(SqliteConnection &db, const SequenceDefinition &definition, const QString &what, int line);
// DROP SEQUENCE (of schema.name, written as written) of a sequence a column's DEFAULT reads: 3729
// naming the first such default.
void checkNotReadByDefaults(SqliteConnection &db, const QString &schema, const QString &name, const QString &written,
                            int line);

} // namespace localdb
