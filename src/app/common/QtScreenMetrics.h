#pragma once

#include "core/common/ScreenMetrics.h"

#include <QFont>

// The primary screen as Qt reports it. The windows' sizes in twips were laid out for 8.25-pt
// Tahoma at 96 dpi (15 twips per pixel), whose dialog units are a 6-pixel average letter and a
// 13-pixel line; a twip here is scaled by the interface font's own average letter (X) and line
// height (Y) against those, so that a window at its default size holds the text it was laid out
// for in whatever font and resolution the desktop uses.
class QtScreenMetrics : public ScreenMetrics
{
public:
    int widthPixels() const override;
    int heightPixels() const override;
    int twipsPerPixelX() const override;
    int twipsPerPixelY() const override;

    // The twips per pixel for an interface font: 15 scaled by the design font's average letter
    // (6 px) or line (13 px) over the font's, rounded, at least 1.
    static int twipsPerPixelX(const QFont &font);
    static int twipsPerPixelY(const QFont &font);
};
