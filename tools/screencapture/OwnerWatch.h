#pragma once

// Ends the tool as soon as the program that started it has ended.
//
// The program puts its process id into the environment (kToolOwnerVariable)
// of the commands it runs. The tool may run under a shell of the program's
// (which may or may not have replaced itself with the tool), so the owner is
// any process above the tool, not necessarily its parent. A thread of the
// tool's own waits for the owner to end and then ends the tool at once, with
// status 1 (cancelled): whatever the tool waits for then (the delay, the
// user's window pick, the desktop portal), it writes nothing, and the X
// server drops its grabs and its overlay as the connection closes.
//
// Without the variable (the tool run by hand) nothing is watched.
//
// A request to end (SIGTERM, SIGHUP, SIGINT: the program quits and ends the
// capture it waits for, the terminal goes) ends the tool the same way, once
// CatchEndSignals has run.
namespace OwnerWatch {

// From now on SIGTERM, SIGHUP and SIGINT end the tool at once with status 1
// (cancelled), writing nothing; one that comes while the file is being
// written waits until it is complete, and the tool then ends as it would
// have. A signal the tool was started ignoring stays ignored, as in the
// program. Call first thing, before any thread exists.
void CatchEndSignals();

// Starts watching. False when the owner named in the environment has ended
// already: the tool must then end at once, writing nothing.
bool Start();

// Called just before the file is written. False when the owner has ended
// meanwhile: the tool must then end without writing. From a true answer on
// the watch no longer ends the tool, so a file being written is finished
// and never left half done.
bool BeginWrite();

}
