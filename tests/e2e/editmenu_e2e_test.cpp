// The Edit menu on the built program: a contextual click in the Quick shot
// window's path field shows one menu, whose Select All and Copy work on the
// field; a contextual click in another text field shows one menu too; and
// Edit > Paste from a window's menu bar pastes into the focused field, as
// the size of the picture that field sets shows.
#include "e2e/Driver.h"

#include <QImage>
#include <algorithm>

using e2e::XWindow;

namespace {

class EditMenuTest : public ProgramTest {
protected:
    // The Edit menu's title in a window's menu bar, from the window's left.
    static constexpr int kEditTitleX = 60;

    // The Edit menu's rows from its last up: Select All, Clear, Paste, Copy,
    // Cut (equal rows; above them a separator, Redo and Undo).
    enum Row { SelectAll = 0, Clear = 1, Paste = 2, Copy = 3, Cut = 4 };

    // The middle of a row of an open Edit menu. Its seven rows share the
    // height but for a thin separator, so Copy stands at the middle.
    static QPoint RowPoint(const XWindow& menu, Row row)
    {
        const double rowHeight = menu.client.height() / 7.0;
        const int y = menu.client.top() + int(menu.client.height() / 2.0 + (Copy - row) * rowHeight);
        return QPoint(menu.client.left() + menu.client.width() / 3, y);
    }

    std::vector<quint64> ViewableWindows() const
    {
        std::vector<quint64> ids;
        for (const XWindow& w : desktop.WindowsOf(quorvane.Pid())) {
            if (w.viewable)
                ids.push_back(w.id);
        }
        return ids;
    }

    // The program's viewable windows that are not among before.
    std::vector<XWindow> NewWindows(const std::vector<quint64>& before) const
    {
        std::vector<XWindow> found;
        for (const XWindow& w : desktop.WindowsOf(quorvane.Pid())) {
            if (w.viewable && std::find(before.begin(), before.end(), w.id) == before.end())
                found.push_back(w);
        }
        return found;
    }

    // Right-clicks at and expects exactly one menu to come up: its window.
    std::optional<XWindow> ContextualMenu(QPoint at, const std::vector<quint64>& before) const
    {
        desktop.Click(at, 3);
        if (!e2e::WaitUntil([&] { return !NewWindows(before).empty(); })) {
            ADD_FAILURE() << "no menu came up";
            return std::nullopt;
        }
        e2e::Pause(400); // time for a second menu that should never come
        const std::vector<XWindow> menus = NewWindows(before);
        if (menus.size() != 1) {
            ADD_FAILURE() << menus.size() << " menus came up";
            return std::nullopt;
        }
        return menus.front();
    }

    // Once the menu has gone, no other menu follows it.
    void ExpectMenuGoneAndNoOtherFollowing(const std::vector<quint64>& before) const
    {
        EXPECT_TRUE(e2e::WaitUntil([&] { return NewWindows(before).empty(); })) << "the menu did not go";
        e2e::Pause(600); // time for a menu that should never come
        EXPECT_TRUE(NewWindows(before).empty()) << "another menu followed the first";
    }

    // A contextual click at the Quick shot path field, and row chosen in the
    // Edit menu it shows.
    void ChooseFromContextualMenu(QPoint at, Row row) const
    {
        const std::vector<quint64> before = ViewableWindows();
        const std::optional<XWindow> menu = ContextualMenu(at, before);
        ASSERT_TRUE(menu.has_value());
        desktop.Click(RowPoint(*menu, row));
        ExpectMenuGoneAndNoOtherFollowing(before);
    }
};

TEST_F(EditMenuTest, TheQuickShotPathFieldsMenuCopiesAndTheMenuBarPastes)
{
    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(quick.viewable);
    // The path field only shows a path; a user may still type into it.
    const QPoint path = e2e::ContentPoint(quick, kQuickContentHeight, 160, 481);
    desktop.Click(path);
    ASSERT_TRUE(desktop.TypeInto(quick, QStringLiteral("321")));
    ChooseFromContextualMenu(path, SelectAll);
    // Copy is enabled only with a selection: the choice above selected.
    ChooseFromContextualMenu(path, Copy);

    ASSERT_TRUE(desktop.KeyOn(quick, QStringLiteral("ctrl+w")));
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    const XWindow main = WaitMain();
    const XWindow shot = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"));
    ASSERT_TRUE(shot.viewable);
    const auto at = [&](int x, int y) { return e2e::ContentPoint(shot, kPartialShotContentHeight, x, y); };

    // A text field of no menu of the program's own shows the field's own
    // editing menu, and that one only.
    const std::vector<quint64> before = ViewableWindows();
    ASSERT_TRUE(ContextualMenu(at(45, 456), before).has_value());
    ASSERT_TRUE(desktop.KeyOn(shot, QStringLiteral("Escape")));
    ExpectMenuGoneAndNoOtherFollowing(before);

    // The width's text selected, then Edit > Paste from the menu bar.
    desktop.Click(at(45, 456));
    ASSERT_TRUE(desktop.KeyOn(shot, QStringLiteral("End")));
    ASSERT_TRUE(desktop.KeyOn(shot, QStringLiteral("shift+Home")));
    std::optional<XWindow> menu = desktop.OpenMenu(quorvane.Pid(), shot, kEditTitleX);
    ASSERT_TRUE(menu.has_value()) << "the Edit menu did not open";
    ASSERT_GT(menu->client.left(), shot.client.left() + 30) << "not the Edit menu";
    desktop.Click(RowPoint(*menu, Paste));
    ASSERT_TRUE(e2e::WaitUntil([&] {
        const std::optional<XWindow> open = desktop.Window(menu->id);
        return !open || !open->viewable;
    })) << "the Edit menu did not go";

    desktop.ReplaceText(at(120, 456), QStringLiteral("240"));
    ASSERT_TRUE(WaitForStartEnabled(shot, kPartialShotContentHeight, 640)) << "Start was not enabled";
    desktop.Click(at(145, 640));

    const QString saved = home.DataFolder() + QStringLiteral("/My picture.png");
    EXPECT_TRUE(e2e::WaitUntil([&] { return QImage(saved).size() == QSize(321, 240); }))
        << "no 321 x 240 picture at " << saved.toStdString() << ": " << QImage(saved).width() << " wide";
    QuitWithCtrlQ();
}

} // namespace
