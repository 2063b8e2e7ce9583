#pragma once

#include <memory>

// The primary screen as the settings need it: its size in pixels and its twips per pixel
// (15 at the usual logical resolution of 96 dpi). The application installs the real screen;
// tests and the non-GUI default use 1920 x 1080 at 15 twips per pixel.
class ScreenMetrics
{
public:
    virtual ~ScreenMetrics() = default;
    virtual int widthPixels() const = 0;
    virtual int heightPixels() const = 0;
    virtual int twipsPerPixelX() const = 0;
    virtual int twipsPerPixelY() const = 0;

    int widthTwips() const { return widthPixels() * twipsPerPixelX(); }
    int heightTwips() const { return heightPixels() * twipsPerPixelY(); }

    static ScreenMetrics &current();
    static void install(std::unique_ptr<ScreenMetrics> metrics);
};

class FixedScreenMetrics : public ScreenMetrics
{
public:
    FixedScreenMetrics(int w = 1920, int h = 1080, int tppX = 15, int tppY = 15)
        : m_w(w), m_h(h), m_tx(tppX), m_ty(tppY)
    {
    }
    int widthPixels() const override { return m_w; }
    int heightPixels() const override { return m_h; }
    int twipsPerPixelX() const override { return m_tx; }
    int twipsPerPixelY() const override { return m_ty; }

private:
    int m_w, m_h, m_tx, m_ty;
};
