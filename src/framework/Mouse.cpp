#include "framework/Mouse.h"

#include <QCursor>

#include "framework/Seam.h"

namespace {
class RealMouseSource : public MouseSource {
public:
    QPoint GlobalPosition() override { return QCursor::pos(); }
};
}

template <>
MouseSource& Seam<MouseSource>::real()
{
    static RealMouseSource source;
    return source;
}

QPoint MousePosition() { return Seam<MouseSource>::get().GlobalPosition(); }
