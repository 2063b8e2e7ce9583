#include "core/common/SqlQuoting.h"

QString QuoteName(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + out + QLatin1Char(']');
}

QString QuoteLiteral(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1String("N'") + out + QLatin1Char('\'');
}

bool IsValidDBID(const QString &id)
{
    if (id.isEmpty() || id.size() > 10)
        return false;
    for (QChar c : id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return id.toLongLong() <= 2147483647LL;
}
