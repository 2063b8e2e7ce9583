#pragma once

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/execution/Tokens.h"

#include <QString>
#include <QStringList>

namespace localdb {

class ExecutionContext;

// A view or function created WITH SCHEMABINDING holds on to the objects it names: they cannot be
// dropped while it exists.
namespace SchemaBinding {

// The schema-bound views and functions other than the object itself that name it by owner and name
// and, when column is given, name that column too: those an ALTER or DROP of the column, or a
// rename, would break.
QStringList boundModules(ExecutionContext &context, const ObjectInfo &object, const QString &column = QString());

// Throws 3729 ("Cannot DROP TABLE 'dbo.t' because it is being referenced by object 'v'.") when a
// schema-bound view or function other than the object itself names it by owner and name, as such
// a module must. kind is the statement's word: TABLE, VIEW or FUNCTION.
void checkNotBound(ExecutionContext &context, const ObjectInfo &object, const QString &kind, int line);

// Refuses a schema-bound view or function (h, its text tokens up to end) whose body selects * (1054)
// or names a table or view by other than schema and name (4512), as it could not hold on to them.
// Does nothing for a module without SCHEMABINDING.
void checkBindable(const QList<Token> &tokens, int end, const ModuleHeader &h);

// Refuses a schema-bound view or function that names, by schema and name, a view or function that
// is not schema-bound itself (4513).
void checkReferencesBound(ExecutionContext &context, const QList<Token> &tokens, int end, const ModuleHeader &h);

} // namespace SchemaBinding

} // namespace localdb
