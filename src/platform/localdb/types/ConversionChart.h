#pragma once

#include "platform/localdb/types/SqlTypes.h"

#include <optional>

namespace localdb {

// 206 where an operator meets a uniqueidentifier and a number: the uniqueidentifier, of the
// lower precedence, would convert to the number, which the conversion chart forbids. line: the
// operator's. Nothing for other pairs or an operand whose type is unknown.
void refuseGuidWithNumber(const std::optional<ResolvedType> &a, const std::optional<ResolvedType> &b, int line);

} // namespace localdb
