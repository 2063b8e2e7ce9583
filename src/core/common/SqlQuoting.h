#pragma once

#include <QString>

// The only ways a name, a text or an object id enters generated SQL.

// "[" + name with every "]" doubled + "]".
QString QuoteName(const QString &name);

// The name inside one bracketed identifier ("[a]]b]" gives "a]b"); any other text as it is.
QString UnquoteName(const QString &name);

// N'...' with every "'" doubled.
QString QuoteLiteral(const QString &text);

// An object id (DBID) is 1 to 10 decimal digits whose value fits a 32-bit int (no sign, no
// blanks). Anything else must not reach SQL or a file name.
bool IsValidDBID(const QString &id);
