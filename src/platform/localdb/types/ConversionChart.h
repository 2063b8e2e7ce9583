#pragma once

#include "platform/localdb/types/SqlTypes.h"

#include <QString>

#include <optional>

namespace localdb {

// 206 where an operator meets a uniqueidentifier and a number: the uniqueidentifier, of the
// lower precedence, would convert to the number, which the conversion chart forbids. line: the
// operator's. Nothing for other pairs or an operand whose type is unknown.
void refuseGuidWithNumber(const std::optional<ResolvedType> &a, const std::optional<ResolvedType> &b, int line);

// 206 where a value of type source (named sourceName in the message) assigned to one of type target
// would convert between types the chart keeps apart; 257 where they convert only by CAST or CONVERT
// (a datetime or smalldatetime into a number, a text into a binary value). line: the value's.
void refuseAssignment(const SqlType &source, const QString &sourceName, const SqlType &target, int line);

// A text read as a uniqueidentifier, in the server's upper-case form: 36 characters of the
// 8-4-4-4-12 pattern, optionally between braces; what follows them is dropped. Nothing for a text
// that is no uniqueidentifier (8169 where it is converted).
std::optional<QString> guidFromText(const QString &text);

// 40517 naming "data type <name>" where name is one of the server's CLR types (geography,
// geometry, hierarchyid), whose values this engine keeps none of; returns for any other name.
void refuseClrType(const QString &name, int line);

} // namespace localdb
