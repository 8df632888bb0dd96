#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// One running program per user and data folder, as the desktop the program
// was written for gives every application: a launch while the program runs
// brings the running one's front window forward and ends, writing nothing.
//
// The authority is an InstanceLock on the file ".lock" in the data folder,
// so that it holds wherever the folder is (a network file system shared by
// several machines included) and is free again the moment its owner ends,
// however it ends. The "come forward" request travels over an
// InstanceChannel of this machine, named after the user and the folder: a
// socket file in the user's runtime folder ($XDG_RUNTIME_DIR, when it is a
// folder of the user's own that only the user can reach), else a name in
// the abstract namespace.
//
// A launch that finds the lock held asks the owner to come forward. While
// the owner is quitting it waits (up to half a minute) and then owns the
// folder itself; when nobody answers for a few seconds (the owner runs on
// another machine that shares the folder, or it is stopped) it gives up
// with NotAnswering.
class SingleInstance {
public:
    enum class Outcome {
        Owner,         // this process runs the program (also when no lock
                       // could be had at all: it then runs as it always did)
        Forwarded,     // the running program comes forward: end now
        NotAnswering,  // the program runs but does not answer
    };

    // Claims folder (an existing folder, or "" for none) for this process.
    // name: the program's name, part of the channel's name. As the owner,
    // comeForward runs on the main thread for each launch that asked; a
    // QCoreApplication must exist.
    static Outcome Claim(const QString& name, const QString& folder, std::function<void()> comeForward);
    // The owner is ending: launches from now on wait for it to end instead
    // of asking it to come forward.
    static void StopAnswering();
    // Lets the folder go (removes the lock file); at the very end.
    static void Release();

    // The lock file's name in the folder.
    static const QString LockFileName;
    // The channel's name for this user and folder.
    static QByteArray ChannelName(const QString& name, const QString& folder);
    // The channel's address (see InstanceChannel): the name as a socket
    // file in $XDG_RUNTIME_DIR when that is an absolute path to a folder of
    // this user with mode 0700 and the path fits a socket address; else the
    // name itself, in the abstract namespace.
    static QByteArray ChannelAddress(const QString& name, const QString& folder);
};
