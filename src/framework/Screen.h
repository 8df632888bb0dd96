#pragma once

#include <QRect>

// The seam in front of the screens' geometry. Tests install a fake with a
// fixed screen size.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    virtual int Count() = 0;
    // Screen 0 is the main screen. Whole area and the area left free by
    // panels and docks, in global pixels.
    virtual QRect Geometry(int index) = 0;
    virtual QRect AvailableGeometry(int index) = 0;
};

// A screen, numbered from 0 (the main screen): Screen(0).AvailableWidth().
// A number beyond the last screen gives a screen of size 0.
class Screen {
public:
    // No screen is wider or taller: an X server's coordinates are 16 bits,
    // with a sign.
    static constexpr int LargestSide = 32767;

    explicit Screen(int index = 0);

    static int ScreenCount();

    int Left() const { return m_geometry.x(); }
    int Top() const { return m_geometry.y(); }
    int Width() const { return m_geometry.width(); }
    int Height() const { return m_geometry.height(); }
    int AvailableLeft() const { return m_available.x(); }
    int AvailableTop() const { return m_available.y(); }
    int AvailableWidth() const { return m_available.width(); }
    int AvailableHeight() const { return m_available.height(); }
    QRect AvailableArea() const { return m_available; }

    // The screen a rectangle (global pixels) stands on: the one that holds
    // the largest part of it; when it lies on none, the one nearest to it.
    static Screen Holding(const QRect& rect);

private:
    QRect m_geometry;
    QRect m_available;
};

// Where a window's frame comes to stand when it is moved just enough to lie
// wholly within area: an edge beyond the area's is brought back to it. A
// frame wider (taller) than the area stands at its left (top) edge, so that
// its top-left corner, the title bar with it, stays inside.
QPoint FitWithin(const QRect& frame, const QRect& area);
