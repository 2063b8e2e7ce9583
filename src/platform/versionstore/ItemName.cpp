#include "platform/versionstore/ItemName.h"

#include "platform/versionstore/VssError.h"

#include <QRegularExpression>

void ItemName::check(const QString &name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        VssError::raise(VssError::kNameStructure, QStringLiteral("The name '%1' holds a path separator").arg(name));
    bool bad = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
               name == QLatin1String("$") || name.size() > 255 || name.trimmed() != name;
    for (const QChar c : name)
        bad = bad || c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral(":*?\"<>|").contains(c);
    if (bad)
        VssError::raise(VssError::kInvalidName, QStringLiteral("'%1' is not a valid item name").arg(name));
}

QString ItemName::key(const QString &name)
{
    return name.toCaseFolded();
}

QStringList ItemName::split(const QString &itemPath, bool &absolute)
{
    QString rest = itemPath.trimmed();
    absolute = rest.startsWith(QLatin1Char('$'));
    if (absolute)
        rest.remove(0, 1);
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return rest.split(separators, Qt::SkipEmptyParts);
}
