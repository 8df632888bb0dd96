// mapwatch TITLE TIMEOUT_MS PROGRAM [ARGS...]
//
// Starts PROGRAM and waits until a top-level window titled exactly TITLE is
// mapped on the display. Prints "<pid> <milliseconds>" (time from just before
// the fork to the moment the titled window is mapped) and leaves the program
// running. Exits 1 with "<pid> timeout" when TIMEOUT_MS passes first.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <set>
#include <string>

#include "XWatch.h"

namespace {

std::string windowTitle(Display* dpy, Window w)
{
    Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success && data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: mapwatch TITLE TIMEOUT_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string wanted = argv[1];
    const double timeout = std::atof(argv[2]);
    Display* dpy = openDisplay("mapwatch");
    if (!dpy)
        return 2;
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const double start = nowMs();
    const pid_t pid = startProgram(dpy, argv + 3, "mapwatch");
    if (pid < 0)
        return 2;

    std::set<Window> watched;
    const int fd = ConnectionNumber(dpy);
    for (;;) {
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            Window w = None;
            if (event.type == CreateNotify) {
                // Follow title changes of every new top-level window.
                XSelectInput(dpy, event.xcreatewindow.window, PropertyChangeMask | StructureNotifyMask);
                watched.insert(event.xcreatewindow.window);
            } else if (event.type == MapNotify) {
                w = event.xmap.window;
            } else if (event.type == PropertyNotify && watched.count(event.xproperty.window)) {
                w = event.xproperty.window;
            }
            if (w != None && isViewable(dpy, w) && windowTitle(dpy, w) == wanted) {
                std::printf("%d %.1f\n", static_cast<int>(pid), nowMs() - start);
                std::fflush(stdout);
                XCloseDisplay(dpy);
                return 0;
            }
        }
        const double left = timeout - (nowMs() - start);
        if (left <= 0)
            break;
        pollfd p { fd, POLLIN, 0 };
        poll(&p, 1, static_cast<int>(left) + 1);
    }
    std::printf("%d timeout\n", static_cast<int>(pid));
    XCloseDisplay(dpy);
    return 1;
}
