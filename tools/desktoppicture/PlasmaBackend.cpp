#include "PlasmaBackend.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

#include "BusConnection.h"
#include "Command.h"
#include "FileUri.h"
#include "PlasmaConfig.h"

namespace {

const QString kImagePlugin = QStringLiteral("org.kde.image");
const QString kLayout = QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc");
const QString kBlur = QStringLiteral("Blur");

// How long Plasma may take to save what a script set (it saves at once,
// within milliseconds, when its scripts write a value).
constexpr int kSaveWaitMs = 5000;

// How long the shell is waited for while it makes no progress: stopped,
// gone, or asleep without taking the processor (hung on a lock or on
// something that does not come). The program that asked (Quick shot
// closing) waits as long as the tool does.
constexpr int kAnswerWaitMs = 2500;

// A shell that is running (on the processor, waiting for it, or taking
// processor time while it waits for what it asked for) answers late on a
// busy machine, above all right after log-in: its answer is waited for
// until the tool has run this long. The program ends a run of the tool
// after 20 s; the state lock's wait (2.5 s) and a PNG copy come before,
// the layout's saving (kSaveWaitMs) and kwriteconfig5 after.
constexpr qint64 kLatestAnswerMs = 11000;

// How long this process has run, by the clock, since it started (its
// start as the kernel records it, so that the time before main counts).
qint64 runTimeMs()
{
    static QElapsedTimer sinceFirstAsked;
    if (!sinceFirstAsked.isValid())
        sinceFirstAsked.start();
    QFile stat(QStringLiteral("/proc/self/stat"));
    timespec now {};
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks <= 0 || !stat.open(QIODevice::ReadOnly) || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return sinceFirstAsked.elapsed();
    const QByteArray text = stat.readAll();
    // The fields after the name (which may hold anything, ")" too): the
    // start time is the 20th of them.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    bool number = false;
    const qint64 started = fields.value(19).toLongLong(&number);
    if (!number)
        return sinceFirstAsked.elapsed();
    const qint64 ranMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000 - started * 1000 / ticks;
    return std::max(ranMs, sinceFirstAsked.elapsed());
}

// Whether a process makes progress, told from its main thread (the one
// that runs the shell's scripts) as /proc shows it: on the processor or
// waiting for it, or having taken processor time since the last look. A
// stopped or gone process, or one whose state cannot be read, makes none.
class Progress {
public:
    explicit Progress(uint pid)
        : m_stat(pid > 0 ? QStringLiteral("/proc/%1/task/%1/stat").arg(pid) : QString())
    {
        made();
    }
    bool made()
    {
        if (m_stat.isEmpty())
            return false;
        QFile file(m_stat);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = file.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13 || fields.at(0).isEmpty())
            return false;
        const char state = fields.at(0).at(0);
        const qint64 used = fields.at(11).toLongLong() + fields.at(12).toLongLong();
        const bool more = m_used >= 0 && used > m_used;
        m_used = used;
        if (state == 'T' || state == 't' || state == 'Z' || state == 'X' || state == 'x')
            return false;
        return state == 'R' || more;
    }

private:
    QString m_stat;
    qint64 m_used = -1;
};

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

// The layout's group of a desktop's image wallpaper settings.
QStringList imageGroup(const QString& id)
{
    return { QStringLiteral("Containments"), id, QStringLiteral("Wallpaper"), kImagePlugin, QStringLiteral("General") };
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
// absent then tells the shell not being there (no bus, nobody owning the
// shell's name, no answer in time) from a script the shell refused. A
// shell that did not answer in time may still run the script later.
// shellPid then holds the process of the shell that was asked (0 when
// unknown).
std::optional<QStringList> evaluate(const QString& script, bool* absent = nullptr, uint* shellPid = nullptr)
{
    if (absent)
        *absent = true;
    if (shellPid)
        *shellPid = 0;
    std::optional<QDBusConnection> bus = SessionBusConnection();
    if (!bus)
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call.setArguments({ script });
    // The shell's process (the bus names it), whose progress tells a busy
    // shell from a stopped or hung one.
    const QDBusReply<uint> pid = bus->interface()->servicePid(call.service());
    if (shellPid)
        *shellPid = pid.isValid() ? pid.value() : 0;
    const qint64 latestMs = std::max<qint64>(kAnswerWaitMs, kLatestAnswerMs - runTimeMs());
    QDBusPendingCall pending = bus->asyncCall(call, int(latestMs));
    Progress progress(pid.isValid() ? pid.value() : 0);
    QElapsedTimer clock;
    clock.start();
    qint64 lastProgressMs = 0;
    while (!pending.isFinished()) {
        const qint64 now = clock.elapsed();
        if (progress.made())
            lastProgressMs = now;
        if (now >= latestMs || now - lastProgressMs >= kAnswerWaitMs)
            break;
        QThread::msleep(20);
    }
    const QDBusMessage reply = pending.isFinished()
        ? pending.reply()
        : QDBusMessage::createError(QDBusError::Timeout, QStringLiteral("Plasma's shell did not answer in time"));
    if (reply.type() == QDBusMessage::ErrorMessage && absent) {
        const QDBusError::ErrorType error = QDBusError(reply).type();
        *absent = error == QDBusError::ServiceUnknown || error == QDBusError::NoReply || error == QDBusError::Timeout
            || error == QDBusError::Disconnected || error == QDBusError::NoServer;
    } else if (absent) {
        *absent = false;
    }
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

// Writes one value into the layout file with KConfig's own kwriteconfig5
// (removes it when value is none): the desktop containment id's own group,
// or its image wallpaper's.
bool writeLayoutValue(const QString& layout, const QString& id, bool imageGroup, const QString& key, const std::optional<QString>& value)
{
    QStringList arguments { QStringLiteral("--file"), layout, QStringLiteral("--group"), QStringLiteral("Containments"),
        QStringLiteral("--group"), id };
    if (imageGroup) {
        arguments << QStringLiteral("--group") << QStringLiteral("Wallpaper") << QStringLiteral("--group") << kImagePlugin
                  << QStringLiteral("--group") << QStringLiteral("General");
    }
    arguments << QStringLiteral("--key") << key;
    if (value)
        arguments << QStringLiteral("--") << *value;
    else
        arguments << QStringLiteral("--delete");
    return RunCommand(QStringLiteral("kwriteconfig5"), arguments).Succeeded();
}

// Whether the layout's desktop d holds what the setting kept for it.
bool holds(const PlasmaDesktop& d, const QJsonObject& saved)
{
    const QJsonValue image = saved.value(QStringLiteral("image"));
    return d.plugin == saved.value(QStringLiteral("plugin")).toString() && d.hasImage == !image.isNull() && d.image == image.toString();
}

// The process that holds KConfig's lock on the layout file (the lock
// file's first line, while the file is locked), 0 when none does.
uint layoutLockHolder(const QString& layout)
{
    const int fd = ::open(QFile::encodeName(layout + QStringLiteral(".lock")).constData(),
        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    uint holder = 0;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        char text[32] = {};
        if (::read(fd, text, sizeof text - 1) > 0)
            holder = uint(std::strtoul(text, nullptr, 10));
    }
    ::close(fd);
    return holder;
}

// Whether the layout file can be written without waiting on a process
// that makes no progress. KConfig writes under a lock, and takes a lock
// for stale only when it is 30 s old: the shell, stopped or hung in the
// middle of saving its layout, keeps it. The shell that did not answer
// (stalledShell) has just been seen making no progress; another holder is
// waited for while it makes progress, as the shell's answer is.
bool layoutWritable(const QString& layout, uint stalledShell)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastProgressMs = 0;
    uint watched = 0;
    std::optional<Progress> progress;
    for (;;) {
        const uint holder = layoutLockHolder(layout);
        if (holder == 0)
            return true;
        if (holder == stalledShell)
            return false;
        if (holder != watched) {
            watched = holder;
            progress.emplace(holder);
            lastProgressMs = clock.elapsed();
        }
        if (progress->made())
            lastProgressMs = clock.elapsed();
        if (clock.elapsed() - lastProgressMs >= kAnswerWaitMs || runTimeMs() >= kLatestAnswerMs)
            return false;
        QThread::msleep(20);
    }
}

// Puts the saved desktops back into the layout file itself, for the shell
// to find when it next starts: each desktop still in the layout gets its
// plugin and Image value back, and loses an Image value it did not have.
// Only what differs is written. True when the layout then holds them.
bool putBackInLayout(const QMap<QString, QJsonObject>& saved, uint stalledShell)
{
    const QString path = configFile(kLayout);
    std::optional<PlasmaConfig> layout = readConfig(kLayout);
    if (path.isEmpty() || !layout)
        return false;
    if (!layoutWritable(path, stalledShell)) {
        std::fprintf(stderr, "desktoppicture: Plasma's layout file is locked by a process that makes no progress; the setting is not written into it\n");
        return false;
    }
    for (const PlasmaDesktop& d : PlasmaDesktops(*layout)) {
        if (!saved.contains(d.id))
            continue;
        const QJsonObject s = saved.value(d.id);
        const QString plugin = s.value(QStringLiteral("plugin")).toString();
        const QJsonValue image = s.value(QStringLiteral("image"));
        if (d.plugin != plugin)
            writeLayoutValue(path, d.id, false, QStringLiteral("wallpaperplugin"), plugin);
        if (image.isNull() && d.hasImage)
            writeLayoutValue(path, d.id, true, QStringLiteral("Image"), std::nullopt);
        else if (!image.isNull() && (!d.hasImage || d.image != image.toString()))
            writeLayoutValue(path, d.id, true, QStringLiteral("Image"), image.toString());
    }
    layout = readConfig(kLayout);
    if (!layout)
        return false;
    qsizetype held = 0;
    for (const PlasmaDesktop& d : PlasmaDesktops(*layout)) {
        if (!saved.contains(d.id))
            continue;
        if (!holds(d, saved.value(d.id)))
            return false;
        ++held;
    }
    return held > 0;
}

// The desktops of a setting that show an image file. Given an image it
// cannot load, Plasma's image wallpaper keeps painting what it painted
// before, the tool's picture; and which files it cannot load is Plasma's
// own affair (a file gone, a URL naming none, a name it reads otherwise,
// such as one ending in a space; a file it cannot read or decode). Each of
// them is therefore made to look at its image again.
QStringList imageIds(const QMap<QString, QJsonObject>& saved)
{
    QStringList ids;
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        if (it->value(QStringLiteral("plugin")).toString() == kImagePlugin && !it->value(QStringLiteral("image")).toString().isEmpty())
            ids << it.key();
    }
    return ids;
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

QString PlasmaBackend::RestoreScript(const QJsonObject& setting, const QStringList& reload)
{
    // A desktop that had no Image value gets an empty one, which Plasma
    // shows as it shows none; PutBack then removes it from the layout.
    // Given an image it cannot load, Plasma's image wallpaper keeps the
    // picture it paints and looks no further; it looks at its image again
    // when its Blur value changes. On the desktops of reload, Blur is
    // turned over and back after the image is written: once the script has
    // ended, the wallpaper loads the image, or finds it unloadable and
    // paints Plasma's own picture. All in this one script, which leaves
    // Blur as it was (a layout without a Blur value gets Plasma's default
    // written, which PutBack removes again): a shell that runs it late, or
    // not at all, never keeps a value in place of the user's.
    return QStringLiteral(
               "var saved = %1;\n"
               "var reload = %2;\n"
               "var all = desktops();\n"
               "var changed = [];\n"
               "for (var i = 0; i < all.length; ++i) {\n"
               "    for (var k = 0; k < saved.length; ++k) {\n"
               "        if (String(all[i].id) !== saved[k].id)\n"
               "            continue;\n"
               "        all[i].currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
               "        all[i].writeConfig(\"Image\", saved[k].image === null ? \"\" : saved[k].image);\n"
               "        if (reload.indexOf(saved[k].id) >= 0 && all[i].wallpaperPlugin === \"org.kde.image\") {\n"
               "            var blur = all[i].readConfig(\"Blur\", false);\n"
               "            all[i].writeConfig(\"Blur\", !blur);\n"
               "            all[i].writeConfig(\"Blur\", blur);\n"
               "        }\n"
               "        all[i].wallpaperPlugin = saved[k].plugin;\n"
               "        all[i].currentConfigGroup = [];\n"
               "        all[i].writeConfig(\"wallpaperplugin\", saved[k].plugin);\n"
               "        changed.push(saved[k].id);\n"
               "    }\n"
               "}\n"
               "if (changed.length === 0)\n"
               "    throw new Error(\"none of the desktops is there\");\n"
               "print(JSON.stringify(changed));\n")
        .arg(scriptLiteral(setting.value(QStringLiteral("desktops")).toArray()), scriptLiteral(QJsonArray::fromStringList(reload)));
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
    QMap<QString, QJsonObject> saved;
    for (const QJsonValue& d : desktops)
        saved.insert(d.toObject().value(QStringLiteral("id")).toString(), d.toObject());
    // Blur, which the script turns over and back, is written into the
    // layout: where the layout had no Blur value, it is removed again.
    const QStringList reload = imageIds(saved);
    QStringList withoutBlur;
    if (const std::optional<PlasmaConfig> before = readConfig(kLayout)) {
        for (const QString& id : reload) {
            if (!before->HasKey(imageGroup(id), kBlur))
                withoutBlur << id;
        }
    }
    // One script: the shell runs all of it or none of it, however late.
    bool absent = false;
    uint shellPid = 0;
    const std::optional<QStringList> changed = evaluate(RestoreScript(setting, reload), &absent, &shellPid);
    if (!changed) {
        // The shell is gone (it crashed, or the session ended) or does not
        // answer (stopped, hung): its layout gets the setting, so that its
        // next start shows the user's own. A shell that runs the script
        // late saves the same setting. The picture is not shown now, and
        // that is what is reported.
        if (absent && putBackInLayout(saved, shellPid))
            std::fprintf(stderr, "desktoppicture: Plasma's shell is not running or does not answer; its layout has the setting back for its next start\n");
        return false;
    }
    waitForLayout(*changed, [&](const PlasmaDesktop& d) {
        const QJsonObject s = saved.value(d.id);
        return d.plugin == s.value(QStringLiteral("plugin")).toString() && d.image == s.value(QStringLiteral("image")).toString();
    });
    // Only once Plasma has saved the empty value and Blur: a value it saves
    // later would come back.
    const QString layout = configFile(kLayout);
    for (const QString& id : *changed) {
        if (saved.value(id).value(QStringLiteral("image")).isNull())
            writeLayoutValue(layout, id, true, QStringLiteral("Image"), std::nullopt);
        if (withoutBlur.contains(id))
            writeLayoutValue(layout, id, true, kBlur, std::nullopt);
    }
    return true;
}
