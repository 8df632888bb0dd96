#include "core/Startup.h"

#include <cstdio>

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
    // Its files too, where an earlier version, a copy or a restore left
    // them readable by others; by a launch that may use them, not by one
    // that only brings the running program forward. Changing a mode takes
    // nothing from somebody who opened a file before: its owner gives each
    // such file a new file, a private copy, in its place, before any of them
    // is opened; every file until an owner settled the folder so (earlier
    // versions only changed modes). Without the check another program may
    // have them open and would go on writing into the files put aside:
    // their modes only. The lock file is its lock's to keep, one of its
    // own making.
    if (outcome == SingleInstance::Outcome::Owner) {
        const bool settled = SingleInstance::Settled();
        if (folder->MakeContentsPrivate(settled ? FolderItem::Replacing::OpenFiles : FolderItem::Replacing::EveryFile,
                                        { SingleInstance::LockFileName })
            && !settled)
            SingleInstance::Settle();
    } else if (outcome == SingleInstance::Outcome::Unchecked) {
        folder->MakeContentsPrivate(FolderItem::Replacing::None);
    }
    return outcome;
}

int _Main()
{
    switch (_ClaimDataFolder()) {
    case SingleInstance::Outcome::Owner:
        break;
    case SingleInstance::Outcome::Unchecked:
        if (!openWithoutTheCheck(dataFolder()->AbsolutePath()))
            return 1;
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
