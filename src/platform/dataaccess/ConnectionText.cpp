#include "platform/dataaccess/ConnectionText.h"

ConnectionText ConnectionText::parse(const QString &text)
{
    ConnectionText result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A piece without "=": skip it.
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        QString value;
        if (i < n && text.at(i) == QLatin1Char('{')) {
            ++i;
            while (i < n) {
                const QChar c = text.at(i);
                if (c == QLatin1Char('}')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('}')) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += c;
                ++i;
            }
            // Whatever stands between the closing brace and the next ";" is not part of the value.
            const qsizetype next = text.indexOf(QLatin1Char(';'), i);
            i = next < 0 ? n : next + 1;
        } else {
            const qsizetype next = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, next < 0 ? -1 : next - i);
            i = next < 0 ? n : next + 1;
        }
        if (!key.isEmpty())
            result.set(key, value);
    }
    return result;
}

int ConnectionText::indexOf(const QString &key) const
{
    for (int i = 0; i < m_attributes.size(); ++i)
        if (m_attributes.at(i).key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ConnectionText::value(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? QString() : m_attributes.at(i).value;
}

bool ConnectionText::contains(const QString &key) const
{
    return indexOf(key) >= 0;
}

void ConnectionText::set(const QString &key, const QString &value)
{
    const int i = indexOf(key);
    if (i < 0)
        m_attributes.append({key, value});
    else
        m_attributes[i].value = value;
}

void ConnectionText::remove(const QString &key)
{
    const int i = indexOf(key);
    if (i >= 0)
        m_attributes.removeAt(i);
}

bool ConnectionText::needsBraces(const QString &value)
{
    if (value.isEmpty())
        return false;
    if (value.front().isSpace() || value.back().isSpace())
        return true;
    for (QChar c : value)
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            return true;
    return false;
}

QString ConnectionText::quoteValue(const QString &value)
{
    if (!needsBraces(value))
        return value;
    QString inner = value;
    inner.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

QString ConnectionText::toString() const
{
    QString out;
    for (const Attribute &a : m_attributes) {
        // The driver name is written braced as ODBC's own tools write it.
        const bool isDriver = a.key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0;
        QString v = quoteValue(a.value);
        if (isDriver && !v.startsWith(QLatin1Char('{')))
            v = QLatin1Char('{') + v + QLatin1Char('}');
        out += a.key + QLatin1Char('=') + v + QLatin1Char(';');
    }
    return out;
}

ConnectionText ConnectionText::forSqlServer(const QString &server, const QString &database, const QString &login,
                                            const QString &password, bool trusted)
{
    ConnectionText t;
    t.set(QStringLiteral("Driver"), QStringLiteral("SQL Server"));
    t.set(QStringLiteral("Server"), server);
    t.set(QStringLiteral("Database"), database);
    if (trusted) {
        t.set(QStringLiteral("Trusted_Connection"), QStringLiteral("yes"));
    } else {
        t.set(QStringLiteral("Uid"), login);
        t.set(QStringLiteral("Pwd"), password);
    }
    return t;
}
