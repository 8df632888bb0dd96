#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

// The room a desktop leaves to windows on each monitor, worked out from what
// the window manager and the docks (panels) publish on the X server. Every
// rectangle here is in the X server's own pixels, in root coordinates.

// The strips of the screen's edges a dock reserves for itself
// (_NET_WM_STRUT_PARTIAL): along each edge of the root window, how deep the
// strip reaches in from that edge, and the first and last pixel along the
// edge that it covers.
struct Strut {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int leftStartY = 0;
    int leftEndY = 0;
    int rightStartY = 0;
    int rightEndY = 0;
    int topStartX = 0;
    int topEndX = 0;
    int bottomStartX = 0;
    int bottomEndX = 0;

    // From a window's properties: its _NET_WM_STRUT_PARTIAL (12 values),
    // else its older _NET_WM_STRUT (4 values, each strip along the whole
    // edge). None when neither holds a strut.
    static std::optional<Strut> FromProperties(const std::vector<uint32_t>& partial,
                                               const std::vector<uint32_t>& whole, const QSize& root);

    // The strips as rectangles of the root window (left, right, top,
    // bottom; an empty one where the edge is not reserved).
    std::vector<QRect> Strips(const QSize& root) const;
};

// What the desktop says about the room it leaves, on the desktop shown.
struct Reservations {
    // The window manager's own work area of each monitor
    // (_GTK_WORKAREAS_D<n>, n the current desktop); none where it publishes
    // none.
    std::optional<std::vector<QRect>> monitorWorkAreas;
    // The struts of the windows shown on the current desktop.
    std::vector<Strut> struts;
    // The one work area of the whole screen (_NET_WORKAREA of the current
    // desktop); none where the window manager tells none.
    std::optional<QRect> workArea;
};

// The part of monitor that windows may use, on a root window of size root,
// with one monitor or several. At most the monitor less the strips of the
// docks' struts that lie on it (a strip that would take the monitor's whole
// height or width belongs to a monitor beyond it); within that:
// - the window manager's own work area of that monitor, where it publishes
//   one per monitor (the one that lies most on the monitor);
// - else the screen's one work area, where the monitor is the whole root or
//   no strut is known;
// - else, and wherever a rule would leave nothing, all that the struts
//   leave (the whole monitor when they would leave nothing).
QRect UsableArea(const QRect& monitor, const QSize& root, const Reservations& reservations);

// A rectangle of the display's pixels as the program counts it on a screen
// scaled by factor whose top-left corner is origin (the same in both
// counts): each edge's distance from the origin divided by the factor. An
// edge that falls between two whole units is taken inward, so that the
// rectangle scaled back lies within the pixels it came from.
QRect ScaledFromDevice(const QRect& device, const QPoint& origin, double factor);
