#pragma once

#include <QRect>
#include <QString>

class QWidget;

// The part of `window` that fits `available`: a window larger than the area is shrunk to it, and one
// that reaches past an edge is moved back inside, so its title bar and its bottom buttons are
// always on the screen.
QRect FitInside(const QRect &window, const QRect &available);

// Places a top-level window where the user last left it (its geometry stored under `name` in the
// registry), or at its own size in the middle of the screen; in both cases inside the available
// area of its screen with its title bar showing.
void RestoreWindowPlacement(QWidget *window, const QString &name);
// Stores the window's geometry under `name` for the next RestoreWindowPlacement.
void SaveWindowPlacement(const QWidget *window, const QString &name);
