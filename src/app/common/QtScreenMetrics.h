#pragma once

#include "core/common/ScreenMetrics.h"

// The primary screen as Qt reports it; 1440 twips make an inch at the screen's logical resolution.
class QtScreenMetrics : public ScreenMetrics
{
public:
    int widthPixels() const override;
    int heightPixels() const override;
    int twipsPerPixelX() const override;
    int twipsPerPixelY() const override;
};
