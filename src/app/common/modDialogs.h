#pragma once

#include <functional>

class QDialog;
class QDialogButtonBox;
class QKeyEvent;

// Adds the standard "OK" (cmdOK, the default button) and "Cancel" (cmdCancel, closes the dialog as
// cancelled) buttons to dialog. OK runs onOK through the event-handler guard; onOK decides whether
// the dialog closes. The caller places the returned box in its layout.
QDialogButtonBox *AddOKCancelButtons(QDialog *dialog, std::function<void()> onOK);

// Opens help topic contextId when event is F1 pressed without Shift, Ctrl or Alt. Dialogs call it
// from their key-release handler.
void ShowHelpOnF1(const QKeyEvent *event, int contextId);
