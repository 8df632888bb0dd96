#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

#include "X11Screen.h"

// Lets the user pick a window on a frozen screen.
//
// The whole screen is copied first and shown in a full-screen window above
// everything, so that windows which cannot repaint meanwhile (the caller's,
// blocked while it waits) still look as they did. The top-level window
// under the pointer is highlighted and a left click takes it: the picture is
// the window as the user saw it on the screen, its visible frame included,
// clipped to the screen. Escape or a right click cancels. Pictures are cut
// from the frozen copy.
class WindowPicker {
public:
    enum class Outcome { Picked, Cancelled, Failed };

    explicit WindowPicker(X11Screen& screen) : m_screen(screen) { }

    Outcome Run(QImage* picture, QString* error);

private:
    // The visible top-level windows at the moment of the freeze, topmost
    // last, as the rectangles on the root window that the user sees of them.
    void listWindows();
    // What the user sees as the window of the top-level window at outer:
    // its client and visible frame, without invisible borders or shadow.
    QRect visibleRect(Window topLevel, const QRect& outer) const;
    // The rectangle to take for a point: the topmost window that holds it,
    // else the whole screen.
    QRect targetAt(const QPoint& point) const;
    bool grabInput(QString* error);
    void drawHighlight(const QRect& rect);

    X11Screen& m_screen;
    std::vector<QRect> m_windows;
    Atom m_wmState = None;
    Atom m_netFrameExtents = None;
    Atom m_gtkFrameExtents = None;
    Window m_overlay = 0;
    GC m_gc = nullptr;
};
