#include "framework/SingleInstance.h"

#include <QByteArrayList>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "framework/InstanceChannel.h"
#include "framework/InstanceLock.h"
#include "framework/QuitSignals.h"

const QString SingleInstance::LockFileName = QStringLiteral(".lock");

namespace {

// How long a launch waits for an owner that does not answer, and for one
// that is quitting.
constexpr qint64 kSilentMs = 3000;
constexpr qint64 kEndingMs = 30000;
constexpr int kAnswerMs = 1000;
constexpr unsigned long kRetryMs = 50;

// The owner's lock and channel live until the process ends; they are never
// destroyed by the C++ runtime (an exit() from elsewhere must not wait for
// the channel's thread).
InstanceLock* g_lock = nullptr;
InstanceChannel* g_channel = nullptr;

QString g_uncheckedReason;

// The owner's side: listens on a socket file in the user's private runtime
// folder (when there is one) and on a secret name, and records both in the
// lock file.
void becomeOwner(const QString& name, const QString& folder, std::unique_ptr<InstanceLock> lock,
                 std::function<void()> comeForward)
{
    g_lock = lock.release();
    QByteArrayList addresses;
    const QByteArray file = SingleInstance::ChannelFile(name, folder);
    if (!file.isEmpty())
        addresses << file;
    addresses << SingleInstance::SecretChannelName(name);
    auto channel = std::make_unique<InstanceChannel>(addresses);
    if (!channel->Listen(std::move(comeForward))) {
        std::fprintf(stderr, "%s: other launches cannot reach this one (its channel cannot be set up)\n",
                     qPrintable(name));
        return;
    }
    // Kept even when the record cannot be written now: the lock writes it
    // as soon as it can.
    if (!g_lock->Record(channel->Addresses()))
        std::fprintf(stderr, "%s: other launches cannot reach this one while %s cannot be written\n",
                     qPrintable(name), qPrintable(g_lock->Path()));
    g_channel = channel.release();
}

// Asks the owner at each address it recorded, in its order, until one is
// more than nobody.
InstanceChannel::Answer ask(const QByteArrayList& addresses)
{
    for (const QByteArray& address : addresses) {
        const InstanceChannel::Answer answer = InstanceChannel::Ask(address, kAnswerMs);
        if (answer != InstanceChannel::Answer::NoListener)
            return answer;
    }
    return InstanceChannel::Answer::NoListener;
}

}

QByteArray SingleInstance::ChannelName(const QString& name, const QString& folder)
{
    // The folder as the file system names it, so that every spelling of
    // the path reaches the same owner; hashed to fit a socket's name.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash((canonical.isEmpty() ? folder : canonical).toUtf8(),
                                                       QCryptographicHash::Sha256).toHex().left(32);
    return name.toUtf8().left(40) + '-' + QByteArray::number(::getuid()) + '-' + digest;
}

QByteArray SingleInstance::ChannelFile(const QString& name, const QString& folder)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    // Nobody else can take a name in a folder only this user can reach.
    if (!runtime.startsWith('/') || ::stat(runtime.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::getuid() || (info.st_mode & 07777) != 0700)
        return QByteArray();
    const QByteArray path = (runtime.endsWith('/') ? runtime : runtime + '/') + ChannelName(name, folder);
    if (size_t(path.size()) >= sizeof(sockaddr_un::sun_path))
        return QByteArray();
    return path;
}

QByteArray SingleInstance::SecretChannelName(const QString& name)
{
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    return name.toUtf8().left(40) + '-' + QByteArray::number(::getuid()) + '-'
        + QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
}

SingleInstance::Outcome SingleInstance::Claim(const QString& name, const QString& folder,
                                              std::function<void()> comeForward)
{
    if (g_lock || folder.isEmpty() || !QFileInfo(folder).isDir())
        return Outcome::Owner;
    // A link at the folder's name leads wherever its owner wants, and a
    // folder is open to its owner: either of another user's is no place of
    // this user's own.
    const QByteArray path = QFile::encodeName(folder);
    struct stat there {};
    struct stat reached {};
    if (::lstat(path.constData(), &there) == 0 && ::stat(path.constData(), &reached) == 0
        && (there.st_uid != ::geteuid() || reached.st_uid != ::geteuid()))
        return Outcome::Refused;
    auto lock = std::make_unique<InstanceLock>(folder + u'/' + LockFileName);

    QElapsedTimer waiting;
    waiting.start();
    QElapsedTimer silent; // since the owner last answered anything
    silent.start();
    bool signalsCaught = false;
    // Whether the folder's lock is only other users' is read from the
    // kernel's list of locks, which is slow to read: only once the owner
    // did not answer.
    bool lookAtHolders = false;
    for (;;) {
        const InstanceLock::State state = lock->TryAcquire(lookAtHolders);
        if (state != InstanceLock::State::HeldByAnother) {
            // Something to finish from here on: a quit signal quits again.
            if (signalsCaught)
                QuitSignals::Catch();
            if (state != InstanceLock::State::Owned) {
                g_uncheckedReason = lock->Error();
                return Outcome::Unchecked;
            }
            becomeOwner(name, folder, std::move(lock), std::move(comeForward));
            return Outcome::Owner;
        }
        // A launch has nothing to finish: a quit signal ends it at once,
        // while it waits and while it says that nobody answers. (Once they
        // end it, asking again changes nothing.)
        if (!signalsCaught)
            signalsCaught = QuitSignals::EndAtOnce();
        // Where the owner listens, as it wrote it in the lock file: the same
        // for every launch, whatever its environment.
        switch (ask(InstanceLock::Recorded(lock->Path()))) {
        case InstanceChannel::Answer::Yes:
            return Outcome::Forwarded;
        case InstanceChannel::Answer::Ending:
            silent.restart();
            if (waiting.elapsed() > kEndingMs)
                return Outcome::NotAnswering;
            break;
        case InstanceChannel::Answer::NoListener:
        case InstanceChannel::Answer::NoAnswer:
            if (!lookAtHolders) {
                // Perhaps no program holds the lock at all: seen at once.
                lookAtHolders = true;
                continue;
            }
            if (silent.elapsed() > kSilentMs)
                return Outcome::NotAnswering;
            break;
        }
        QThread::msleep(kRetryMs);
    }
}

QString SingleInstance::UncheckedReason() { return g_uncheckedReason; }

bool SingleInstance::Settled() { return !g_lock || g_lock->Settled(); }

void SingleInstance::Settle()
{
    if (g_lock)
        g_lock->Settle();
}

void SingleInstance::Unsettle()
{
    if (g_lock)
        g_lock->Unsettle();
}

bool SingleInstance::LockKeeps(const QString& name) { return g_lock && g_lock->Keeps(QFile::encodeName(name)); }

void SingleInstance::StopAnswering()
{
    if (g_channel)
        g_channel->StopAnswering();
}

void SingleInstance::Release()
{
    if (g_channel) {
        g_channel->Close();
        delete g_channel;
        g_channel = nullptr;
    }
    if (g_lock) {
        g_lock->Release();
        delete g_lock;
        g_lock = nullptr;
    }
}
