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

// Each loop walks a copy: a listener may remove itself while it is told. The copy is read as
// constant: walking it as a changeable list would copy its elements again, once per event.
void CollectionEventRelay::RetrieveStatusChange(KOVRAObjectCollection &source, qint32 CurrentItemNumber,
                                                qint32 TotalItems, bool &Cancel)
{
    const QString type = source.ObjectType();
    const QString name = source.ObjectDisplayName();
    const QList<KOVRADatabaseEvents *> listeners = m_listeners;
    for (KOVRADatabaseEvents *l : listeners)
        l->RetrieveStatusChange(type, name, CurrentItemNumber, TotalItems, Cancel);
}

void CollectionEventRelay::AddingStatusChange(KOVRAObjectCollection &source, qint32 CurrentItemNumber,
                                              qint32 TotalItems, bool &Cancel)
{
    const QString type = source.ObjectType();
    const QString name = source.ObjectDisplayName();
    const QList<KOVRADatabaseEvents *> listeners = m_listeners;
    for (KOVRADatabaseEvents *l : listeners)
        l->AddingStatusChange(type, name, CurrentItemNumber, TotalItems, Cancel);
}

void CollectionEventRelay::CompletedCurrentStatus(KOVRAObjectCollection &source)
{
    const QString type = source.ObjectType();
    const QString name = source.ObjectDisplayName();
    const QList<KOVRADatabaseEvents *> listeners = m_listeners;
    for (KOVRADatabaseEvents *l : listeners)
        l->CompletedCurrentStatus(type, name);
}
