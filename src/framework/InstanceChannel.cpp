/*
 * Runs a single-instance channel over local stream sockets. Listen binds each usable address and
 * starts a thread whose serve loop polls every listener and the stop pipe. answer takes one call,
 * checks the peer's user and request line and replies; for "yes" it writes a byte into the wake
 * pipe, whose QSocketNotifier drains it on the listening thread and calls comeForward. Close
 * writes the stop pipe, joins the thread, then closes the sockets and unlinks bound files. Ask is
 * the launch's side: a nonblocking connect, one request line, and one reply line mapped to an
 * Answer.
 */
#include "framework/InstanceChannel.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Each message is one line, newline included: a line read back matches one of these only byte for
// byte.
const char kRequest[] = "forward\n";
const char kYes[] = "yes\n";
const char kEnding[] = "ending\n";
// How long the owner waits for a request once a launch has connected.
constexpr int kRequestMs = 2000;

bool isFile(const QByteArray& address) { return address.startsWith('/'); }

// Whether the address fits a socket address whole (a path with its NUL, a
// name after its leading NUL).
bool fits(const QByteArray& address)
{
    // With a 108-byte sun_path, a 107-byte address passes (a path keeps room for its NUL, a name
    // for its leading NUL) and a 108-byte one does not.
    return !address.isEmpty() && size_t(address.size()) < sizeof(sockaddr_un::sun_path);
}

// The socket address: a path as it is (NUL-terminated); a name in the
// abstract namespace after a leading NUL (not NUL-terminated).
socklen_t addressOf(const QByteArray& name, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    const size_t length = std::min(size_t(name.size()), sizeof address->sun_path - 1);
    if (isFile(name)) {
        std::memcpy(address->sun_path, name.constData(), length);
        // A path's length counts its terminating NUL; an abstract name's counts the leading NUL
        // but no terminator, because every byte within the length belongs to the name.
        return socklen_t(offsetof(sockaddr_un, sun_path) + length + 1);
    }
    std::memcpy(address->sun_path + 1, name.constData(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Removes a socket file at path (what a killed owner leaves); anything else
// there is left alone. False when something other than a socket stands there.
bool removeLeftSocket(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISSOCK(info.st_mode) && ::unlink(path.constData()) == 0;
}

bool sameUser(int fd)
{
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the other end's credentials, compared with this process's real user.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// Reads one line (up to 63 bytes) within timeoutMs; "" when none came.
QByteArray readLine(int fd, int timeoutMs)
{
    QByteArray line;
    char buffer[64];
    // Each recv asks only for the 64-byte buffer minus what line already holds, and each poll
    // waits the full timeout anew.
    while (!line.endsWith('\n') && line.size() < int(sizeof buffer)) {
        pollfd readable = { fd, POLLIN, 0 };
        const int ready = ::poll(&readable, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return QByteArray();
        const ssize_t n = ::recv(fd, buffer, sizeof buffer - size_t(line.size()), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A closed connection (0) or an error gives an empty line, which matches no message.
        if (n <= 0)
            return QByteArray();
        line.append(buffer, int(n));
    }
    return line;
}

void sendText(int fd, const char* text)
{
    // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE; a failed send is
    // ignored, and the other end then reads no answer.
    [[maybe_unused]] const ssize_t sent = ::send(fd, text, std::strlen(text), MSG_NOSIGNAL);
}

void closePair(int (&fds)[2])
{
    for (int& fd : fds) {
        if (fd >= 0)
            ::close(fd);
        // Reset to -1, so a second Close leaves these descriptors alone.
        fd = -1;
    }
}

}

InstanceChannel::InstanceChannel(const QByteArray& address)
    : m_addresses { address }
{
}

InstanceChannel::InstanceChannel(const QByteArrayList& addresses)
    : m_addresses(addresses)
{
}

InstanceChannel::~InstanceChannel() { Close(); }

bool InstanceChannel::Listen(std::function<void()> comeForward)
{
    // Already listening: the listeners and the first callback stay, and the call still reports
    // success.
    if (m_thread)
        return true;
    m_comeForward = std::move(comeForward);
    for (const QByteArray& name : m_addresses) {
        // An address that is too long, or a path where something other than a socket stands, is
        // skipped; the remaining addresses are still tried.
        if (!fits(name) || (isFile(name) && !removeLeftSocket(name)))
            continue;
        Listener listener { name, ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), false };
        sockaddr_un address;
        const socklen_t length = addressOf(name, &address);
        if (listener.fd < 0 || ::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            if (listener.fd >= 0)
                ::close(listener.fd);
            continue;
        }
        listener.boundFile = isFile(name);
        // Past 16 waiting calls, a nonblocking Ask gets EAGAIN and reports NoAnswer.
        if (::listen(listener.fd, 16) != 0) {
            ::close(listener.fd);
            if (listener.boundFile)
                ::unlink(name.constData());
            continue;
        }
        m_listeners.push_back(listener);
    }
    // Success needs at least one listener and both pipes; otherwise Close undoes whatever was set
    // up.
    if (m_listeners.empty() || ::pipe2(m_stop, O_CLOEXEC | O_NONBLOCK) != 0
        || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        Close();
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_wake[0], QSocketNotifier::Read);
    // Every waiting byte is drained, so several requests between two wakeups bring a single
    // comeForward call.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        char buffer[16];
        bool asked = false;
        while (::read(m_wake[0], buffer, sizeof buffer) > 0)
            asked = true;
        if (asked && m_comeForward)
            m_comeForward();
    });
    // The thread starts last, once the listeners and pipes it reads are in place.
    m_thread = std::make_unique<std::thread>([this] { serve(); });
    return true;
}

QByteArrayList InstanceChannel::Addresses() const
{
    QByteArrayList addresses;
    for (const Listener& listener : m_listeners)
        addresses << listener.address;
    return addresses;
}

void InstanceChannel::serve()
{
    std::vector<pollfd> fds;
    for (const Listener& listener : m_listeners)
        fds.push_back({ listener.fd, POLLIN, 0 });
    // The stop pipe goes last so that fds.back() finds it.
    fds.push_back({ m_stop[0], POLLIN, 0 });
    for (;;) {
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // An event on the stop pipe ends the loop before any waiting call is answered.
        if (fds.back().revents)
            return;
        for (size_t i = 0; i + 1 < fds.size(); ++i) {
            if (fds[i].revents & POLLIN)
                answer(fds[i].fd);
        }
    }
}

void InstanceChannel::answer(int listener)
{
    // Calls are taken one at a time on this thread, so one silent peer holds the others for up to
    // kRequestMs.
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return;
    // A peer of another user, or one that sends anything but the request in time, is closed with
    // no reply.
    if (sameUser(peer) && readLine(peer, kRequestMs) == kRequest) {
        if (m_ending) {
            sendText(peer, kEnding);
        } else {
            sendText(peer, kYes);
            const char byte = 1;
            // The wake pipe is nonblocking: when it is full the write fails, but the bytes already
            // waiting still wake the notifier.
            [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
        }
    }
    ::close(peer);
}

// Atomic because the serving thread reads it while the main thread sets it.
void InstanceChannel::StopAnswering() { m_ending = true; }

void InstanceChannel::Close()
{
    // The thread is stopped and joined before the descriptors it polls are closed.
    if (m_thread) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stop[1], &byte, 1);
        m_thread->join();
        m_thread.reset();
    }
    m_notifier.reset();
    for (const Listener& listener : m_listeners) {
        ::close(listener.fd);
        if (listener.boundFile)
            ::unlink(listener.address.constData());
    }
    m_listeners.clear();
    closePair(m_stop);
    closePair(m_wake);
}

InstanceChannel::Answer InstanceChannel::Ask(const QByteArray& name, int timeoutMs)
{
    if (!fits(name))
        return Answer::NoListener;
    // Nonblocking, so that a connect to a listener with a full queue fails with EAGAIN at once
    // instead of waiting.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Answer::NoListener;
    sockaddr_un address;
    const socklen_t length = addressOf(name, &address);
    // Stays NoAnswer when the reply is empty, late or unknown.
    Answer answer = Answer::NoAnswer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        // A full queue (EAGAIN) means somebody listens but does not take
        // the calls.
        answer = errno == EAGAIN ? Answer::NoAnswer : Answer::NoListener;
    } else if (!sameUser(fd)) {
        // A listener of another user counts as none, and the request is never sent to it.
        answer = Answer::NoListener;
    } else {
        sendText(fd, kRequest);
        const QByteArray reply = readLine(fd, timeoutMs);
        if (reply == kYes)
            answer = Answer::Yes;
        else if (reply == kEnding)
            answer = Answer::Ending;
    }
    ::close(fd);
    return answer;
}
