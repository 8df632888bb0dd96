#pragma once

#include <QPoint>
#include <qwindowdefs.h>
#include <optional>

// The seam in front of the pointer's position. Tests install a fake.
class MouseSource {
public:
    virtual ~MouseSource() = default;
    // The pointer's position in global pixels.
    virtual QPoint GlobalPosition() = 0;
    // The pointer's position from the top-left corner of a window of the
    // program (its native window), in the display's own pixels, as the
    // display server counts it; none where there is no such count (off
    // X11, or the window on no display yet).
    virtual std::optional<QPoint> PositionInWindow(WId) { return std::nullopt; }
};

// The pointer's global position (through the seam).
QPoint MousePosition();
// The pointer's position in a window's own pixels, through the seam.
std::optional<QPoint> MousePositionIn(WId window);
