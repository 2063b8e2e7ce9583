#pragma once

#include <QList>
#include <QString>

// The decisions of the object text editor that need no widget: which commands an object's state
// offers, the caption, when closing must ask, and which close actions the close-action dialog
// offers and presets. The windows only show what these answer.

// What to do with a changed object text when its editor closes; the numbers are those stored in
// the settings (SaveChangesNewDefault, SaveChangesEditDefault).
enum class CloseAction : int {
    Cancel = 0,
    CheckIn = 1,
    SaveText = 2,
    DiscardChanges = 3,
    KeepCheckedOutAndDiscard = 4,
    UndoCheckOut = 5,
};

// The object's state as the editor sees it when it loads the text. An object checked out by
// another user counts as not checked out.
enum class EditState {
    New,
    CheckedOutByMe,
    NotCheckedOutByMe,
};

EditState EditStateOf(bool isNew, bool checkedOutByMe);

// The commands an object's state offers. canEdit answers CanTestSQL, CanCheckIn and CanReplace.
struct EditorStateFlags
{
    bool canPermissions = false;
    bool canDescription = false;
    bool canOpenFile = false;
    bool canSaveFile = false;
    bool canEdit = false;
    bool canGetLatest = false;
    bool canCheckOut = false;
    bool canUndoCheckOut = false;
    // The text cannot be changed: neither new nor checked out by this user.
    bool readOnly = true;
};

EditorStateFlags FlagsForState(EditState state);

// "New (View)" for a new object; otherwise [owner.]name (display name) - Edit, with " [Read Only]"
// when the object is not checked out by the user. The owner shows only when asked for and not "".
QString EditorCaption(EditState state, bool showOwner, const QString &owner, const QString &name,
                      const QString &displayName);

// Whether closing must ask what to do with the text: a modified text once loaded, a checked-out
// object whose text never finished loading, or a modified new object.
bool CloseQuestionDue(bool modified, bool textLoaded, bool checkedOutByMe, bool isNew);

// The close actions offered for a new or an existing object, in display order.
QList<CloseAction> OfferedCloseActions(bool isNew);
// The option caption of an offered action ("&Check In", ...); "" for Cancel.
QString CloseActionCaption(CloseAction action);
// A preset is valid when it is offered for the object (Cancel never is). Any other stored number
// is invalid.
bool IsValidClosePreset(int preset, bool isNew);

// How the close-action question is settled: the preset without a dialog, or the dialog with the
// preset selected (Cancel: nothing selected).
struct ClosePresetDecision
{
    bool showDialog = true;
    CloseAction preset = CloseAction::Cancel;
};
ClosePresetDecision DecideClosePreset(bool isNew, int preset, bool showDialogSetting);

// The text of the status panel that says what closing will do ("On Closing this item " + what),
// or "" when closing asks (or the preset says nothing).
QString OnCloseText(EditState state, bool showSaveChangesNew, int saveChangesNewDefault, bool showSaveChangesEdit,
                    int saveChangesEditDefault);
