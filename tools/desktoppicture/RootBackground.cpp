/*
 * Reads and changes what the X server's root window shows. The constructor opens the display
 * connection that every method uses; when it could not be opened, each method returns nothing or
 * does nothing. BackgroundPicture follows the pixmap id in _XROOTPMAP_ID to the pixmap's size and
 * pixels. Digest turns those pixels into a comparable text. Text, SetText and Remove handle
 * UTF8_STRING properties of the root window. ResetBackground frees a setter's kept pixmap and
 * clears both pixmap properties. Each change is synced before returning, so the server has it when
 * the call ends.
 */
#include "RootBackground.h"

#include "desktop/X11Pixels.h"

#include <QCryptographicHash>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A property holding one pixmap id; none when it is not set.
std::optional<unsigned long> pixmapProperty(Display* display, Window root, Atom name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Asks for one 32-bit item of type PIXMAP. With format 32, Xlib hands each item to the client
    // as a long, which is why it is read below as an unsigned long.
    if (XGetWindowProperty(display, root, name, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) != Success)
        return std::nullopt;
    std::optional<unsigned long> id;
    // A property of another type, width or length gives no id, as an unset one does.
    if (data && type == XA_PIXMAP && format == 32 && count == 1)
        id = *reinterpret_cast<unsigned long*>(data);
    // The buffer is freed whether or not its value was taken.
    if (data)
        XFree(data);
    return id;
}

// Returning 0 lets Xlib go on after an error. The handler is set for the whole process, not only
// this display.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}

RootBackground::RootBackground(const QByteArray& display)
{
    m_display = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (m_display) {
        m_root = DefaultRootWindow(m_display);
        // A pixmap that went away with its owner gives errors, not an exit.
        XSetErrorHandler(ignoreErrors);
    }
}

RootBackground::~RootBackground()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long RootBackground::atom(const char* name) const { return XInternAtom(m_display, name, False); }

std::optional<unsigned long> RootBackground::BackgroundPixmap() const
{
    if (!m_display)
        return std::nullopt;
    std::optional<unsigned long> id = pixmapProperty(m_display, m_root, atom("_XROOTPMAP_ID"));
    // A property holding None (0) counts as no pixmap at all.
    if (id && *id == None)
        return std::nullopt;
    return id;
}

QImage RootBackground::BackgroundPicture() const
{
    const std::optional<unsigned long> pixmap = BackgroundPixmap();
    if (!pixmap)
        return QImage();
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    // A pixmap freed since its id was published makes XGetGeometry fail; the handler swallows the
    // error, and a null image follows.
    if (!XGetGeometry(m_display, *pixmap, &root, &x, &y, &width, &height, &border, &depth) || width == 0 || height == 0)
        return QImage();
    // The whole pixmap is read from its origin, all planes, as ZPixmap.
    XImage* pixels = XGetImage(m_display, *pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!pixels)
        return QImage();
    // The pixels are read with the default screen's visual.
    const QImage image = X11Pixels::ToImage(pixels, DefaultVisual(m_display, DefaultScreen(m_display)));
    XDestroyImage(pixels);
    return image;
}

QString RootBackground::Digest(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // Any format becomes RGB32, 4 bytes a pixel, so equal pixels hash equally.
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    // The size goes first so that equal bytes in other shapes differ. A 1920x1080 picture hashes
    // "1920x1080 " and then 1080 lines of 7680 bytes each.
    hash.addData(QByteArray::number(pixels.width()) + 'x' + QByteArray::number(pixels.height()) + ' ');
    // Line by line: a line's padding is no pixel.
    for (int y = 0; y < pixels.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(pixels.constScanLine(y)), qsizetype(pixels.width()) * 4));
    // A 32-byte Blake2b result becomes 64 hex characters.
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray RootBackground::Text(const char* property) const
{
    if (!m_display)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QByteArray out;
    // Reads at most 1<<20 32-bit units (4 MiB). Only 8-bit data is taken; for it, count is the
    // number of bytes.
    if (XGetWindowProperty(m_display, m_root, atom(property), 0, 1 << 20, False, atom("UTF8_STRING"), &type, &format,
            &count, &after, &data)
            == Success
        && data && format == 8)
        out = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count));
    if (data)
        XFree(data);
    return out;
}

void RootBackground::SetText(const char* property, const QByteArray& text)
{
    if (!m_display)
        return;
    // Replaces the whole value. With format 8, the count given is the number of bytes.
    XChangeProperty(m_display, m_root, atom(property), atom("UTF8_STRING"), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(text.constData()), int(text.size()));
    // Waits until the server has applied the change.
    XSync(m_display, False);
}

void RootBackground::Remove(const char* property)
{
    if (!m_display)
        return;
    XDeleteProperty(m_display, m_root, atom(property));
    XSync(m_display, False);
}

void RootBackground::ResetBackground()
{
    if (!m_display)
        return;
    // Setters keep their pixmap on the server after they end and publish
    // its id here, so that the next setter can free it.
    if (const std::optional<unsigned long> kept = pixmapProperty(m_display, m_root, atom("ESETROOT_PMAP_ID")))
        XKillClient(m_display, *kept);
    // Both ids go, so no later reader or setter finds the freed pixmap.
    XDeleteProperty(m_display, m_root, atom("_XROOTPMAP_ID"));
    XDeleteProperty(m_display, m_root, atom("ESETROOT_PMAP_ID"));
    // None on the root window stands for the server's own background.
    XSetWindowBackgroundPixmap(m_display, m_root, None);
    // Repaints the root with the new background.
    XClearWindow(m_display, m_root);
    XSync(m_display, False);
}
