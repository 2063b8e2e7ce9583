#pragma once

#include <QLocale>
#include <QString>

namespace localdb {

namespace ValueFormats {

// What FORMAT and PARSE know of a culture besides en-US: its separators, currency and date
// patterns, as .NET has them alike on every Windows release.
struct Culture
{
    const char *name;
    QLocale::Language language;
    QLocale::Territory territory;
    QChar group; // QChar() where grouped numbers are not written
    QChar decimal;
    const char *currency; // the positive pattern, n for the number; "" for none
    const char *negativeCurrency;
    const char *shortDate; // standard d
    const char *longDate;  // standard D
    QChar dateSeparator;
};

// The culture of the name (any case), nullptr for one not kept here.
const Culture *findCulture(const QString &name);
// A culture not kept here: 9818 for a name no server knows, 40517 naming what for another.
[[noreturn]] void refuseCulture(const QString &culture, const QString &what);

} // namespace ValueFormats

} // namespace localdb
