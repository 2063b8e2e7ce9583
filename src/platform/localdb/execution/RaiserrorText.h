#pragma once

#include <QString>
#include <QVariantList>

namespace localdb {

// The message of RAISERROR: its format with the arguments put in, as the server's printf-like
// rules do: %d and %i (integers), %u, %o, %x and %X, %s; flags "-", "+", "0", " " and "#", a width
// and a precision (each may be "*", taken from the arguments), the size prefixes h and l; "%%" is
// "%". A missing or NULL argument reads "(null)". Unknown conversions are copied as written.
// mismatch, when given, receives the 1-based number of the first argument whose kind does not
// fit its conversion (text for a number, a number for %s), 0 when all fit.
QString formatRaiserror(const QString &format, const QVariantList &arguments, int *mismatch = nullptr);

} // namespace localdb
