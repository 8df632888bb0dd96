#pragma once

#include <QPoint>

// The seam in front of the pointer's position. Tests install a fake.
class MouseSource {
public:
    virtual ~MouseSource() = default;
    // The pointer's position in global pixels.
    virtual QPoint GlobalPosition() = 0;
};

// The pointer's global position (through the seam).
QPoint MousePosition();
