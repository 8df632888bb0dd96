#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "framework/MenuHandlers.h"
#include "framework/Picture.h"

class Control;
class RectControl;
class MenuBar;
class MenuItem;
class PushButton;
class QMenuBar;
class QScreen;
class QScrollArea;
class TextField;

// A window of the program. Each window class has one implicit instance and
// derives from ImplicitWindow<itself> (below):
//
//   class Window1a : public ImplicitWindow<Window1a> {
//   public:
//       TextField DestField1;
//       PushButton OkayButton1;
//       Timer Timer1;
//       Window1a();                       // Layout + CreateControls
//   protected:
//       void AddMenuHandlers() override;  // AddMenuHandler("FileClose", ...)
//       void Event_Open() override;
//       void Event_Close() override;
//       bool Event_KeyDown(const QString& key) override;
//       void Event_EnableMenuItems() override;
//   };
//
//   Window1a::Window1a()
//   {
//       SetSize(290, 380); SetFrame(Frame::Document); SetMinimizeBox(false);
//       SetMenuBar(&MenuBar1::instance());
//       DestField1.Create(this, "DestField1", 20, 40, 250, 22);
//       OkayButton1.Create(this, "OkayButton1", 107, 340, 76, 20);
//       OkayButton1.SetCaption("Start");
//       OkayButton1.Action = [this] { OkayButton1_Action(); };
//       Timer1.Create(this, "Timer1"); Timer1.SetPeriod(250);
//       Timer1.Action = [this] { Timer1_Action(); };
//   }
//
// Window1a::instance() returns the live window (shown or hidden) or builds
// one: the constructor (design properties, controls, handlers hooked), then
// AddMenuHandlers, then every control's Open handler in creation order, then
// Event_Open, then the window is shown when its Visible flag is still on.
// Close() runs Event_Close once (also while the window opens); from then on
// instance() builds a new one. The closed window is destroyed once every
// running handler has returned.
//
// Geometry: Left/Top are the global position of the content area's top-left
// corner (below the window's own menu bar) and read back exactly as set,
// shown or hidden. The display is given them only as far as it can hold
// them (X11 keeps places in 16 bits): a window set beyond stands at the edge
// of that range instead, its Left/Top unchanged. Width/Height are the content area's size, also
// where a small screen shows only part of it (see FitOnScreen). Control
// coordinates are content-area coordinates.
class Window : public QMainWindow {
public:
    // Document: a window of its own. MovableModal and Modal: a modal dialog
    // in front of the window it opens over, framed and titled alike here
    // (the window manager lets the user move any titled window).
    enum class Frame { Document, MovableModal, Modal };

    Window();
    ~Window() override;

    // Window events; the default handlers do nothing.
    virtual void Event_Open() { }
    virtual void Event_Close() { }
    virtual void Event_EnableMenuItems() { }
    // key: the key's text (chr(13) Return, chr(27) Escape, chr(9) Tab,
    // chr(8) Backspace, chr(127) Delete, chr(28)..chr(31) left, right, up,
    // down; otherwise the typed character). True: the key was handled.
    virtual bool Event_KeyDown(const QString& key) { return false; }
    // After every move, by the user or by code (Left/Top set to a new value),
    // once the window has opened.
    virtual void Event_Moved() { }

    // Position and size.
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int left);
    void SetTop(int top);
    void SetSize(int width, int height);
    // Moves the window just enough that its whole frame (the window
    // manager's decoration and the window's own menu bar included) stands
    // within the available area of the screen it is on. A window whose frame
    // is wider or taller than that area takes the area and shows its content
    // with scroll bars (the mouse wheel scrolls it), so that every control
    // stays within reach; Width/Height still read the content's size, and
    // Left/Top the place of the part shown, below the menu bar. A window
    // that fits has no scroll bars. Left/Top then read the new place (a move
    // of an opened window is reported by Event_Moved). The decoration is
    // asked of the window manager before the window is shown, so that it
    // opens in place; where the window manager can only tell once the window
    // is on the screen, the window is fitted again then.
    void FitOnScreen();

    // Where the window's own area (its menu bar's top-left corner) stands on
    // the display, in the display's pixels.
    QPoint CornerOnDisplay() const;
    // The Left and Top that put this window's own area's top-left corner
    // where other's stands on the display. Where a monitor is scaled, Left
    // and Top count a window's place on the monitor that holds its middle,
    // so the same numbers put windows of different widths at different
    // places. They are counted on the monitor scaleOf is counted on where
    // this window's middle then lies over it at its scale, else on one where
    // it does (else still on scaleOf's). Where no monitor is scaled: other's
    // Left and Top.
    QPoint PlaceOnDisplayOf(const Window& other, const Window& scaleOf) const;
    // Opens in other's place: Top, then Left, become the numbers that put
    // this window's own area's top-left corner on the display where left
    // and top put other's (counted as PlaceOnDisplayOf counts them, at
    // other's scale where this window's middle lies over its monitor), and
    // the window is then moved just as far as it takes to stand wholly on
    // one monitor (FitOnScreen). A window wider or taller than other would
    // otherwise stand, at the same numbers, where its middle lies: on a
    // monitor of another scale, at a place that scale counts anew.
    void OpenAtPlaceOf(const Window& other, int left, int top);
    // Whether the window stands where the last FitOnScreen left it, or
    // where the window manager then put it as it took it in: neither the
    // user, nor code has moved it since, nor the window manager once it was
    // on view (or it has come back there).
    bool StandsWhereFitted() const { return m_fittedPlace == QPoint(m_left, m_top); }

    QString Title() const;
    void SetTitle(const QString& title);

    // The window's own visibility flag. Setting it while the window is being
    // built decides whether it is shown once opened.
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // Shows the window and brings it to the front; never re-opens it. A
    // hidden window is fitted on the screen first (FitOnScreen) where no
    // screen holds any part of it, and where the monitors have changed
    // since its place was taken (shown, fitted or moved there) and its
    // frame no longer stands wholly on them; elsewhere it keeps its place,
    // also one partly off the screen.
    void Show();
    void Hide();
    // Closes the window: Event_Close runs once, the implicit instance is
    // forgotten at once, the window disappears and is destroyed once every
    // running handler has returned. A second Close (also from Event_Close)
    // does nothing.
    void Close();
    bool Closing() const { return m_closing; }
    // True once the window's Event_Open has run.
    bool IsOpened() const { return m_opened; }

    // Frame and title-bar buttons (design properties, set in the constructor).
    Frame WindowFrame() const { return m_frame; }
    void SetFrame(Frame frame);
    // Without a close box the window manager cannot close the window.
    bool CloseBox() const { return m_closeBox; }
    void SetCloseBox(bool on);
    void SetMinimizeBox(bool on);
    void SetZoomBox(bool on);
    void SetResizable(bool on);

    // The backdrop picture, drawn at the content area's top-left, unscaled.
    PicturePtr Backdrop() const { return m_backdrop; }
    void SetBackdrop(const PicturePtr& picture);

    // The menu bar shown inside this window (none: no menu bar).
    ::MenuBar* MenuBar() const { return m_menuBar; }
    void SetMenuBar(::MenuBar* bar);
    // The item of this window's menu bar with that Name (searched through
    // all menus); nullptr when there is none or the window has no bar.
    MenuItem* FindMenuItem(const QString& name) const;
    // The same, raising NilObjectException when it does not exist.
    MenuItem& MenuItemNamed(const QString& name) const;

    // Menu handlers of this window, by item Name; true = handled.
    void AddMenuHandler(const QString& itemName, std::function<bool()> handler);
    bool HasMenuHandler(const QString& itemName) const;
    bool RunMenuHandler(const QString& itemName);

    // The pointer position relative to the content area's top-left as it
    // stands on the display (through the mouse seam); negative left of or
    // above it.
    int MouseX() const;
    int MouseY() const;

    // The controls in creation order, and lookup by name (and index for
    // control arrays); nullptr when there is none.
    const std::vector<Control*>& Controls() const { return m_controls; }
    Control* ControlNamed(const QString& name, int index = -1) const;

    // The text field of this window that has the keyboard focus (or had it
    // last, while another window is active); nullptr when the focus is on
    // no text field.
    TextField* FocusedTextField() const;

    // Tab moves the focus through these controls in this order (a control
    // that is no tab stop is passed over); when they are the window's only
    // tab stops, the last leads back to the first.
    void SetTabOrder(const std::vector<RectControl*>& order);

    // The widget that holds the controls (the content area).
    QWidget* Content() const { return m_content; }

    // The window in front: the visible window shown or activated last.
    static Window* Front();
    // Every live window, oldest first.
    static std::vector<Window*> All();
    // Destroys every live window at once without running any event (for the
    // end of the program and for tests).
    static void DestroyAll();

    // Framework internals.
    void registerControl(Control* control);
    void construct();       // AddMenuHandlers, then the opening unless held back
    void runOpen();         // controls' Open handlers, Event_Open, show
    void setDefaultButton(PushButton* button, bool on);
    void setCancelButton(PushButton* button, bool on);
    void bringToFront();

protected:
    // Registers the window's menu handlers; runs once while it is built.
    virtual void AddMenuHandlers() { }
    // Forgets the implicit instance (ImplicitWindow does this).
    virtual void forgetInstance() { }

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Takes where the server has the window as its place, when that is
    // not where it was given one: the user or the window manager moved it.
    void takePlace();
    // Once the window manager has put a window it took in (or moved while
    // not on view) on view: takes where it stands. A window that stood where
    // fitted still does, fitted again there.
    void takePlaceOnView();
    bool event(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFlags();
    void applyGeometry();
    // Sets the window's size again once it has come to a monitor of another
    // scale.
    void applyScale();
    // Whether the window has its size at the scale of the monitor the
    // toolkit counts it on.
    bool hasItsScale() const;
    // After the toolkit has come to count the shown window on another
    // monitor: true when it was given back the one it had, because at the
    // new one's scale its middle would lie over the old one again (or when
    // this is that giving back).
    bool keepItsMonitor();
    // Once the window is on view: counts it on the monitor where it stands,
    // where a change of monitor came while it was being taken in.
    void readMonitor();
    // FitOnScreen's moving.
    void fitOnScreen();
    int menuBarHeight() const;
    // The part of the content area the window shows: all of it, unless the
    // screen leaves less room (m_room), then what fits there with the
    // scroll bars it needs.
    QSize shownSize() const;
    // Puts the content area into a scroll area (once; it stays).
    void scrollContent();
    // How far the content is scrolled: the shown part's top-left in
    // content coordinates.
    QPoint scrolledBy() const;
    // The window's own area (menu bar and content) as the display is given
    // it: Left/Top moved, where they lie beyond, into what the display can
    // hold.
    QRect frameOnDisplay() const;
    // The same, were Left and Top place.
    QRect frameOnDisplayAt(const QPoint& place) const;
    // Where the window's own area would stand on the display, in its
    // pixels, were Left and Top place.
    QPoint cornerOnDisplayAt(const QPoint& place) const;
    // PlaceOnDisplayOf, other given Left and Top otherPlace.
    QPoint placeOnDisplayOf(const Window& other, const QPoint& otherPlace, const Window& scaleOf) const;
    // The pointer's place from the window's own top-left corner (its menu
    // bar's), in the window's units, as the display server counts it; none
    // where it does not (off X11, a window not shown).
    std::optional<QPoint> pointerInWindow() const;
    void rebuildMenuBar();
    // Whether the whole frame (the window manager's decoration, the menu
    // bar, the content shown) stands within the screens' available areas
    // at the window's place.
    bool whollyOnTheScreens();
    // Before a hidden window shows: fits it where the monitors have left
    // its place out of reach, and takes the monitors as they are now as
    // those of its place.
    void fitWhereMonitorsChanged();
    // A move the window manager reports (the user's drag, or its own move
    // after a monitor change): a place that stood wholly on the monitors
    // as they are now is left on them, so the new one is taken on them;
    // unless the server told of the move before they changed.
    void noteMoveOnTheMonitors();
    // Where the server has the window's own area, in the program's count,
    // when that is a move: not where the window was given its place, nor a
    // place the program gave it before (or it stood at then) that the window
    // manager tells of only now, nor a step of less than one of the
    // program's pixels on a monitor of a fractional scale. The content
    // area's top-left corner there.
    std::optional<QPoint> placeMovedTo();
    // Takes content as the content area's place, moved there by another.
    void moveTo(const QPoint& content);

    QWidget* m_content = nullptr;
    // Around m_content once the window has been shown smaller than it.
    QScrollArea* m_scroller = nullptr;
    // The most room the screen's available area leaves the window's own
    // area (menu bar and content), from the last fitting; empty: no limit.
    QSize m_room;
    ::MenuBar* m_menuBar = nullptr;
    QMenuBar* m_menuBarView = nullptr;
    // The menu bar's height for the width it was worked out for (-1: none
    // yet); the pointer is sampled ten times a second against it.
    mutable int m_menuHeight = 0;
    mutable int m_menuHeightWidth = -1;
    std::vector<Control*> m_controls;
    MenuHandlers m_menuHandlers;
    PicturePtr m_backdrop;
    PushButton* m_defaultButton = nullptr;
    PushButton* m_cancelButton = nullptr;
    Frame m_frame = Frame::Document;
    int m_left = 0;
    int m_top = 0;
    int m_width = 300;
    int m_height = 300;
    bool m_visible = true;
    bool m_closeBox = true;
    bool m_minimizeBox = true;
    bool m_zoomBox = true;
    bool m_resizable = false;
    bool m_constructed = false;
    bool m_openBegun = false;
    bool m_opened = false;
    bool m_closing = false;
    bool m_positioned = false;
    bool m_applyingGeometry = false;
    bool m_scalePending = false; // a monitor's scale to take once the window is placed
    // The monitor the toolkit counts the window on, as last taken.
    QPointer<QScreen> m_countedOn;
    bool m_keepingMonitor = false;
    // The toolkit came to count the window on another monitor while the
    // window manager was taking it in: the monitor is chosen once it is on
    // view.
    bool m_monitorUnread = false;
    // Fitted on the screen before the window manager could tell its
    // decoration: fitted again once it does.
    bool m_fitPending = false;
    // The monitors (Screen::Layout) when the window's place was taken: when
    // it was shown, fitted, or moved from a place wholly on them.
    std::vector<QRect> m_placeMonitors;
    // The changes of the monitors heard of (MonitorChangesHeard) when the
    // X server last told of a move or resize of the window.
    quint64 m_movedAtChanges = 0;
    // The monitors when the window came to the place it has: shown, fitted
    // or moved there (none: reached on monitors as they were before).
    std::vector<QRect> m_monitorsAtPlace;
    // Shown (the window manager takes it in), or moved while not on view:
    // its place is read once it is on view.
    bool m_placeUnread = false;
    // Where applyGeometry put the window's own area last, and the places it
    // gave it while shown (with those it stood at then) that the window
    // manager has not yet been seen to carry out.
    QPoint m_appliedPlace;
    std::vector<QPoint> m_askedPlaces;
    // Where the window manager put the window as it took it in, nobody has
    // moved it since.
    bool m_takenIn = false;
    // Where the last FitOnScreen left the window (none: not fitted).
    std::optional<QPoint> m_fittedPlace;
};

// The implicit instance of a window class T (T derives from
// ImplicitWindow<T>).
template <class T>
class ImplicitWindow : public Window {
public:
    // The live window, or a new one built and opened.
    static T& instance()
    {
        if (T* live = slot())
            return *live;
        T* window = new T();
        slot() = window;
        window->construct();
        // A window closed while it opened is given back all the same (closed,
        // destroyed after the handler); the next reference builds a new one.
        return *window;
    }
    // True when a live window exists; never builds one.
    static bool HasInstance() { return slot() != nullptr; }
    // The live window or nullptr; never builds one.
    static T* LiveInstance() { return slot(); }

protected:
    ~ImplicitWindow() override
    {
        if (static_cast<Window*>(slot()) == static_cast<Window*>(this))
            slot() = nullptr;
    }
    void forgetInstance() override
    {
        if (static_cast<Window*>(slot()) == static_cast<Window*>(this))
            slot() = nullptr;
    }

private:
    static T*& slot()
    {
        static T* live = nullptr;
        return live;
    }
};
