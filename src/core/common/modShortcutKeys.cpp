#include "core/common/modShortcutKeys.h"

QString GetShortcutText(int keyCode, int shift)
{
    QString text;
    if (shift & ShiftBits::Shift)
        text += QLatin1String("Shift");
    if (shift & ShiftBits::Ctrl)
        text += text.isEmpty() ? QLatin1String("Ctrl") : QLatin1String("+Ctrl");
    if (shift & ShiftBits::Alt)
        text += text.isEmpty() ? QLatin1String("Alt") : QLatin1String("+Alt");
    if (!text.isEmpty())
        text += QLatin1Char('+');

    if ((keyCode >= 48 && keyCode <= 57) || (keyCode >= 65 && keyCode <= 90))
        text += QChar(keyCode);
    else if (keyCode == 9)
        text += QLatin1String("Tab");
    else if (keyCode >= 112 && keyCode <= 123)
        text += QLatin1Char('F') + QString::number(keyCode - 111);
    return text;
}
