// The System files tab: the system's screen-capture defaults, and the
// log-out prompt.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "PrefsFixture.h"
#include "framework/Shell.h"
#include "support/EnvGuard.h"

namespace {

QString readLine(const QString& key)
{
    // The exact shell line the program is expected to run to read one key: the quoted config
    // folder with the domain file and the key appended.
    return QStringLiteral("defaults read ") + ShellQuote(TestEnvironment::root() + QStringLiteral("/config"))
        + QStringLiteral("/com.apple.screencapture ") + key;
}

// Start-up with `defaults` answering these outputs.
class SystemFilesTest : public AppFixture {
protected:
    // The fake answer must be in place before StartApp, because the defaults are read during
    // start-up. It is cleared afterwards so later commands are not answered by this lambda.
    void startWith(const QString& location, const QString& type)
    {
        // location and type are captured by value. Any line other than the two reads gets a
        // default ShellOutcome.
        shell.answer = [=](const QString& line) {
            if (line.endsWith(QStringLiteral(" location")))
                return ShellOutcome { location, 0 };
            if (line.endsWith(QStringLiteral(" type")))
                return ShellOutcome { type, 0 };
            return ShellOutcome {};
        };
        App& app = StartApp();
        ASSERT_FALSE(app.StartupFailed());
        shell.answer = nullptr;
    }
    static WindowP& prefs() { return WindowP::instance(); }
    // Returns the index of the one checked RadioButtonD1, or -1 when none is checked; the test
    // fails if two are checked.
    int checkedRadio()
    {
        int on = -1;
        for (int i = 0; i < 5; ++i) {
            if (prefs().RadioButtonD1[i].Value()) {
                EXPECT_EQ(on, -1);
                on = i;
            }
        }
        return on;
    }
};

TEST_F(SystemFilesTest, TheDefaultsAreReadOnceAtStartUpAsTheToolGivesThem)
{
    // The tool's output is kept as given: the trailing newline and leading spaces stay in the
    // fields, while the type is matched without them.
    startWith(QStringLiteral("/home/u/Pictures\n"), QStringLiteral("  png\n"));

    EXPECT_EQ(shell.lines, (QStringList { readLine("location"), readLine("type") }));
    EXPECT_EQ(prefs().DefaultFieldD1.Text(), "/home/u/Pictures\n");
    EXPECT_EQ(prefs().DefaultFieldD1.HelpTag(), "/home/u/Pictures\n");
    EXPECT_EQ(prefs().FormatFieldD1.Text(), "  png\n");
    // "png" selects index 3, PNG in the order BMP, JPG, PDF, PNG, TIFF.
    EXPECT_EQ(checkedRadio(), 3);

    // Showing the window again reads nothing again.
    prefs().Show();
    prefs().CloseButton1.Push();
    // Still only the two reads made at start-up.
    EXPECT_EQ(shell.lines.size(), 2);
}

TEST_F(SystemFilesTest, UnknownTypesSelectNoFormat)
{
    // Only the five lower-case names select a button: "jpg" is not the name for JPG ("jpeg" is, as
    // the next test shows), "PNG" fails on case, and an empty type selects nothing.
    for (const char* type : { "jpg", "gif", "", "PNG" }) {
        startWith(QString(), QString::fromLatin1(type) + "\n");
        EXPECT_EQ(checkedRadio(), -1) << type;
        // Each pass starts a new program, so this one is stopped first.
        StopApp();
    }
}

TEST_F(SystemFilesTest, RadioButtonsAreTheFiveTypes)
{
    // "jpeg" selects JPG, index 1.
    startWith(QString(), QStringLiteral("jpeg\n"));
    const char* const captions[] = { "BMP", "JPG", "PDF", "PNG", "TIFF" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(prefs().RadioButtonD1[i].Caption(), captions[i]);
    EXPECT_EQ(checkedRadio(), 1);
}

TEST_F(SystemFilesTest, ChangeWritesTheShownLocationAndTypeThenPrompts)
{
    const QString pictures = TestEnvironment::root() + QStringLiteral("/Pictures");
    QDir().mkpath(pictures);
    startWith(pictures + QStringLiteral("\n"), QStringLiteral("png\n"));
    // The two start-up reads are dropped so that only Change's writes are compared.
    shell.lines.clear();

    prefs().ChangeButtonD1.Push();

    // The location written is the shown text without its newline, shell-quoted. The type is the
    // selected button's name in lower case.
    EXPECT_EQ(shell.lines,
              (QStringList { QStringLiteral("defaults write com.apple.screencapture location ") + ShellQuote(pictures),
                             QStringLiteral("defaults write com.apple.screencapture type png") }));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    ASSERT_TRUE(WindowP1::HasInstance());
    EXPECT_TRUE(WindowP1::instance().Visible());
    // The program's own settings row is not written.
    EXPECT_EQ(SettingsRow().value(1), "0");
}

TEST_F(SystemFilesTest, ChangeNeverWritesAnEmptyValue)
{
    // Nothing usable was read: no folder shown, no format selected.
    startWith(QString(), QString());
    shell.lines.clear();

    prefs().ChangeButtonD1.Push();

    // No write runs and no prompt opens; the single message names both the missing folder and the
    // missing format.
    EXPECT_TRUE(shell.lines.isEmpty());
    EXPECT_FALSE(WindowP1::HasInstance());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("folder"));
    EXPECT_TRUE(dialogs.messages[0].contains("format"));

    // A format alone is still not enough.
    prefs().RadioButtonD1[4].SetValue(true);
    prefs().ChangeButtonD1.Push();
    EXPECT_TRUE(shell.lines.isEmpty());
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_FALSE(dialogs.messages[1].contains("format"));
}

TEST_F(SystemFilesTest, AShownFolderThatDoesNotExistIsNamedWhenChangeRefuses)
{
    const QString gone = TestEnvironment::root() + QStringLiteral("/home/Desktop-gone");
    // The shown folder is checked for existence before any write. Here it has no trailing newline,
    // so the message quotes the path exactly as shown.
    startWith(gone, QStringLiteral("png"));
    shell.lines.clear();

    prefs().ChangeButtonD1.Push();

    EXPECT_TRUE(shell.lines.isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], QStringLiteral("The screenshot settings were not changed. The folder \"") + gone
                                       + QStringLiteral("\" does not exist. Choose a folder with \"Set\", then click "
                                                        "\"Change\" again."));
}

TEST_F(SystemFilesTest, AFailedWriteIsNotReportedAsSaved)
{
    const QString pictures = TestEnvironment::root() + QStringLiteral("/Pictures");
    QDir().mkpath(pictures);
    startWith(pictures, QStringLiteral("png"));
    // From here on every command exits with 1.
    shell.answer = [](const QString&) { return ShellOutcome { QString(), 1 }; };

    prefs().ChangeButtonD1.Push();

    // Two reads at start-up plus two writes: a failed location write does not stop the type write
    // from running.
    EXPECT_EQ(shell.lines.size(), 4);
    EXPECT_FALSE(WindowP1::HasInstance());
    EXPECT_EQ(dialogs.messages, QStringList { "The screenshot settings could not be changed." });
}

TEST_F(SystemFilesTest, APreferencesFolderThatIsMissingGivesDesktopAndPdf)
{
    const QString config = TestEnvironment::root() + QStringLiteral("/config");
    const QString moved = TestEnvironment::root() + QStringLiteral("/config-away");
    ASSERT_TRUE(QDir().rename(config, moved));
    // With the config folder gone no read runs at all. The tab falls back to the Desktop with no
    // help tag and to PDF, index 2.
    startWith(QStringLiteral("unused"), QStringLiteral("png"));
    const QString text = prefs().DefaultFieldD1.Text();
    const QString tag = prefs().DefaultFieldD1.HelpTag();
    const int radio = checkedRadio();
    const QStringList lines = shell.lines;
    // Values are taken before StopApp, and the folder is restored before any check, so a failing
    // expectation cannot leave config renamed.
    StopApp();
    ASSERT_TRUE(QDir().rename(moved, config));

    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(text, TestEnvironment::root() + QStringLiteral("/home/Desktop"));
    EXPECT_EQ(tag, "");
    EXPECT_EQ(radio, 2);
}

TEST_F(SystemFilesTest, TheFallbackFormatIsTheOneChangeWrites)
{
    const QString config = TestEnvironment::root() + QStringLiteral("/config");
    const QString moved = TestEnvironment::root() + QStringLiteral("/config-away");
    ASSERT_TRUE(QDir().rename(config, moved));
    startWith(QString(), QString());
    // Selecting "PDF" from code ran its handler: "Change" sends pdf.
    prefs().ChangeButtonD1.Push();
    const QStringList lines = shell.lines;
    StopApp();
    ASSERT_TRUE(QDir().rename(moved, config));

    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "defaults write com.apple.screencapture type pdf");
}

TEST_F(SystemFilesTest, ACancelledSecondSetKeepsTheFirstFolderForChange)
{
    const QString pictures = TestEnvironment::root() + QStringLiteral("/Pictures");
    const QString chosen = TestEnvironment::root() + QStringLiteral("/Chosen shots");
    QDir().mkpath(pictures);
    QDir().mkpath(chosen);
    startWith(pictures + QStringLiteral("\n"), QStringLiteral("png\n"));
    shell.lines.clear();

    // Only one answer is queued, so the second Set finds none and counts as cancelled.
    dialogs.folderAnswers.push_back(chosen);
    prefs().SetButton1.Push();
    prefs().SetButton1.Push();   // cancelled
    EXPECT_EQ(prefs().DefaultFieldD1.Text(), chosen);
    EXPECT_EQ(prefs().DefaultFieldD1.HelpTag(), chosen);
    ASSERT_EQ(dialogs.folderDialogs.size(), 2);
    // The second dialog opens at the folder picked by the first.
    EXPECT_EQ(dialogs.folderDialogs[1].InitialDirectory->AbsolutePath(), chosen);

    prefs().ChangeButtonD1.Push();

    EXPECT_EQ(shell.lines,
              (QStringList { QStringLiteral("defaults write com.apple.screencapture location ") + ShellQuote(chosen),
                             QStringLiteral("defaults write com.apple.screencapture type png") }));
}

// "Set" and "Change" through the real shell and the bundle's own
// `defaults`, reading back what was written.
TEST_F(SystemFilesTest, ChangeThenDefaultsReadGivesBackAnyFolderNameExactly)
{
    startWith(QString(), QString());
    // Start-up ran against the fake; this puts the real shell runner back for the rest of the
    // test.
    ScopedFake<ShellRunner> realShell(nullptr);
    // The names hold quotes, a command substitution, backquotes, separators, a newline, a leading
    // dash and glob characters. Each must be written and read back byte for byte.
    const QStringList names { QStringLiteral("it's \"quoted\""), QStringLiteral("$(touch pwned) `x` ;&|"),
                              QStringLiteral("two\nlines"), QStringLiteral("-leading dash"),
                              QStringLiteral("blank  and * glob") };
    int prompts = 0;
    for (const QString& name : names) {
        const QString folder = TestEnvironment::root() + QStringLiteral("/shots/") + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        dialogs.folderAnswers.push_back(folder);
        prefs().SetButton1.Push();
        EXPECT_EQ(prefs().DefaultFieldD1.Text(), folder);
        EXPECT_EQ(prefs().DefaultFieldD1.HelpTag(), folder);
        // TIFF is selected, so the type read back is "tiff".
        prefs().RadioButtonD1[4].SetValue(true);

        prefs().ChangeButtonD1.Push();
        ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        ASSERT_TRUE(WindowP1::HasInstance());
        ++prompts;
        // The prompt is closed each round so that HasInstance reflects only the next Change;
        // ProcessEvents lets the close take effect.
        WindowP1::instance().CloseButton1.Push();
        ProcessEvents();

        Shell read;
        read.Execute(readLine("location"));
        EXPECT_EQ(read.ErrorCode(), 0);
        // The read prints the value followed by a newline.
        EXPECT_EQ(read.Result(), folder + QStringLiteral("\n"));
        read.Execute(readLine("type"));
        EXPECT_EQ(read.Result(), "tiff\n");
    }
    EXPECT_EQ(prompts, names.size());
    // Neither the working directory nor the test root may gain the file that the substitution in
    // one name would create.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(TestEnvironment::root() + QStringLiteral("/pwned")));
}

TEST_F(SystemFilesTest, SetStartsWhereTheShownLocationIsAndCancelKeepsEverything)
{
    const QString pictures = TestEnvironment::root() + QStringLiteral("/Pictures");
    QDir().mkpath(pictures);
    startWith(pictures + QStringLiteral("\n"), QStringLiteral("png\n"));

    prefs().SetButton1.Push();

    ASSERT_EQ(dialogs.folderDialogs.size(), 1);
    const SelectFolderDialog& d = dialogs.folderDialogs[0];
    // The dialog texts are checked exactly as the program sets them, spelling included.
    EXPECT_EQ(d.ActionButtonCaption, "Select");
    EXPECT_EQ(d.Title, "Seleting a default export folder...");
    EXPECT_EQ(d.PromptText, "Select a folder or a volume where to save desktop screenshots");
    // The dialog starts at the shown text without its newline.
    EXPECT_EQ(d.InitialDirectory->AbsolutePath(), pictures);
    // No answer is queued, so the dialog is cancelled and the field keeps its text, newline
    // included.
    EXPECT_EQ(prefs().DefaultFieldD1.Text(), pictures + QStringLiteral("\n"));
}

// HOME relative (HOME=rel): the Desktop, and without XDG_CONFIG_HOME the
// Preferences folder, cannot be resolved and are none. The tab shows no
// folder, and "Set" and the folder pickers open their dialog where the
// toolkit chooses; picking a folder works as always.
TEST_F(SystemFilesTest, ARelativeHomeGivesNoDesktopAndSetStillWorks)
{
    const struct {
        const char* what;
        const char* configHome; // nullptr: unset
        bool readsDefaults;
    } cases[] = {
        { "config folder missing", "/config-missing", false },
        { "no config folder", nullptr, false },
        { "config folder there", "/config", true },
    };
    const QString chosen = TestEnvironment::root() + QStringLiteral("/Chosen");
    QDir().mkpath(chosen);
    for (const auto& c : cases) {
        // EnvGuard puts the three variables back at the end of each case.
        EnvGuard guard { "HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR" };
        qputenv("HOME", "rel");
        qunsetenv("XDG_DESKTOP_DIR");
        if (c.configHome)
            qputenv("XDG_CONFIG_HOME", (TestEnvironment::root() + QLatin1String(c.configHome)).toUtf8());
        else
            qunsetenv("XDG_CONFIG_HOME");
        shell.lines.clear();
        dialogs.folderDialogs.clear();
        startWith(QString(), QString());

        // The defaults are read only when a config folder resolves and exists.
        EXPECT_EQ(!shell.lines.isEmpty(), c.readsDefaults) << c.what;
        EXPECT_EQ(prefs().DefaultFieldD1.Text(), "") << c.what;
        // The first push has no answer queued and is cancelled; the second one picks chosen.
        prefs().SetButton1.Push();
        dialogs.folderAnswers.push_back(chosen);
        prefs().SetButton1.Push();
        EXPECT_EQ(prefs().DefaultFieldD1.Text(), chosen) << c.what;
        // The destination does not exist, so SelectButtonB1's dialog has no folder to start from
        // either.
        prefs().DestFieldB1.SetText(TestEnvironment::root() + QStringLiteral("/gone"));
        prefs().SelectButtonB1.Push();
        // Three dialogs: two from Set and one from Select, and none of them got a start folder.
        ASSERT_EQ(dialogs.folderDialogs.size(), 3) << c.what;
        for (const SelectFolderDialog& dialog : dialogs.folderDialogs)
            EXPECT_FALSE(dialog.InitialDirectory) << c.what;
        StopApp();
    }
    // A relative HOME must not lead to a "rel" folder being created in the working directory.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("rel")));
}

// The log-out prompt.
class LogoutPromptTest : public SystemFilesTest {
protected:
    // Each test starts with a prompt opened by Change over a Preferences window at left 100, top
    // 200.
    void SetUp() override
    {
        SystemFilesTest::SetUp();
        const QString pictures = TestEnvironment::root() + QStringLiteral("/Pictures");
        QDir().mkpath(pictures);
        startWith(pictures, QStringLiteral("png"));
        prefs().SetLeft(100);
        prefs().SetTop(200);
        prefs().Show();
        prefs().ChangeButtonD1.Push();
        ASSERT_TRUE(WindowP1::HasInstance());
    }
    static WindowP1& prompt() { return WindowP1::instance(); }
};

TEST_F(LogoutPromptTest, OpensCentredOnPreferencesWithTheProductTitle)
{
    EXPECT_EQ(prompt().Title(), "Quorvane");
    EXPECT_EQ(prompt().Top(), 200);
    // The prompt is centred horizontally: 100 + (680 - 420) / 2 = 230.
    EXPECT_EQ(prompt().Left(), 230);
    EXPECT_EQ(prompt().Width(), 420);
    EXPECT_EQ(prompt().Height(), 140);
    EXPECT_EQ(prompt().MenuBar(), nullptr);
    EXPECT_EQ(prompt().Label1.Text(), "Changes have been saved.  If you want those changes to take effect immediately, "
                                      "you need to log out at first.");
}

TEST_F(LogoutPromptTest, IsATitledModalDialogWithoutCloseBoxAndStandsOnTheScreen)
{
    EXPECT_EQ(prompt().WindowFrame(), Window::Frame::Modal);
    EXPECT_TRUE(prompt().windowFlags() & Qt::WindowTitleHint);
    EXPECT_FALSE(prompt().windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(prompt().isModal());

    // Over a Preferences window at the screen's bottom-right corner, the
    // centred place would lie partly off the screen: the prompt comes in.
    prompt().CloseButton1.Push();
    // A 680 by 480 window at 1500, 1000 puts the centred place past the screen's right and bottom.
    // The prompt is moved in until it meets the available area's right and bottom edges.
    prefs().SetLeft(1500);
    prefs().SetTop(1000);
    prefs().ChangeButtonD1.Push();
    ASSERT_TRUE(WindowP1::HasInstance());
    const QRect frame = prompt().geometry();
    EXPECT_TRUE(screen.available.contains(frame)) << frame.x() << "," << frame.y();
    EXPECT_EQ(frame.right(), screen.available.right());
    EXPECT_EQ(frame.bottom(), screen.available.bottom());
}

TEST_F(LogoutPromptTest, LogOutStoresRunsTheScriptThenQuits)
{
    prefs().PictFieldD1.SetText(QStringLiteral(" quick "));
    prefs().EditFieldC3a.SetText(QString());
    QStringList rowWhenRun;
    // Takes a copy of the row at the moment the script runs, which shows the settings are stored
    // before the script starts.
    desktop.scripts.onRun = [&](int, const QList<ScriptParam>&) { rowWhenRun = SettingsRow(); };

    prompt().LogoutButton1.Push();

    // Only script 170 runs, and it runs with no parameters.
    EXPECT_EQ(desktop.scripts.numbers(), QList<int> { 170 });
    EXPECT_TRUE(desktop.scripts.runs[0].params.isEmpty());
    // value(20) is x21 from PictFieldD1, trimmed. value(11) is x12 from EditFieldC3a, which stays
    // empty with no default put in its place.
    EXPECT_EQ(rowWhenRun.value(20), "quick");
    EXPECT_EQ(rowWhenRun.value(11), "");   // nothing is filled in here
    EXPECT_FALSE(WindowP1::HasInstance());
    EXPECT_TRUE(App::instance().QuitRequested());
}

TEST_F(LogoutPromptTest, KeysEscapeClosesReturnLogsOutOthersDoNothing)
{
    // Event_KeyDown returns false for every key tried.
    EXPECT_FALSE(prompt().Event_KeyDown(QStringLiteral("a")));
    EXPECT_TRUE(WindowP1::HasInstance());

    // Code 27, Escape, only closes the prompt: no script, no quit, and Preferences stays shown.
    EXPECT_FALSE(prompt().Event_KeyDown(QString(QChar(27))));
    EXPECT_FALSE(WindowP1::HasInstance());
    EXPECT_TRUE(desktop.scripts.runs.isEmpty());
    EXPECT_FALSE(App::instance().QuitRequested());
    EXPECT_TRUE(prefs().Visible());

    // A new prompt is opened, and code 13, Return, acts as Log out.
    prefs().ChangeButtonD1.Push();
    EXPECT_FALSE(prompt().Event_KeyDown(QString(QChar(13))));
    EXPECT_EQ(desktop.scripts.numbers(), QList<int> { 170 });
    EXPECT_TRUE(App::instance().QuitRequested());
}

}
