/*
 * Reads the X11 screen for the capture tool: an error trap that counts protocol errors through a
 * process-wide handler, the main monitor's rectangle through RandR, pictures of any drawable, and
 * the pointer drawn over a picture. X11Screen keeps the display, root window, root rectangle,
 * default visual and depth it read once at construction. Grab tries shared memory first and falls
 * back to XGetImage, both turned into a QImage by X11Pixels. InstallErrorHandlers must run before
 * any trap can count errors.
 */
#include "X11Screen.h"

#include "desktop/X11Pixels.h"

#include <X11/extensions/XShm.h>
#include <algorithm>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// Errors since the last trap was made; constructing any trap resets it, so an enclosing trap loses
// what came before.
int g_errors = 0;

// Returning lets Xlib carry on after a protocol error instead of ending the program as its default
// handler does.
int recordError(Display*, XErrorEvent*)
{
    ++g_errors;
    return 0;
}

// Xlib ends the process if this returns, so it exits at once with status 3, skipping destructors
// and atexit handlers.
int connectionLost(Display*)
{
    std::fputs("screencapture: the connection to the X server was lost\n", stderr);
    std::_Exit(3);
}

} // namespace

// Syncing first makes errors from earlier requests arrive and be counted before the reset, not
// charged to this trap.
X11ErrorTrap::X11ErrorTrap(Display* display) : m_display(display)
{
    XSync(m_display, False);
    g_errors = 0;
}

// The sync makes the server answer every request sent so far; the count is not reset, so a second
// call still reports earlier errors.
bool X11ErrorTrap::Failed()
{
    XSync(m_display, False);
    return g_errors != 0;
}

void X11Screen::InstallErrorHandlers()
{
    XSetErrorHandler(recordError);
    XSetIOErrorHandler(connectionLost);
}

X11Screen::X11Screen(Display* display)
    : m_display(display)
    , m_root(DefaultRootWindow(display))
    , m_rootRect(0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)))
    , m_visual(DefaultVisual(display, DefaultScreen(display)))
    , m_depth(DefaultDepth(display, DefaultScreen(display)))
{
}

QRect X11Screen::PrimaryScreen() const
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // RandR below 1.3 lacks the current-resources and primary-output requests used below; then the
    // whole root stands for the screen.
    if (!XRRQueryExtension(m_display, &eventBase, &errorBase) || !XRRQueryVersion(m_display, &major, &minor)
        || major < 1 || (major == 1 && minor < 3))
        return m_rootRect;
    // Monitors came with 1.5: 1.4 goes straight to the CRTCs, 1.5 or 2.0 asks for monitors first.
    if (major > 1 || minor >= 5) {
        const QRect monitor = primaryMonitor();
        if (!monitor.isEmpty())
            return monitor;
    }
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(m_display, m_root);
    if (!resources)
        return m_rootRect;
    QRect found;
    // An output gives an empty rectangle when it is not connected, has no CRTC, or its CRTC has no
    // size.
    const auto crtcRect = [&](RROutput output) {
        QRect rect;
        XRROutputInfo* info = XRRGetOutputInfo(m_display, resources, output);
        if (info && info->connection == RR_Connected && info->crtc) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_display, resources, info->crtc)) {
                if (crtc->width > 0 && crtc->height > 0)
                    rect = QRect(crtc->x, crtc->y, int(crtc->width), int(crtc->height));
                XRRFreeCrtcInfo(crtc);
            }
        }
        if (info)
            XRRFreeOutputInfo(info);
        return rect;
    };
    if (const RROutput primary = XRRGetOutputPrimary(m_display, m_root))
        found = crtcRect(primary);
    // Without a usable primary output, the first connected output with a lit CRTC is taken.
    for (int i = 0; found.isEmpty() && i < resources->noutput; ++i)
        found = crtcRect(resources->outputs[i]);
    XRRFreeScreenResources(resources);
    // Clipping to the root keeps the rectangle grabbable; nothing left means the whole root.
    found = found.intersected(m_rootRect);
    return found.isEmpty() ? m_rootRect : found;
}

QRect X11Screen::primaryMonitor() const
{
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(m_display, m_root, True, &count);
    if (!monitors)
        return QRect();
    // The one marked primary; else the one that shows the primary output;
    // else the first: the screen the program counts as its main one.
    const RROutput primaryOutput = XRRGetOutputPrimary(m_display, m_root);
    const auto showsPrimaryOutput = [&](const XRRMonitorInfo& m) {
        return primaryOutput != None && std::find(m.outputs, m.outputs + m.noutput, primaryOutput) != m.outputs + m.noutput;
    };
    const XRRMonitorInfo* chosen = nullptr;
    for (int i = 0; !chosen && i < count; ++i) {
        if (monitors[i].primary)
            chosen = &monitors[i];
    }
    for (int i = 0; !chosen && i < count; ++i) {
        if (showsPrimaryOutput(monitors[i]))
            chosen = &monitors[i];
    }
    if (!chosen && count > 0)
        chosen = &monitors[0];
    QRect found = chosen ? QRect(chosen->x, chosen->y, chosen->width, chosen->height) : QRect();
    XRRFreeMonitors(monitors);
    // A monitor wholly off the root comes back empty, and PrimaryScreen then falls back to the
    // CRTCs.
    return found.intersected(m_rootRect);
}

QImage X11Screen::Grab(Drawable drawable, const QRect& rect) const
{
    // An empty rectangle gives a null image before any request is sent.
    if (rect.isEmpty())
        return QImage();
    QImage picture = grabShared(drawable, rect);
    if (!picture.isNull())
        return picture;
    X11ErrorTrap trap(m_display);
    XImage* image = XGetImage(m_display, drawable, rect.x(), rect.y(), unsigned(rect.width()),
                              unsigned(rect.height()), AllPlanes, ZPixmap);
    if (trap.Failed() || !image) {
        if (image)
            XDestroyImage(image);
        return QImage();
    }
    picture = X11Pixels::ToImage(image, m_visual);
    XDestroyImage(image);
    return picture;
}

// Through shared memory when the server offers it: one copy instead of the
// whole picture on the socket.
QImage X11Screen::grabShared(Drawable drawable, const QRect& rect) const
{
    if (!XShmQueryExtension(m_display))
        return QImage();
    XShmSegmentInfo segment {};
    XImage* image = XShmCreateImage(m_display, m_visual, unsigned(m_depth), ZPixmap, nullptr, &segment,
                                    unsigned(rect.width()), unsigned(rect.height()));
    if (!image)
        return QImage();
    // The size is computed in size_t so a large picture's stride times height cannot overflow int.
    segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(image->height), IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(image);
        return QImage();
    }
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    QImage picture;
    // shmat returns (void*)-1 on failure, not null.
    if (segment.shmaddr != reinterpret_cast<char*>(-1)) {
        X11ErrorTrap trap(m_display);
        const bool attached = XShmAttach(m_display, &segment);
        const bool got = attached && !trap.Failed()
            && XShmGetImage(m_display, drawable, image, rect.x(), rect.y(), AllPlanes);
        if (got && !trap.Failed())
            picture = X11Pixels::ToImage(image, m_visual);
        if (attached) {
            XShmDetach(m_display, &segment);
            // The sync makes the server detach before the segment is unmapped below.
            XSync(m_display, False);
        }
        shmdt(segment.shmaddr);
    }
    // Done on every path after shmget, so the segment is freed once all detach.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    // The data is the shared segment, not heap memory, so XDestroyImage must not free it.
    image->data = nullptr;
    XDestroyImage(image);
    return picture;
}

void X11Screen::DrawCursor(QImage* picture, const QPoint& origin) const
{
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(m_display, &eventBase, &errorBase))
        return;
    XFixesCursorImage* cursor = XFixesGetCursorImage(m_display);
    if (!cursor)
        return;
    // The image's pixels are premultiplied ARGB, one to an unsigned long.
    const int left = cursor->x - cursor->xhot - origin.x();
    const int top = cursor->y - cursor->yhot - origin.y();
    for (int cy = 0; cy < cursor->height; ++cy) {
        const int y = top + cy;
        if (y < 0 || y >= picture->height())
            continue;
        QRgb* line = reinterpret_cast<QRgb*>(picture->scanLine(y));
        for (int cx = 0; cx < cursor->width; ++cx) {
            const int x = left + cx;
            if (x < 0 || x >= picture->width())
                continue;
            // Each pixel sits in an unsigned long; only its low 32 bits hold the colour.
            const quint32 argb = quint32(cursor->pixels[size_t(cy) * cursor->width + size_t(cx)]);
            const int alpha = int(argb >> 24);
            if (alpha == 0)
                continue;
            const QRgb under = line[x];
            // Premultiplied "over": alpha 128, cursor 100, below 200 gives 100 + 200·127/255 =
            // 199; the result is opaque.
            const auto blend = [&](int over, int below) { return std::min(255, over + below * (255 - alpha) / 255); };
            line[x] = qRgb(blend(int(argb >> 16 & 0xff), qRed(under)), blend(int(argb >> 8 & 0xff), qGreen(under)),
                           blend(int(argb & 0xff), qBlue(under)));
        }
    }
    XFree(cursor);
}
