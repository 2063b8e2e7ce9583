#pragma once

#include "core/scripts/ScriptCreatorObject.h"

#include <QList>
#include <memory>

// The ordered list of objects to script, addressed by 0-based position. After every Add and Remove
// each entry's Index equals its position.
class ScriptCreatorObjects
{
public:
    using EntryPtr = std::shared_ptr<ScriptCreatorObject>;

    // The entry at position; a position outside 0..Count()-1 throws KovraError.
    const EntryPtr &Item(int position) const;
    // Appends a new entry (NotSet, latest version, no object) and returns it for the caller to fill.
    const EntryPtr &Add();
    int Count() const { return int(m_entries.size()); }
    void Clear() { m_entries.clear(); }
    // Removes the entry at position (throws as Item) and renumbers the rest.
    void Remove(int position);

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    void RenumberEntries();

    QList<EntryPtr> m_entries;
};
