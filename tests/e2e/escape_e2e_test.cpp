// Escape on the built program: the picture import window closes with
// Escape whatever the user did in it before, its menu bar used with the
// mouse included (no control of that window has the keyboard focus, so the
// menu bar could keep it), by a program busy when the click came too.
#include "e2e/Driver.h"

#include <algorithm>
#include <csignal>

using e2e::XWindow;

namespace {

class EscapeTest : public ProgramTest {
protected:
    static constexpr int kImportContentHeight = 230;
    // The File menu's title in a window's menu bar, from the window's left.
    static constexpr int kFileTitleX = 20;

};

TEST_F(EscapeTest, TheImportWindowClosesWithEscapeAfterItsMenuWasOpenedAndClosedWithTheMouse)
{
    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(quick.viewable);
    const QString title = QStringLiteral("Untitled");

    // Each place of the window a person may click to leave the File menu,
    // which drops down over the window's left part: the drop box, the text
    // below it and the Cancel button's row, each right of the menu, and the
    // menu bar's last title (Help, disabled in this window); that one also
    // while the program is busy (stopped), so that it takes the click in
    // only later, all at once.
    const struct {
        const char* what;
        int y; // in the content; -1: on the menu bar
        bool busy;
    } places[] = { { "the drop box", 84, false },
                   { "the text", 165, false },
                   { "the buttons' row", 215, false },
                   { "the menu bar", -1, false },
                   { "the menu bar, the program busy", -1, true } };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        XWindow import;
        ASSERT_TRUE(OpenImportWindow(&import));
        const std::optional<XWindow> menu = desktop.OpenMenu(quorvane.Pid(), import, kFileTitleX);
        ASSERT_TRUE(menu.has_value()) << "the File menu did not open";
        const QPoint at = place.y < 0
            ? QPoint(import.client.right() - 25, import.client.top() + 10)
            : QPoint(std::max(menu->client.right(), import.client.left() + 150) + 8,
                     e2e::ContentPoint(import, kImportContentHeight, 0, place.y).y());
        ASSERT_LT(at.x(), import.client.right()) << "the menu covers the window";
        if (place.busy)
            quorvane.Signal(SIGSTOP);
        desktop.Click(at);
        if (place.busy)
            quorvane.Signal(SIGCONT);
        ASSERT_TRUE(e2e::WaitUntil([&] {
            const std::optional<XWindow> m = desktop.Window(menu->id);
            return !m || !m->viewable;
        })) << "the menu did not close";
        // Escape is typed once the import window has the focus.
        ASSERT_TRUE(desktop.KeyOn(import, QStringLiteral("Escape")));
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), title)) << "Escape did not close the import window";
        // The Quick shot window is left and takes the next one.
        if (!desktop.WaitForWindowGone(quorvane.Pid(), title, 100)) {
            desktop.ClickCloseBox(import);
            ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), title));
        }
    }
    ASSERT_TRUE(desktop.KeyOn(quick, QStringLiteral("ctrl+w")));
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    QuitWithCtrlQ();
}

} // namespace
