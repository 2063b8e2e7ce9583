#include "platform/versionstore/VssError.h"

void VssError::raise(qint32 number, const QString &description)
{
    throw KovraError(number, QStringLiteral("VersionStore"), description);
}
