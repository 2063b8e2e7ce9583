#include "app/common/modWin32API.h"

#include <QWidget>

void LockRedraw(QWidget *window)
{
    if (window)
        window->setUpdatesEnabled(false);
}

void UnlockRedraw(QWidget *window)
{
    if (!window)
        return;
    window->setUpdatesEnabled(true);
    window->update();
}
