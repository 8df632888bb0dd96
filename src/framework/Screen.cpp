#include "framework/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <limits>

#include "framework/Seam.h"

namespace {

class RealScreenSource : public ScreenSource {
public:
    int Count() override { return int(screens().size()); }
    QRect Geometry(int index) override
    {
        QScreen* s = screenAt(index);
        return s ? s->geometry() : QRect();
    }
    QRect AvailableGeometry(int index) override
    {
        QScreen* s = screenAt(index);
        return s ? s->availableGeometry() : QRect();
    }

private:
    // The main screen first, then the others.
    static QList<QScreen*> screens()
    {
        QList<QScreen*> list = QGuiApplication::screens();
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary) {
            list.removeAll(primary);
            list.prepend(primary);
        }
        return list;
    }
    static QScreen* screenAt(int index)
    {
        const QList<QScreen*> list = screens();
        return index >= 0 && index < list.size() ? list.at(index) : nullptr;
    }
};

}

template <>
ScreenSource& Seam<ScreenSource>::real()
{
    static RealScreenSource source;
    return source;
}

Screen::Screen(int index)
{
    ScreenSource& source = Seam<ScreenSource>::get();
    if (index >= 0 && index < source.Count()) {
        m_geometry = source.Geometry(index);
        m_available = source.AvailableGeometry(index);
    }
}

int Screen::ScreenCount() { return Seam<ScreenSource>::get().Count(); }

Screen Screen::Holding(const QRect& rect)
{
    ScreenSource& source = Seam<ScreenSource>::get();
    const int count = source.Count();
    int best = 0;
    qint64 bestShare = 0;
    for (int i = 0; i < count; ++i) {
        const QRect common = source.Geometry(i).intersected(rect);
        const qint64 share = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (share > bestShare) {
            best = i;
            bestShare = share;
        }
    }
    if (bestShare == 0) {
        // Off every screen: the nearest one, measured from edge to edge.
        qint64 bestDistance = std::numeric_limits<qint64>::max();
        for (int i = 0; i < count; ++i) {
            const QRect s = source.Geometry(i);
            const qint64 dx = std::max<qint64>({ 0, qint64(s.left()) - rect.right(), qint64(rect.left()) - s.right() });
            const qint64 dy = std::max<qint64>({ 0, qint64(s.top()) - rect.bottom(), qint64(rect.top()) - s.bottom() });
            const qint64 distance = dx * dx + dy * dy;
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
    }
    return Screen(best);
}

namespace {

qint64 fitSpan(qint64 start, qint64 size, qint64 areaStart, qint64 areaSize)
{
    if (size >= areaSize)
        return areaStart;
    return std::clamp(start, areaStart, areaStart + areaSize - size);
}

}

QPoint FitWithin(const QRect& frame, const QRect& area)
{
    return QPoint(int(fitSpan(frame.x(), frame.width(), area.x(), area.width())),
                  int(fitSpan(frame.y(), frame.height(), area.y(), area.height())));
}
