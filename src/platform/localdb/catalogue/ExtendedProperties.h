#pragma once

#include <QStringList>
#include <QVariantList>

namespace localdb {

class ExecutionContext;
class SqliteConnection;

// Extended properties: named values kept on the database itself, a schema, a schema's table, view,
// procedure or function, or a column, parameter, trigger, constraint or index of one. They live in
// kovra_extended_properties, which the first property added to a database makes, keyed as
// sys.extended_properties shows them (class, major_id, minor_id, name), save that an index's row
// keeps its kovra_constraints id (index ids are numbered anew as indexes come and go).

// sp_addextendedproperty, sp_updateextendedproperty and sp_dropextendedproperty.
bool isExtendedPropertyProcedure(const QString &name);
// Their parameters in order: @name, @value, @level0type, @level0name ... @level2name
// (sp_dropextendedproperty has no @value).
QStringList extendedPropertyParameters(const QString &procedure);
// Runs one on arguments bound to those parameters (NULL for one not given). Errors are the
// server's: 15233 for a property added twice, 15217 for one updated or dropped that is not there,
// 15135 for an object that does not exist or takes no properties, 15600 for levels that do not
// fit together or a property without a name.
void runExtendedPropertyProcedure(ExecutionContext &context, const QString &procedure, const QVariantList &arguments,
                                  int line);

// sys.extended_properties of the database file in SQLite schema `schema`.
QString extendedPropertiesViewQuery(ExecutionContext &context, const QString &schema);
// fn_listextendedproperty over the current database; arguments are the SQL of its seven
// arguments (property name, then the three levels' types and names), "NULL" for default.
QString extendedPropertyListQuery(ExecutionContext &context, const QStringList &arguments);

// The properties of an object dropped: its own, its columns', parameters' and indexes'.
void removeExtendedProperties(SqliteConnection &db, qint64 objectId);
// The properties of a schema dropped.
void removeSchemaExtendedProperties(SqliteConnection &db, int schemaId);
// The properties of a table's column dropped.
void removeColumnExtendedProperties(SqliteConnection &db, qint64 tableId, qint64 columnId);

} // namespace localdb
