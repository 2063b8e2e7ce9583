#pragma once

#include <QString>

// Modifier bits of a key combination.
namespace ShiftBits {
constexpr int Shift = 1;
constexpr int Ctrl = 2;
constexpr int Alt = 4;
} // namespace ShiftBits

// The text a menu caption shows for a key combination, such as "Shift+Ctrl+F6". keyCode is a
// virtual key code: 48-57 digits, 65-90 letters, 9 Tab, 112-123 F1-F12; any other code writes no
// key name.
QString GetShortcutText(int keyCode, int shift);
