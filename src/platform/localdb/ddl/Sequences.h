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
// DROP SEQUENCE of a sequence (written as schema.name) that a table's DEFAULT reads: 3729 naming
// that default.
void checkNoDefaultReads(SqliteConnection &db, const SequenceDefinition &definition, const QString &qualified,
                         int line);

} // namespace localdb
