#include "core/model/KOVRAObjectCollection.h"

#include "core/model/KOVRACollectionEvents.h"
#include "platform/base/KovraError.h"

void KOVRAObjectCollection::raiseRetrieveStatusChange(qint32 current, qint32 total, bool &cancel)
{
    if (m_listener)
        m_listener->RetrieveStatusChange(*this, current, total, cancel);
}

void KOVRAObjectCollection::raiseAddingStatusChange(qint32 current, qint32 total, bool &cancel)
{
    if (m_listener)
        m_listener->AddingStatusChange(*this, current, total, cancel);
}

void KOVRAObjectCollection::raiseCompletedCurrentStatus()
{
    if (m_listener)
        m_listener->CompletedCurrentStatus(*this);
}

void ThrowNotOffered(const QString &source, const QString &member)
{
    throw KovraError(438, source, QStringLiteral("Object doesn't support this property or method (%1)").arg(member));
}

void ThrowNotAvailable(const QString &source, const QString &member)
{
    throw KovraError(KovraError::kGeneric, source, QStringLiteral("%1 is not available").arg(member));
}
