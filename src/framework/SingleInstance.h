#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// One running program per user and data folder, as the desktop the program
// was written for gives every application: a launch while the program runs
// brings the running one's front window forward and ends, writing nothing.
//
// The authority is an InstanceLock on the data folder (a lock on a private
// folder of its own in it, ".lock.d", which nothing done to the files in it
// can lose and no other user can hold, and a lock on its file ".lock" for
// owners on other machines that share the folder), so
// that it holds wherever the folder is and is free again the moment its
// owner ends, however it ends. The "come forward" request travels over an
// InstanceChannel of this machine that no other user can take: a socket
// file in the owner's runtime folder ($XDG_RUNTIME_DIR, when it is a folder
// of the user's own that only the user can reach), and a secret name in the
// abstract namespace, made at random for each owner, which no removal of a
// file can take away. The owner records both addresses in the lock file,
// which only the user can read and which the lock keeps at its place while
// the owner runs, and every launch reads them there, so that it reaches the
// owner whatever its own environment (another runtime folder, or none: a
// launch from su, ssh or a script). Both ends of the channel check that the
// other is of this user.
//
// A launch that finds the lock held asks the owner to come forward, before
// it looks whether the lock is a program's at all (only other users may
// hold the folder's lock; see InstanceLock), which takes longer. While
// the owner is quitting it waits (up to half a minute) and then owns the
// folder itself; when nobody answers for a few seconds (the owner runs on
// another machine that shares the folder, or it is stopped) it gives up
// with NotAnswering. As long as it only waits (and after Claim, unless it
// became the owner), SIGTERM, SIGHUP and SIGINT end it at once: see
// QuitSignals::EndAtOnce.
class SingleInstance {
public:
    enum class Outcome {
        Owner,         // this process runs the program
        Forwarded,     // the running program comes forward: end now
        NotAnswering,  // the program runs but does not answer
        Unchecked,     // no lock can be had here (see UncheckedReason): the
                       // program may or may not run already
        Refused,       // the folder, or the link at its name, is another
                       // user's: it is not this user's to keep
    };

    // Claims folder (an existing folder, or "" for none) for this process;
    // another user's folder, or one whose link is another user's, is not
    // claimed (Refused).
    // name: the program's name, part of the channel's name. As the owner,
    // comeForward runs on the main thread for each launch that asked; a
    // QCoreApplication must exist.
    static Outcome Claim(const QString& name, const QString& folder, std::function<void()> comeForward);
    // Why the last Claim was Unchecked.
    static QString UncheckedReason();
    // Whether an owner of the folder before this process settled it (see
    // InstanceLock::Settled): made what it holds the user's alone, with a
    // lock no other user can hold. True where this process owns nothing.
    static bool Settled();
    // The owner's side: notes that it settled the folder.
    static void Settle();
    // The owner's side: takes that note back, so that the next owner
    // settles the folder anew (something could not be made private).
    static void Unsettle();
    // The owner's side: whether name, another user's entry in the folder,
    // must stay where it is while this process owns the folder (see
    // InstanceLock::Keeps). False where this process owns nothing.
    static bool LockKeeps(const QString& name);
    // The owner is ending: launches from now on wait for it to end instead
    // of asking it to come forward.
    static void StopAnswering();
    // Lets the folder go (removes the lock file); at the very end.
    static void Release();

    // The lock file's name in the folder.
    static const QString LockFileName;
    // The name of the channel's socket file for this user and folder.
    static QByteArray ChannelName(const QString& name, const QString& folder);
    // Where an owner's channel is a socket file (see InstanceChannel): that
    // name in $XDG_RUNTIME_DIR when that is an absolute path to a folder of
    // this user with mode 0700 and the path fits a socket address; else
    // empty.
    static QByteArray ChannelFile(const QString& name, const QString& folder);
    // A name in the abstract namespace for an owner's channel: made at
    // random (128 bits), so that nobody can take it first.
    static QByteArray SecretChannelName(const QString& name);
};
