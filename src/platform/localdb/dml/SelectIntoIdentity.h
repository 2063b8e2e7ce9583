#pragma once

#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/types/SqlTypes.h"

#include <optional>

namespace localdb {

// SELECT IDENTITY(type [, seed, increment]) [AS] name ... INTO table: the new table's identity
// column, which numbers the rows as they go in.
struct IdentityFunctionColumn
{
    QString name;
    ResolvedType type;
    qint64 seed = 1;
    qint64 increment = 1;
};

// Finds the IDENTITY function among the select list [first, end) of tokens (the items of a
// SELECT ... INTO) and writes NULL in its place, keeping the item's name; nullopt when the list
// has none. A second one is 2744; one without a name 1038, as a nameless column; a type other
// than a whole number's 2749 (decimal and numeric of scale 0 are refused with 40517); a seed or
// increment that is no whole number 40517.
std::optional<IdentityFunctionColumn> takeIdentityFunction(QList<Token> &tokens, int first, int end,
                                                           const QString &table);

} // namespace localdb
