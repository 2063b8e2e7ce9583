#pragma once

#include "platform/localdb/execution/Tokens.h"

namespace localdb {

// FROM a LEFT JOIN b JOIN c ON x ON y: a join whose right table is itself joined before its own ON
// reads as a LEFT JOIN (b JOIN c ON x) ON y, each ON closing the latest join still open. Writes
// those parentheses in (placed at the tokens they stand before, for errors' lines), so that the
// joins are read as the parenthesised form is; false where the tokens hold no such join.
bool parenthesiseNestedJoins(QList<Token> &tokens);

} // namespace localdb
