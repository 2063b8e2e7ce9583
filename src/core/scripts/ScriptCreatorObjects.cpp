#include "core/scripts/ScriptCreatorObjects.h"

#include "platform/base/KovraError.h"

namespace {
void checkPosition(int position, int count)
{
    if (position < 0 || position >= count)
        throw KovraError(KovraError::kGeneric, QStringLiteral("ScriptCreatorObjects"),
                         QStringLiteral("Subscript out of range"));
}
} // namespace

const ScriptCreatorObjects::EntryPtr &ScriptCreatorObjects::Item(int position) const
{
    checkPosition(position, Count());
    return m_entries.at(position);
}

const ScriptCreatorObjects::EntryPtr &ScriptCreatorObjects::Add()
{
    m_entries << std::make_shared<ScriptCreatorObject>();
    RenumberEntries();
    return m_entries.last();
}

void ScriptCreatorObjects::Remove(int position)
{
    checkPosition(position, Count());
    m_entries.removeAt(position);
    RenumberEntries();
}

void ScriptCreatorObjects::RenumberEntries()
{
    for (int i = 0; i < m_entries.size(); ++i)
        m_entries[i]->SetIndex(i);
}
