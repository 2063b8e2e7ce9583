#include "core/mainwindow/WindowStepping.h"

namespace WindowStepping {

QList<int> Next(const QList<int> &frontToBack)
{
    QList<int> order = frontToBack;
    if (order.size() > 1)
        order.prepend(order.takeLast());
    return order;
}

QList<int> Previous(const QList<int> &frontToBack)
{
    QList<int> order = frontToBack;
    if (order.size() > 1)
        order.append(order.takeFirst());
    return order;
}

} // namespace WindowStepping
