#pragma once

class QWidget;

// Stop and restart the drawing of a window around a large update. UnlockRedraw repaints the whole
// window, even when nothing changed.
void LockRedraw(QWidget *window);
void UnlockRedraw(QWidget *window);
