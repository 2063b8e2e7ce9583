#include "app/common/QtScreenMetrics.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {
QScreen *screen() { return QGuiApplication::primaryScreen(); }

// 8.25-pt Tahoma at 96 dpi, measured as the dialog manager measures a font: the average width of
// the 52 letters and the line height.
constexpr double kDesignTwipsPerPixel = 15.0;
constexpr double kDesignLetterWidth = 6.0;
constexpr double kDesignLineHeight = 13.0;

int scaled(double designMeasure, double fontMeasure)
{
    if (fontMeasure <= 0)
        return int(kDesignTwipsPerPixel);
    return std::max(1, int(std::lround(kDesignTwipsPerPixel * designMeasure / fontMeasure)));
}
} // namespace

int QtScreenMetrics::twipsPerPixelX(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const double letter =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    return scaled(kDesignLetterWidth, letter);
}

int QtScreenMetrics::twipsPerPixelY(const QFont &font)
{
    return scaled(kDesignLineHeight, QFontMetricsF(font).height());
}

int QtScreenMetrics::widthPixels() const { return screen() ? screen()->geometry().width() : 1920; }
int QtScreenMetrics::heightPixels() const { return screen() ? screen()->geometry().height() : 1080; }
int QtScreenMetrics::twipsPerPixelX() const { return twipsPerPixelX(QGuiApplication::font()); }
int QtScreenMetrics::twipsPerPixelY() const { return twipsPerPixelY(QGuiApplication::font()); }
