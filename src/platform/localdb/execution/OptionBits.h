#pragma once

#include <QtGlobal>

namespace localdb {

class ExecutionContext;

// @@OPTIONS: the bits of the SET options the session holds, as the server numbers them. The
// options that are not kept here can only be at the setting a client of the "SQL Server" ODBC
// driver starts with (ANSI_PADDING and ANSI_NULL_DFLT_ON on, the others off), since this engine
// refuses to change them; QUOTED_IDENTIFIER inside a module is the module's own. A batch that
// changes QUOTED_IDENTIFIER while it runs is refused (40517) at line: which setting a statement
// of it reads is not kept.
qint64 sessionOptionBits(ExecutionContext &context, int line);

} // namespace localdb
