#pragma once

#include <QString>

namespace localdb {

class ExecutionContext;

// The catalogue views (sys.objects, sys.columns, INFORMATION_SCHEMA.TABLES, ...) as SQLite queries
// over the catalogue tables every database file keeps. `schema` is the SQLite schema of the
// database file ("main" or an attached one), `catalog` the database's name as the views show it.
// Answers an empty string when owner.name names no catalogue view this engine answers.
QString catalogueViewQuery(ExecutionContext &context, const QString &owner, const QString &name, const QString &schema, const QString &catalog);

// Whether owner.name is a catalogue view at all (answered or not): its absence is then "not
// supported", not an unknown object.
bool isCatalogueViewOwner(const QString &owner);

} // namespace localdb
