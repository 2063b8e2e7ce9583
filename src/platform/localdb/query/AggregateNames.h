#pragma once

#include "platform/localdb/execution/Tokens.h"

#include <QSet>
#include <QString>

namespace localdb {

// Whether t names one of the server's aggregate functions (called alone or over a window).
inline bool isAggregateName(const Token &t)
{
    static const QSet<QString> names = {
        QStringLiteral("COUNT"), QStringLiteral("COUNT_BIG"),     QStringLiteral("SUM"),          QStringLiteral("AVG"),
        QStringLiteral("MIN"),   QStringLiteral("MAX"),           QStringLiteral("STDEV"),        QStringLiteral("STDEVP"),
        QStringLiteral("VAR"),   QStringLiteral("VARP"),          QStringLiteral("STRING_AGG"),   QStringLiteral("GROUPING"),
        QStringLiteral("GROUPING_ID"), QStringLiteral("CHECKSUM_AGG"), QStringLiteral("APPROX_COUNT_DISTINCT")};
    return t.kind == TokenKind::Word && names.contains(t.upper);
}

} // namespace localdb
