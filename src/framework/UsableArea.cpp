#include "framework/UsableArea.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace {

// A value of an X property as a coordinate: nothing beyond an X screen's
// 16-bit range is a place on it.
int coordinate(uint32_t value) { return int(std::min<uint32_t>(value, 65535)); }

qint64 overlap(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

std::optional<QRect> monitorLessStruts(const QRect& monitor, const QSize& root, const std::vector<Strut>& struts)
{
    QRect area = monitor;
    for (const Strut& strut : struts) {
        const std::vector<QRect> strips = strut.Strips(root);
        const QRect& left = strips[0];
        const QRect& right = strips[1];
        const QRect& top = strips[2];
        const QRect& bottom = strips[3];
        // Only what leaves the monitor some room is taken from it: a panel
        // along the root's edge that reaches over this monitor to stand on
        // another one farther in does not stand on this one.
        if (left.intersects(monitor) && left.right() < monitor.right())
            area.setLeft(std::max(area.left(), left.right() + 1));
        if (right.intersects(monitor) && right.left() > monitor.left())
            area.setRight(std::min(area.right(), right.left() - 1));
        if (top.intersects(monitor) && top.bottom() < monitor.bottom())
            area.setTop(std::max(area.top(), top.bottom() + 1));
        if (bottom.intersects(monitor) && bottom.top() > monitor.top())
            area.setBottom(std::min(area.bottom(), bottom.top() - 1));
    }
    if (area.isEmpty())
        return std::nullopt;
    return area;
}

} // namespace

std::optional<Strut> Strut::FromProperties(const std::vector<uint32_t>& partial, const std::vector<uint32_t>& whole,
                                           const QSize& root)
{
    Strut strut;
    if (partial.size() >= 12) {
        strut.left = coordinate(partial[0]);
        strut.right = coordinate(partial[1]);
        strut.top = coordinate(partial[2]);
        strut.bottom = coordinate(partial[3]);
        strut.leftStartY = coordinate(partial[4]);
        strut.leftEndY = coordinate(partial[5]);
        strut.rightStartY = coordinate(partial[6]);
        strut.rightEndY = coordinate(partial[7]);
        strut.topStartX = coordinate(partial[8]);
        strut.topEndX = coordinate(partial[9]);
        strut.bottomStartX = coordinate(partial[10]);
        strut.bottomEndX = coordinate(partial[11]);
    } else if (whole.size() >= 4) {
        strut.left = coordinate(whole[0]);
        strut.right = coordinate(whole[1]);
        strut.top = coordinate(whole[2]);
        strut.bottom = coordinate(whole[3]);
        strut.leftStartY = strut.rightStartY = 0;
        strut.leftEndY = strut.rightEndY = root.height() - 1;
        strut.topStartX = strut.bottomStartX = 0;
        strut.topEndX = strut.bottomEndX = root.width() - 1;
    } else {
        return std::nullopt;
    }
    if (strut.left == 0 && strut.right == 0 && strut.top == 0 && strut.bottom == 0)
        return std::nullopt;
    return strut;
}

std::vector<QRect> Strut::Strips(const QSize& root) const
{
    // A strip whose last pixel comes before its first covers nothing.
    const auto span = [](int first, int last) { return last >= first ? last - first + 1 : 0; };
    const auto strip = [](int x, int y, int width, int height) {
        return width > 0 && height > 0 ? QRect(x, y, width, height) : QRect();
    };
    return { strip(0, leftStartY, left, span(leftStartY, leftEndY)),
             strip(root.width() - right, rightStartY, right, span(rightStartY, rightEndY)),
             strip(topStartX, 0, span(topStartX, topEndX), top),
             strip(bottomStartX, root.height() - bottom, span(bottomStartX, bottomEndX), bottom) };
}

QRect UsableArea(const QRect& monitor, const QSize& root, const Reservations& reservations)
{
    if (monitor.isEmpty())
        return monitor;
    // What the docks showing now leave: the most any work area can give. A
    // window manager that has gone leaves its areas behind, and they go on
    // naming room that a panel of today covers.
    const QRect ceiling = reservations.struts.empty()
        ? monitor
        : monitorLessStruts(monitor, root, reservations.struts).value_or(monitor);
    const auto within = [&](const QRect& area) -> std::optional<QRect> {
        const QRect common = area.intersected(ceiling);
        return common.isEmpty() ? std::nullopt : std::optional<QRect>(common);
    };
    if (reservations.monitorWorkAreas) {
        const QRect* best = nullptr;
        qint64 bestShare = 0;
        for (const QRect& area : *reservations.monitorWorkAreas) {
            const qint64 share = overlap(area, monitor);
            if (share > bestShare) {
                best = &area;
                bestShare = share;
            }
        }
        if (best) {
            if (const std::optional<QRect> area = within(*best))
                return *area;
        }
    }
    // The one work area speaks of the whole root: of a monitor that is the
    // whole root, or of any when no dock tells where its strip lies (with
    // several monitors it is whatever the window manager made of them all).
    const bool wholeRoot = monitor == QRect(QPoint(0, 0), root);
    if (reservations.workArea && (wholeRoot || reservations.struts.empty())) {
        if (const std::optional<QRect> area = within(*reservations.workArea))
            return *area;
    }
    return ceiling;
}

QRect ScaledFromDevice(const QRect& device, const QPoint& origin, double factor)
{
    if (!(factor > 0) || qFuzzyCompare(factor, 1.0))
        return device;
    // Edges that fall between two of the program's units are taken inward,
    // so that a window fitted in the area never reaches past it; the small
    // allowance keeps an edge that divides exactly from a rounding error.
    constexpr double kAllowance = 1e-6;
    const auto inwardFrom = [&](int edge, int from) { return from + int(std::ceil((edge - from) / factor - kAllowance)); };
    const auto inwardTo = [&](int edge, int from) { return from + int(std::floor((edge - from) / factor + kAllowance)); };
    const int left = inwardFrom(device.x(), origin.x());
    const int top = inwardFrom(device.y(), origin.y());
    const int right = inwardTo(device.x() + device.width(), origin.x());
    const int bottom = inwardTo(device.y() + device.height(), origin.y());
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}
