// raisewatch PID TIMEOUT_MS PROGRAM [ARGS...]
//
// Times a second launch of a program that runs: covers the running
// program's window (the viewable top-level window whose _NET_WM_PID is PID)
// with a window of its own, starts PROGRAM and waits until the running
// program's window is on top again. Prints "<milliseconds> <exit status>"
// (time from just before the fork to the moment the window is on top; the
// launch's exit status, -1 when a signal ended it), once the launch has
// ended too. Prints "timeout <exit status>" and exits 1 when the window is
// not on top within TIMEOUT_MS, and kills the launch when it has not ended
// by then.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <sys/wait.h>

#include "XWatch.h"

namespace {

long windowPid(Display* dpy, Window w)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success && data) {
        if (format == 32 && count == 1)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// The topmost viewable child of the root for which wanted holds.
Window topmost(Display* dpy, const std::function<bool(Window)>& wanted)
{
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = None;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
        for (unsigned int i = count; i-- > 0 && found == None;) {
            if (isViewable(dpy, children[i]) && wanted(children[i]))
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

Window topWindow(Display* dpy)
{
    return topmost(dpy, [](Window) { return true; });
}

Window windowOf(Display* dpy, long pid)
{
    return topmost(dpy, [dpy, pid](Window w) { return windowPid(dpy, w) == pid; });
}

int statusOf(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1; }

}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: raisewatch PID TIMEOUT_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    const long ownerPid = std::atol(argv[1]);
    const double timeout = std::atof(argv[2]);
    Display* dpy = openDisplay("raisewatch");
    if (!dpy)
        return 2;
    const Window target = windowOf(dpy, ownerPid);
    if (target == None) {
        std::fprintf(stderr, "raisewatch: no window of process %ld\n", ownerPid);
        return 2;
    }

    // A window over the whole screen, on top and focused: the running
    // program's window has to come forward from under it.
    Window root = DefaultRootWindow(dpy);
    Window cover = XCreateSimpleWindow(dpy, root, 0, 0, unsigned(DisplayWidth(dpy, DefaultScreen(dpy))),
                                       unsigned(DisplayHeight(dpy, DefaultScreen(dpy))), 0, 0, 0);
    XSelectInput(dpy, cover, StructureNotifyMask);
    XMapRaised(dpy, cover);
    for (XEvent event; XWindowEvent(dpy, cover, StructureNotifyMask, &event), event.type != MapNotify;) { }
    XSetInputFocus(dpy, cover, RevertToParent, CurrentTime);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);
    if (topWindow(dpy) != cover) {
        std::fprintf(stderr, "raisewatch: the cover is not on top\n");
        return 2;
    }

    const double start = nowMs();
    const pid_t pid = startProgram(dpy, argv + 3, "raisewatch");
    if (pid < 0)
        return 2;

    double raisedAt = -1;
    bool ended = false;
    int wstatus = 0;
    const int fd = ConnectionNumber(dpy);
    while (raisedAt < 0 || !ended) {
        while (raisedAt < 0 && XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == ConfigureNotify && event.xconfigure.window == target && topWindow(dpy) == target)
                raisedAt = nowMs() - start;
        }
        if (!ended && waitpid(pid, &wstatus, WNOHANG) == pid)
            ended = true;
        const double left = timeout - (nowMs() - start);
        if (left <= 0)
            break;
        if (raisedAt < 0 || !ended) {
            // The launch's end is looked for every millisecond: it does not
            // wake this poll.
            pollfd p { fd, POLLIN, 0 };
            poll(&p, 1, ended ? int(left) + 1 : 1);
        }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
    }
    XDestroyWindow(dpy, cover);
    XCloseDisplay(dpy);
    if (raisedAt < 0) {
        std::printf("timeout %d\n", ended ? statusOf(wstatus) : -1);
        return 1;
    }
    std::printf("%.1f %d\n", raisedAt, ended ? statusOf(wstatus) : -1);
    return 0;
}
