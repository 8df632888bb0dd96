#pragma once

// SIGTERM, SIGHUP and SIGINT (`kill`, a closed terminal, Ctrl+C, the session
// ending) quit the program the way File > Quit does, instead of ending the
// process on the spot.
//
// The signal handler itself only writes the signal's number into a pipe
// (the one thing it may safely do); the application reads the pipe in its
// event loop and carries out the quit there. A signal that the process was
// started ignoring (nohup, a background job) stays ignored.
class QuitSignals {
public:
    // Catches the signals from now on. Call once, early (before the
    // QApplication is made), so that a signal arriving while the program
    // starts waits in the pipe until the event loop runs; again after
    // EndAtOnce to catch them once more.
    static void Catch();
    // The pipe's reading end (non-blocking), or -1 before Catch().
    static int ReadEnd();
    // Empties the pipe; true when a signal had arrived.
    static bool Drain();
    // For a process that has nothing to finish (a launch that only waits for
    // the running program or says that it does not answer): from now on the
    // signals end it at once, as they would if nobody caught them, and one
    // that has come already ends it now. True when they were caught until
    // now; nothing changes when they were not.
    static bool EndAtOnce();

    // The one rule for every process of the program's: sets handler (or
    // SIG_DFL) for SIGTERM, SIGHUP and SIGINT, except for a signal the
    // process was started ignoring, which stays ignored. The first call
    // learns which those are: make it before anything else changes these
    // signals, and before any thread exists.
    static void Handle(void (*handler)(int));
};
