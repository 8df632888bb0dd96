#pragma once

#include <QMargins>
#include <optional>

class QByteArray;
class QWidget;

// The seam in front of the window manager's decoration (title bar and
// borders) around the program's windows. Tests install a fake.
class FrameExtentsSource {
public:
    virtual ~FrameExtentsSource() = default;
    // The decoration around the top-level widget window: its left, top,
    // right and bottom thickness, in the display's pixels (the window
    // manager's count; FrameInUnits gives it in a monitor's). Asked of the
    // window manager also before the window is shown. None while it cannot
    // be known yet: the window manager tells only once it manages the
    // window.
    virtual std::optional<QMargins> Extents(QWidget& window) = 0;
};

// A decoration in the display's pixels counted in the units of a monitor of
// that scale, rounded up: the whole decoration is counted.
QMargins FrameInUnits(const QMargins& pixels, double scale);

// True when a native event of one of the program's windows says that the
// window manager has given that window's decoration (anew).
bool IsFrameExtentsEvent(const QByteArray& eventType, const void* message);
