#include "core/common/SqlQuoting.h"

QString QuoteName(const QString &name)
{
    QString out = name;
    out.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + out + QLatin1Char(']');
}

QString UnquoteName(const QString &name)
{
    if (name.size() < 2 || !name.startsWith(QLatin1Char('[')) || !name.endsWith(QLatin1Char(']')))
        return name;
    QString inner = name.mid(1, name.size() - 2);
    inner.replace(QLatin1String("]]"), QLatin1String("]"));
    return inner;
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
    // Summed digit by digit: the number conversion's locale-aware parsing cost more than the
    // test, which runs for every item of a reload.
    qint64 value = 0;
    for (QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= 2147483647LL;
}
