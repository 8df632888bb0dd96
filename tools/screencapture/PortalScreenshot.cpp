#include "PortalScreenshot.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QUrl>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Response codes of a portal request.
constexpr uint kSuccess = 0;
constexpr uint kCancelled = 1;

} // namespace

bool PortalScreenshot::InWaylandSession()
{
    return qgetenv("XDG_SESSION_TYPE") == "wayland" || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

PortalScreenshot::PortalScreenshot() : m_bus(QDBusConnection::sessionBus()) { }

PortalScreenshot::~PortalScreenshot()
{
    // One round trip to the bus, so that the answers to the bus's own
    // requests made on the way (adding and removing the signal matches)
    // have all come in: the connection's thread would otherwise still be
    // reading one while the process ends, and warn on standard error.
    if (m_bus.isConnected()) {
        m_bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                  QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    }
}

bool PortalScreenshot::Available(QString* error)
{
    if (!m_bus.isConnected()) {
        *error = QStringLiteral("this Wayland session has no D-Bus session bus to reach the desktop portal (%1)")
                     .arg(m_bus.lastError().message());
        return false;
    }
    // Reading the interface's version starts the portal when needed and
    // tells whether it takes screenshots at all.
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = m_bus.call(get);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *error = QStringLiteral("no desktop portal takes screenshots on this Wayland session (%1)")
                     .arg(reply.errorMessage());
        return false;
    }
    return true;
}

bool PortalScreenshot::listen(const QString& request, bool on)
{
    const QString signal = QStringLiteral("Response");
    return on ? m_bus.connect(kService, request, kRequestInterface, signal, this, SLOT(response(uint, QVariantMap)))
              : m_bus.disconnect(kService, request, kRequestInterface, signal, this, SLOT(response(uint, QVariantMap)));
}

PortalScreenshot::Outcome PortalScreenshot::Take(bool interactive, QString* file, QString* error)
{
    // The request's object is named after this connection and a token of
    // ours, so it is known before the call returns.
    const QString token = QStringLiteral("screencapture%1").arg(QRandomGenerator::global()->generate());
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString request = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;

    QEventLoop loop;
    m_loop = &loop;
    m_outcome = Outcome::Failed;
    m_detail.clear();
    QDBusServiceWatcher watcher(kService, m_bus, QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, this, &PortalScreenshot::portalEnded);
    if (!listen(request, true)) {
        *error = QStringLiteral("cannot listen for the desktop portal's answer (%1)").arg(m_bus.lastError().message());
        return Outcome::Failed;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Screenshot"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("interactive"), interactive);
    // No parent window: the tool has none of its own.
    call << QString() << options;
    const QDBusMessage reply = m_bus.call(call);
    bool waiting = true;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        finish(Outcome::Failed, QStringLiteral("the desktop portal refused the screenshot (%1)").arg(reply.errorMessage()));
        waiting = false;
    } else {
        // Portals older than the token option name the request themselves.
        const QString handle = reply.arguments().constFirst().value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && handle != request) {
            listen(request, false);
            request = handle;
            listen(request, true);
        }
    }
    if (waiting && !m_detail.isEmpty())
        waiting = false; // answered while the call returned
    if (waiting)
        loop.exec();
    listen(request, false);
    m_loop = nullptr;

    if (m_outcome == Outcome::Taken)
        *file = m_detail;
    else if (m_outcome == Outcome::Failed)
        *error = m_detail;
    return m_outcome;
}

void PortalScreenshot::response(uint code, const QVariantMap& results)
{
    if (code == kCancelled) {
        finish(Outcome::Cancelled, QStringLiteral("cancelled"));
        return;
    }
    if (code != kSuccess) {
        finish(Outcome::Failed, QStringLiteral("the desktop portal refused the screenshot"));
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile() || uri.toLocalFile().isEmpty()) {
        finish(Outcome::Failed, QStringLiteral("the desktop portal gave no picture file (\"%1\")").arg(uri.toString()));
        return;
    }
    finish(Outcome::Taken, uri.toLocalFile());
}

void PortalScreenshot::portalEnded()
{
    finish(Outcome::Failed, QStringLiteral("the desktop portal ended without an answer"));
}

void PortalScreenshot::finish(Outcome outcome, const QString& detail)
{
    if (!m_detail.isEmpty())
        return; // the first answer holds
    m_outcome = outcome;
    m_detail = detail;
    if (m_loop)
        m_loop->quit();
}
