#pragma once

#include "core/model/KOVRAObjectVSS.h"

#include <QString>

#include <memory>

class KOVRAChildWindow;
class KOVRADatabase;
class KOVRAObjectItem;
class QIcon;
class QKeyEvent;
class QWidget;

// Whether RefreshItem refreshes the node itself or its parent.
enum class RefreshTarget {
    Node,
    Parent,
};

// What the editor windows and the generators use of the main window. The main window implements
// it; tests of the editor windows use a recording double, so the windows never need the real one.
class KOVRAMainServices
{
public:
    virtual ~KOVRAMainServices() = default;

    virtual KOVRADatabase *Database() const = 0;

    // The editor window last activated (its own activation, focus or a click in its text control
    // registers it); a window clears it when it closes. The main window gives the focus back to it
    // at most once per second when it is not the active child.
    virtual KOVRAChildWindow *ActiveChild() const = 0;
    virtual void SetActiveChild(KOVRAChildWindow *child) = 0;
    // Called by a window when it closes: clears ActiveChild when it is that window.
    virtual void ChildClosed(KOVRAChildWindow *child) = 0;

    // True while an editor control has the focus: Alt+F4 is then not the Exit shortcut.
    virtual void SetCatchAltF4(bool value) = 0;

    // Looks a key event up in the shortcut table and runs the command it stands for, with the help
    // context for F1. Editor windows pass both their key presses and releases. Returns true when
    // the key was consumed (the caller then ignores the event).
    virtual bool KeyPreview(QKeyEvent *event, int helpContext = 23) = 0;

    // The icon registered under the key (case-insensitive); a blank icon never: unknown keys give
    // the program's generic object icon.
    virtual QIcon Icon(const QString &key) const = 0;

    // Refreshes the first tree node with this tag and key from the database object, or its parent.
    virtual void RefreshItem(const QString &tag, const QString &key, RefreshTarget target = RefreshTarget::Node) = 0;
    // The same for an object whose state a job just read: the node shows it without reading the
    // object again (see KOVRADatabase::RefreshItemState). A double that does not care refreshes.
    virtual void ShowItemState(const QString &tag, const QString &key, const KOVRAObjectVSS::ObjectState &state)
    {
        (void)state;
        RefreshItem(tag, key);
    }
    // Brings an open permission editor of the object to the front, or opens one.
    virtual void EditPermissions(const std::shared_ptr<KOVRAObjectItem> &object) = 0;

    // Shows an editor window in the client area and activates it.
    virtual void AddChildWindow(KOVRAChildWindow *child) = 0;
};
