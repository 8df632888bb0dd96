#include "PlasmaBackend.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "Command.h"
#include "PlasmaConfig.h"
#include "BusConnection.h"

namespace {

const QString kImagePlugin = QStringLiteral("org.kde.image");
const QString kApply = QStringLiteral("plasma-apply-wallpaperimage");

QString configFolder()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(config))
        return config;
    const QString home = qEnvironmentVariable("HOME");
    return QDir::isAbsolutePath(home) ? home + QStringLiteral("/.config") : QString();
}

std::optional<PlasmaConfig> readConfig(const QString& name)
{
    const QString folder = configFolder();
    if (folder.isEmpty())
        return std::nullopt;
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PlasmaConfig::Parse(file.readAll());
}

// The local file an image value names (a file URL or a path).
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

}

std::optional<DesktopSetting> PlasmaBackend::Read()
{
    const std::optional<PlasmaConfig> layout = readConfig(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc"));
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

bool PlasmaBackend::TakesName(const QString& file) const
{
    // The command writes the path into a script of single-quoted text: it
    // refuses a quote, a line end breaks the script and a backslash is
    // taken for an escape.
    for (const QChar c : { QLatin1Char('\''), QLatin1Char('\n'), QLatin1Char('\r'), QLatin1Char('\\') }) {
        if (file.contains(c))
            return false;
    }
    return true;
}

bool PlasmaBackend::Show(const QString& file) { return TakesName(file) && RunCommand(kApply, { file }).Succeeded(); }

QString PlasmaBackend::RestoreScript(const QJsonObject& setting)
{
    // The saved values go in as JSON, which is a script literal; the two
    // line separators JSON leaves as they are are escaped for older engines.
    QString saved = QString::fromUtf8(QJsonDocument(setting.value(QStringLiteral("desktops")).toArray()).toJson(QJsonDocument::Compact));
    saved.replace(QChar(0x2028), QStringLiteral("\\u2028")).replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return QStringLiteral(
               "var saved = %1;\n"
               "var all = desktops();\n"
               "for (var i = 0; i < all.length; ++i) {\n"
               "    for (var k = 0; k < saved.length; ++k) {\n"
               "        if (String(all[i].id) !== saved[k].id)\n"
               "            continue;\n"
               "        all[i].wallpaperPlugin = saved[k].plugin;\n"
               "        all[i].currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
               "        all[i].writeConfig(\"Image\", saved[k].image === null ? \"\" : saved[k].image);\n"
               "    }\n"
               "}\n")
        .arg(saved);
}

bool PlasmaBackend::PutBack(const QJsonObject& setting)
{
    const QJsonArray desktops = setting.value(QStringLiteral("desktops")).toArray();
    if (desktops.isEmpty())
        return false;
    // One image on every desktop: Plasma's own command puts it back, when
    // it takes the image's name; otherwise the script sets every desktop's
    // own value.
    const QJsonValue firstImage = desktops.first().toObject().value(QStringLiteral("image"));
    bool uniform = firstImage.isString();
    for (const QJsonValue& d : desktops) {
        const QJsonObject desktop = d.toObject();
        uniform = uniform && desktop.value(QStringLiteral("plugin")).toString() == kImagePlugin
            && desktop.value(QStringLiteral("image")) == firstImage;
    }
    const QString image = localFile(firstImage.toString());
    if (uniform && !image.isEmpty() && TakesName(image))
        return RunCommand(kApply, { image }).Succeeded();

    std::optional<QDBusConnection> bus = SessionBusConnection();
    if (!bus)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call.setArguments({ RestoreScript(setting) });
    return bus->call(call, QDBus::Block, 20000).type() == QDBusMessage::ReplyMessage;
}
