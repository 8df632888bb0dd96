#pragma once

#include <QMargins>
#include <optional>

#include "framework/FrameExtents.h"
#include "framework/Seam.h"

// The window manager's decoration as a test sets it: by default a title bar
// of 20 and borders of 1, as openbox draws them. No value: the window
// manager has not told yet.
class FakeFrameExtents : public FrameExtentsSource {
public:
    FakeFrameExtents() : m_scope(this) { }
    std::optional<QMargins> extents = QMargins(1, 20, 1, 1);
    int asked = 0;
    std::optional<QMargins> Extents(QWidget&) override
    {
        ++asked;
        return extents;
    }

private:
    ScopedFake<FrameExtentsSource> m_scope;
};
