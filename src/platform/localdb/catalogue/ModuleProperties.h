#pragma once

#include <QtGlobal>
#include <optional>

namespace localdb {

class ExecutionContext;

// OBJECTPROPERTY's properties of a module's definition for object id of sysobjects type xtype
// (trimmed): ExecIsAfterTrigger and ExecIsInsteadOfTrigger of a trigger, ExecIsQuotedIdentOn and
// ExecIsAnsiNullsOn of a procedure, function, view or trigger, IsSchemaBound of a function or
// view, IsEncrypted of those and of a table (no object is encrypted here). 1 or 0; nullopt (NULL)
// where the property does not apply to the object or is none of these.
std::optional<int> moduleProperty(ExecutionContext &context, qint64 id, const char *xtype, const char *property);

// Whether property (without regard to case) is one the server documents for OBJECTPROPERTY that
// this server does not answer (IsDeterministic, TableHasClustIndex, TableInsertTriggerCount ...): answering
// NULL, as for a name that is no property, would be a wrong value.
bool isUnansweredObjectProperty(const char *property);

} // namespace localdb
