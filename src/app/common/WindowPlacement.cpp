#include "app/common/WindowPlacement.h"

#include "platform/registry/Registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
const QString kPlacementKey = QStringLiteral("Software\\Zenquil\\Windows");
}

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
    const QString stored = Registry().GetValue(Registry::HKEY_CURRENT_USER, kPlacementKey, name);
    if (!stored.isEmpty())
        window->restoreGeometry(QByteArray::fromBase64(stored.toLatin1()));
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame adds the title bar and borders around the geometry; keep room for them.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    const QRect fitted = FitInside(frame, screen->availableGeometry());
    window->setGeometry(fitted.marginsRemoved(margins));
}

void SaveWindowPlacement(const QWidget *window, const QString &name)
{
    Registry().WriteValue(Registry::HKEY_CURRENT_USER, kPlacementKey, name,
                          QString::fromLatin1(window->saveGeometry().toBase64()));
}
