#pragma once

class QLineEdit;

// Selects the whole text of a text box (its focus-gained handler calls this).
void SelectAllText(QLineEdit *txt);

// Makes a text box select its whole text whenever it receives the focus.
void SelectAllOnFocus(QLineEdit *txt);
