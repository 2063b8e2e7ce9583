#pragma once

#include "core/common/OperationNotice.h"
#include "core/docgen/DocGenObject.h"

#include <QList>

class KOVRAObjectSource;

// Reads what the documentation needs from the object model. Every call runs on the thread that
// owns the model (a documentation run's own, on its worker); errors of the model (KovraError)
// reach the caller.
namespace DocGenModelReader {

// The editable kinds of the database object, in its order, without objects.
QList<DocGenKind> Kinds(const KOVRAObjectSource &database);
// Reloads the kind's collection from SQL Server and the version store (raising the database
// object's progress events) and fills the kind's objects with their names. What the store refused
// during the reload is added to notices. A listener that cancels stops the reload early; the
// caller knows it cancelled.
void LoadObjects(KOVRAObjectSource &database, DocGenKind &kind, int kindIndex, OperationNotices &notices);
// Reads an object's description and field lines (with owner names in the field lines when asked).
void LoadDetails(DocGenObject &object, bool includeOwnerNames);

} // namespace DocGenModelReader
