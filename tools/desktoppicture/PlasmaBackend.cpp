#include "PlasmaBackend.h"

#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QUrl>
#include <functional>

#include "BusConnection.h"
#include "Command.h"
#include "FileUri.h"
#include "PlasmaConfig.h"

namespace {

const QString kImagePlugin = QStringLiteral("org.kde.image");
const QString kLayout = QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc");

// How long Plasma may take to save what a script set (it saves at once,
// within milliseconds, when its scripts write a value).
constexpr int kSaveWaitMs = 5000;

QString configFolder()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(config))
        return config;
    const QString home = qEnvironmentVariable("HOME");
    return QDir::isAbsolutePath(home) ? home + QStringLiteral("/.config") : QString();
}

QString configFile(const QString& name)
{
    const QString folder = configFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

std::optional<PlasmaConfig> readConfig(const QString& name)
{
    const QString path = configFile(name);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PlasmaConfig::Parse(file.readAll());
}

// The local file an image value names (a file URL or a path), as Plasma's
// image wallpaper reads it.
QString localFile(const QString& image)
{
    if (image.startsWith(QLatin1Char('/')))
        return image;
    const QUrl url(image);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// The desktop the user looks at: on the first screen, of the current
// activity where that is known.
const PlasmaDesktop* shownDesktop(const QList<PlasmaDesktop>& desktops)
{
    const std::optional<PlasmaConfig> activities = readConfig(QStringLiteral("kactivitymanagerdrc"));
    const QString current = activities ? activities->Value({ QStringLiteral("main") }, QStringLiteral("currentActivity")) : QString();
    const PlasmaDesktop* best = nullptr;
    int bestRank = -1;
    for (const PlasmaDesktop& d : desktops) {
        const int rank = (d.screen == 0 ? 2 : 0) + (!current.isEmpty() && d.activity == current ? 1 : 0);
        if (rank > bestRank) {
            best = &d;
            bestRank = rank;
        }
    }
    return best;
}

// A value as a script literal: JSON, with the two line separators JSON
// leaves as they are escaped for older engines.
QString scriptLiteral(const QJsonValue& value)
{
    QString text = QString::fromUtf8(QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    return text.replace(QChar(0x2028), QStringLiteral("\\u2028")).replace(QChar(0x2029), QStringLiteral("\\u2029"));
}

// Runs a script in Plasma's shell; the ids of the desktops it changed (what
// it printed), none when the shell is not there or the script failed.
std::optional<QStringList> evaluate(const QString& script)
{
    std::optional<QDBusConnection> bus = SessionBusConnection();
    if (!bus)
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call.setArguments({ script });
    const QDBusMessage reply = bus->call(call, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QStringList ids;
    for (const QJsonValue& id : QJsonDocument::fromJson(reply.arguments().first().toString().toUtf8()).array())
        ids << id.toString();
    return ids;
}

// Waits until the layout file shows every desktop of ids as wanted says
// (Plasma saves what a script set just after the script has ended), or
// until it is plain that Plasma does not save it.
void waitForLayout(const QStringList& ids, const std::function<bool(const PlasmaDesktop&)>& wanted)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const std::optional<PlasmaConfig> layout = readConfig(kLayout);
        if (layout) {
            qsizetype done = 0;
            for (const PlasmaDesktop& d : PlasmaDesktops(*layout))
                done += ids.contains(d.id) && wanted(d) ? 1 : 0;
            if (done == ids.size())
                return;
        }
        if (timer.elapsed() > kSaveWaitMs)
            return;
        QThread::msleep(20);
    }
}

}

std::optional<DesktopSetting> PlasmaBackend::Read()
{
    const std::optional<PlasmaConfig> layout = readConfig(kLayout);
    if (!layout)
        return std::nullopt;
    const QList<PlasmaDesktop> desktops = PlasmaDesktops(*layout);
    if (desktops.isEmpty())
        return std::nullopt;
    DesktopSetting result;
    QJsonArray saved;
    for (const PlasmaDesktop& d : desktops) {
        saved.append(QJsonObject { { QStringLiteral("id"), d.id }, { QStringLiteral("plugin"), d.plugin },
            { QStringLiteral("image"), d.hasImage ? QJsonValue(d.image) : QJsonValue() } });
    }
    const PlasmaDesktop* shown = shownDesktop(desktops);
    if (shown && shown->plugin == kImagePlugin)
        result.picture = localFile(shown->image);
    result.setting.insert(QStringLiteral("desktops"), saved);
    return result;
}

QString PlasmaBackend::ShowScript(const QString& path)
{
    // The plugin is written to the layout as well as set: Plasma would save
    // the change only some seconds later, and "get" reads the layout.
    return QStringLiteral(
               "var url = %1;\n"
               "var all = desktops();\n"
               "var changed = [];\n"
               "for (var i = 0; i < all.length; ++i) {\n"
               "    all[i].currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
               "    all[i].writeConfig(\"Image\", url);\n"
               "    all[i].wallpaperPlugin = \"org.kde.image\";\n"
               "    all[i].currentConfigGroup = [];\n"
               "    all[i].writeConfig(\"wallpaperplugin\", \"org.kde.image\");\n"
               "    changed.push(String(all[i].id));\n"
               "}\n"
               "if (changed.length === 0)\n"
               "    throw new Error(\"no desktop\");\n"
               "print(JSON.stringify(changed));\n")
        .arg(scriptLiteral(FileUri::FromPath(path)));
}

QString PlasmaBackend::RestoreScript(const QJsonObject& setting)
{
    // A desktop that had no Image value gets an empty one, which Plasma
    // shows as it shows none; PutBack then removes it from the layout.
    return QStringLiteral(
               "var saved = %1;\n"
               "var all = desktops();\n"
               "var changed = [];\n"
               "for (var i = 0; i < all.length; ++i) {\n"
               "    for (var k = 0; k < saved.length; ++k) {\n"
               "        if (String(all[i].id) !== saved[k].id)\n"
               "            continue;\n"
               "        all[i].currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
               "        all[i].writeConfig(\"Image\", saved[k].image === null ? \"\" : saved[k].image);\n"
               "        all[i].wallpaperPlugin = saved[k].plugin;\n"
               "        all[i].currentConfigGroup = [];\n"
               "        all[i].writeConfig(\"wallpaperplugin\", saved[k].plugin);\n"
               "        changed.push(saved[k].id);\n"
               "    }\n"
               "}\n"
               "if (changed.length === 0)\n"
               "    throw new Error(\"none of the desktops is there\");\n"
               "print(JSON.stringify(changed));\n")
        .arg(scriptLiteral(setting.value(QStringLiteral("desktops")).toArray()));
}

bool PlasmaBackend::Show(const QString& file)
{
    const std::optional<QStringList> changed = evaluate(ShowScript(file));
    if (!changed)
        return false;
    // Saved before "set" returns, so that the next "get" reads it.
    const QString url = FileUri::FromPath(file);
    waitForLayout(*changed, [&](const PlasmaDesktop& d) { return d.plugin == kImagePlugin && d.image == url; });
    return true;
}

bool PlasmaBackend::PutBack(const QJsonObject& setting)
{
    const QJsonArray desktops = setting.value(QStringLiteral("desktops")).toArray();
    if (desktops.isEmpty())
        return false;
    const std::optional<QStringList> changed = evaluate(RestoreScript(setting));
    if (!changed)
        return false;
    QMap<QString, QJsonObject> saved;
    for (const QJsonValue& d : desktops)
        saved.insert(d.toObject().value(QStringLiteral("id")).toString(), d.toObject());
    waitForLayout(*changed, [&](const PlasmaDesktop& d) {
        const QJsonObject s = saved.value(d.id);
        return d.plugin == s.value(QStringLiteral("plugin")).toString() && d.image == s.value(QStringLiteral("image")).toString();
    });
    // Only once Plasma has saved the empty value: a value it saves later
    // would come back.
    const QString layout = configFile(kLayout);
    for (const QString& id : *changed) {
        if (!saved.value(id).value(QStringLiteral("image")).isNull())
            continue;
        RunCommand(QStringLiteral("kwriteconfig5"),
            { QStringLiteral("--file"), layout, QStringLiteral("--group"), QStringLiteral("Containments"), QStringLiteral("--group"), id,
                QStringLiteral("--group"), QStringLiteral("Wallpaper"), QStringLiteral("--group"), kImagePlugin, QStringLiteral("--group"),
                QStringLiteral("General"), QStringLiteral("--key"), QStringLiteral("Image"), QStringLiteral("--delete") });
    }
    return true;
}
