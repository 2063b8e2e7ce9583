#include "core/editors/ObjectTextEditorRules.h"

#include <gtest/gtest.h>

namespace {
struct StateCase
{
    EditState state;
    const char *caption;
    bool permissions, openSave, edit, getLatestCheckOut, undoCheckOut, readOnly;
};
} // namespace

TEST(ObjectTextEditorRules, FlagsAndCaptionFollowTheObjectsState)
{
    const StateCase cases[] = {
        {EditState::New, "New (View)", false, true, true, false, false, false},
        {EditState::CheckedOutByMe, "dbo.Orders (View) - Edit", true, true, true, false, true, false},
        {EditState::NotCheckedOutByMe, "dbo.Orders (View) - Edit [Read Only]", true, false, false, true, false, true},
    };
    for (const StateCase &c : cases) {
        SCOPED_TRACE(c.caption);
        const EditorStateFlags f = FlagsForState(c.state);
        EXPECT_EQ(f.canPermissions, c.permissions);
        EXPECT_EQ(f.canDescription, c.permissions);
        EXPECT_EQ(f.canOpenFile, c.openSave);
        EXPECT_EQ(f.canSaveFile, c.openSave);
        EXPECT_EQ(f.canEdit, c.edit);
        EXPECT_EQ(f.canGetLatest, c.getLatestCheckOut);
        EXPECT_EQ(f.canCheckOut, c.getLatestCheckOut);
        EXPECT_EQ(f.canUndoCheckOut, c.undoCheckOut);
        EXPECT_EQ(f.readOnly, c.readOnly);
        EXPECT_EQ(EditorCaption(c.state, true, QStringLiteral("dbo"), QStringLiteral("Orders"), QStringLiteral("View")),
                  QString::fromLatin1(c.caption));
    }
    // Someone else's check-out counts as not checked out by the user.
    EXPECT_EQ(EditStateOf(false, false), EditState::NotCheckedOutByMe);
    EXPECT_EQ(EditStateOf(true, true), EditState::New);
    // The owner shows only when asked for and known.
    EXPECT_EQ(EditorCaption(EditState::CheckedOutByMe, true, QString(), QStringLiteral("P"), QStringLiteral("Trigger")),
              QStringLiteral("P (Trigger) - Edit"));
    EXPECT_EQ(EditorCaption(EditState::CheckedOutByMe, false, QStringLiteral("sales"), QStringLiteral("P"),
                            QStringLiteral("Trigger")),
              QStringLiteral("P (Trigger) - Edit"));
}

TEST(ObjectTextEditorRules, CloseAsksForChangedTextsAndUnfinishedLoadsOfCheckedOutObjects)
{
    // modified, loaded, checked out by me, new -> due
    const std::tuple<bool, bool, bool, bool, bool> cases[] = {
        {false, true, true, false, false}, {true, true, false, false, true}, {true, false, false, false, false},
        {false, false, true, false, true}, {true, false, false, true, true}, {false, true, false, true, false},
    };
    for (const auto &[modified, loaded, mine, isNew, due] : cases)
        EXPECT_EQ(CloseQuestionDue(modified, loaded, mine, isNew), due) << modified << loaded << mine << isNew;
}

TEST(ObjectTextEditorRules, PresetsAreTakenOnlyWhenValidForTheObject)
{
    EXPECT_EQ(OfferedCloseActions(true),
              (QList<CloseAction>{CloseAction::CheckIn, CloseAction::SaveText, CloseAction::DiscardChanges}));
    EXPECT_EQ(OfferedCloseActions(false),
              (QList<CloseAction>{CloseAction::CheckIn, CloseAction::SaveText, CloseAction::UndoCheckOut,
                                  CloseAction::KeepCheckedOutAndDiscard}));
    // new object, preset, show setting -> dialog shown, preset
    const std::tuple<bool, int, bool, bool, CloseAction> cases[] = {
        {true, 1, false, false, CloseAction::CheckIn},
        {true, 1, true, true, CloseAction::CheckIn},
        {true, 4, false, true, CloseAction::Cancel},
        {false, 3, false, true, CloseAction::Cancel},
        {false, 0, false, true, CloseAction::Cancel},
        {false, 9, false, true, CloseAction::Cancel},
        {false, 5, false, false, CloseAction::UndoCheckOut},
        {false, 4, true, true, CloseAction::KeepCheckedOutAndDiscard},
    };
    for (const auto &[isNew, preset, show, shown, action] : cases) {
        const ClosePresetDecision d = DecideClosePreset(isNew, preset, show);
        EXPECT_EQ(d.showDialog, shown) << isNew << " " << preset;
        EXPECT_EQ(d.preset, action) << isNew << " " << preset;
    }
}

TEST(ObjectTextEditorRules, OnCloseTextNamesThePresetOnlyWhenClosingDoesNotAsk)
{
    EXPECT_EQ(OnCloseText(EditState::CheckedOutByMe, true, 0, false, 1),
              QStringLiteral("On Closing this item  it will be Checked In"));
    EXPECT_EQ(OnCloseText(EditState::CheckedOutByMe, true, 0, false, 3), QString());
    EXPECT_EQ(OnCloseText(EditState::CheckedOutByMe, true, 0, true, 1), QString());
    EXPECT_EQ(OnCloseText(EditState::NotCheckedOutByMe, false, 1, false, 1), QString());
    EXPECT_EQ(OnCloseText(EditState::New, false, 3, true, 1),
              QStringLiteral("On Closing this item all changes will be Discarded"));
    EXPECT_EQ(OnCloseText(EditState::CheckedOutByMe, true, 0, false, 5),
              QStringLiteral("On Closing this item all changes will be Discarded and Checkout will be Undone"));
}
