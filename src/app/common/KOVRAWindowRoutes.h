#pragma once

#include <QString>

#include <functional>
#include <memory>

class KOVRAChildWindow;
class KOVRADatabase;
class KOVRAMainServices;
class KOVRAObjectItem;

// How the main window opens the windows of the editors, synchronisation and the generators. The
// program's entry wires each route to its window; a route left empty leaves its command visible
// but disabled. Tests of the main window put doubles here.
struct KOVRAWindowRoutes
{
    // An object text editor for an unsaved object, showing the given text. Returns the window.
    std::function<KOVRAChildWindow *(KOVRAMainServices &, const std::shared_ptr<KOVRAObjectItem> &,
                                     const QString &defaultText)>
        NewObject;
    // An object text editor for an existing object.
    std::function<KOVRAChildWindow *(KOVRAMainServices &, const std::shared_ptr<KOVRAObjectItem> &)> OpenObject;
    // A permission editor for the object.
    std::function<KOVRAChildWindow *(KOVRAMainServices &, const std::shared_ptr<KOVRAObjectItem> &)>
        EditObjectPermissions;
    // A new SQL query window.
    std::function<KOVRAChildWindow *(KOVRAMainServices &)> OpenSQLQuery;
    // The modal rename dialog: the new name, "" when cancelled.
    std::function<QString(KOVRAMainServices &, const QString &oldName, const QString &owner)> RenameItem;
    // The modal undelete dialog: true when at least one object came back.
    std::function<bool(KOVRAMainServices &)> ShowDeletedItems;
    // The modal synchronisation: true when any change was applied.
    std::function<bool(KOVRAMainServices &)> StartSync;
    std::function<void(KOVRAMainServices &)> StartScriptGenerator;
    std::function<void(KOVRAMainServices &)> StartDocumentGeneration;
};
