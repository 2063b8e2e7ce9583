#include "app/common/QtScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
QScreen *screen() { return QGuiApplication::primaryScreen(); }

int twipsPerPixel(qreal dpi) { return dpi > 0 ? std::max(1, int(std::lround(1440.0 / dpi))) : 15; }
} // namespace

int QtScreenMetrics::widthPixels() const { return screen() ? screen()->geometry().width() : 1920; }
int QtScreenMetrics::heightPixels() const { return screen() ? screen()->geometry().height() : 1080; }
int QtScreenMetrics::twipsPerPixelX() const { return screen() ? twipsPerPixel(screen()->logicalDotsPerInchX()) : 15; }
int QtScreenMetrics::twipsPerPixelY() const { return screen() ? twipsPerPixel(screen()->logicalDotsPerInchY()) : 15; }
