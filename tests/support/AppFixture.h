#pragma once

// A test fixture that starts the program the way main does (file types,
// application object, menu bar, "FileNew" handler, default window, the
// application's Event_Open, the main window's opening), but without the
// event loop, and with every outside effect faked:
//
//   - message boxes and dialogs (RecordingDialogs: records texts, scripted
//     answers),
//   - the screens (FixedScreen: one 1920 x 1080 screen, a 27-pixel panel on
//     top),
//   - the shell (RecordingShell: records command lines, scripted output),
//   - the pointer (FixedMouse: far away from every window),
//   - launching programs and documents (RecordingLauncher),
//   - the bundle's location (the bundle in the build tree),
//   - the desktop layer (FakeDesktop: sound, reveal, URLs, scripts).
//
// The data folder ("Quorvane" in the temporary application-data folder) is
// removed before and after every test, so each test starts like a first
// start unless it prepares files itself.
//
//   class MyTest : public AppFixture { };
//   TEST_F(MyTest, Something) {
//       App& app = StartApp();
//       EXPECT_EQ(WindowP::instance().PictFieldB1.Text(), "My picture");
//   }
//
// StopApp() ends the run without any event (as if the process ended);
// QuitApp() requests quit and carries it out, running the close handlers.
// Between the two a test may start again (a second start).

#include <gtest/gtest.h>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "framework/Bundle.h"
#include "framework/Database.h"
#include "framework/Dialogs.h"
#include "framework/Launcher.h"
#include "framework/Mouse.h"
#include "framework/Screen.h"
#include "framework/Seam.h"
#include "framework/Shell.h"
#include "support/FakeDesktop.h"
#include "support/InstalledFake.h"
#include "support/RecordingLauncher.h"

class App;

// Message boxes and dialogs: every text is recorded, answers are scripted.
class RecordingDialogs : public Dialogs {
public:
    // MsgBox texts, in order.
    QStringList messages;
    // Called while a message box "is open" (before it returns).
    std::function<void(const QString&)> onMessage;

    // Message dialogs shown, and the answers to give (ActionButton when the
    // queue is empty).
    QList<MessageDialog> messageDialogs;
    std::deque<MessageDialog::Button> messageDialogAnswers;

    // Folder, open-file and save-file dialogs shown, and the paths to answer
    // ("" = cancelled when the queue is empty).
    QList<SelectFolderDialog> folderDialogs;
    std::deque<QString> folderAnswers;
    QList<OpenFileDialog> openFileDialogs;
    QStringList openFileFilters;
    std::deque<QString> openFileAnswers;
    QList<SaveFileDialog> saveFileDialogs;
    QStringList saveFileFilters;
    std::deque<QString> saveFileAnswers;

    // Contextual menus popped up (their Names) and the item to answer.
    QStringList popUpMenus;
    MenuItem* popUpAnswer = nullptr;

    int beeps = 0;

    void ShowMessage(const QString& text) override;
    MessageDialog::Button ShowMessageDialog(const MessageDialog& dialog) override;
    QString SelectFolder(const SelectFolderDialog& dialog) override;
    QString OpenFile(const OpenFileDialog& dialog, const QString& nameFilters) override;
    QString SaveFile(const SaveFileDialog& dialog, const QString& nameFilters) override;
    MenuItem* PopUpMenu(MenuItem& menu) override;
    void Beep() override { ++beeps; }
};

// One screen of a fixed size.
class FixedScreen : public ScreenSource {
public:
    QRect geometry { 0, 0, 1920, 1080 };
    QRect available { 0, 27, 1920, 1053 };
    // The screen in its own pixels where it is scaled (null: not scaled).
    QRect pixels;
    int Count() override { return 1; }
    QRect Geometry(int index) override { return index == 0 ? geometry : QRect(); }
    QRect AvailableGeometry(int index) override { return index == 0 ? available : QRect(); }
    QRect PixelGeometry(int index) override
    {
        return index == 0 ? (pixels.isNull() ? geometry : pixels) : QRect();
    }
};

// The shell: records every command line (and, in endingOnQuit, those that
// the program's quit may end); answers with the output that answer gives
// (empty output and status 0 when none is set).
class RecordingShell : public ShellRunner {
public:
    QStringList lines;
    QStringList endingOnQuit;
    std::function<ShellOutcome(const QString&)> answer;
    ShellOutcome Run(const QString& commandLine) override
    {
        lines << commandLine;
        return answer ? answer(commandLine) : ShellOutcome {};
    }
    ShellOutcome RunEndingOnQuit(const QString& commandLine) override
    {
        endingOnQuit << commandLine;
        return Run(commandLine);
    }
};

// The pointer, far from every window unless a test moves it.
class FixedMouse : public MouseSource {
public:
    QPoint position { -10000, -10000 };
    QPoint GlobalPosition() override { return position; }
};

// The bundle built in the build tree.
class BuildTreeBundle : public BundleLocation {
public:
    QString RootPath() override;
};

class AppFixture : public ::testing::Test {
public:
    // The data folder ("Quorvane" in the application-data folder) and a file
    // in it.
    static QString DataFolderPath();
    static QString DataFilePath(const QString& name);
    // Removes the data folder and everything in it.
    static void RemoveDataFolder();

    // Opens one of the program's files with its own key, outside the
    // program (for preparing and checking rows). Null when it does not
    // connect.
    static DatabasePtr OpenDataFile();          // "Data"
    static DatabasePtr OpenPreferences1File();  // "Preferences1"
    static DatabasePtr OpenPreferences2File();  // "Preferences2"
    // The first row of a select as texts (empty when there is no row or the
    // select fails).
    static QStringList FirstRow(const DatabasePtr& db, const QString& sql);
    // The whole settings row x1..x40 of "Preferences2", and Location x1, x2
    // of "Preferences1".
    static QStringList SettingsRow();
    static QStringList LocationRow();

protected:
    AppFixture();
    ~AppFixture() override;

    void SetUp() override;
    void TearDown() override;

    // Starts the program as main does, without the event loop, and returns
    // the application object. After a failed start-up (a database error) it
    // returns too: check app.StartupFailed() and dialogs.messages.
    App& StartApp();
    // Runs what is queued (a requested quit is carried out here).
    static void ProcessEvents();
    // Requests quit and carries it out: every window closes (running its
    // close handler), then the application's Event_Close. The application
    // object is released afterwards.
    void QuitApp();
    // Ends the run at once: every window and the application object are
    // released without running any event.
    void StopApp();
    // True while a started application object exists.
    bool Running() const { return m_app != nullptr; }

    // Creates the program's files as a first start would, then ends that run;
    // then sets the given columns (x1..x40 of Prefs; empty map: unchanged)
    // and Location (when given). Used to prepare a "second start".
    void PrepareFiles(const QList<QPair<int, QString>>& settings = {},
                      const QStringList& location = {});

    // One way the capture tool can end, as a capture window's Start meets
    // it: the tool's exit status and standard error, whether the picture is
    // then played and revealed, and the message the user gets ("" none).
    // "%1" in errors and message stands for the target's path.
    struct ToolEnding {
        const char* what;
        int status;
        const char* errors;
        bool done;       // sound and reveal
        QString message; // "" none
    };
    // The shell plays the tool ending so (on status 0 it writes "captured"
    // at the path the command line names last); the sounds, reveals and
    // messages so far are forgotten.
    void EndTheToolAs(const ToolEnding& ending, const QString& target);
    // What the user got from Start with the sound and the reveal on, "older"
    // having stood at the target: the sound and the reveal only for a
    // written picture, the message, and the older file kept unless written.
    void ExpectWhatTheToolEndingGave(const ToolEnding& ending, const QString& target);

    InstalledFake<Dialogs, RecordingDialogs> dialogs;
    InstalledFake<ScreenSource, FixedScreen> screen;
    InstalledFake<ShellRunner, RecordingShell> shell;
    InstalledFake<MouseSource, FixedMouse> mouse;
    InstalledFake<Launcher, RecordingLauncher> launcher;
    InstalledFake<BundleLocation, BuildTreeBundle> bundle;
    FakeDesktop desktop;

private:
    App* m_app = nullptr;
};
