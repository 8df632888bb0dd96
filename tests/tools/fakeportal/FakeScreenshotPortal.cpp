// A stand-in for the desktop portal's Screenshot service, for tests on a
// private session bus:
//
//   fake_screenshot_portal --answer ANSWER --picture PNG --files DIR --log FILE
//                          -- COMMAND [ARGUMENT...]
//
// It takes the portal's name on the bus, then runs COMMAND (its output goes
// through) and ends with COMMAND's exit status. Each Screenshot request is
// logged as one line ("interactive=true parent=") and answered by ANSWER:
//   picture  a copy of PNG in DIR, handed back as a file URI (success);
//   garbage  a file in DIR that is not a picture (success);
//   cancel   the user cancelled;
//   refuse   the request ended otherwise (the desktop said no);
//   error    a D-Bus error instead of a request;
//   vanish   the portal leaves the bus without answering.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

struct Settings {
    QString answer;
    QString picture;
    QString files;
    QString log;
};

} // namespace

class ScreenshotAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
    Q_PROPERTY(uint version READ version)

public:
    ScreenshotAdaptor(QObject* parent, const Settings& settings) : QDBusAbstractAdaptor(parent), m_settings(settings) { }

    uint version() const { return 2; }

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString& parent, const QVariantMap& options, const QDBusMessage& message)
    {
        QFile log(m_settings.log);
        if (log.open(QIODevice::Append)) {
            log.write(QStringLiteral("interactive=%1 parent=%2\n")
                          .arg(options.value(QStringLiteral("interactive")).toBool() ? "true" : "false", parent)
                          .toUtf8());
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (m_settings.answer == QLatin1String("error")) {
            message.setDelayedReply(true);
            bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotAllowed"),
                                              QStringLiteral("Screenshots are not allowed")));
            return QDBusObjectPath();
        }
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/')
            + options.value(QStringLiteral("handle_token")).toString();
        // The answer comes after the call has returned, as a real portal's.
        QTimer::singleShot(50, this, [this, request] { answer(request); });
        return QDBusObjectPath(request);
    }

private:
    void answer(const QString& request)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (m_settings.answer == QLatin1String("vanish")) {
            bus.unregisterService(kService);
            return;
        }
        uint code = 0;
        QVariantMap results;
        if (m_settings.answer == QLatin1String("cancel")) {
            code = 1;
        } else if (m_settings.answer == QLatin1String("refuse")) {
            code = 2;
        } else {
            const QString file = QDir(m_settings.files).filePath(QStringLiteral("Screenshot %1.png").arg(++m_count));
            if (m_settings.answer == QLatin1String("garbage")) {
                QFile out(file);
                if (out.open(QIODevice::WriteOnly))
                    out.write("this is not a picture");
            } else {
                QFile::copy(m_settings.picture, file);
            }
            results.insert(QStringLiteral("uri"), QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
        }
        QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << code << results;
        bus.send(signal);
    }

    Settings m_settings;
    int m_count = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    Settings settings;
    while (args.size() >= 2 && args.first() != QLatin1String("--")) {
        const QString name = args.takeFirst();
        const QString value = args.takeFirst();
        if (name == QLatin1String("--answer"))
            settings.answer = value;
        else if (name == QLatin1String("--picture"))
            settings.picture = value;
        else if (name == QLatin1String("--files"))
            settings.files = value;
        else if (name == QLatin1String("--log"))
            settings.log = value;
    }
    if (args.size() < 2 || args.first() != QLatin1String("--")) {
        std::fputs("usage: fake_screenshot_portal --answer A --picture PNG --files DIR --log FILE -- COMMAND...\n", stderr);
        return 125;
    }
    args.removeFirst();

    QDBusConnection bus = QDBusConnection::sessionBus();
    QObject portal;
    new ScreenshotAdaptor(&portal, settings);
    if (!bus.registerObject(kPath, &portal) || !bus.registerService(kService)) {
        std::fprintf(stderr, "fake_screenshot_portal: cannot take the portal's name: %s\n",
                     qPrintable(bus.lastError().message()));
        return 125;
    }

    QProcess command;
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    command.setInputChannelMode(QProcess::ForwardedInputChannel);
    QObject::connect(&command, &QProcess::finished, &app, [&](int code, QProcess::ExitStatus status) {
        app.exit(status == QProcess::NormalExit ? code : 124);
    });
    QObject::connect(&command, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            app.exit(125);
    });
    command.start(args.first(), args.mid(1));
    const int status = app.exec();
    // Every answer of the bus in before the process ends, so that the
    // connection's thread has nothing left to read (and warn about) then.
    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    return status;
}

#include "FakeScreenshotPortal.moc"
