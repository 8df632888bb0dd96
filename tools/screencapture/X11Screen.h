#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <X11/Xlib.h>

// Reading pictures from the X server.
class X11Screen {
public:
    explicit X11Screen(Display* display);

    // Routes X errors into a flag instead of ending the process, and a lost
    // connection into exit status 3.
    static void InstallErrorHandlers();

    Display* display() const { return m_display; }
    Window root() const { return m_root; }
    // The whole root window.
    QRect RootRect() const { return m_rootRect; }
    // The primary monitor, in device pixels: RandR's primary monitor (also
    // one a user defined with xrandr --setmonitor), else the primary
    // output's, else the first one; on a server without monitors the
    // primary output's CRTC, else the first active one; else the root
    // window.
    QRect PrimaryScreen() const;

    // The rectangle of a drawable of the root's depth as an opaque RGB32
    // picture; a null picture when the server refuses.
    QImage Grab(Drawable drawable, const QRect& rect) const;

    // Draws the pointer's current image into picture, whose top-left corner
    // lies at origin on the root window. Nothing when the server cannot say.
    void DrawCursor(QImage* picture, const QPoint& origin) const;

private:
    // RandR 1.5's primary monitor as above; empty when there is none.
    QRect primaryMonitor() const;
    QImage grabShared(Drawable drawable, const QRect& rect) const;

    Display* m_display;
    Window m_root;
    QRect m_rootRect;
    Visual* m_visual;
    int m_depth;
};

// Collects the X errors raised between its construction and Failed().
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    // Waits for the server to answer every request so far; true when any
    // of them failed.
    bool Failed();

private:
    Display* m_display;
};
