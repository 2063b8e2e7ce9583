#pragma once

#include <QList>

// The two stepping orders of the Window menu over the child windows' stacking order (front
// first), as lists of window ids.
namespace WindowStepping {

// Next Window: the window that stands last comes to the front and becomes active.
QList<int> Next(const QList<int> &frontToBack);
// Previous Window: the active (front) window goes behind all others and the one that was next
// behind it becomes active.
QList<int> Previous(const QList<int> &frontToBack);

} // namespace WindowStepping
