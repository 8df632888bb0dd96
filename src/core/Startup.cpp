#include "core/Startup.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "core/App.h"
#include "core/FileTypes.h"
#include "core/MenuBar1.h"
#include "framework/Dialogs.h"
#include "framework/QuitSignals.h"
#include "framework/SingleInstance.h"
#include "framework/SpecialFolder.h"
#include "framework/Window.h"
#include "mainwindow/Window1.h"

void _InitFileTypes()
{
    FileTypes::Initialize();
}

App& _NewAppInstance()
{
    App* app = new App();
    app->SetMenuBar(&MenuBar1::instance());
    return *app;
}

void _ApplicationAddMenuHandlers()
{
    App& app = App::instance();
    app.AddMenuHandler(QStringLiteral("FileNew"), [&app] { return app._FileNew_Action(); });
}

void _MakeDefaultView()
{
    Window1::instance();
}

App& _Startup()
{
    // Not a step the user sees: the database files' keys take a while to
    // derive, so that work starts now, beside the building of the windows.
    App::PrepareDatabaseFiles();
    _InitFileTypes();
    App& app = _NewAppInstance();
    _ApplicationAddMenuHandlers();
    return app;
}

void _EndApplication()
{
    Window::DestroyAll();
    if (App::Exists())
        delete &App::instance();
    SingleInstance::Release();
}

namespace {

// The program's data folder; none without an application-data folder.
FolderItemPtr dataFolder()
{
    const FolderItemPtr applicationData = SpecialFolder::ApplicationData();
    return applicationData ? applicationData->Child(App::AppFolderName) : nullptr;
}

// The files the program itself makes in the data folder, which it alone
// writes in place: its database files with the files their engine keeps
// beside them, and its scratch and capture files. The lock file is its
// lock's to keep (an owner always makes its own). Nothing else there is the
// program's: the pictures the user saved are written once each, under a new
// name, and are never touched at start.
QStringList ownFileNames()
{
    QStringList names;
    for (const QString& database : { App::DataFileName, App::Preferences1FileName, App::Preferences2FileName }) {
        for (const char* companion : { "", "-journal", "-wal", "-shm" })
            names << database + QLatin1String(companion);
    }
    names << QStringLiteral("Temp0.jpg") << QStringLiteral("Temp1.jpg") << QStringLiteral("Pict.png");
    return names;
}

// What the last claim could not make private.
QList<FolderItem::LeftOpenFile> g_leftOpen;
// What the last claim found of other users' in the data folder.
QList<FolderItem::Listing::Moved> g_setAside;
QList<FolderItem::LeftOpenFile> g_stayed;
// The data folder's hidden entries as the last claim listed them, and the
// folder they are of.
std::optional<QStringList> g_entries;
QString g_entriesFolder;

// A box of the start-up, before any window: the program's name as its
// title, a caution. The button the user pressed.
MessageDialog::Button showStartupBox(const QString& message, const QString& explanation,
                                     const QString& actionCaption = QString(), const QString& cancelCaption = QString())
{
    MessageDialog box;
    box.Icon = 1;
    box.Title = App::AppFolderName;
    box.Message = message;
    box.Explanation = explanation;
    if (!actionCaption.isEmpty())
        box.ActionCaption = actionCaption;
    if (!cancelCaption.isEmpty()) {
        box.CancelVisible = true;
        box.CancelCaption = cancelCaption;
    }
    return box.ShowModal();
}

// The names of files, and each distinct reason of their errors.
std::pair<QString, QString> namesAndReasons(const QList<FolderItem::LeftOpenFile>& files)
{
    QStringList names;
    QStringList reasons;
    for (const FolderItem::LeftOpenFile& file : files) {
        names << file.name;
        const QString reason = QString::fromLocal8Bit(std::strerror(file.error));
        if (!reasons.contains(reason))
            reasons << reason;
    }
    return { names.join(QStringLiteral(", ")), reasons.join(QStringLiteral("; ")) };
}

// No lock can be had on the data folder: whether the program runs already
// cannot be known. The user, who can see it, decides before anything of the
// data folder is read. True: open it all the same.
bool openWithoutTheCheck(const QString& folder)
{
    // Nothing to finish while the question is up: a quit signal ends it.
    const bool signalsCaught = QuitSignals::EndAtOnce();
    const MessageDialog::Button answer = showStartupBox(
        QStringLiteral("Quorvane cannot check whether it is already running for this user."),
        QStringLiteral("Its data folder, %1, takes no lock (%2). If Quorvane is already open, "
                       "a second copy would work on the same files, and what one of them saves "
                       "could undo what the other saved. Open Quorvane only if it is not open yet.")
            .arg(folder, SingleInstance::UncheckedReason()),
        QStringLiteral("Open"), QStringLiteral("Quit"));
    if (answer != MessageDialog::ActionButton)
        return false;
    if (signalsCaught)
        QuitSignals::Catch();
    std::fprintf(stderr, "quorvane: cannot lock %s (%s); running without the check for a second copy\n",
                 qPrintable(folder), qPrintable(SingleInstance::UncheckedReason()));
    return true;
}

// What another user put in the data folder before it was private goes
// aside, before anything of the store is opened, and the folder is listed
// once for whatever else the start looks for in it.
void setAsideOthersEntries(FolderItem& folder, SingleInstance::Outcome outcome)
{
    const FolderItem::Listing listing = folder.SetAsideOthersEntries([outcome](const QString& name) {
        return outcome == SingleInstance::Outcome::Owner && SingleInstance::LockKeeps(name);
    });
    g_setAside = listing.setAside;
    g_stayed = listing.stayed;
    if (listing.listed) {
        g_entries = listing.names;
        g_entriesFolder = folder.AbsolutePath();
    } else {
        std::fprintf(stderr, "quorvane: cannot list %s (%s)\n", qPrintable(folder.AbsolutePath()),
                     std::strerror(folder.LastErrorCode()));
    }
}

}

SingleInstance::Outcome _ClaimDataFolder()
{
    g_leftOpen.clear();
    g_setAside.clear();
    g_stayed.clear();
    g_entries.reset();
    // Without an application-data folder there is nothing to share: the
    // start-up then reports that it cannot create the database files.
    const FolderItemPtr folder = dataFolder();
    if (!folder)
        return SingleInstance::Outcome::Owner;
    // Private, as its files and its lock are the user's alone: made so,
    // and made so again where an earlier version made it open to others.
    // From now on nobody else can put anything in it.
    folder->MakePrivateFolder();
    const SingleInstance::Outcome outcome
        = SingleInstance::Claim(QStringLiteral("quorvane"), folder->AbsolutePath(), [] {
              if (Application* app = Application::Instance())
                  app->ComeForward();
          });
    // The lock never takes an entry of another user's for its own. What
    // else they put here while it was open goes aside by the one process
    // that owns the folder, so that no launch that looked at the folder
    // before moves what another one made since; where nothing can be
    // checked, by this process.
    if (outcome == SingleInstance::Outcome::Owner || outcome == SingleInstance::Outcome::Unchecked)
        setAsideOthersEntries(*folder, outcome);
    // Its own files too, where an earlier version, a copy or a restore left
    // them readable by others; by a launch that may use them, not by one
    // that only brings the running program forward. Changing a mode takes
    // nothing from somebody who opened a file before: its owner gives each
    // such file a new file, a private copy, in its place, before any of them
    // is opened; every one of them until an owner settled the folder so
    // (earlier versions only changed modes), and again after one that could
    // not make them all so. Without the check another program may have them
    // open and would go on writing into the files put aside: their modes
    // only. Copies that an owner before this one began and never ended (it
    // was killed) are removed first: only an owner makes them, and the
    // owner now is this process.
    if (outcome == SingleInstance::Outcome::Owner) {
        if (g_entries)
            folder->RemoveInterruptedCopies(*g_entries);
        else
            folder->RemoveInterruptedCopies();
        const bool settled = SingleInstance::Settled();
        const bool allPrivate = folder->MakeContentsPrivate(
            settled ? FolderItem::Replacing::OpenFiles : FolderItem::Replacing::EveryFile, ownFileNames());
        g_leftOpen = folder->LeftOpen();
        if (allPrivate && !settled)
            SingleInstance::Settle();
        else if (!allPrivate && settled)
            SingleInstance::Unsettle();
    } else if (outcome == SingleInstance::Outcome::Unchecked) {
        folder->MakeContentsPrivate(FolderItem::Replacing::None, ownFileNames());
        g_leftOpen = folder->LeftOpen();
    }
    return outcome;
}

QList<FolderItem::LeftOpenFile> _FilesLeftOpen() { return g_leftOpen; }

QList<FolderItem::Listing::Moved> _EntriesSetAside() { return g_setAside; }

QList<FolderItem::LeftOpenFile> _EntriesNotSetAside() { return g_stayed; }

std::optional<QStringList> _DataFolderEntries(const QString& folder)
{
    return g_entries && folder == g_entriesFolder ? g_entries : std::nullopt;
}

void _SayFilesLeftOpen()
{
    if (g_leftOpen.isEmpty())
        return;
    const FolderItemPtr folder = dataFolder();
    const QString where = folder ? folder->AbsolutePath() : QString();
    const auto [names, reasons] = namesAndReasons(g_leftOpen);
    std::fprintf(stderr, "quorvane: cannot make %s in %s private (%s)\n", qPrintable(names), qPrintable(where),
                 qPrintable(reasons));
    showStartupBox(QStringLiteral("Quorvane cannot make all of its files private."),
                   QStringLiteral("In its data folder, %1, these files could not be made private: %2 (%3). Another user "
                                  "who opened them while they were open to others may still read what Quorvane "
                                  "writes into them. Make room on the disk, or correct the cause, and open "
                                  "Quorvane again.")
                       .arg(where, names, reasons));
}

bool _SayOthersEntries()
{
    const FolderItemPtr folder = dataFolder();
    const QString where = folder ? folder->AbsolutePath() : QString();
    if (!g_setAside.isEmpty()) {
        QStringList moved;
        for (const FolderItem::Listing::Moved& entry : g_setAside)
            moved << QStringLiteral("%1 (now %2)").arg(entry.name, entry.now);
        std::fprintf(stderr, "quorvane: moved aside what another user put in %s: %s\n", qPrintable(where),
                     qPrintable(moved.join(QStringLiteral(", "))));
    }
    if (g_stayed.isEmpty())
        return true;
    const auto [names, reasons] = namesAndReasons(g_stayed);
    std::fprintf(stderr, "quorvane: cannot move aside %s in %s, another user's (%s)\n", qPrintable(names),
                 qPrintable(where), qPrintable(reasons));
    showStartupBox(QStringLiteral("Quorvane cannot use its data folder."),
                   QStringLiteral("Its data folder, %1, holds entries of another user that Quorvane could not move "
                                  "aside: %2 (%3). Through them, that user could read or change what Quorvane keeps "
                                  "there. Remove them, or have them removed, and open Quorvane again.")
                       .arg(where, names, reasons));
    return false;
}

int _Main()
{
    switch (_ClaimDataFolder()) {
    case SingleInstance::Outcome::Owner:
        if (!_SayOthersEntries())
            return 1;
        // The start goes on: the files are there and work as before.
        _SayFilesLeftOpen();
        break;
    case SingleInstance::Outcome::Unchecked:
        if (!openWithoutTheCheck(dataFolder()->AbsolutePath()) || !_SayOthersEntries())
            return 1;
        _SayFilesLeftOpen();
        break;
    case SingleInstance::Outcome::Forwarded:
        return 0;
    case SingleInstance::Outcome::Refused: {
        const QString folder = dataFolder()->AbsolutePath();
        std::fprintf(stderr, "quorvane: cannot use %s (another user's)\n", qPrintable(folder));
        showStartupBox(QStringLiteral("Quorvane cannot use its data folder."),
                       QStringLiteral("Its data folder, %1, or the link at its place, belongs to another user, "
                                      "who could read or change what Quorvane keeps there. Make it yours, or "
                                      "remove it, and open Quorvane again.")
                           .arg(folder));
        return 1;
    }
    case SingleInstance::Outcome::NotAnswering:
        showStartupBox(QStringLiteral("Quorvane is already running for this user, but it does not answer."),
                       QStringLiteral("It may be running on another computer that shares this home folder. "
                                      "Quit it there, or wait until it answers, and open Quorvane again."));
        return 1;
    }

    // Only the start-up itself is a handler: the event loop must run outside
    // the guard, or the framework would believe a handler is running for the
    // life of the process and a quit request or a closed window would wait
    // for ever. Run() guards each step of the opening on its own.
    App* app = nullptr;
    Application::Guard([&app] { app = &_Startup(); });
    int status = 1;
    if (app)
        status = app->Run(_MakeDefaultView);
    _EndApplication();
    return status;
}
