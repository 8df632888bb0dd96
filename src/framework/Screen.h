#pragma once

#include <QByteArray>
#include <QRect>
#include <QPoint>
#include <optional>
#include <vector>

class QScreen;
class QWindow;

// The seam in front of the screens' geometry. Tests install a fake with a
// fixed screen size.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    virtual int Count() = 0;
    // Screen 0 is the main screen. Whole area and the area left free by
    // panels and docks, in the program's global coordinates (the windows'
    // own: scaled where the toolkit scales the screen).
    virtual QRect Geometry(int index) = 0;
    virtual QRect AvailableGeometry(int index) = 0;
    // The whole area in the display's own pixels: a picture of the whole
    // screen has its size. The same as Geometry on a screen not scaled.
    virtual QRect PixelGeometry(int index) { return Geometry(index); }
    // How many of the display's pixels a unit of the program's coordinates
    // takes on the screen (the toolkit's scale there).
    virtual double Scale(int index)
    {
        const QRect whole = Geometry(index);
        return whole.width() > 0 ? double(PixelGeometry(index).width()) / whole.width() : 1.0;
    }
};

// A screen, numbered from 0 (the main screen): Screen(0).AvailableWidth().
// A number beyond the last screen gives a screen of size 0. Places and sizes
// are in the program's global coordinates, where windows stand; PixelWidth
// and PixelHeight are the screen's size in the pixels of a picture of it.
// Each value is read from the display when first asked of this object.
class Screen {
public:
    // No screen is wider or taller: an X server's coordinates are 16 bits,
    // with a sign.
    static constexpr int LargestSide = 32767;

    explicit Screen(int index = 0);

    int Left() const { return geometry().x(); }
    int Top() const { return geometry().y(); }
    int Width() const { return geometry().width(); }
    int Height() const { return geometry().height(); }
    // The area left to windows: the monitor's own, less its panels and docks.
    int AvailableLeft() const { return AvailableArea().x(); }
    int AvailableTop() const { return AvailableArea().y(); }
    int AvailableWidth() const { return AvailableArea().width(); }
    int AvailableHeight() const { return AvailableArea().height(); }
    QRect AvailableArea() const;
    // The size of a capture of the whole screen, in its pixels: what the
    // dimensions of a cut of it are counted in.
    int PixelWidth() const { return pixelGeometry().width(); }
    int PixelHeight() const { return pixelGeometry().height(); }

    // The screen a rectangle (global pixels) stands on: the one that holds
    // the largest part of it; when it lies on none, the one nearest to it.
    static Screen Holding(const QRect& rect);
    // Whether any screen holds some part of a rectangle (global pixels).
    static bool AnyHolds(const QRect& rect);
    // Whether the screens' available areas together hold the whole of a
    // rectangle (global pixels): no part of it lies off every screen or
    // under a panel.
    static bool AvailableAreasHold(const QRect& rect);
    // Where each screen stands and how large it is, the main screen first:
    // two readings differ once a monitor was switched on or off, moved,
    // given another mode or made the main one in between.
    static std::vector<QRect> Layout();

    // Monitors of different scales. Each screen counts the places on it from
    // its top-left corner, which is the same in both counts, at its scale: a
    // window's place is counted on the screen the toolkit counts the window
    // on, so that the same Left and Top put a narrow and a wide window at
    // different places on the display where their middles lie over
    // different screens.
    //
    // The screen a window standing at rect (global coordinates, counted on
    // that screen) is counted on, as the toolkit counts a window given a
    // place: the one that holds rect's middle, else the last one that holds
    // any of it, else the main screen.
    static Screen Counting(const QRect& rect);
    // The display's pixels a unit takes here.
    double Scale() const;
    // A place counted on this screen, on the display (in its pixels), and a
    // place on the display counted on this screen.
    QPoint ToDisplay(const QPoint& global) const;
    QPoint FromDisplay(const QPoint& device) const;
    // Whether a window of size (its own units) whose top-left corner stands
    // at device on the display would have its middle on this screen, at
    // this screen's scale.
    bool HoldsMiddleOf(const QPoint& device, const QSize& size) const;
    // The screen's number (-1: no such screen).
    int Index() const { return m_index; }

private:
    const QRect& geometry() const;
    const QRect& pixelGeometry() const;

    int m_index = -1; // -1: no such screen
    mutable std::optional<QRect> m_geometry;
    mutable std::optional<QRect> m_available;
    mutable std::optional<QRect> m_pixels;
};

// Where a shown top-level window's own area (the toolkit's geometry, below
// the window manager's decoration) stands now, in the program's global
// coordinates, as the X server has placed it. The toolkit's own count lags:
// it holds the place of the last move it has taken in, which may be one the
// window only passed through while the window manager took it in (inside a
// frame not yet placed); and it can be off for a while when a window first
// shows on a scaled monitor other than the one it was made on, counting the
// new place on the old monitor's scale. The place is counted at the scale of
// the monitor that holds the window's middle, as the toolkit counts a place
// the window is given. None off X11, or when the server does not say.
std::optional<QPoint> PlaceOnTheServer(QWindow* window);

// Whether the toolkit counts a top-level window on the monitor where the X
// server has it now (the one holding its middle), the window manager having
// put it on view when it is shown. For a while after the window manager has
// taken a window in, or moved it, the toolkit may count it on another
// monitor, at that monitor's scale, and the window may stand where the
// window manager has not yet placed it. True off X11, with one monitor, or
// when the server does not say.
bool CountedOnItsMonitor(QWindow* window);

// Whether a shown top-level window that the toolkit has just come to count
// on another monitor than from (because its middle went over that one)
// should be counted on from again: at the new monitor's scale its size
// would bring its middle back over from. Between two monitors of
// different scales a window can stand where it fits on neither, and the
// toolkit would count it on the one, then the other, while its size changed
// back and forth; there it keeps the monitor it had until it has wholly
// crossed the stretch. False off X11 or when the server does not say.
bool KeepsItsMonitor(QWindow* window, QScreen* from);

// The monitor the toolkit is to count a shown top-level window on where
// the X server has it now: the one that holds its middle, unless at that
// one's scale its middle would come back over the one it is counted on
// (see KeepsItsMonitor). None off X11 or when the server does not say.
QScreen* MonitorToCountOn(QWindow* window);

// Whether the X server has a shown top-level window's own area wholly on
// the monitor the toolkit counts it on. False off X11 or when the server
// does not say.
bool WhollyOnItsMonitor(QWindow* window);

// A shown top-level window's own size in the display's pixels, as the X
// server has it now. None off X11 or when the server does not say.
std::optional<QSize> SizeOnDisplay(QWindow* window);

// Whether the X server shows a top-level window now: the window manager has
// taken it in and put it on view. True off X11 or when the server does not
// say.
bool OnView(QWindow* window);

// Whether a native event of a window (as the toolkit hands it on) tells
// that it was shown (mapped, or put on view: exposed), moved or resized on
// the X server.
bool IsPlacementEvent(const QByteArray& eventType, const void* message);
// The same for a move or a resize alone.
bool IsMoveEvent(const QByteArray& eventType, const void* message);

// How many changes of the monitors the program has heard of from the X
// server so far, counted in the order of the server's events (0 off X11).
// The toolkit tells of a window's move after it has taken in the events
// that came before, a change of the monitors among them: read as a
// window's event is taken in, the count tells whether the move was made on
// the monitors as they were.
quint64 MonitorChangesHeard();

// Where a window's frame comes to stand when it is moved just enough to lie
// wholly within area: an edge beyond the area's is brought back to it. A
// frame wider (taller) than the area stands at its left (top) edge, so that
// its top-left corner, the title bar with it, stays inside.
QPoint FitWithin(const QRect& frame, const QRect& area);
