// The application object: start-up order, the quit request, automatic
// quitting, and the dialogs seam.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/Dialogs.h"
#include "framework/FileType.h"
#include "framework/Window.h"
#include "UiFakes.h"

namespace {

// Records handler calls from the app and both windows in the order they run; SetUp clears it
// before each test.
QStringList g_log;

class MainWindow : public ImplicitWindow<MainWindow> {
public:
    // When set, the close handler asks to quit again while a quit is already running.
    bool quitInClose = false;
    MainWindow() { SetSize(451, 160); g_log << "MainWindow built"; }

protected:
    void Event_Open() override { g_log << "MainWindow Open"; }
    void Event_Close() override
    {
        // The entry tells whether it ran after a failed start-up.
        g_log << (Application::Instance()->StartupFailed() ? "MainWindow Close (writes nothing)" : "MainWindow Close");
        if (quitInClose)
            Application::Instance()->Quit();
    }
};

class PrefsWindow : public ImplicitWindow<PrefsWindow> {
public:
    // With no close box and hidden, this window shows that quitting closes it anyway and that it
    // does not count as a visible window for automatic quitting.
    PrefsWindow()
    {
        SetCloseBox(false);
        SetVisible(false);
    }

protected:
    void Event_Open() override { g_log << "PrefsWindow Open"; }
    void Event_Close() override { g_log << "PrefsWindow Close"; }
};

class TestApp : public Application {
public:
    // When set, Event_Open quits at once, which marks the start-up as failed.
    bool failStartup = false;
    // Counts the app's close handler runs, to show it runs only once per quit.
    int closes = 0;

protected:
    void Event_Open() override
    {
        // Logs whether the default window was already built when the app opened.
        g_log << QStringLiteral("App Open (main window exists: %1)").arg(MainWindow::HasInstance() ? "yes" : "no");
        SetAutoQuit(true);
        if (failStartup) {
            Quit();
            // Returns so that the Preferences window is never built after a failed start.
            return;
        }
        PrefsWindow::instance();
    }
    void Event_Close() override
    {
        ++closes;
        g_log << "App Close";
        // Asks to quit once more from inside the quit's own close handler.
        Quit();
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    // Runs the posted quits and deferred deletions so that nothing from one test reaches the next.
    void TearDown() override { RunPendingEvents(); }
    // Each fake is installed through its ScopedFake member for as long as the fixture lives.
    FakeScreen screen;
    FakeDialogs dialogs;
};

TEST_F(ApplicationTest, AppOpensBeforeTheDefaultWindowWhichIsBuiltFirst)
{
    TestApp app;
    // Start runs the callback that builds the default window before the app's Event_Open, and
    // opens that window only after the app has opened.
    app.Start([] { MainWindow::instance(); });
    EXPECT_EQ(g_log, (QStringList { "MainWindow built", "App Open (main window exists: yes)", "PrefsWindow Open", "MainWindow Open" }));
    EXPECT_TRUE(MainWindow::instance().isVisible());
    EXPECT_FALSE(PrefsWindow::instance().isVisible());
    EXPECT_FALSE(app.StartupFailed());
}

TEST_F(ApplicationTest, QuitRunsAfterTheHandlerOnceAndCannotBeVetoed)
{
    TestApp app;
    app.Start([] { MainWindow::instance(); });
    g_log.clear();
    MainWindow::instance().quitInClose = true; // requests quit again while quitting
    app.Quit();
    app.Quit();
    // Quit is posted, not run inside the current handler, so four requests (two here, one from
    // each close handler) still give one quit.
    EXPECT_TRUE(g_log.isEmpty()); // nothing happens inside the current handler
    EXPECT_FALSE(app.QuitCompleted());
    RunPendingEvents();
    EXPECT_TRUE(app.QuitCompleted());
    // The window without a close box is closed all the same.
    EXPECT_EQ(g_log, (QStringList { "PrefsWindow Close", "MainWindow Close", "App Close" }));
    EXPECT_EQ(app.closes, 1);
    EXPECT_FALSE(MainWindow::HasInstance());
    EXPECT_FALSE(PrefsWindow::HasInstance());
    RunPendingEvents();
    // A second run of pending events closes nothing again.
    EXPECT_EQ(app.closes, 1);
}

TEST_F(ApplicationTest, QuitDuringOpenMarksAFailedStartUpAndTheDefaultWindowNeverOpens)
{
    TestApp app;
    app.failStartup = true;
    app.Start([] { MainWindow::instance(); });
    EXPECT_TRUE(app.StartupFailed());
    // The failed start-up leaves the default window built but never opened.
    EXPECT_FALSE(MainWindow::instance().IsOpened());
    RunPendingEvents();
    EXPECT_TRUE(app.QuitCompleted());
    // The main window never opened, so its close handler never runs.
    EXPECT_EQ(g_log, (QStringList { "MainWindow built", "App Open (main window exists: yes)", "App Close" }));
}

TEST_F(ApplicationTest, QuitWaitsForAHandlerThatRunsALoop)
{
    TestApp app;
    app.Start([] { MainWindow::instance(); });
    // Guard runs the lambda as a handler; a loop run inside it does not finish the quit, which
    // completes only after the handler returns.
    Application::Guard([&] {
        app.Quit();
        RunPendingEvents(); // the handler's own loop (a dialog, a wait)
        EXPECT_FALSE(app.QuitCompleted());
        EXPECT_TRUE(MainWindow::HasInstance());
    });
    // Spins the event loop for up to 30 s until the posted quit has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.QuitCompleted(); }, 30000));
    EXPECT_EQ(app.closes, 1);
}

TEST_F(ApplicationTest, AutoQuitWhenTheLastVisibleWindowCloses)
{
    TestApp app;
    app.Start([] { MainWindow::instance(); });
    // With auto quit on, closing the only visible window requests a quit.
    MainWindow::instance().Close(); // the hidden Preferences window does not count
    EXPECT_TRUE(app.QuitRequested());
    RunPendingEvents();
    EXPECT_TRUE(app.QuitCompleted());
    // The quit does not close the already closed main window a second time.
    EXPECT_EQ(g_log.count("MainWindow Close"), 1);
}

TEST_F(ApplicationTest, ClosingAHiddenWindowIsNotTheLastWindowClosing)
{
    TestApp app;
    app.Start([] { MainWindow::instance(); });
    MainWindow::instance().Hide();
    PrefsWindow::instance().Close();
    // The main window is hidden, so closing the hidden Preferences window does not count as the
    // last visible window closing.
    EXPECT_FALSE(app.QuitRequested());
}

TEST_F(ApplicationTest, WithoutAutoQuitClosingTheLastWindowDoesNotQuit)
{
    // A plain Application never calls SetAutoQuit, so closing its last window requests nothing.
    Application app;
    MainWindow::instance().Close();
    EXPECT_FALSE(app.QuitRequested());
}

TEST_F(ApplicationTest, ExecutableFileAndVersion)
{
    Application app;
    ASSERT_TRUE(app.ExecutableFile());
    EXPECT_EQ(app.ExecutableFile()->AbsolutePath(), QCoreApplication::applicationFilePath());
    EXPECT_FALSE(app.LongVersion().isEmpty());
}

TEST_F(ApplicationTest, NilObjectFailureEndsOnlyTheHandler)
{
    bool after = false;
    // Guard stops a NilObjectException in its handler, and later handlers still run.
    Application::Guard([] { throw NilObjectException("missing"); });
    Application::Guard([&] { after = true; });
    EXPECT_TRUE(after);
}

TEST_F(ApplicationTest, DialogsGoThroughTheSeam)
{
    // MsgBox reaches FakeDialogs through the seam as one text.
    MsgBox("Database Error\nThere was an error when creating a database.");
    EXPECT_EQ(dialogs.messages, QStringList { "Database Error\nThere was an error when creating a database." });

    // A box dismissed without an answer (CancelButton) is a no, as "No" is.
    dialogs.answers = { MessageDialog::AlternateButton, MessageDialog::ActionButton, MessageDialog::CancelButton };
    // The answers are used front first: Alternate gives false, Action gives true, Cancel gives
    // false.
    EXPECT_FALSE(AskYesNo("Remove?", "Auto-select will be set to off"));
    EXPECT_TRUE(AskYesNo("Remove?", "Auto-select will be set to off"));
    EXPECT_FALSE(AskYesNo("Remove?", "Auto-select will be set to off"));
    ASSERT_EQ(dialogs.questions.size(), 3u);
    EXPECT_EQ(dialogs.questions[0].ActionCaption, "Yes");
    EXPECT_EQ(dialogs.questions[0].AlternateCaption, "No");
    EXPECT_TRUE(dialogs.questions[0].AlternateVisible);
    EXPECT_EQ(dialogs.questions[0].Icon, 1);
    EXPECT_EQ(dialogs.questions[0].Explanation, "Auto-select will be set to off");

    SelectFolderDialog folder;
    folder.Title = "Select a folder";
    // With no folder queued, the fake returns empty, which counts as a cancel.
    EXPECT_FALSE(folder.ShowModal()); // cancelled
    dialogs.folders.push_back("/tmp");
    ASSERT_TRUE(folder.ShowModal());
    // Both showings of the dialog record the same title.
    EXPECT_EQ(dialogs.folderTitles, (QStringList { "Select a folder", "Select a folder" }));

    Beep();
    EXPECT_EQ(dialogs.beeps, 1);
}

TEST_F(ApplicationTest, FileDialogFiltersResolveTypeNames)
{
    // The filters below resolve only types declared as FileType; image/x-unknown has none and
    // drops out.
    FileType jpeg;
    jpeg.Name = "image/jpeg";
    jpeg.Extensions = ".jpg;.jfif;.jpe;.jpeg";
    FileType tiff;
    tiff.Name = "image/tiff";
    tiff.Extensions = ".tif;.jfx;.tiff";
    SaveFileDialog save;
    save.Filter = "image/jpeg";
    save.SuggestedFileName = "My picture.jpg";
    dialogs.saveFiles.push_back("/tmp/x.jpg");
    ASSERT_TRUE(save.ShowModal());
    // Each extension loses its dot and becomes a "*." pattern, in the order declared.
    EXPECT_EQ(dialogs.saveFilters.first(), "image/jpeg (*.jpg *.jfif *.jpe *.jpeg)");
    EXPECT_EQ(dialogs.saves.front().SuggestedFileName, "My picture.jpg");

    OpenFileDialog open;
    open.Filter = "image/x-unknown;image/tiff;image/jpeg;";
    EXPECT_FALSE(open.ShowModal());
    // Every accepted type at once first, then each type alone.
    EXPECT_EQ(dialogs.openFilters.first(), "All supported files (*.tif *.jfx *.tiff *.jpg *.jfif *.jpe *.jpeg);;"
                                           "image/tiff (*.tif *.jfx *.tiff);;image/jpeg (*.jpg *.jfif *.jpe *.jpeg)");
    // ExtensionsOf returns the extensions without their dots.
    EXPECT_EQ(FileType::ExtensionsOf("image/tiff"), (QStringList { "tif", "jfx", "tiff" }));

    // One type alone needs no filter of all.
    OpenFileDialog single;
    single.Filter = "image/jpeg;image/x-unknown";
    EXPECT_FALSE(single.ShowModal());
    // With only one known type, no "All supported files" entry is added.
    EXPECT_EQ(dialogs.openFilters.last(), "image/jpeg (*.jpg *.jfif *.jpe *.jpeg)");
}

TEST_F(ApplicationTest, ScreenThroughTheSeam)
{
    // Screen 0 reads the FakeScreen defaults: 1440 by 900, with the available area starting at 22
    // and 878 high.
    const Screen main(0);
    EXPECT_EQ(main.Width(), 1440);
    EXPECT_EQ(main.Height(), 900);
    EXPECT_EQ(main.AvailableTop(), 22);
    EXPECT_EQ(main.AvailableHeight(), 878);
    // The fake has one screen, so screen 3 reports a width of 0.
    EXPECT_EQ(Screen(3).Width(), 0);
}

}
