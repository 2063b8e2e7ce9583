#pragma once

#include <QString>

// Which actions the popup menu of a tree node offers. A menu nobody filled offers nothing.
struct KOVRAContextMenu
{
    bool Edit = false;
    bool Rename = false;
    bool Delete = false;
    QString DisplayName; // the object's name as the entries show it
    bool AddToVSS = false;
    bool AddToSQL = false;
    bool DeleteFromVSS = false;
    bool DeleteFromSQL = false;
    bool EditPermissions = false;
    bool GetLatestVersion = false;
    bool CheckIn = false;
    bool CheckOut = false;
    bool UndoCheckout = false;
};
