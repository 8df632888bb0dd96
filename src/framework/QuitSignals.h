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
    // starts waits in the pipe until the event loop runs.
    static void Catch();
    // The pipe's reading end (non-blocking), or -1 before Catch().
    static int ReadEnd();
    // Empties the pipe; true when a signal had arrived.
    static bool Drain();
};
