#include "platform/versionstore/ServerStore.h"

QString ServerStore::shown() const
{
    QString where = host.isEmpty() ? QStringLiteral("localhost") : host;
    if (port > 0)
        where += QLatin1Char(':') + QString::number(port);
    if (!database.isEmpty())
        where += QLatin1Char('/') + database;
    if (!service.isEmpty())
        where = QStringLiteral("service %1").arg(service);
    return QStringLiteral("%1 (schema %2)").arg(where, schemaName());
}
