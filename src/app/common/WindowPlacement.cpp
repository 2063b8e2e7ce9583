#include "app/common/WindowPlacement.h"

#include "core/database/KOVRADatabaseSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

QRect FitInside(const QRect &window, const QRect &available)
{
    if (!available.isValid())
        return window;
    QRect r(window.topLeft(), window.size().boundedTo(available.size()));
    r.moveLeft(std::clamp(r.left(), available.left(), available.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), available.top(), available.bottom() - r.height() + 1));
    return r;
}

void RestoreWindowPlacement(QWidget *window, const QString &name)
{
    const QByteArray stored = KOVRADatabaseSettings().windowGeometry(name);
    const bool restored = !stored.isEmpty() && window->restoreGeometry(stored);
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The frame adds the title bar and borders around the geometry; keep room for them. Until the
    // window system has framed the window its frame is unknown: allow for a title bar.
    const QRect inner = window->geometry();
    QRect frame = window->frameGeometry();
    if (frame == inner)
        frame.setTop(inner.top() - window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) - 8);
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    // A first opening takes the middle of the screen rather than its corner.
    if (!restored)
        frame.moveCenter(available.center());
    const QRect fitted = FitInside(frame, available);
    window->resize(fitted.marginsRemoved(margins).size());
    // move() places the frame, title bar included.
    window->move(fitted.topLeft());
}

void SaveWindowPlacement(const QWidget *window, const QString &name)
{
    KOVRADatabaseSettings().setWindowGeometry(name, window->saveGeometry());
}
