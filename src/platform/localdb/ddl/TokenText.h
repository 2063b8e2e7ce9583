#pragma once

#include "platform/localdb/execution/Tokens.h"

#include <QStringList>

namespace localdb {

// The tokens [first, end) written again as text, one blank apart: a piece of a table's definition
// read again inside a query of its own (a computed column's value, a CHECK's condition).
inline QString tokensText(const QList<Token> &tokens, int first, int end)
{
    QStringList texts;
    for (int i = first; i < end; ++i)
        texts << tokens[i].text;
    return texts.join(u' ');
}

} // namespace localdb
