#include "framework/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "framework/Application.h"
#include "framework/Control.h"
#include "framework/FrameExtents.h"
#include "framework/MenuBar.h"
#include "framework/Mouse.h"
#include "framework/PushButton.h"
#include "framework/Screen.h"
#include "framework/Seam.h"
#include "framework/TextField.h"
#include "framework/Timer.h"
#include "framework/WidgetSupport.h"
#include "framework/X11Monitors.h"

namespace {

std::vector<Window*>& allWindows()
{
    static std::vector<Window*> windows;
    return windows;
}

// Front first.
std::vector<Window*>& zOrder()
{
    static std::vector<Window*> order;
    return order;
}

void forget(Window* window)
{
    auto& all = allWindows();
    all.erase(std::remove(all.begin(), all.end(), window), all.end());
    auto& z = zOrder();
    z.erase(std::remove(z.begin(), z.end(), window), z.end());
}

// The content area: draws the window's backdrop behind the controls.
class ContentWidget : public QWidget {
public:
    explicit ContentWidget(Window* window) : QWidget(window), m_window(window) { }

protected:
    void paintEvent(QPaintEvent*) override { PaintBackdrop(this, m_window->Backdrop()); }

private:
    Window* m_window;
};

// Shows the content area with scroll bars where the screen leaves the
// window less room than its content needs. It takes no focus and no keys:
// they go on to the window (arrow keys are the window's own); the wheel and
// the bars scroll.
class ContentScroller : public QScrollArea {
public:
    explicit ContentScroller(QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(false);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

// The least room a window is given on a screen, so that its scroll bars
// still work on the smallest area a screen could leave.
constexpr int kLeastRoom = 64;

// How many of the places the program gave a shown window are remembered
// until the window manager has carried them out: a window moved by code
// has a few at most (fitted, then fitted again once its decoration is told,
// or to take its size at another scale).
constexpr size_t kAskedPlacesKept = 8;

// Dispatches menu shortcuts before the focused control sees the key: key
// events reach a window's QWindow once, before any widget.
class ShortcutFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWindowType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier) || key->isAutoRepeat())
            return false;
        for (Window* w : Window::All()) {
            if (w->windowHandle() != watched)
                continue;
            MenuBar* bar = w->MenuBar();
            if (!bar)
                return false;
            const QKeySequence keys(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
            if (!bar->ItemForShortcut(keys))
                return false;
            w->bringToFront();
            return bar->DispatchShortcut(keys);
        }
        return false;
    }
};

// X11 keeps a window's place in signed 16-bit numbers: a place beyond them
// would wrap around to the other side (40000 would become -25536).
constexpr qint64 kDisplayMin = -32768;
constexpr qint64 kDisplayMax = 32767;

// Where a span of size pixels that should start at start begins on the
// display: moved, where need be, so that the whole span lies within what
// the display can hold.
int displayable(qint64 start, qint64 size)
{
    const qint64 last = std::max(kDisplayMin, kDisplayMax + 1 - size);
    return int(std::clamp(start, kDisplayMin, last));
}

int saturated(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void installShortcutFilter()
{
    static ShortcutFilter* filter = nullptr;
    if (!filter && QCoreApplication::instance()) {
        filter = new ShortcutFilter;
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

}

Window::Window()
{
    m_content = new ContentWidget(this);
    m_content->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(m_content);
    allWindows().push_back(this);
    installShortcutFilter();
    applyFlags();
    SetSize(m_width, m_height);
    m_placeMonitors = Screen::Layout();
    m_monitorsAtPlace = m_placeMonitors;
}

Window::~Window()
{
    forget(this);
}

// ---- geometry -----------------------------------------------------------

int Window::menuBarHeight() const
{
    // As the main window's layout gives it room (a narrow bar wraps).
    if (!m_menuBarView)
        return 0;
    if (m_menuHeightWidth == m_width)
        return m_menuHeight;
    int height = m_menuBarView->heightForWidth(std::max(m_width, m_menuBarView->minimumWidth()));
    if (height < 0)
        height = m_menuBarView->sizeHint().height();
    m_menuHeight = std::clamp(height, m_menuBarView->minimumHeight(), m_menuBarView->maximumHeight());
    m_menuHeightWidth = m_width;
    return m_menuHeight;
}

bool Window::eventFilter(QObject* watched, QEvent* event)
{
    // What can change the menu bar's height at a given width: its items,
    // their texts, its font, style and screen, its polishing when shown.
    const QAction* title = watched == m_menuBarView ? m_menuBarView->activeAction() : nullptr;
    if (watched == m_menuBarView && event->type() == QEvent::KeyPress && (!title || !title->isEnabled())
        && !QApplication::activePopupWidget()) {
        // A menu opened with the mouse and closed by a click on the menu bar
        // itself leaves the bar with the keyboard focus when no control had
        // it before, and the bar would keep it and swallow Escape for good.
        // With no title highlighted nobody is using the bar from the
        // keyboard: the key is the window's. Nor with a disabled one: the
        // keyboard passes over those, and only the click leaves one current
        // (a busy program takes that click in after the menu has gone).
        m_menuBarView->clearFocus();
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    if (watched == m_menuBarView) {
        switch (event->type()) {
        case QEvent::ActionAdded:
        case QEvent::ActionChanged:
        case QEvent::ActionRemoved:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Polish:
        case QEvent::Show:
        case QEvent::ScreenChangeInternal:
        case QEvent::LayoutRequest:
            m_menuHeightWidth = -1;
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QSize Window::shownSize() const
{
    const QSize content(m_width, m_height);
    if (m_room.isEmpty())
        return content;
    const int roomWidth = m_room.width();
    const int roomHeight = std::max(0, m_room.height() - menuBarHeight());
    bool across = content.width() > roomWidth;
    bool down = content.height() > roomHeight;
    if (!across && !down)
        return content;
    // The bars' thickness as the scroll area lays them out (it is there
    // once the content does not fit).
    const int fallback = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int downBar = m_scroller ? m_scroller->verticalScrollBar()->sizeHint().width() : fallback;
    const int acrossBar = m_scroller ? m_scroller->horizontalScrollBar()->sizeHint().height() : fallback;
    // A scroll bar takes room from the other side: one may bring the other.
    down = down || (across && content.height() + acrossBar > roomHeight);
    across = across || (down && content.width() + downBar > roomWidth);
    down = down || (across && content.height() + acrossBar > roomHeight);
    // The side that scrolls takes the room; the other grows by the bar, so
    // that the content shows whole that way.
    return QSize(across ? roomWidth : content.width() + (down ? downBar : 0),
                 down ? roomHeight : content.height() + (across ? acrossBar : 0));
}

void Window::scrollContent()
{
    if (m_scroller)
        return;
    // Taking the content out of the window forgets its focus: it is given back.
    QWidget* focus = focusWidget();
    if (focus && !m_content->isAncestorOf(focus))
        focus = nullptr;
    auto* scroller = new ContentScroller(this);
    takeCentralWidget();
    scroller->setWidget(m_content);
    setCentralWidget(scroller);
    m_scroller = scroller;
    if (focus)
        focus->setFocus();
}

QPoint Window::scrolledBy() const
{
    if (!m_scroller)
        return QPoint();
    return QPoint(m_scroller->horizontalScrollBar()->value(), m_scroller->verticalScrollBar()->value());
}

QRect Window::frameOnDisplay() const { return frameOnDisplayAt(QPoint(m_left, m_top)); }

QRect Window::frameOnDisplayAt(const QPoint& place) const
{
    const QSize shown = shownSize();
    const int menuHeight = menuBarHeight();
    const qint64 height = std::min<qint64>(qint64(shown.height()) + menuHeight, kDisplayMax + 1 - kDisplayMin);
    return QRect(displayable(place.x(), shown.width()), displayable(qint64(place.y()) - menuHeight, height),
                 shown.width(), int(height));
}

void Window::applyGeometry()
{
    if (Application::DisplayGone())
        return;
    const int menuHeight = menuBarHeight();
    if (shownSize() != QSize(m_width, m_height))
        scrollContent();
    const QRect frame = frameOnDisplay();
    m_applyingGeometry = true;
    m_content->setFixedSize(m_width, m_height);
    if (m_resizable) {
        setMinimumSize(64, 64 + menuHeight);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(frame.size());
    }
    setGeometry(frame);
    m_applyingGeometry = false;
    // A shown window is moved by the window manager, which may tell of the
    // places it had before only after this one was asked for.
    if (isVisible() && frame.topLeft() != m_appliedPlace) {
        for (const QPoint& place : { m_appliedPlace, frame.topLeft() }) {
            if (std::find(m_askedPlaces.begin(), m_askedPlaces.end(), place) == m_askedPlaces.end())
                m_askedPlaces.push_back(place);
        }
        if (m_askedPlaces.size() > kAskedPlacesKept)
            m_askedPlaces.erase(m_askedPlaces.begin(), m_askedPlaces.end() - kAskedPlacesKept);
    }
    m_appliedPlace = frame.topLeft();
}

void Window::applyScale()
{
    if (m_closing || Application::DisplayGone() || !isVisible()) {
        m_scalePending = false;
        return;
    }
    // Only once the toolkit counts the window where it stands: on its way
    // there (taken in by the window manager, moved) it may count it on
    // another monitor for a moment, and tells again when it has caught up.
    // The toolkit counts the window at the size it was given: its monitor's
    // scale is the one it had, or has been taken.
    m_scalePending = false;
    // A window the window manager took in onto this monitor stands where it
    // put it: that place is read first, in this monitor's count. Its place
    // as given, counted on the monitor it had, would lie elsewhere here, and
    // the window would be moved from there (a monitor's width and more).
    if (m_placeUnread) {
        if (!OnView(windowHandle())) {
            m_scalePending = true; // once it is on view
            return;
        }
        takePlaceOnView();
    }
    if (hasItsScale())
        return;
    QWindow* handle = windowHandle();
    m_scalePending = handle && handle->screen() && !CountedOnItsMonitor(handle);
    if (!handle || !handle->screen() || m_scalePending)
        return;
    // Still at its size in the other monitor's pixels.
    const bool wholly = m_takenIn && WhollyOnItsMonitor(handle);
    // On X11 the toolkit keeps a window's size in the display's pixels when
    // it comes to a monitor of another scale: its content, drawn at the new
    // scale, would be cut or leave part of the window unpainted. Its size is
    // given again in the new monitor's units, with the limits the window
    // manager holds it to: set in the old monitor's pixels, they would keep
    // it at its old size.
    m_applyingGeometry = true;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_applyingGeometry = false;
    // Its top-left corner stays. A window that the window manager took in
    // wholly onto the monitor (as some take every window they show) is
    // moved in just enough to stay wholly on it at its new size. Should the
    // middle of one standing across the boundary come to lie beyond the
    // monitor, the toolkit would count it on the one beside, at the other
    // scale, and back again: it is moved in just enough to stay.
    const QRect monitor = handle->screen()->geometry();
    int dx = 0;
    int dy = 0;
    if (wholly) {
        const Screen on = Screen::Holding(monitor);
        const QMargins decoration
            = FrameInUnits(Seam<FrameExtentsSource>::get().Extents(*this).value_or(QMargins()), on.Scale());
        const QRect frame = frameOnDisplay().marginsAdded(decoration);
        const QPoint fitted = FitWithin(frame, on.AvailableArea());
        dx = fitted.x() - frame.x();
        dy = fitted.y() - frame.y();
    } else {
        const QPoint middle = frameOnDisplay().center();
        dx = std::clamp(middle.x(), monitor.left(), monitor.right()) - middle.x();
        dy = std::clamp(middle.y(), monitor.top(), monitor.bottom()) - middle.y();
    }
    m_left = saturated(qint64(m_left) + dx);
    m_top = saturated(qint64(m_top) + dy);
    applyGeometry();
    if ((dx || dy) && m_opened)
        Application::Guard([this] { Event_Moved(); });
}

bool Window::hasItsScale() const
{
    // The toolkit counts the window's size anew at the scale of the monitor
    // it has come to only as it takes in the move that brought it there,
    // which may come after the change of monitor is told: until then its
    // own count still reads the size given. The server's size, in the
    // display's pixels, tells what the window has.
    QWindow* handle = windowHandle();
    QScreen* screen = handle ? handle->screen() : nullptr;
    const std::optional<QSize> device = SizeOnDisplay(handle);
    if (!screen || !device)
        return size() == frameOnDisplay().size();
    const QSize given = frameOnDisplay().size();
    const double scale = screen->devicePixelRatio();
    return std::abs(device->width() - qRound(given.width() * scale)) <= 1
        && std::abs(device->height() - qRound(given.height() * scale)) <= 1;
}

bool Window::keepItsMonitor()
{
    if (m_keepingMonitor)
        return true;
    QWindow* handle = windowHandle();
    QScreen* counted = handle ? handle->screen() : nullptr;
    // While the window manager takes a window in, the server has it for a
    // moment where it will not stay (inside a frame not yet placed, where
    // the window manager put it last): the monitor that holds its middle
    // there is nobody's choice. It keeps the one its place is counted on,
    // and the monitor is read again once the window is on view.
    if (isVisible() && !m_applyingGeometry && !Application::DisplayGone() && m_countedOn && counted != m_countedOn
        && QGuiApplication::screens().contains(m_countedOn.data()) && !OnView(handle)) {
        m_monitorUnread = true;
        m_keepingMonitor = true;
        handle->setScreen(m_countedOn);
        m_keepingMonitor = false;
        return true;
    }
    // A place given by code is counted where its middle lies at that
    // monitor's scale; only a move by the window manager (a drag across the
    // boundary) can leave the window where it fits on neither monitor.
    if (isVisible() && !m_applyingGeometry && !Application::DisplayGone() && KeepsItsMonitor(handle, m_countedOn)) {
        m_keepingMonitor = true;
        handle->setScreen(m_countedOn);
        m_keepingMonitor = false;
        return true;
    }
    m_countedOn = counted;
    return false;
}

void Window::readMonitor()
{
    if (!m_monitorUnread || !isVisible() || m_closing || Application::DisplayGone())
        return;
    QWindow* handle = windowHandle();
    if (!handle || !OnView(handle))
        return;
    m_monitorUnread = false;
    QScreen* monitor = MonitorToCountOn(handle);
    if (monitor && monitor != handle->screen())
        handle->setScreen(monitor); // taken in as any change of monitor (event)
}

QPoint Window::CornerOnDisplay() const { return cornerOnDisplayAt(QPoint(m_left, m_top)); }

QPoint Window::cornerOnDisplayAt(const QPoint& place) const
{
    const QRect frame = frameOnDisplayAt(place);
    return Screen::Counting(frame).ToDisplay(frame.topLeft());
}

QPoint Window::PlaceOnDisplayOf(const Window& other, const Window& scaleOf) const
{
    return placeOnDisplayOf(other, QPoint(other.Left(), other.Top()), scaleOf);
}

QPoint Window::placeOnDisplayOf(const Window& other, const QPoint& otherPlace, const Window& scaleOf) const
{
    // Where no monitor is scaled, Left and Top are the display's pixels
    // wherever a window stands: they are handed over as they are.
    const int count = Seam<ScreenSource>::get().Count();
    bool scaled = false;
    for (int i = 0; i < count; ++i)
        scaled = scaled || !qFuzzyCompare(Screen(i).Scale(), 1.0);
    if (!scaled)
        return otherPlace;
    const QPoint corner = other.cornerOnDisplayAt(otherPlace);
    const QSize size = frameOnDisplay().size();
    Screen on = Screen::Counting(scaleOf.frameOnDisplay());
    if (!on.HoldsMiddleOf(corner, size)) {
        for (int i = 0; i < count; ++i) {
            if (Screen(i).HoldsMiddleOf(corner, size)) {
                on = Screen(i);
                break;
            }
        }
    }
    const QPoint place = on.FromDisplay(corner);
    return QPoint(place.x(), saturated(qint64(place.y()) + menuBarHeight()));
}

void Window::SetLeft(int left)
{
    m_positioned = true;
    if (left == m_left)
        return;
    m_left = left;
    applyGeometry();
    if (m_opened && !m_closing)
        Application::Guard([this] { Event_Moved(); });
}

void Window::SetTop(int top)
{
    m_positioned = true;
    if (top == m_top)
        return;
    m_top = top;
    applyGeometry();
    if (m_opened && !m_closing)
        Application::Guard([this] { Event_Moved(); });
}

void Window::SetSize(int width, int height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    if (!m_positioned) {
        // Until code places it, a window stands centred on the main screen.
        const Screen main(0);
        m_left = main.AvailableLeft() + std::max(0, (main.AvailableWidth() - m_width) / 2);
        m_top = main.AvailableTop() + std::max(0, (main.AvailableHeight() - m_height) / 2);
    }
    applyGeometry();
}

void Window::OpenAtPlaceOf(const Window& other, int left, int top)
{
    const QPoint place = placeOnDisplayOf(other, QPoint(left, top), other);
    SetTop(place.y());
    SetLeft(place.x());
    FitOnScreen();
}

void Window::FitOnScreen()
{
    fitOnScreen();
    m_fittedPlace = QPoint(m_left, m_top);
}

void Window::fitOnScreen()
{
    m_placeMonitors = Screen::Layout();
    m_monitorsAtPlace = m_placeMonitors;
    const std::optional<QMargins> told = Seam<FrameExtentsSource>::get().Extents(*this);
    m_fitPending = !told;
    QMargins decoration;
    const qint64 menuHeight = menuBarHeight();
    // The whole frame in global pixels. A place far beyond every screen is
    // brought nearer first, so that the sums stay in range; it stays beyond
    // every screen, on the same side.
    static constexpr qint64 kFar = qint64(1) << 29;
    const auto near = [](qint64 value) { return int(std::clamp(value, -kFar, kFar)); };
    const auto frameShowing = [&](const QSize& shown) {
        return QRect(near(qint64(m_left) - decoration.left()), near(qint64(m_top) - menuHeight - decoration.top()),
                     near(qint64(shown.width()) + decoration.left() + decoration.right()),
                     near(qint64(shown.height()) + menuHeight + decoration.top() + decoration.bottom()));
    };
    // The monitor that holds most of it, and its decoration in that one's
    // units (a hidden window may still be counted on another monitor).
    Screen on = Screen::Holding(frameShowing(QSize(m_width, m_height)));
    decoration = FrameInUnits(told.value_or(QMargins()), on.Scale());
    const Screen holding = Screen::Holding(frameShowing(QSize(m_width, m_height)));
    if (holding.Index() != on.Index()) {
        on = holding;
        decoration = FrameInUnits(told.value_or(QMargins()), on.Scale());
    }
    const QRect area = on.AvailableArea();
    if (area.isEmpty())
        return;
    // A window larger than the area takes the area and scrolls; one that
    // fits shows all of its content, as ever.
    const QSize shownBefore = shownSize();
    m_room = QSize(std::max(kLeastRoom, area.width() - decoration.left() - decoration.right()),
                   std::max(kLeastRoom, area.height() - decoration.top() - decoration.bottom()));
    if (shownSize() != QSize(m_width, m_height))
        scrollContent(); // first: its bars' thickness counts
    if (shownSize() != shownBefore)
        applyGeometry();
    const QRect frame = frameShowing(shownSize());
    const QPoint fitted = FitWithin(frame, area);
    if (fitted.x() != frame.x())
        SetLeft(fitted.x() + decoration.left());
    if (fitted.y() != frame.y())
        SetTop(int(fitted.y() + menuHeight + decoration.top()));
}

bool Window::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // Taken in the order of the server's events: the toolkit reports the
    // move later, perhaps after a change of the monitors that came next.
    if (IsMoveEvent(eventType, message))
        m_movedAtChanges = MonitorChangesHeard();
    // The window manager has shown or placed a window that came to a
    // monitor of another scale on its way: its size there is set now.
    if (m_scalePending && IsPlacementEvent(eventType, message))
        QMetaObject::invokeMethod(this, [this] { applyScale(); }, Qt::QueuedConnection);
    // The window manager has put on view a window whose monitor changed on
    // its way.
    if (m_monitorUnread && IsPlacementEvent(eventType, message))
        QMetaObject::invokeMethod(this, [this] { readMonitor(); }, Qt::QueuedConnection);
    // The window manager may have put on view a window it was taking in:
    // where it stands is read as the event comes, before any later one
    // (such as the user's first drag) is taken in.
    if (m_placeUnread && IsPlacementEvent(eventType, message))
        takePlaceOnView();
    // The window manager has told the decoration of a window that was fitted
    // on the screen without it: fit it again, once the event is handled.
    if (m_fitPending && IsFrameExtentsEvent(eventType, message)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_fitPending && isVisible() && !m_closing)
                    FitOnScreen();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}

void Window::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (m_applyingGeometry || !isVisible() || !event->spontaneous() || m_closing)
        return;
    // A window the window manager is taking in (shown, and not yet seen on
    // view), or one not on view, is placed by the window manager: where the
    // server has it meanwhile (a place asked for earlier and not yet carried
    // out, a frame not yet placed) is nobody's choice, and taken for one it
    // would put the window there when it is next placed. Where the window
    // stands once on view is read then.
    if (m_placeUnread || !OnView(windowHandle())) {
        m_placeUnread = true;
        return;
    }
    takePlace();
}

std::optional<QPoint> Window::placeMovedTo()
{
    // Where the server has the window now. The toolkit's own count holds
    // the place of the last move it has taken in, which may be one the
    // window only passed through (inside a frame the window manager had not
    // yet placed), and on a scaled monitor it may count the place on another
    // monitor's scale.
    const QPoint place = PlaceOnTheServer(windowHandle()).value_or(geometry().topLeft());
    // Only a move away from where the window was given stands for a new
    // place (a window set beyond the display stands at its edge).
    const QPoint given = frameOnDisplay().topLeft();
    if (place == given) {
        m_askedPlaces.clear(); // carried out
        return std::nullopt;
    }
    // A place the program gave the shown window before the one it has now,
    // or the one it stood at then: the window manager has not yet carried
    // out the last move (it tells of what it did before it took the move in,
    // such as where it put a window it took in while it was fitted again).
    if (std::find(m_askedPlaces.begin(), m_askedPlaces.end(), place) != m_askedPlaces.end())
        return std::nullopt;
    // On a monitor of a fractional scale a place in the program's count
    // falls between two of the server's pixels: the window manager that
    // keeps a window fitted wholly on the monitor moves it by that pixel,
    // which counts back as a step of one. Less than one of the program's
    // pixels is no move anyone chose.
    const QPoint step = place - given;
    const double factor = windowHandle() ? windowHandle()->devicePixelRatio() : 1.0;
    if (std::abs(step.x()) <= 1 && std::abs(step.y()) <= 1 && !qFuzzyCompare(factor, std::round(factor)))
        return std::nullopt;
    return place + QPoint(0, menuBarHeight());
}

void Window::moveTo(const QPoint& content)
{
    noteMoveOnTheMonitors();
    m_left = content.x();
    m_top = content.y();
    m_positioned = true;
    m_askedPlaces.clear();
    // Where it stands now counts as a place it was given: the window manager
    // may still tell of it after the program has moved the window on (sized
    // it for the monitor it came to, fitted it).
    m_appliedPlace = frameOnDisplay().topLeft();
}

void Window::takePlace()
{
    const std::optional<QPoint> content = placeMovedTo();
    if (!content)
        return;
    // The place it was fitted at is kept: a window manager may tell of a
    // place the window only passed through while it carried out the
    // fitting, and the window standing there again stands where fitted.
    moveTo(*content);
    m_fitPending = false; // the user has placed it
    m_takenIn = false;
    if (m_opened)
        Application::Guard([this] { Event_Moved(); });
}

void Window::takePlaceOnView()
{
    if (!m_placeUnread || !isVisible() || m_closing || !OnView(windowHandle()))
        return;
    m_placeUnread = false;
    // Where the window manager put a window it took in is no place the user
    // chose: a window fitted on the screen still stands where the fitting
    // (and the window manager after it) put it.
    if (!StandsWhereFitted()) {
        takePlace();
        m_takenIn = true;
        return;
    }
    m_takenIn = true;
    const std::optional<QPoint> content = placeMovedTo();
    if (!content)
        return;
    moveTo(*content);
    m_fittedPlace = *content;
    if (m_opened)
        Application::Guard([this] { Event_Moved(); });
    // Fitted again where the window manager put it, on the monitor there: it
    // shows all of its content wherever that monitor holds it. A window whose
    // decoration the window manager has yet to tell is fitted once it does.
    if (!m_fitPending && isVisible() && !m_closing)
        FitOnScreen();
}

// ---- title, visibility, closing ---------------------------------------------

QString Window::Title() const { return windowTitle(); }
void Window::SetTitle(const QString& title) { setWindowTitle(title); }

void Window::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        Hide();
}

void Window::Show()
{
    m_visible = true;
    if (!m_opened || m_closing || Application::DisplayGone())
        return; // shown once opened
    const bool hidden = !isVisible();
    if (hidden)
        fitWhereMonitorsChanged();
    applyGeometry();
    // The window manager takes it in: where it puts it is read once it is
    // on view (off X11 nothing tells; the window stands where it is shown).
    if (hidden && ApplicationX11Connection())
        m_placeUnread = true;
    if (m_frame != Frame::Document && !isVisible()) {
        // A dialog stays in front of the window it was opened over.
        Window* over = Front();
        if (over && over != this) {
            winId();
            over->winId();
            if (windowHandle() && over->windowHandle())
                windowHandle()->setTransientParent(over->windowHandle());
        }
    }
    // A hidden window's place is given to the toolkit's own window only as
    // it shows, and the toolkit may still count it on the monitor where
    // the window manager gave it up: the monitor it comes to now is the
    // one its place is counted on, not one it was moved to.
    const bool applying = m_applyingGeometry;
    m_applyingGeometry = true;
    show();
    m_applyingGeometry = applying;
    if (windowHandle())
        m_countedOn = windowHandle()->screen();
    // The offscreen platform (tests) has no stacking to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        raise();
        activateWindow();
    }
    bringToFront();
}

bool Window::whollyOnTheScreens()
{
    const QMargins decoration = FrameInUnits(Seam<FrameExtentsSource>::get().Extents(*this).value_or(QMargins()),
                                             Screen::Counting(frameOnDisplay()).Scale());
    return Screen::AvailableAreasHold(frameOnDisplay().marginsAdded(decoration));
}

void Window::fitWhereMonitorsChanged()
{
    // A hidden window keeps its place, and the monitors may have been
    // switched off, moved or given another mode meanwhile; the place may
    // also be another window's that the window manager moved when its
    // monitor went (a capture window's handed over). Where no monitor holds
    // any of it, or, once the monitors have changed, where part of its
    // title bar or content has come to lie off them, it would come back out
    // of reach (or as little of it as the window manager leaves on view).
    // It is brought wholly onto the nearest monitor instead, as a place
    // kept from a start-up is. A place on monitors as they were when it was
    // taken is the user's, partly off the screen or not, and stays.
    std::vector<QRect> monitors = Screen::Layout();
    if (!Screen::AnyHolds(frameOnDisplay()) || (monitors != m_placeMonitors && !whollyOnTheScreens()))
        FitOnScreen();
    m_monitorsAtPlace = monitors;
    m_placeMonitors = std::move(monitors);
}

void Window::noteMoveOnTheMonitors()
{
    // Called before the window takes its new place. The window manager
    // moves a window also when its monitor went, to where as little as
    // part of its title bar may show: that place is not taken on the new
    // monitors unless the window stood wholly on them before. That move
    // comes from a place the window came to on the monitors as they were;
    // one from a place it already stood at on the monitors as they are now
    // (the user's drag after the window manager's move) is a place chosen
    // on them. A move the server told of before the monitors changed (a
    // drag that ended just before, reported by the toolkit only once it has
    // taken in the change) was made on the monitors as they were, and is
    // not taken on the new ones either.
    if (m_movedAtChanges != MonitorChangesHeard()) {
        // Where it stands now, though, it stands on the monitors as they
        // are: a move from there is made on them.
        m_monitorsAtPlace = Screen::Layout();
        return;
    }
    std::vector<QRect> monitors = Screen::Layout();
    if (monitors != m_placeMonitors && (whollyOnTheScreens() || monitors == m_monitorsAtPlace))
        m_placeMonitors = monitors;
    m_monitorsAtPlace = std::move(monitors);
}

void Window::Hide()
{
    m_visible = false;
    m_fitPending = false;
    m_monitorUnread = false;
    m_placeUnread = false;
    m_takenIn = false;
    m_askedPlaces.clear();
    if (!Application::DisplayGone())
        hide();
}

void Window::bringToFront()
{
    auto& z = zOrder();
    z.erase(std::remove(z.begin(), z.end(), this), z.end());
    z.insert(z.begin(), this);
}

void Window::Close()
{
    if (m_closing)
        return;
    m_closing = true;
    m_fitPending = false;
    const bool wasVisible = m_visible;
    for (Control* c : m_controls) {
        if (auto* timer = dynamic_cast<Timer*>(c))
            timer->Stop();
    }
    // A window whose opening never began (the default window of a failed
    // start-up) has nothing to close; one closed while it opens does.
    if (m_openBegun)
        Application::Guard([this] { Event_Close(); });
    forgetInstance();
    forget(this);
    if (!Application::DisplayGone())
        hide();
    Application::DestroyAfterHandlers(this);

    Application* app = Application::Instance();
    if (app && app->AutoQuit() && !app->QuitRequested() && wasVisible) {
        const auto all = All();
        const bool anyVisible = std::any_of(all.begin(), all.end(), [](Window* w) { return w->Visible(); });
        if (!anyVisible)
            app->Quit();
    }
}

void Window::closeEvent(QCloseEvent* event)
{
    // Closing is the framework's: the window manager's request runs Close(),
    // and a window without a close box refuses it.
    event->ignore();
    if (!m_closeBox || m_closing)
        return;
    Close();
}

// ---- frame ----------------------------------------------------------------------

void Window::applyFlags()
{
    Qt::WindowFlags flags = Qt::CustomizeWindowHint;
    switch (m_frame) {
    case Frame::Document:
        flags |= Qt::Window | Qt::WindowTitleHint;
        break;
    case Frame::MovableModal:
    case Frame::Modal:
        // A modal dialog, too, gets the window manager's dialog frame with
        // its title: a bare box would look drawn into the window behind it,
        // and its title would show nowhere.
        flags |= Qt::Dialog | Qt::WindowTitleHint;
        break;
    }
    if (m_closeBox)
        flags |= Qt::WindowCloseButtonHint;
    if (m_minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (m_zoomBox && m_resizable)
        flags |= Qt::WindowMaximizeButtonHint;
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    setWindowModality(m_frame == Frame::Document ? Qt::NonModal : Qt::ApplicationModal);
    if (wasVisible)
        show();
}

void Window::SetFrame(Frame frame)
{
    m_frame = frame;
    applyFlags();
}

void Window::SetCloseBox(bool on)
{
    m_closeBox = on;
    applyFlags();
}

void Window::SetMinimizeBox(bool on)
{
    m_minimizeBox = on;
    applyFlags();
}

void Window::SetZoomBox(bool on)
{
    m_zoomBox = on;
    applyFlags();
}

void Window::SetResizable(bool on)
{
    m_resizable = on;
    applyFlags();
    applyGeometry();
}

void Window::SetBackdrop(const PicturePtr& picture)
{
    m_backdrop = picture;
    m_content->update();
}

// ---- menus ----------------------------------------------------------------------

void Window::SetMenuBar(::MenuBar* bar)
{
    m_menuBar = bar;
    rebuildMenuBar();
    applyGeometry();
}

void Window::rebuildMenuBar()
{
    if (m_menuBarView) {
        setMenuBar(nullptr);
        delete m_menuBarView;
        m_menuBarView = nullptr;
    }
    if (!m_menuBar) {
        QMainWindow::setMenuWidget(nullptr);
        return;
    }
    m_menuHeightWidth = -1;
    m_menuBarView = new QMenuBar(this);
    m_menuBarView->setNativeMenuBar(false);
    m_menuBarView->installEventFilter(this);
    ::MenuBar* model = m_menuBar;
    for (int i = 0; i < model->Count(); ++i) {
        MenuItem* menu = model->Item(i);
        QMenu* view = new QMenu(m_menuBarView);
        QObject::connect(view, &QMenu::aboutToShow, view, [this, model] {
            bringToFront();
            model->Update();
        });
        QAction* title = menu->makeAction(view);
        m_menuBarView->addAction(title);
    }
    setMenuBar(m_menuBarView);
}

MenuItem* Window::FindMenuItem(const QString& name) const
{
    return m_menuBar ? m_menuBar->FindItem(name) : nullptr;
}

MenuItem& Window::MenuItemNamed(const QString& name) const
{
    MenuItem* item = FindMenuItem(name);
    if (!item)
        throw NilObjectException(QStringLiteral("no menu item named ") + name);
    return *item;
}

void Window::AddMenuHandler(const QString& itemName, std::function<bool()> handler)
{
    m_menuHandlers.Add(itemName, std::move(handler));
}

bool Window::HasMenuHandler(const QString& itemName) const { return m_menuHandlers.Has(itemName); }

bool Window::RunMenuHandler(const QString& itemName) { return m_menuHandlers.Run(itemName); }

// ---- mouse, keys, activation ---------------------------------------------------

std::optional<QPoint> Window::pointerInWindow() const
{
    // The server counts the pointer from the window's own corner, in the
    // display's pixels, and the window is drawn at the scale of the monitor
    // the toolkit counts it on. The pointer's global place and the window's
    // are each converted at the scale of the monitor they lie on: across
    // the boundary of two monitors of different scales their difference
    // would not be the pointer's place in the window.
    QWindow* handle = windowHandle();
    if (!handle || !handle->handle() || !isVisible() || Application::DisplayGone())
        return std::nullopt;
    const std::optional<QPoint> device = MousePositionIn(handle->winId());
    if (!device)
        return std::nullopt;
    const double ratio = handle->devicePixelRatio();
    return QPoint(saturated(qint64(std::floor(device->x() / ratio))), saturated(qint64(std::floor(device->y() / ratio))));
}

int Window::MouseX() const
{
    if (const std::optional<QPoint> inWindow = pointerInWindow())
        return saturated(qint64(inWindow->x()) + scrolledBy().x());
    return saturated(qint64(MousePosition().x()) - frameOnDisplay().x() + scrolledBy().x());
}

int Window::MouseY() const
{
    if (const std::optional<QPoint> inWindow = pointerInWindow())
        return saturated(qint64(inWindow->y()) - menuBarHeight() + scrolledBy().y());
    return saturated(qint64(MousePosition().y()) - frameOnDisplay().y() - menuBarHeight() + scrolledBy().y());
}

void Window::keyPressEvent(QKeyEvent* event)
{
    const QString key = KeyText(event);
    bool handled = false;
    if (m_opened && !m_closing)
        Application::Guard([&] { handled = Event_KeyDown(key); });
    if (handled)
        return;
    PushButton* button = nullptr;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        button = m_defaultButton;
    else if (event->key() == Qt::Key_Escape)
        button = m_cancelButton;
    if (button && button->Enabled() && button->EffectivelyVisible()) {
        button->Push();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool Window::event(QEvent* event)
{
    // A hidden window has not moved: the window manager giving it up (or
    // taking it in) leaves it for a moment where the toolkit counts it on
    // the monitor that holds its middle, whatever scale it has. Taken for
    // a move, its size and place would be counted again at that scale: it
    // is given its own place again when it is next shown.
    if (event->type() == QEvent::ScreenChangeInternal && !m_closing && isVisible() && !keepItsMonitor()) {
        // Once the toolkit has taken in the move that brought the window
        // here (its new place included).
        QMetaObject::invokeMethod(this, [this] { applyScale(); }, Qt::QueuedConnection);
    }
    if (event->type() == QEvent::Show && windowHandle())
        m_countedOn = windowHandle()->screen();
    if (event->type() == QEvent::WindowActivate && m_opened && !m_closing && m_visible) {
        bringToFront();
        if (m_menuBar)
            m_menuBar->Update();
    }
    return QMainWindow::event(event);
}

void Window::setDefaultButton(PushButton* button, bool on)
{
    if (on)
        m_defaultButton = button;
    else if (m_defaultButton == button)
        m_defaultButton = nullptr;
}

void Window::setCancelButton(PushButton* button, bool on)
{
    if (on)
        m_cancelButton = button;
    else if (m_cancelButton == button)
        m_cancelButton = nullptr;
}

// ---- controls, construction --------------------------------------------------------

void Window::registerControl(Control* control) { m_controls.push_back(control); }

Control* Window::ControlNamed(const QString& name, int index) const
{
    for (Control* c : m_controls) {
        if (c->Name() == name && c->Index() == index)
            return c;
    }
    return nullptr;
}

TextField* Window::FocusedTextField() const
{
    QWidget* focus = focusWidget();
    if (!focus || !focus->isVisible() || !focus->isEnabled())
        return nullptr;
    for (Control* c : m_controls) {
        auto* field = dynamic_cast<TextField*>(c);
        if (field && field->Widget() == focus)
            return field;
    }
    return nullptr;
}

void Window::SetTabOrder(const std::vector<RectControl*>& order)
{
    for (size_t i = 1; i < order.size(); ++i) {
        if (order[i - 1]->Widget() && order[i]->Widget())
            QWidget::setTabOrder(order[i - 1]->Widget(), order[i]->Widget());
    }
}

void Window::construct()
{
    m_constructed = true;
    Application::Guard([this] { AddMenuHandlers(); });
    Application* app = Application::Instance();
    if (app && app->HoldingBackOpen())
        return; // the application opens first (Application::Start)
    runOpen();
}

void Window::runOpen()
{
    if (m_opened || m_closing)
        return;
    m_openBegun = true;
    for (size_t i = 0; i < m_controls.size() && !m_closing; ++i) {
        Control* c = m_controls[i];
        if (c->Open)
            Application::Guard(c->Open);
    }
    if (m_closing)
        return;
    Application::Guard([this] { Event_Open(); });
    m_opened = true;
    if (m_visible && !m_closing)
        Show();
}

// ---- the set of windows --------------------------------------------------------------

Window* Window::Front()
{
    for (Window* w : zOrder()) {
        if (w->m_visible && !w->m_closing && w->m_opened)
            return w;
    }
    return nullptr;
}

std::vector<Window*> Window::All() { return allWindows(); }

void Window::DestroyAll()
{
    std::vector<Window*> windows = allWindows();
    for (Window* w : windows) {
        w->m_closing = true;
        w->forgetInstance();
        forget(w);
        delete w;
    }
}
