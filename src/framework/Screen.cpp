#include "framework/Screen.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <xcb/xcb.h>

#include "framework/Seam.h"
#include "framework/UsableArea.h"
#include "framework/X11Monitors.h"

namespace {

// A screen's area in the display's pixels: each monitor keeps its top-left
// corner in both counts and scales what lies right of and below it.
QRect nativeArea(const QScreen& screen)
{
    const QRect logical = screen.geometry();
    const double factor = screen.devicePixelRatio();
    return QRect(logical.topLeft(),
                 QSize(int(std::lround(logical.width() * factor)), int(std::lround(logical.height() * factor))));
}

// The toolkit's screens, which on X11 are RandR's monitors, with what the
// toolkit does not tell of them taken from what the X server said, kept in
// one place (KnownDisplay): each monitor's size in the display's pixels, and
// its own room for windows.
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
        if (!s)
            return QRect();
        KnownDisplay* display = KnownDisplay::Get();
        if (!display)
            return s->availableGeometry(); // elsewhere the toolkit's own answer
        // One rule with one monitor or several: the toolkit's own answer is
        // the window manager's one work area, or the whole monitor when
        // there are several.
        const QRect monitor = deviceRect(*s, display->Monitors()).value_or(nativeArea(*s));
        const QRect usable = UsableArea(monitor, display->RootSize(), display->Reserved());
        return ScaledFromDevice(usable, s->geometry().topLeft(), s->devicePixelRatio());
    }
    QRect PixelGeometry(int index) override
    {
        QScreen* s = screenAt(index);
        if (!s)
            return QRect();
        if (KnownDisplay* display = KnownDisplay::Get()) {
            if (const std::optional<QRect> monitor = deviceRect(*s, display->Monitors()))
                return *monitor;
        }
        // Where the server lists no monitors, the toolkit's own scaling,
        // undone.
        return nativeArea(*s);
    }
    double Scale(int index) override
    {
        QScreen* s = screenAt(index);
        return s ? s->devicePixelRatio() : 1.0;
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
    // The monitor behind a screen: the toolkit names its screen after it, and
    // a screen's top-left corner is the monitor's, scaled or not.
    static std::optional<QRect> deviceRect(const QScreen& screen, const std::vector<DeviceMonitor>& monitors)
    {
        const QPoint corner = screen.geometry().topLeft();
        for (const DeviceMonitor& m : monitors) {
            if (m.name == screen.name() && m.rect.topLeft() == corner)
                return m.rect;
        }
        for (const DeviceMonitor& m : monitors) {
            if (m.rect.topLeft() == corner)
                return m.rect;
        }
        return std::nullopt;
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
    if (index >= 0 && index < Seam<ScreenSource>::get().Count())
        m_index = index;
}

const QRect& Screen::geometry() const
{
    if (!m_geometry)
        m_geometry = m_index < 0 ? QRect() : Seam<ScreenSource>::get().Geometry(m_index);
    return *m_geometry;
}

QRect Screen::AvailableArea() const
{
    if (!m_available)
        m_available = m_index < 0 ? QRect() : Seam<ScreenSource>::get().AvailableGeometry(m_index);
    return *m_available;
}

const QRect& Screen::pixelGeometry() const
{
    if (!m_pixels)
        m_pixels = m_index < 0 ? QRect() : Seam<ScreenSource>::get().PixelGeometry(m_index);
    return *m_pixels;
}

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

Screen Screen::Counting(const QRect& rect)
{
    ScreenSource& source = Seam<ScreenSource>::get();
    const int count = source.Count();
    const QPoint middle = rect.center();
    int touched = -1;
    for (int i = 0; i < count; ++i) {
        const QRect s = source.Geometry(i);
        if (s.contains(middle))
            return Screen(i);
        if (s.intersects(rect))
            touched = i;
    }
    return Screen(std::max(touched, 0));
}

double Screen::Scale() const { return m_index < 0 ? 1.0 : Seam<ScreenSource>::get().Scale(m_index); }

QPoint Screen::ToDisplay(const QPoint& global) const
{
    // As the toolkit scales a place: from the corner both counts share,
    // rounded to the nearest pixel.
    const QPoint corner = geometry().topLeft();
    const double scale = Scale();
    return corner + QPoint(qRound((global.x() - corner.x()) * scale), qRound((global.y() - corner.y()) * scale));
}

QPoint Screen::FromDisplay(const QPoint& device) const
{
    const QPoint corner = geometry().topLeft();
    const double scale = Scale();
    return corner + QPoint(qRound((device.x() - corner.x()) / scale), qRound((device.y() - corner.y()) / scale));
}

bool Screen::HoldsMiddleOf(const QPoint& device, const QSize& size) const
{
    const double scale = Scale();
    const QRect onDisplay(device, QSize(qRound(size.width() * scale), qRound(size.height() * scale)));
    return pixelGeometry().contains(onDisplay.center());
}

bool Screen::AnyHolds(const QRect& rect)
{
    ScreenSource& source = Seam<ScreenSource>::get();
    const int count = source.Count();
    for (int i = 0; i < count; ++i) {
        if (source.Geometry(i).intersects(rect))
            return true;
    }
    return false;
}

bool Screen::AvailableAreasHold(const QRect& rect)
{
    ScreenSource& source = Seam<ScreenSource>::get();
    const int count = source.Count();
    QRegion beyond(rect);
    for (int i = 0; i < count && !beyond.isEmpty(); ++i)
        beyond -= source.AvailableGeometry(i);
    return beyond.isEmpty();
}

std::vector<QRect> Screen::Layout()
{
    ScreenSource& source = Seam<ScreenSource>::get();
    const int count = source.Count();
    std::vector<QRect> layout;
    layout.reserve(size_t(std::max(0, count)));
    for (int i = 0; i < count; ++i)
        layout.push_back(source.Geometry(i));
    return layout;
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

namespace {

// A shown top-level window's own area in the display's pixels, as the X
// server has it; none when it does not say.
std::optional<QRect> onDisplay(xcb_connection_t* c, QWindow* window)
{
    const xcb_window_t id = xcb_window_t(window->winId());
    // Both questions before either answer: one round trip.
    const xcb_translate_coordinates_cookie_t placeAsked = xcb_translate_coordinates(c, id, DefaultRoot(c), 0, 0);
    const xcb_get_geometry_cookie_t sizeAsked = xcb_get_geometry(c, id);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(c, placeAsked, nullptr);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, sizeAsked, nullptr);
    std::optional<QRect> device;
    if (place && size)
        device = QRect(place->dst_x, place->dst_y, size->width, size->height);
    std::free(place);
    std::free(size);
    return device;
}

// The monitor whose area in the display's pixels holds point.
QScreen* holding(const QPoint& point)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (nativeArea(*screen).contains(point))
            return screen;
    }
    return nullptr;
}

// Whether a window standing at device (its own area in the display's
// pixels, at the scale of from) would bring its middle back over from if it
// took the scale of to. Between two monitors of different scales a window
// can stand where it fits on neither: its middle lies over the one at the
// other's scale, and the other way round.
bool middleComesBack(const QRect& device, const QScreen& from, const QScreen& to)
{
    const double factor = to.devicePixelRatio() / from.devicePixelRatio();
    const QRect there(device.topLeft(), QSize(qRound(device.width() * factor), qRound(device.height() * factor)));
    return nativeArea(from).contains(there.center());
}

// The monitor the toolkit is to count a window standing at device on: the
// one that holds its middle, unless taking that one's scale would bring the
// middle back over the one it is counted on now (counted), which it then
// keeps.
QScreen* countedOn(const QRect& device, QScreen* counted)
{
    QScreen* middle = holding(device.center());
    if (middle && counted && middle != counted && middleComesBack(device, *counted, *middle))
        return counted;
    return middle;
}

}

namespace {

// A shown top-level window's own area in the display's pixels, as the X
// server has it now; none off X11 or when it does not say.
std::optional<QRect> serverArea(QWindow* window)
{
    if (!window || !window->handle())
        return std::nullopt;
    xcb_connection_t* c = ApplicationX11Connection();
    return c ? onDisplay(c, window) : std::nullopt;
}

}

std::optional<QPoint> PlaceOnTheServer(QWindow* window)
{
    const std::optional<QRect> device = serverArea(window);
    if (!device)
        return std::nullopt;
    // Counted at the scale of the monitor that holds the window's middle,
    // as the toolkit counts a place it is given: a window standing across
    // two monitors of different scales then comes back to the same place
    // when it is given the place read here (another window of the program
    // handed it, or the next start). Its corner may lie on the other one.
    // A window that fits on neither monitor keeps the one it is counted on.
    // The window's own scale does not tell: the toolkit may count it, for a
    // while, on an unscaled monitor when it stands on a scaled one.
    QScreen* screen = countedOn(*device, window->screen());
    if (!screen)
        screen = holding(device->topLeft());
    if (!screen) {
        // Beyond every monitor: where none is scaled, both counts agree.
        const QList<QScreen*> screens = QGuiApplication::screens();
        const bool scaled = std::any_of(screens.begin(), screens.end(),
                                        [](QScreen* s) { return !qFuzzyCompare(s->devicePixelRatio(), 1.0); });
        return scaled ? std::nullopt : std::optional<QPoint>(device->topLeft());
    }
    const QRect logical = screen->geometry();
    const double factor = screen->devicePixelRatio();
    return logical.topLeft()
        + QPoint(int(std::lround((device->x() - logical.x()) / factor)),
                 int(std::lround((device->y() - logical.y()) / factor)));
}

bool CountedOnItsMonitor(QWindow* window)
{
    if (!window || !window->handle() || QGuiApplication::screens().size() < 2)
        return true;
    xcb_connection_t* c = ApplicationX11Connection();
    if (!c)
        return true;
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_get_window_attributes_cookie_t stateAsked = xcb_get_window_attributes(c, id);
    const std::optional<QRect> device = onDisplay(c, window);
    xcb_get_window_attributes_reply_t* state = xcb_get_window_attributes_reply(c, stateAsked, nullptr);
    // A window shown but not yet on view is still being taken in by the
    // window manager, which has not placed it yet.
    const bool takenIn = !window->isVisible() || (state && state->map_state == XCB_MAP_STATE_VIEWABLE);
    std::free(state);
    if (!takenIn)
        return false;
    if (!device)
        return true;
    // As the toolkit counts a window: on the monitor that holds its middle
    // (or the one it keeps, where it fits on neither).
    QScreen* screen = countedOn(*device, window->screen());
    return !screen || screen == window->screen();
}

bool KeepsItsMonitor(QWindow* window, QScreen* from)
{
    QScreen* to = window ? window->screen() : nullptr;
    if (!to || !from || to == from || !QGuiApplication::screens().contains(from))
        return false;
    // Where the window stands, still at from's scale.
    const std::optional<QRect> device = serverArea(window);
    return device && middleComesBack(*device, *from, *to);
}

bool WhollyOnItsMonitor(QWindow* window)
{
    const std::optional<QRect> device = serverArea(window);
    QScreen* screen = window ? window->screen() : nullptr;
    return device && screen && nativeArea(*screen).contains(*device);
}

std::optional<QSize> SizeOnDisplay(QWindow* window)
{
    const std::optional<QRect> device = serverArea(window);
    return device ? std::optional<QSize>(device->size()) : std::nullopt;
}

QScreen* MonitorToCountOn(QWindow* window)
{
    const std::optional<QRect> device = serverArea(window);
    return device ? countedOn(*device, window->screen()) : nullptr;
}

bool OnView(QWindow* window)
{
    xcb_connection_t* c = window && window->handle() ? ApplicationX11Connection() : nullptr;
    if (!c)
        return true;
    xcb_get_window_attributes_reply_t* state
        = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window->winId())), nullptr);
    const bool onView = !state || state->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(state);
    return onView;
}

bool IsPlacementEvent(const QByteArray& eventType, const void* message)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const uint8_t type = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
    return type == XCB_MAP_NOTIFY || type == XCB_CONFIGURE_NOTIFY || type == XCB_EXPOSE;
}

bool IsMoveEvent(const QByteArray& eventType, const void* message)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    return (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY;
}

quint64 MonitorChangesHeard()
{
    KnownDisplay* display = KnownDisplay::Get();
    return display ? display->MonitorChanges() : 0;
}
