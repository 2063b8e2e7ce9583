#pragma once

class QDialog;

// Opens the dialog's help topic when F1 is released without Shift, Ctrl or Alt, whichever of its
// controls has the focus (the controls may take the key release for themselves).
void ShowHelpOnF1InDialog(QDialog *dialog, int contextId);
