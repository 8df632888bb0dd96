#pragma once

// The X session manager's connection (XSMP over ICE), which Qt opens when
// the session has a manager (SESSION_MANAGER) and reads in its event loop.
//
// Code that blocks the event loop while it waits for something that can
// take long (the synchronous shell waiting for a capture) reads what the
// session manager sent meanwhile itself, so that a request to save or to end
// is answered at once, as Qt would answer it in its loop: Qt's own handling
// runs (commitDataRequest and saveStateRequest, the quit event on the
// session's end).
class SessionConnection {
public:
    // Learns of the connection from now on (it is open already, or opens
    // later). Call on the main thread once the QGuiApplication exists.
    static void Watch();
    // Forgets it (the application object goes).
    static void Unwatch();
    // Handles each message that is waiting on the connection; returns at
    // once when none is (never blocks). Main thread only.
    static void ReadWaiting();
};
