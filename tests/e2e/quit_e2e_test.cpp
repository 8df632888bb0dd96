// The built program, started as a user starts it: every way out ends it.
#include "e2e/Driver.h"

#include <QDir>
#include <QFile>
#include <map>

#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

// A fixture with nothing of its own, over ProgramTest, so these cases form their own suite.
class QuitTest : public ProgramTest { };

TEST_F(QuitTest, TheMainWindowAppearsAndCtrlQEndsTheProgram)
{
    const XWindow main = StartMain();
    EXPECT_EQ(main.client.width(), kMainWidth);
    // The content is 160 high below the window's own menu bar.
    EXPECT_GT(main.client.height(), kMainContentHeight + 10);
    EXPECT_LT(main.client.height(), kMainContentHeight + 45);
    QuitWithCtrlQ();
}

TEST_F(QuitTest, FileQuitChosenWithTheMouseEndsTheProgram)
{
    const XWindow main = StartMain();
    std::optional<XWindow> menu = desktop.OpenMenu(quorvane.Pid(), main, 18);
    ASSERT_TRUE(menu.has_value()) << "the File menu did not open";
    // Quit is the File menu's last row.
    desktop.Click(QPoint(menu->client.center().x(), menu->client.bottom() - 10));
    EXPECT_TRUE(quorvane.WaitForExit());
    EXPECT_EQ(quorvane.ExitStatus(), 0);
}

TEST_F(QuitTest, TheMainWindowsCloseBoxEndsTheProgram)
{
    const XWindow main = StartMain();
    desktop.ClickCloseBox(main);
    EXPECT_TRUE(quorvane.WaitForExit());
    EXPECT_EQ(quorvane.ExitStatus(), 0);
}

TEST_F(QuitTest, ADamagedSettingsFileIsReportedTheProgramEndsAndNothingIsWritten)
{
    // A first run and a clean quit create the data folder's files, Preferences2 among them.
    StartMain();
    QuitWithCtrlQ();

    const QString damaged = home.DataFolder() + QStringLiteral("/Preferences2");
    QByteArray bytes = FileBytes(damaged);
    // At least 2048 bytes keep the changed byte inside the file: for 2048, the byte at 1124.
    ASSERT_GE(bytes.size(), 2048);
    const int at = bytes.size() / 2 + 100;
    // XOR with a nonzero mask always changes the byte.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    WriteTestFile(damaged, bytes);
    // The snapshot is taken after the damage, so any later write shows, a repair of Preferences2
    // included.
    std::map<QString, QByteArray> before;
    for (const QString& name : FolderEntries(home.DataFolder()))
        before[name] = FileBytes(home.DataFolder() + QLatin1Char('/') + name);

    // The second start meets the damaged file.
    ASSERT_TRUE(quorvane.Start());
    // The message box, not the main window.
    ASSERT_TRUE(DismissMessage(quorvane.Pid())) << "no message appeared";
    EXPECT_TRUE(quorvane.WaitForExit());
    EXPECT_EQ(quorvane.ExitStatus(), 0);

    std::map<QString, QByteArray> after;
    for (const QString& name : FolderEntries(home.DataFolder()))
        after[name] = FileBytes(home.DataFolder() + QLatin1Char('/') + name);
    // Map equality also fails when a file appears or disappears, not only when bytes change.
    EXPECT_TRUE(before == after) << "a file of the data folder changed";
}

} // namespace
