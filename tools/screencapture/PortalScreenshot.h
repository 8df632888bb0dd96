#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QEventLoop;

// Pictures through the desktop portal (org.freedesktop.portal.Screenshot on
// the session bus), for Wayland sessions: there an X11 grab sees only the
// X11 windows and would give a picture that is black where the others stand.
//
// A request is answered later by a Response signal on the request's own
// object; the tool listens on that object before it asks, so that no answer
// is missed. The portal hands back the URI of a file it made; that file is
// the caller's to read and remove.
class PortalScreenshot : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Taken, Cancelled, Failed };

    // True on a Wayland session: XDG_SESSION_TYPE is "wayland", or
    // WAYLAND_DISPLAY is set.
    static bool InWaylandSession();

    PortalScreenshot();
    ~PortalScreenshot() override;

    // Whether the session bus is there and the portal offers screenshots
    // (it is started when it is not running yet). False, with a one-line
    // reason in *error, when not.
    bool Available(QString* error);

    // Asks for a picture: with interactive, the desktop's own screenshot
    // dialog lets the user choose what to take; else the whole screen,
    // without a question where the desktop allows. On Taken, *file is the
    // local file of the picture.
    Outcome Take(bool interactive, QString* file, QString* error);

private Q_SLOTS:
    void response(uint code, const QVariantMap& results);
    void portalEnded();

private:
    bool listen(const QString& request, bool on);
    void finish(Outcome outcome, const QString& detail);

    QDBusConnection m_bus;
    QEventLoop* m_loop = nullptr;
    Outcome m_outcome = Outcome::Failed;
    QString m_detail; // the file on Taken, else the reason
};
