#pragma once

#include <QString>

namespace localdb {

// One T-SQL token of a batch. Comments and blanks are not tokens; start/end point into the batch
// text, so a statement's exact text is the slice from its first token's start to its last's end.
struct Token
{
    enum Type { Word, QuotedName, String, Number, Variable, Symbol };
    Type type = Word;
    QString text;          // as written
    QString value;         // Word: the word; QuotedName: the name without its quotes; String: the text
    bool national = false; // N'...'
    int line = 1;
    int start = 0;
    int end = 0;

    // A name part: a plain word or a [quoted] or "quoted" name.
    bool isName() const { return type == Word || type == QuotedName; }
    // A plain word equal to the keyword, ignoring case.
    bool is(const char *keyword) const
    {
        return type == Word && text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char *symbol) const { return type == Symbol && text == QLatin1String(symbol); }
};

} // namespace localdb
