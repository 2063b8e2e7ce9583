#pragma once

#include <QString>

#include <memory>

class KOVRAObjectItem;
class QWidget;

// The three kinds of editor window that live in the main window's client area.
enum class ChildFormType : int {
    ObjectTextEditor = 1,
    PermissionEditor = 2,
    SQLQuery = 3,
};

// Whether CloseItem may ask the user about unsaved work.
enum class CloseMode {
    AskToSave, // the window's own save prompt runs and may cancel the close
    Force,     // close without a prompt: the main window changed the object under the window
};

// The contract between the main window and its editor windows (object text editor, permission
// editor, SQL query window). The main window routes the editing commands to the active editor
// window through it and never looks at the window's concrete type.
//
// A state flag that answers true promises that the member it guards does something; a window
// answers false for every command it does not implement, and the defaults below do exactly that.
// Commands are called without arguments, so each window applies its own defaults (Save Text and
// Undo Check Out prompt, Test SQL shows its confirmation).
class KOVRAChildWindow
{
public:
    virtual ~KOVRAChildWindow() = default;

    // The widget the main window shows in its client area (the window itself).
    virtual QWidget *widget() = 0;

    virtual ChildFormType FormType() const = 0;
    // The object's item type ("StoredProcedure", ...) and "I" + its id, or "NEW" for an object that
    // has never been checked in; both "" for the query window.
    virtual QString ObjectTag() const = 0;
    virtual QString ObjectKey() const = 0;
    // The object the window shows; nullptr for the query window.
    virtual std::shared_ptr<KOVRAObjectItem> CurrentObject() const { return nullptr; }
    // The icon key of the window's icon in the main window's icon registry.
    virtual QString CurrentIcon() const = 0;

    // State flags, read by the main window's command-state tick.
    virtual bool CanOpenFile() const { return false; }
    virtual bool CanSaveFile() const { return false; }
    virtual bool CanCut() const { return false; }
    virtual bool CanCopy() const { return false; }
    virtual bool CanPaste() const { return false; }
    virtual bool CanUndo() const { return false; }
    virtual bool CanRedo() const { return false; }
    virtual bool CanTestSQL() const { return false; }
    virtual bool CanGetLatest() const { return false; }
    virtual bool CanCheckIn() const { return false; }
    virtual bool CanCheckOut() const { return false; }
    virtual bool CanUndoCheckOut() const { return false; }
    virtual bool CanShowHistory() const { return false; }
    virtual bool CanPermissions() const { return false; }
    virtual bool CanDescription() const { return false; }
    virtual bool CanFind() const { return false; }
    virtual bool CanReplace() const { return false; }

    // True while the window holds work that closing without its save prompt would lose.
    virtual bool HasUnsavedChanges() const { return false; }

    // Captions of the Load and Save menu items while this window is active.
    virtual QString OpenFileText() const = 0;
    virtual QString SaveFileText() const = 0;

    // Sets the caption anew from the window's object and the current settings.
    virtual void RefreshCaption() = 0;
    // Closes the window; false when the user cancelled (only possible with AskToSave).
    virtual bool CloseItem(CloseMode mode = CloseMode::AskToSave) = 0;
    // The first half of a close that all editor windows must agree to (closing the project): runs
    // the window's save prompt and, when the user agrees, lets the close that follows go without
    // asking again. False when the user cancelled; the window stays open.
    virtual bool QueryClose() { return true; }
    // Takes back an agreed QueryClose because another window refused: a later close asks again.
    virtual void CancelClose() {}

    // Commands guarded by the flags above.
    virtual void OpenText() {}
    virtual void SaveText() {}
    virtual void CutText() {}
    virtual void CopyText() {}
    virtual void PasteText() {}
    virtual void Undo() {}
    virtual void Redo() {}
    virtual void TestItem() {}
    virtual void GetLatestVersion() {}
    virtual void CheckIn() {}
    virtual void CheckOut() {}
    virtual void UndoCheckout() {}
    virtual void ShowHistory() {}
    virtual void ChangeDescription() {}
    virtual void Find() {}
    virtual void FindNext() {}
    virtual void FindPrevious() {}
    virtual void Replace() {}

    // Gives the keyboard focus to the window's SQL text control; windows without one ignore it.
    virtual void SetFocusOfChild() {}
    // Shows the current settings in the window's status bar (the close-action defaults); the
    // Options dialog calls it on the active window after saving. Windows without such a panel
    // ignore it.
    virtual void RefreshStatusBar() {}
};
