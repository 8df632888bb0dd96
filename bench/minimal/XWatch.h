#pragma once

// What the watchers of the benches share: the clock, X errors ignored,
// whether a window is viewable, and a program started in a session of its
// own with its output dropped.
#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

inline double nowMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1.0e6;
}

inline int ignoreErrors(Display*, XErrorEvent*) { return 0; }

inline bool isViewable(Display* dpy, Window w)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes(dpy, w, &attributes) && attributes.map_state == IsViewable;
}

// The display, with its errors ignored (windows come and go while they are
// looked at); none, after saying so, when it cannot be opened.
inline Display* openDisplay(const char* watcher)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "%s: cannot open the display\n", watcher);
        return nullptr;
    }
    XSetErrorHandler(ignoreErrors);
    return dpy;
}

// Starts argv[0] with argv; -1 when it cannot fork. The child only drops
// the display's socket: closing the display there would speak on the
// caller's connection.
inline pid_t startProgram(Display* dpy, char** argv, const char* watcher)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    close(ConnectionNumber(dpy));
    setsid();
    // The program's output must not hold the caller's pipe open.
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        dup2(devnull, STDOUT_FILENO);
        close(devnull);
    }
    execvp(argv[0], argv);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", watcher, argv[0], std::strerror(errno));
    _exit(127);
}
