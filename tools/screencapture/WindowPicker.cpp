#include "WindowPicker.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <chrono>
#include <optional>
#include <thread>

namespace {

constexpr int kBorder = 4;

// The edges around a window's own area, in pixels.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

unsigned long colorPixel(Display* display, unsigned short red, unsigned short green, unsigned short blue)
{
    XColor color {};
    color.red = red;
    color.green = green;
    color.blue = blue;
    color.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &color))
        return color.pixel;
    return WhitePixel(display, DefaultScreen(display));
}

// Deep enough for every window manager's nesting of frame, wrapper and
// client; the client is never far below its frame.
constexpr int kClientDepth = 6;

// Other programs write these properties: four CARDINALs, each within what
// an X coordinate can be, or nothing.
std::optional<FrameExtents> readExtents(Display* display, Window window, Atom property)
{
    if (property == None)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data)
        != Success)
        return std::nullopt;
    std::optional<FrameExtents> extents;
    if (data && type == XA_CARDINAL && format == 32 && count == 4 && after == 0) {
        // Format 32 comes as longs, whatever their size.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        constexpr unsigned long kLargest = 0x7fff;
        if (values[0] <= kLargest && values[1] <= kLargest && values[2] <= kLargest && values[3] <= kLargest)
            extents = FrameExtents { int(values[0]), int(values[1]), int(values[2]), int(values[3]) };
    }
    if (data)
        XFree(data);
    return extents;
}

bool hasProperty(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &type, &format,
                                         &count, &after, &data)
        == Success;
    if (data)
        XFree(data);
    return read && type != None;
}

// The application's window in a top-level window: the top-level itself or
// the nearest window below it that the window manager marks with WM_STATE.
Window findClient(Display* display, Window topLevel, Atom wmState)
{
    if (wmState == None)
        return 0;
    std::vector<Window> level { topLevel };
    for (int depth = 0; depth < kClientDepth && !level.empty(); ++depth) {
        std::vector<Window> below;
        for (Window window : level) {
            if (hasProperty(display, window, wmState))
                return window;
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
                continue;
            below.insert(below.end(), children, children + count);
            if (children)
                XFree(children);
        }
        level.swap(below);
    }
    return 0;
}

// What the user sees of a top-level window whose whole area on the root is
// outer, with the application's window, the client, at client. The window
// manager's frame window is often larger than the frame it draws (invisible
// borders to resize by, room for a shadow), and a window that draws its own
// frame holds its shadow in its own area. So:
// - the client plus the frame the window manager declares around it
//   (_NET_FRAME_EXTENTS);
// - for a window the window manager does not frame that declares the shadow
//   it draws around itself (_GTK_FRAME_EXTENTS), the client less it;
// - without either, or with values that do not fit the window, outer.
// The result never reaches beyond outer.
QRect visibleWindowRect(const QRect& outer, const QRect& client, const std::optional<FrameExtents>& windowManagerFrame,
                        const std::optional<FrameExtents>& ownShadow)
{
    const bool framed = windowManagerFrame
        && (windowManagerFrame->left || windowManagerFrame->right || windowManagerFrame->top
            || windowManagerFrame->bottom);
    QRect visible;
    if (ownShadow && !framed) {
        visible = client.adjusted(ownShadow->left, ownShadow->top, -ownShadow->right, -ownShadow->bottom);
    } else if (windowManagerFrame) {
        // A window manager that frames a window draws its frame around the
        // client as it is: the frame's edges are the window's.
        visible = client.adjusted(-windowManagerFrame->left, -windowManagerFrame->top, windowManagerFrame->right,
                                   windowManagerFrame->bottom);
    } else {
        return outer;
    }
    // Extents larger than the window turn it inside out (which QRect's
    // intersection would take as the rectangle between the edges).
    if (!visible.isValid())
        return outer;
    visible = visible.intersected(outer);
    return visible.isEmpty() ? outer : visible;
}

} // namespace

QRect WindowPicker::visibleRect(Window topLevel, const QRect& outer) const
{
    Display* display = m_screen.display();
    const Window client = findClient(display, topLevel, m_wmState);
    if (!client)
        return outer;
    XWindowAttributes attributes {};
    int x = 0, y = 0;
    Window child = 0;
    if (!XGetWindowAttributes(display, client, &attributes)
        || !XTranslateCoordinates(display, client, m_screen.root(), 0, 0, &x, &y, &child))
        return outer;
    const int border = attributes.border_width;
    const QRect clientRect(x - border, y - border, attributes.width + 2 * border, attributes.height + 2 * border);
    return visibleWindowRect(outer, clientRect, readExtents(display, client, m_netFrameExtents),
                             readExtents(display, client, m_gtkFrameExtents));
}

void WindowPicker::listWindows()
{
    Display* display = m_screen.display();
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    m_windows.clear();
    // Atoms no program has made yet are on no window.
    m_wmState = XInternAtom(display, "WM_STATE", True);
    m_netFrameExtents = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    m_gtkFrameExtents = XInternAtom(display, "_GTK_FRAME_EXTENTS", True);
    X11ErrorTrap trap(display);
    if (!XQueryTree(display, m_screen.root(), &rootReturn, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes {};
        // A window may vanish between the listing and this query: skip it.
        if (!XGetWindowAttributes(display, children[i], &attributes))
            continue;
        if (attributes.map_state != IsViewable || attributes.c_class != InputOutput)
            continue;
        const QRect outer(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                          attributes.height + 2 * attributes.border_width);
        if (outer.isEmpty())
            continue;
        m_windows.push_back(visibleRect(children[i], outer));
    }
    if (children)
        XFree(children);
    trap.Failed();
}

QRect WindowPicker::targetAt(const QPoint& point) const
{
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        if (it->contains(point)) {
            const QRect onScreen = it->intersected(m_screen.RootRect());
            if (!onScreen.isEmpty())
                return onScreen;
        }
    }
    return m_screen.RootRect();
}

bool WindowPicker::grabInput(QString* error)
{
    Display* display = m_screen.display();
    const Cursor cursor = XCreateFontCursor(display, XC_crosshair);
    // Another program may hold a grab for a moment (a menu closing): retry
    // for a second before giving up.
    int pointer = GrabNotViewable, keyboard = GrabNotViewable;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (pointer != GrabSuccess)
            pointer = XGrabPointer(display, m_screen.root(), False,
                                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                   GrabModeAsync, None, cursor, CurrentTime);
        if (keyboard != GrabSuccess)
            keyboard = XGrabKeyboard(display, m_screen.root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (pointer == GrabSuccess && keyboard == GrabSuccess)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    *error = pointer != GrabSuccess ? QStringLiteral("cannot take the pointer (another program holds it)")
                                    : QStringLiteral("cannot take the keyboard (another program holds it)");
    return false;
}

void WindowPicker::drawHighlight(const QRect& rect)
{
    Display* display = m_screen.display();
    // A light tint over the window, then a solid outline inside its edges.
    XSetFillStyle(display, m_gc, FillStippled);
    XFillRectangle(display, m_overlay, m_gc, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()));
    XSetFillStyle(display, m_gc, FillSolid);
    const int inset = kBorder / 2;
    if (rect.width() > kBorder && rect.height() > kBorder)
        XDrawRectangle(display, m_overlay, m_gc, rect.x() + inset, rect.y() + inset,
                       unsigned(rect.width() - kBorder), unsigned(rect.height() - kBorder));
}

WindowPicker::Outcome WindowPicker::Run(QImage* picture, QString* error)
{
    Display* display = m_screen.display();
    const int screen = DefaultScreen(display);
    const QRect root = m_screen.RootRect();

    // Freeze: the server copies the screen as it is now into a pixmap.
    X11ErrorTrap trap(display);
    const Pixmap frozen = XCreatePixmap(display, m_screen.root(), unsigned(root.width()), unsigned(root.height()),
                                        unsigned(DefaultDepth(display, screen)));
    XGCValues copyValues {};
    copyValues.subwindow_mode = IncludeInferiors;
    const GC copyGc = XCreateGC(display, m_screen.root(), GCSubwindowMode, &copyValues);
    XCopyArea(display, m_screen.root(), frozen, copyGc, 0, 0, unsigned(root.width()), unsigned(root.height()), 0, 0);
    XFreeGC(display, copyGc);
    if (trap.Failed()) {
        XFreePixmap(display, frozen);
        *error = QStringLiteral("cannot copy the screen");
        return Outcome::Failed;
    }
    listWindows();

    if (!grabInput(error)) {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        XFreePixmap(display, frozen);
        return Outcome::Failed;
    }

    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixmap = frozen;
    attributes.event_mask = ExposureMask;
    m_overlay = XCreateWindow(display, m_screen.root(), root.x(), root.y(), unsigned(root.width()),
                              unsigned(root.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    XStoreName(display, m_overlay, "screencapture");
    XClassHint classHint { const_cast<char*>("screencapture"), const_cast<char*>("screencapture") };
    XSetClassHint(display, m_overlay, &classHint);

    static const char stippleBits[] = { 0x01, 0x02 }; // every other pixel, shifted by one a row
    const Pixmap stipple = XCreateBitmapFromData(display, m_overlay, stippleBits, 2, 2);
    XGCValues values {};
    values.foreground = colorPixel(display, 0x2600, 0x8c00, 0xff00);
    values.line_width = kBorder;
    values.stipple = stipple;
    m_gc = XCreateGC(display, m_overlay, GCForeground | GCLineWidth | GCStipple, &values);

    XMapRaised(display, m_overlay);

    const auto pointer = [&] {
        Window rootReturn = 0, childReturn = 0;
        int x = 0, y = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        XQueryPointer(display, m_screen.root(), &rootReturn, &childReturn, &x, &y, &winX, &winY, &mask);
        return QPoint(x, y);
    };
    const auto clear = [&](const QRect& rect) {
        if (!rect.isEmpty())
            XClearArea(display, m_overlay, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()), False);
    };

    QRect current = targetAt(pointer());
    Outcome outcome = Outcome::Cancelled;
    bool running = true;
    // The button that ended the choice; its release is taken too, so that it
    // never reaches the window below.
    unsigned int pressed = 0;
    while (running || pressed) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0 && !current.isEmpty())
                drawHighlight(current);
            break;
        case MotionNotify: {
            if (!running)
                break;
            while (XCheckTypedEvent(display, MotionNotify, &event)) { }
            const QRect target = targetAt(QPoint(event.xmotion.x_root, event.xmotion.y_root));
            if (target != current) {
                clear(current);
                current = target;
                drawHighlight(current);
            }
            break;
        }
        case ButtonPress:
            if (!running)
                break;
            if (event.xbutton.button == Button1) {
                pressed = Button1;
                current = targetAt(QPoint(event.xbutton.x_root, event.xbutton.y_root));
                outcome = Outcome::Picked;
                running = false;
            } else if (event.xbutton.button == Button3) {
                pressed = Button3;
                running = false;
            }
            break;
        case ButtonRelease:
            if (event.xbutton.button == pressed)
                pressed = 0;
            break;
        case KeyPress:
            if (running && XLookupKeysym(&event.xkey, 0) == XK_Escape)
                running = false;
            break;
        default:
            break;
        }
    }

    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    XFreeGC(display, m_gc);
    XFreePixmap(display, stipple);
    XDestroyWindow(display, m_overlay);
    XSync(display, False);

    if (outcome == Outcome::Picked) {
        *picture = m_screen.Grab(frozen, current.translated(-root.topLeft()));
        if (picture->isNull()) {
            *error = QStringLiteral("cannot read the frozen screen");
            outcome = Outcome::Failed;
        }
    }
    XFreePixmap(display, frozen);
    XSync(display, False);
    return outcome;
}
