#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QSocketNotifier;

// How a second launch reaches the running program on this machine: a local
// stream socket whose address the owner of a folder takes. An address is
// a socket file in a folder only the user can reach (the user's runtime
// folder), where no other user can take it first, or a name in the
// abstract namespace (no file to leave behind after a crash, but a name any
// local user could take first, unless nobody else can know it before the
// owner takes it).
//
// The owner answers on a thread of its own, so that a launch learns at once
// that the program runs even while the program is busy (a capture that
// waits for the user's pick, a script); the request itself is handed to the
// main thread, which acts on it when it is free. Both ends check that the
// other is a process of the same user.
//
// The owner may listen on several addresses at once, each a way to the
// same program: a socket file, which a launch in another network namespace
// (a sandbox with a network of its own) still reaches, and a name in the
// abstract namespace, which no removal of a file can take away.
//
// One request: "forward" (bring the front window forward). Answers: "yes"
// (it will), "ending" (the owner is quitting: the launch should wait for it
// to end and then start).
class InstanceChannel {
public:
    enum class Answer {
        Yes,          // the running program comes forward
        Ending,       // it is quitting
        NoListener,   // nobody of this user listens here
        NoAnswer,     // somebody listens but did not answer in time
    };

    // address: an absolute path (starting with "/", shorter than 108
    // bytes) names a socket file; anything else is a name in the abstract
    // namespace (at most 107 bytes). A longer one is never listened on or
    // reached.
    explicit InstanceChannel(const QByteArray& address);
    // Several addresses of one channel, in the order given.
    explicit InstanceChannel(const QByteArrayList& addresses);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // The owner's side. Starts listening on every address that can be
    // taken; false when none can. A socket file left at the path by an
    // owner that was killed is replaced (only the owner of the folder's lock
    // listens, so no live owner's is). comeForward runs on the main thread
    // (in its event loop) for each request answered "yes". A
    // QCoreApplication must exist.
    bool Listen(std::function<void()> comeForward);
    // The addresses it listens on, in the order given.
    QByteArrayList Addresses() const;
    // From now on requests are answered "ending".
    void StopAnswering();
    // Stops listening, ends the thread and removes the socket file.
    void Close();

    // A launch's side: asks the owner to come forward, waiting at most
    // timeoutMs for its answer.
    static Answer Ask(const QByteArray& address, int timeoutMs);

private:
    void serve();
    // Takes one call on listener and answers it.
    void answer(int listener);

    struct Listener {
        QByteArray address;
        int fd = -1;
        bool boundFile = false;
    };
    QByteArrayList m_addresses;
    std::vector<Listener> m_listeners;
    int m_stop[2] = { -1, -1 };   // written to end the thread
    int m_wake[2] = { -1, -1 };   // the thread tells the main thread
    std::unique_ptr<std::thread> m_thread;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_comeForward;
    std::atomic<bool> m_ending { false };
};
