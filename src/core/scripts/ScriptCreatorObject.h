#pragma once

#include "core/scripts/ScriptTypes.h"

#include <memory>

class KOVRAVersionedItem;

// One object to script and what to do with it. ScriptObject only refers to an object of the object
// model (an item of the project's collections, a deleted object, or an item of another
// database's collections); it does not own it.
class ScriptCreatorObject
{
public:
    // The 0-based position in the owning list, kept by the list.
    int Index() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    const std::shared_ptr<KOVRAVersionedItem> &ScriptObject() const { return m_object; }
    void SetScriptObject(std::shared_ptr<KOVRAVersionedItem> object) { m_object = std::move(object); }
    ScriptAction Action() const { return m_action; }
    void SetAction(ScriptAction action) { m_action = action; }
    // The store version whose text is scripted; -1 the latest.
    int VersionNumber() const { return m_versionNumber; }
    void SetVersionNumber(int version) { m_versionNumber = version; }

private:
    int m_index = 0;
    std::shared_ptr<KOVRAVersionedItem> m_object;
    ScriptAction m_action = ScriptAction::NotSet;
    int m_versionNumber = -1;
};
