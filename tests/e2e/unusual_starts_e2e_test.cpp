// Starts that a user meets seldom: after a first start that was killed,
// with a stored position beyond what the display holds, and with a relative
// HOME. Each time the program works and ends by itself.
#include "e2e/Driver.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

class UnusualStartsTest : public ProgramTest {
protected:

    // The main window, not a message box of the same title.
    XWindow StartMainWindow()
    {
        const XWindow main = StartMain();
        EXPECT_EQ(main.client.width(), kMainWidth) << "not the main window: " << main.title.toStdString();
        return main;
    }
};

// The first start killed at several moments (as a crash or a power cut
// would), with the leftovers of an earlier killed start lying there too:
// the next start opens the main window without a message, and the data
// folder then holds the three files, complete, and nothing else.
TEST_F(UnusualStartsTest, AKilledFirstStartNeverLocksTheUserOut)
{
    for (int ms : { 0, 60, 150, 300, 600 }) {
        ASSERT_TRUE(quorvane.Start());
        QThread::msleep(static_cast<unsigned long>(ms));
        quorvane.Kill();
    }
    QDir().mkpath(home.DataFolder());
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 dead = ended.processId();
    ended.waitForFinished();
    WriteTestFile(home.DataFolder() + QStringLiteral("/.Preferences2.%1.new").arg(dead), QByteArray(1024, 'x'));
    WriteTestFile(home.DataFolder() + QStringLiteral("/.Preferences2.%1.new-journal").arg(dead), "journal");

    StartMainWindow();
    QuitWithCtrlQ();
    EXPECT_EQ(FolderEntries(home.DataFolder()), QStringList({ ".lock.d", "Data", "Preferences1", "Preferences2" }));
    EXPECT_EQ(StoredMainWindowPlace().size(), 2);
    DatabasePtr prefs = home.OpenDatabase(QStringLiteral("Preferences2"));
    ASSERT_TRUE(prefs);
    RecordSetPtr row = prefs->SQLSelect(QStringLiteral("SELECT x3 FROM Prefs"));
    ASSERT_TRUE(row && !row->Eof());
    EXPECT_EQ(row->IdxField(1)->StringValue(), "My picture");
}

// X11 keeps window places in 16 bits: a stored 40000 would come out as
// -25536, beyond the screen's left and top. The window comes onto the
// screen at its right and bottom edges instead. Positions far beyond the
// integers start, run and quit too.
TEST_F(UnusualStartsTest, StoredPositionsBeyondTheDisplayDoNotWrapAround)
{
    StartMainWindow();
    QuitWithCtrlQ();

    StoreMainWindowPlace(QStringLiteral("40000"), QStringLiteral("40000"));
    const XWindow main = StartMainWindow();
    EXPECT_GT(main.client.left(), 1280 / 2);
    EXPECT_GT(main.client.top(), 800 / 2);
    QuitWithCtrlQ();

    StoreMainWindowPlace(QStringLiteral("-1e308"), QString(2000, QLatin1Char('9')));
    StartMainWindow();
    // The pointer is sampled every 100 ms from where the window stands.
    e2e::Pause(400);
    QuitWithCtrlQ();
}

// HOME=rel: the Desktop folder cannot be resolved. Preferences > System
// files > Set opens its folder dialog all the same, and nothing is made
// below the working folder.
TEST_F(UnusualStartsTest, ARelativeHomeStillOffersTheFolderDialog)
{
    quorvane.SetEnv(QStringLiteral("HOME"), QStringLiteral("rel"));
    quorvane.SetEnv(QStringLiteral("XDG_DESKTOP_DIR"), QString());
    StartMainWindow();
    desktop.Key(QStringLiteral("ctrl+comma"));
    std::optional<XWindow> prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
    ASSERT_TRUE(prefs.has_value()) << "Preferences did not open";
    desktop.Click(e2e::ContentPoint(*prefs, kPreferencesContentHeight, 434, 43));
    desktop.Click(e2e::ContentPoint(*prefs, kPreferencesContentHeight, 562, 230));
    const QString dialogTitle = QStringLiteral("Seleting a default export folder...");
    ASSERT_TRUE(desktop.WaitForWindow(quorvane.Pid(), dialogTitle).has_value()) << "no folder dialog";
    desktop.Key(QStringLiteral("Escape"));
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), dialogTitle));
    desktop.Click(e2e::ContentPoint(*prefs, kPreferencesContentHeight, 340, 440));
    WaitMain();
    QuitWithCtrlQ();
    EXPECT_FALSE(QFileInfo::exists(home.Home() + QStringLiteral("/rel")));
}

} // namespace
