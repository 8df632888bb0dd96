#include "framework/QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = { SIGTERM, SIGHUP, SIGINT };

int g_pipe[2] = { -1, -1 };
bool g_catching = false;
// Which of kSignals the process was started ignoring, once known.
bool g_startKnown = false;
bool g_ignoredAtStart[sizeof kSignals / sizeof kSignals[0]] = {};

extern "C" void onQuitSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// The first signal waiting in the pipe (0 for none); empties the pipe.
int takeSignal()
{
    int first = 0;
    unsigned char buffer[64];
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], buffer, sizeof buffer);
        if (n > 0) {
            if (first == 0)
                first = buffer[0];
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return first;
    }
}

}

void QuitSignals::Handle(void (*handler)(int))
{
    for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        if (!g_startKnown) {
            struct sigaction current = {};
            g_ignoredAtStart[i] = ::sigaction(kSignals[i], nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
        }
        if (g_ignoredAtStart[i])
            continue;
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, nullptr);
    }
    g_startKnown = true;
}

void QuitSignals::Catch()
{
    if (g_catching)
        return;
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    Handle(onQuitSignal);
    g_catching = true;
}

int QuitSignals::ReadEnd() { return g_pipe[0]; }

bool QuitSignals::Drain()
{
    return g_pipe[0] >= 0 && takeSignal() != 0;
}

bool QuitSignals::EndAtOnce()
{
    if (!g_catching)
        return false;
    Handle(SIG_DFL);
    g_catching = false;
    // One that came before ends the process now, by its default action
    // again, as the one that comes from now on does.
    if (const int signalNumber = takeSignal()) {
        ::raise(signalNumber);
        ::_exit(128 + signalNumber);
    }
    return true;
}
