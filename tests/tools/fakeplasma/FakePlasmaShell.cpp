// A stand-in for Plasma's shell on a test's private session bus: it owns
// org.kde.plasmashell and appends every script given to evaluateScript to
// the file named by its one argument, each followed by a \001 byte. It
// prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QObject>
#include <cstdio>

class PlasmaShell : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    explicit PlasmaShell(QString log) : m_log(std::move(log)) { }

public Q_SLOTS:
    QString evaluateScript(const QString& script)
    {
        QFile log(m_log);
        if (log.open(QIODevice::Append))
            log.write(script.toUtf8() + '\001');
        return {};
    }

private:
    QString m_log;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    PlasmaShell shell(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/PlasmaShell"), &shell, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.kde.plasmashell")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "FakePlasmaShell.moc"
