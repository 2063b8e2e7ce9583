#include "core/database/CollectionEventRelay.h"

#include "core/model/KOVRAObjectCollection.h"

void CollectionEventRelay::Add(KOVRADatabaseEvents *listener)
{
    if (listener && !m_listeners.contains(listener))
        m_listeners << listener;
}

void CollectionEventRelay::Remove(KOVRADatabaseEvents *listener)
{
    m_listeners.removeAll(listener);
}

// Each loop walks a copy: a listener may remove itself while it is told.
void CollectionEventRelay::RetrieveStatusChange(KOVRAObjectCollection &source, qint32 CurrentItemNumber,
                                                qint32 TotalItems, bool &Cancel)
{
    const QString type = source.ObjectType();
    const QString name = source.ObjectDisplayName();
    for (KOVRADatabaseEvents *l : QList<KOVRADatabaseEvents *>(m_listeners))
        l->RetrieveStatusChange(type, name, CurrentItemNumber, TotalItems, Cancel);
}

void CollectionEventRelay::AddingStatusChange(KOVRAObjectCollection &source, qint32 CurrentItemNumber,
                                              qint32 TotalItems, bool &Cancel)
{
    const QString type = source.ObjectType();
    const QString name = source.ObjectDisplayName();
    for (KOVRADatabaseEvents *l : QList<KOVRADatabaseEvents *>(m_listeners))
        l->AddingStatusChange(type, name, CurrentItemNumber, TotalItems, Cancel);
}

void CollectionEventRelay::CompletedCurrentStatus(KOVRAObjectCollection &source)
{
    const QString type = source.ObjectType();
    const QString name = source.ObjectDisplayName();
    for (KOVRADatabaseEvents *l : QList<KOVRADatabaseEvents *>(m_listeners))
        l->CompletedCurrentStatus(type, name);
}
