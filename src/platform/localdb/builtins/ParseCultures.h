#pragma once

#include "platform/localdb/builtins/Cultures.h"

#include <optional>

namespace localdb {

namespace ValueFormats {

// The type PARSE reads into: its base name (lower case) and, for decimal and numeric, its
// precision and scale.
struct ParseTarget
{
    QString base;
    int precision = 18;
    int scale = 0;
};

// PARSE's reading of text in the culture c as the type target names, written as CAST reads it
// ("-1234.5", "2010-12-13T00:00:00"); nullopt for a text that is none (error 9819, TRY_PARSE's
// NULL). Throws 40517 for a form whose reading is not certain here.
std::optional<QString> parseNumber(const QString &text, const ParseTarget &target, const Culture &c);
std::optional<QString> parseDate(const QString &text, const ParseTarget &target, const Culture &c);
// PARSE(text AS type USING culture) before the value takes its type: the text CAST reads, nullopt
// for a text that is none. Throws 9818 or 40517 for a culture not kept here (Cultures.h), 40517
// for a type PARSE does not read into.
std::optional<QString> parseInCulture(const QString &text, const QString &type, const QString &culture);

} // namespace ValueFormats

} // namespace localdb
