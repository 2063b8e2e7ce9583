#include "core/editors/ObjectTextEditorRules.h"

EditState EditStateOf(bool isNew, bool checkedOutByMe)
{
    if (isNew)
        return EditState::New;
    return checkedOutByMe ? EditState::CheckedOutByMe : EditState::NotCheckedOutByMe;
}

EditorStateFlags FlagsForState(EditState state)
{
    EditorStateFlags f;
    const bool isNew = state == EditState::New;
    const bool mine = state == EditState::CheckedOutByMe;
    f.canPermissions = !isNew;
    f.canDescription = !isNew;
    f.canOpenFile = isNew || mine;
    f.canSaveFile = isNew || mine;
    f.canEdit = isNew || mine;
    f.canGetLatest = state == EditState::NotCheckedOutByMe;
    f.canCheckOut = state == EditState::NotCheckedOutByMe;
    f.canUndoCheckOut = mine;
    f.readOnly = state == EditState::NotCheckedOutByMe;
    return f;
}

QString EditorCaption(EditState state, bool showOwner, const QString &owner, const QString &name,
                      const QString &displayName)
{
    if (state == EditState::New)
        return QStringLiteral("New (") + displayName + QLatin1Char(')');
    QString caption;
    if (showOwner && !owner.isEmpty())
        caption = owner + QLatin1Char('.');
    caption += name + QStringLiteral(" (") + displayName + QStringLiteral(") - Edit");
    if (state != EditState::CheckedOutByMe)
        caption += QStringLiteral(" [Read Only]");
    return caption;
}

bool CloseQuestionDue(bool modified, bool textLoaded, bool checkedOutByMe, bool isNew)
{
    return (modified && textLoaded) || (checkedOutByMe && !textLoaded) || (isNew && modified);
}

QList<CloseAction> OfferedCloseActions(bool isNew)
{
    if (isNew)
        return {CloseAction::CheckIn, CloseAction::SaveText, CloseAction::DiscardChanges};
    return {CloseAction::CheckIn, CloseAction::SaveText, CloseAction::UndoCheckOut,
            CloseAction::KeepCheckedOutAndDiscard};
}

QString CloseActionCaption(CloseAction action)
{
    switch (action) {
    case CloseAction::CheckIn:
        return QStringLiteral("&Check In");
    case CloseAction::SaveText:
        return QStringLiteral("&Save Text");
    case CloseAction::DiscardChanges:
        return QStringLiteral("&Discard Changes");
    case CloseAction::KeepCheckedOutAndDiscard:
        return QStringLiteral("&Keep Checked Out and Discard Changes");
    case CloseAction::UndoCheckOut:
        return QStringLiteral("&Undo Check Out");
    case CloseAction::Cancel:
        break;
    }
    return QString();
}

bool IsValidClosePreset(int preset, bool isNew)
{
    for (CloseAction a : OfferedCloseActions(isNew))
        if (static_cast<int>(a) == preset)
            return true;
    return false;
}

ClosePresetDecision DecideClosePreset(bool isNew, int preset, bool showDialogSetting)
{
    ClosePresetDecision d;
    if (!IsValidClosePreset(preset, isNew))
        return d;
    d.preset = static_cast<CloseAction>(preset);
    d.showDialog = showDialogSetting;
    return d;
}

QString OnCloseText(EditState state, bool showSaveChangesNew, int saveChangesNewDefault, bool showSaveChangesEdit,
                    int saveChangesEditDefault)
{
    QString what;
    if (state == EditState::New && !showSaveChangesNew) {
        switch (saveChangesNewDefault) {
        case 1:
            what = QStringLiteral("it will be Checked In");
            break;
        case 2:
            what = QStringLiteral("it's Text will be Saved");
            break;
        case 3:
            what = QStringLiteral("all changes will be Discarded");
            break;
        default:
            break;
        }
    } else if (state == EditState::CheckedOutByMe && !showSaveChangesEdit) {
        switch (saveChangesEditDefault) {
        case 1:
            what = QStringLiteral(" it will be Checked In");
            break;
        case 2:
            what = QStringLiteral("it's Text will be Saved");
            break;
        case 4:
            what = QStringLiteral("all changes will be Discarded but will remain Checked Out");
            break;
        case 5:
            what = QStringLiteral("all changes will be Discarded and Checkout will be Undone");
            break;
        default:
            break;
        }
    }
    return what.isEmpty() ? QString() : QStringLiteral("On Closing this item ") + what;
}
