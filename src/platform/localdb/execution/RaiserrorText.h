#pragma once

#include <QString>
#include <QVariantList>

namespace localdb {

// The message of RAISERROR: its format with the arguments put in, as the server's printf-like
// rules do: %d and %i (integers), %u, %o, %x and %X, %s; flags "-", "+", "0", " " and "#", a width
// and a precision (each may be "*", taken from the arguments), the size prefixes h and l; "%%" is
// "%". A missing or NULL argument reads "(null)". Unknown conversions are copied as written.
// A message of 2048 characters or more is cut to its first 2044 and "...".
// mismatch, when given, receives the 1-based number of the first argument whose kind does not
// fit its conversion (text for a number, a number for %s), 0 when all fit, -1 for a message with
// substitutions whose length comes so near the limit that where the server cuts it is not known.
QString formatRaiserror(const QString &format, const QVariantList &arguments, int *mismatch = nullptr);

// What a refusal (40517) of construct (RAISERROR, FORMATMESSAGE) names for formatRaiserror's
// nonzero mismatch.
QString formatRefusal(const QString &construct, int mismatch);

// RAISERROR of a message number no message is held for: 2732 for a number below 13000 or 50000
// itself, 18054 above 50000 (one sp_addmessage did not add); a number in between may name one of
// the server's own messages, whose text is not held here, and is refused (40517).
[[noreturn]] void raiseMessageNumber(qint64 number, int severity, int state, int line);

} // namespace localdb
