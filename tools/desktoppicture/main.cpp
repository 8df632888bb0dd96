// desktoppicture: reads and sets the desktop picture; the program's
// scripts 171 and 172 are this tool.
//
//   desktoppicture get        prints "alias " and the absolute path of the
//                             desktop picture, then a line end
//   desktoppicture set PATH   makes the picture at the absolute path PATH
//                             the desktop picture, and returns once it is set;
//                             fails for a PATH where there is no file (but
//                             see below for the path "get" reported), and
//                             for a PATH whose name is not valid UTF-8
//
// "get" keeps the desktop's whole picture setting in the state folder,
// beside the path it reports: "set" with that very path puts the setting
// back as it was (every key, monitor and workspace, an empty setting
// staying empty) rather than showing the one picture everywhere. Where the
// desktop shows no picture file (none at all, one that is gone, a setting
// that is no file), "get" reports the kept setting's own file instead, so
// that it can still be put back. Nothing is printed when the desktop cannot
// be asked.
//
// While the desktop shows a picture that "set" gave it over a kept setting
// (the program ended before it asked for the setting back), "get" leaves
// the kept setting as it is and reports its path again: a picture the tool
// showed is never taken for the user's own. Once the desktop shows
// anything else, "get" reads it afresh. Where the desktop has a picture for
// each monitor and workspace (XFCE), that holds for each: one the user set
// since keeps the user's choice, the others get the kept setting's back.
//
// The desktop is told by XDG_CURRENT_DESKTOP: KDE Plasma, GNOME (and
// desktops built on its settings), Cinnamon, MATE and XFCE; elsewhere, on
// an X session, feh paints the root window.
//
// Both keep their state under the state folder's lock, and run only with
// it: where it cannot be had (a state folder that is another user's, or a
// link of another user's, or another process holding the lock for more
// than a few seconds), they say why, change nothing and end with 1; "get"
// then prints nothing.
//
// Exit status: 0 done, 1 the picture could not be set (or the state
// folder cannot be used), 2 usage error.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstdio>
#include <memory>

#include "FehBackend.h"
#include "GSettingsBackend.h"
#include "KeptSetting.h"
#include "PictureCopies.h"
#include "PlasmaBackend.h"
#include "PrivateFiles.h"
#include "StateFolder.h"
#include "StateLock.h"
#include "XfceBackend.h"
#include "desktop/MagickPolicyPath.h"
#include "desktop/SessionBus.h"

namespace {

std::unique_ptr<DesktopBackend> desktopBackend(const QString& stateFolder)
{
    const QStringList names = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower().split(QLatin1Char(':'));
    auto named = [&](std::initializer_list<const char*> any) {
        for (const char* name : any) {
            if (names.contains(QLatin1String(name)))
                return true;
        }
        return false;
    };
    if (named({ "kde" }))
        return std::make_unique<PlasmaBackend>();
    if (named({ "x-cinnamon", "cinnamon" }))
        return std::make_unique<GSettingsBackend>(GSettingsBackend::Cinnamon());
    if (named({ "mate" }))
        return std::make_unique<GSettingsBackend>(GSettingsBackend::Mate());
    if (named({ "xfce" }))
        return std::make_unique<XfceBackend>();
    if (named({ "gnome", "ubuntu", "unity", "budgie", "pop" }))
        return std::make_unique<GSettingsBackend>(GSettingsBackend::Gnome());
    // Another Wayland desktop: the X server's root window is not what
    // shows.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        return nullptr;
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::make_unique<FehBackend>(stateFolder);
    return nullptr;
}

int fail(int status, const char* reason)
{
    std::fprintf(stderr, "desktoppicture: %s\n", reason);
    return status;
}

// What the tool keeps is read and changed only under the state lock: a run
// without it could lose what another run keeps (the user's own setting).
// With it, what another user put there goes aside, and whatever an earlier
// version left open to others there is made the user's alone first. False
// when it is not held, or when something of another user's stays there
// (said on stderr).
bool lockedAndPrivate(const StateLock& lock, const QString& stateFolder)
{
    if (stateFolder.isEmpty())
        return true; // nothing is kept
    if (!lock.Held()) {
        fail(1, qPrintable(QStringLiteral("cannot lock the state folder %1: %2").arg(stateFolder, lock.Error())));
        return false;
    }
    if (!PrivateFiles::SetAsideOthersEntries(stateFolder))
        return false;
    PrivateFiles::RemoveLeftovers(stateFolder);
    PrivateFiles::MakeStateContentsPrivate(stateFolder);
    return true;
}

int get(const QString& stateFolder)
{
    const std::unique_ptr<DesktopBackend> backend = desktopBackend(stateFolder);
    if (!backend)
        return 0;
    const StateLock lock(stateFolder);
    if (!lockedAndPrivate(lock, stateFolder))
        return 1;
    const std::optional<DesktopSetting> now = backend->Read();
    if (!now)
        return 0;
    const PictureCopies copies(stateFolder);
    const QString picture = now->picture.isEmpty() ? QString() : copies.OriginalOf(now->picture);
    // The desktop still shows the picture this tool put over the setting it
    // keeps (the program ended before it put the setting back): that
    // setting is still the user's own, and is reported as before.
    const std::optional<KeptSetting> before = KeptSetting::Load(stateFolder);
    const bool over = before && before->desktop == backend->Name() && !before->shown.isEmpty();
    // Where the desktop has a picture for each monitor or workspace, one the
    // user set since keeps the user's choice.
    const std::optional<DesktopSetting> beneath = over ? backend->Beneath(*now, before->setting, before->shown) : std::nullopt;
    const bool stillOver = over && !picture.isEmpty() && picture == copies.OriginalOf(before->shown);
    KeptSetting kept = beneath ? KeptSetting { backend->Name(), copies.OriginalOf(beneath->picture), beneath->setting, before->shown }
        : stillOver            ? *before
                               : KeptSetting { backend->Name(), picture, now->setting, {} };
    const QString named = kept.picture;
    QString reported = QFileInfo::exists(named) ? named : QString();
    kept.picture = reported.isEmpty() ? KeptSetting::File(stateFolder) : reported;
    if (kept.Save(stateFolder))
        reported = kept.picture;
    else if (reported.isEmpty())
        reported = named;
    if (!reported.isEmpty())
    {
        const QByteArray line = "alias " + QFile::encodeName(reported) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    return 0;
}

int set(const QString& stateFolder, const QString& path)
{
    const std::unique_ptr<DesktopBackend> backend = desktopBackend(stateFolder);
    if (!backend)
        return fail(1, "no desktop whose picture can be set");
    const StateLock lock(stateFolder);
    if (!lockedAndPrivate(lock, stateFolder))
        return 1;
    const PictureCopies copies(stateFolder);
    std::optional<KeptSetting> kept = KeptSetting::Load(stateFolder);
    if (kept && kept->desktop != backend->Name())
        kept.reset();
    bool done = false;
    QString shown;
    if (kept && kept->picture == path) {
        done = backend->PutBack(kept->setting);
        if (done && !kept->shown.isEmpty()) {
            kept->shown.clear();
            kept->Save(stateFolder);
        }
    } else if (!stateFolder.isEmpty() && path == KeptSetting::File(stateFolder)) {
        return fail(1, "the kept setting belongs to another desktop");
    } else if (!QFileInfo::exists(path)) {
        // Some desktops take a name that leads nowhere and paint nothing
        // (or keep painting what they painted): the program is told.
        return fail(1, "the picture file does not exist");
    } else {
        shown = copies.Showable(path, backend->TakesName(path));
        if (shown.isEmpty())
            return fail(1, "the picture is not a file");
        // Noted before the desktop shows it: should the program end without
        // putting the setting back, the next "get" still knows the picture
        // for the tool's own.
        if (kept) {
            kept->setting = backend->Keep(kept->setting);
            kept->shown = shown;
            kept->Save(stateFolder);
        }
        done = backend->Show(shown);
    }
    if (!done)
        return fail(1, "the desktop picture could not be set");
    copies.Prune(shown, KeptSetting::Text(stateFolder));
    return 0;
}

}

int main(int argc, char** argv)
{
    // Before any thread exists: it may change the environment. Neither the
    // tool nor the commands it runs (gsettings, xfconf-query) then start a
    // session bus where there is none.
    SessionBus::NeverStartOne();
    // The pictures it makes copies of are read within the program's limits
    // (its ImageMagick policy first on the path, before any thread starts).
    MagickPolicyPath::PutFirst(MagickPolicyPath::OfTool());
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QString stateFolder = StateFolder();
    if (arguments == QStringList { QStringLiteral("get") })
        return get(stateFolder);
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("set") && QDir::isAbsolutePath(arguments.at(1))) {
        // The path is held as text from here on: bytes that are not UTF-8
        // would come back as U+FFFD, naming another file (one with that
        // character in its name) or none. No desktop is given such a name.
        if (QFile::encodeName(arguments.at(1)) != QByteArray(argv[2]))
            return fail(1, "the picture's file name is not valid UTF-8, so it cannot be named to the desktop");
        return set(stateFolder, arguments.at(1));
    }
    return fail(2, "usage: desktoppicture get | desktoppicture set ABSOLUTE-PATH");
}
