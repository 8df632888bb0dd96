#include "core/Startup.h"

#include <cstdio>
#include <cstring>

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

// No lock can be had on the data folder: whether the program runs already
// cannot be known. The user, who can see it, decides before anything of the
// data folder is read. True: open it all the same.
bool openWithoutTheCheck(const QString& folder)
{
    // Nothing to finish while the question is up: a quit signal ends it.
    const bool signalsCaught = QuitSignals::EndAtOnce();
    MessageDialog box;
    box.Icon = 1;
    box.Title = App::AppFolderName;
    box.Message = QStringLiteral("Quorvane cannot check whether it is already running for this user.");
    box.Explanation = QStringLiteral("Its data folder, %1, takes no lock (%2). If Quorvane is already open, "
                                     "a second copy would work on the same files, and what one of them saves "
                                     "could undo what the other saved. Open Quorvane only if it is not open yet.")
                          .arg(folder, SingleInstance::UncheckedReason());
    box.ActionCaption = QStringLiteral("Open");
    box.CancelVisible = true;
    box.CancelCaption = QStringLiteral("Quit");
    if (box.ShowModal() != MessageDialog::ActionButton)
        return false;
    if (signalsCaught)
        QuitSignals::Catch();
    std::fprintf(stderr, "quorvane: cannot lock %s (%s); running without the check for a second copy\n",
                 qPrintable(folder), qPrintable(SingleInstance::UncheckedReason()));
    return true;
}

}

SingleInstance::Outcome _ClaimDataFolder()
{
    // Without an application-data folder there is nothing to share: the
    // start-up then reports that it cannot create the database files.
    const FolderItemPtr folder = dataFolder();
    if (!folder)
        return SingleInstance::Outcome::Owner;
    // Private, as its files and its lock are the user's alone: made so,
    // and made so again where an earlier version made it open to others.
    folder->MakePrivateFolder();
    const SingleInstance::Outcome outcome
        = SingleInstance::Claim(QStringLiteral("quorvane"), folder->AbsolutePath(), [] {
              if (Application* app = Application::Instance())
                  app->ComeForward();
          });
    // Its own files too, where an earlier version, a copy or a restore left
    // them readable by others; by a launch that may use them, not by one
    // that only brings the running program forward. Changing a mode takes
    // nothing from somebody who opened a file before: its owner gives each
    // such file a new file, a private copy, in its place, before any of them
    // is opened; every one of them until an owner settled the folder so
    // (earlier versions only changed modes). Without the check another
    // program may have them open and would go on writing into the files put
    // aside: their modes only. Copies that an owner before this one began
    // and never ended (it was killed) are removed first: only an owner makes
    // them, and the owner now is this process.
    g_leftOpen.clear();
    if (outcome == SingleInstance::Outcome::Owner) {
        folder->RemoveInterruptedCopies();
        const bool settled = SingleInstance::Settled();
        const bool allPrivate = folder->MakeContentsPrivate(
            settled ? FolderItem::Replacing::OpenFiles : FolderItem::Replacing::EveryFile, ownFileNames());
        g_leftOpen = folder->LeftOpen();
        if (allPrivate && !settled)
            SingleInstance::Settle();
    } else if (outcome == SingleInstance::Outcome::Unchecked) {
        folder->MakeContentsPrivate(FolderItem::Replacing::None, ownFileNames());
        g_leftOpen = folder->LeftOpen();
    }
    return outcome;
}

QList<FolderItem::LeftOpenFile> _FilesLeftOpen() { return g_leftOpen; }

void _SayFilesLeftOpen()
{
    if (g_leftOpen.isEmpty())
        return;
    const FolderItemPtr folder = dataFolder();
    QStringList names;
    QStringList reasons;
    for (const FolderItem::LeftOpenFile& file : g_leftOpen) {
        names << file.name;
        const QString reason = QString::fromLocal8Bit(std::strerror(file.error));
        if (!reasons.contains(reason))
            reasons << reason;
    }
    std::fprintf(stderr, "quorvane: cannot make %s in %s private (%s)\n", qPrintable(names.join(QStringLiteral(", "))),
                 qPrintable(folder ? folder->AbsolutePath() : QString()), qPrintable(reasons.join(QStringLiteral("; "))));
    MessageDialog box;
    box.Icon = 1;
    box.Title = App::AppFolderName;
    box.Message = QStringLiteral("Quorvane cannot make all of its files private.");
    box.Explanation = QStringLiteral("In its data folder, %1, these files could not be made private: %2 (%3). Another user "
                                     "who opened them while they were open to others may still read what Quorvane "
                                     "writes into them. Make room on the disk, or correct the cause, and open "
                                     "Quorvane again.")
                          .arg(folder ? folder->AbsolutePath() : QString(), names.join(QStringLiteral(", ")),
                               reasons.join(QStringLiteral("; ")));
    box.ShowModal();
}

int _Main()
{
    switch (_ClaimDataFolder()) {
    case SingleInstance::Outcome::Owner:
        // The start goes on: the files are there and work as before.
        _SayFilesLeftOpen();
        break;
    case SingleInstance::Outcome::Unchecked:
        if (!openWithoutTheCheck(dataFolder()->AbsolutePath()))
            return 1;
        _SayFilesLeftOpen();
        break;
    case SingleInstance::Outcome::Forwarded:
        return 0;
    case SingleInstance::Outcome::Refused: {
        const QString folder = dataFolder()->AbsolutePath();
        MessageDialog box;
        box.Icon = 1;
        box.Title = App::AppFolderName;
        box.Message = QStringLiteral("Quorvane cannot use its data folder.");
        box.Explanation = QStringLiteral("Its data folder, %1, or the link at its place, belongs to another user, "
                                         "who could read or change what Quorvane keeps there. Make it yours, or "
                                         "remove it, and open Quorvane again.")
                              .arg(folder);
        std::fprintf(stderr, "quorvane: cannot use %s (another user's)\n", qPrintable(folder));
        box.ShowModal();
        return 1;
    }
    case SingleInstance::Outcome::NotAnswering: {
        MessageDialog box;
        box.Icon = 1;
        box.Title = App::AppFolderName;
        box.Message = QStringLiteral("Quorvane is already running for this user, but it does not answer.");
        box.Explanation = QStringLiteral("It may be running on another computer that shares this home folder. "
                                         "Quit it there, or wait until it answers, and open Quorvane again.");
        box.ShowModal();
        return 1;
    }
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
