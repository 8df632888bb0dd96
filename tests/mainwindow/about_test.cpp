// The About window: its texts, the centred opening, the link and closing.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "core/BundleResources.h"
#include "mainwindow/AboutWindow.h"
#include "mainwindow/CentredOpening.h"
#include "mainwindow/WebPages.h"
#include "support/MainwinFixture.h"

namespace {

// Comes from MainwinFixture, whose StartMain, ProcessEvents and desktop.urls record of opened
// pages these tests use.
class AboutTest : public MainwinFixture { };

TEST_F(AboutTest, TextsAndDesign)
{
    Window1& main = StartMain();
    // The version is set after the main window starts but before About opens, so the text's
    // "Version 1.2.3" shows that About reads the version when it opens.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    EXPECT_FALSE(main._HelpAbout_Action());
    AboutWindow& about = AboutWindow::instance();

    EXPECT_EQ(about.Title(), "About Quorvane");
    EXPECT_EQ(about.StaticText0.Text(), "About Quorvane\n\nVersion 1.2.3");
    // The two line breaks after the title give three lines, the middle one empty.
    EXPECT_EQ(about.StaticText0.Text().split('\n').size(), 3);
    EXPECT_EQ(about.StaticText1.Text(), "Quorvane is developed in association with");
    EXPECT_EQ(about.StaticText2.Text(), "Fernmoor");
    EXPECT_TRUE(about.StaticText2.Bold());
    EXPECT_EQ(about.StaticText3.Text(), WebPages::MakerHomePage);
    EXPECT_TRUE(WebPages::MakerHomePage.startsWith("http://"));
    EXPECT_EQ(about.Canvas1.Backdrop(), Icon_128());
    EXPECT_EQ(about.CloseAbout.Caption(), "Close");
    EXPECT_EQ(about.Width(), 456);
    EXPECT_EQ(about.Height(), 500);
    EXPECT_EQ(about.WindowFrame(), Window::Frame::MovableModal);
    EXPECT_FALSE(about.CloseBox());
    // The main window stays visible behind it.
    EXPECT_TRUE(main.Visible());
    EXPECT_EQ(Window::Front(), static_cast<Window*>(&about));
}

// The main window's left and width, About's width, and the left expected for About.
struct CentredCase {
    int parentLeft;
    int parentWidth;
    int width;
    int expected;
};

TEST(CentredOpeningTest, HalfTheWidthDifferenceConvertedOnceAtTheEnd)
{
    // The left is parentLeft plus half of (parentWidth - width), truncated only once at the end:
    // 480 + (451 - 456) / 2 = 477.5, which becomes 477. For 0 + (-5) / 2 = -2.5, truncation toward
    // zero gives -2, not -3. For 200 + (600 - 456) / 2 = 272, no truncation is needed.
    const CentredCase cases[] = {
        { 480, 451, 456, 477 },    // 477.5 truncated
        { 480, 455, 456, 479 },    // 479.5 truncated
        { 0, 451, 456, -2 },       // -2.5 truncated toward zero
        { -100, 455, 456, -100 },  // -100.5 truncated toward zero
        { 200, 600, 456, 272 },
    };
    for (const CentredCase& c : cases)
        EXPECT_EQ(CentredLeft(c.parentLeft, c.parentWidth, c.width), c.expected)
            << c.parentLeft << " " << c.parentWidth;
}

struct OverMainCase {
    int mainWidth;
    int expectedLeft;
};

class AboutPlacementTest : public MainwinFixture, public ::testing::WithParamInterface<OverMainCase> { };

TEST_P(AboutPlacementTest, OpensAtTheMainWindowsTopCentredOnIt)
{
    Window1& main = StartMain();
    main.SetSize(GetParam().mainWidth, main.Height());
    main.SetLeft(480);
    main.SetTop(1000);   // near the bottom of the screen: not clamped
    main._HelpAbout_Action();
    AboutWindow& about = AboutWindow::instance();
    EXPECT_EQ(about.Top(), 1000);
    EXPECT_EQ(about.Left(), GetParam().expectedLeft);
}

// With About 456 wide and the main window's left at 480, the widths 451 and 455 give the
// half-differences -2.5 and -0.5, hence the lefts 477 and 479.
INSTANTIATE_TEST_SUITE_P(Widths, AboutPlacementTest,
    ::testing::Values(OverMainCase { 451, 477 }, OverMainCase { 455, 479 }),
    [](const ::testing::TestParamInfo<OverMainCase>& info) { return "Width" + std::to_string(info.param.mainWidth); });

TEST_F(AboutTest, LinkLooksLikeALinkOnlyUnderThePointer)
{
    StartMain()._HelpAbout_Action();
    AboutWindow& about = AboutWindow::instance();
    Label& link = about.StaticText3;
    EXPECT_FALSE(link.Underline());
    EXPECT_EQ(link.TextColor(), QColor(0, 0, 0));

    // Only while the pointer is over the link is it underlined, blue and shown with the pointing
    // cursor; leaving restores black, no underline and the arrow.
    link.MouseEnter();
    EXPECT_TRUE(link.Underline());
    EXPECT_EQ(link.TextColor(), QColor(0, 0, 255));
    EXPECT_EQ(link.Cursor(), MouseCursor::PointingFinger);

    link.MouseExit();
    EXPECT_FALSE(link.Underline());
    EXPECT_EQ(link.TextColor(), QColor(0, 0, 0));
    EXPECT_EQ(link.Cursor(), MouseCursor::Arrow);

    // A click anywhere on the link is handled and opens the maker's home page exactly once.
    EXPECT_TRUE(link.MouseDown(3, 4));
    EXPECT_EQ(desktop.urls.opened, QStringList({ WebPages::MakerHomePage }));
}

TEST_F(AboutTest, CloseBringsTheMainWindowBackAndEachOpeningIsNew)
{
    Window1& main = StartMain();
    main._HelpAbout_Action();
    AboutWindow* first = &AboutWindow::instance();
    main.SetLeft(600);   // moved meanwhile: the next opening is placed anew
    first->CloseAbout.Push();
    ProcessEvents();
    EXPECT_FALSE(AboutWindow::HasInstance());
    EXPECT_TRUE(main.Visible());
    EXPECT_EQ(Window::Front(), static_cast<Window*>(&main));

    main._HelpAbout_Action();
    ASSERT_TRUE(AboutWindow::HasInstance());
    EXPECT_EQ(AboutWindow::instance().Title(), "About Quorvane");
    // 597 is the new left of 600 plus a truncated half-difference of -3, so each opening centres
    // on where the main window is at that moment.
    EXPECT_EQ(AboutWindow::instance().Left(), 597);
}

TEST_F(AboutTest, TheWindowManagerCannotCloseIt)
{
    StartMain()._HelpAbout_Action();
    // close() is the window manager's request; About has no close box, so it is refused and the
    // window stays open and visible.
    AboutWindow::instance().close();
    ProcessEvents();
    EXPECT_TRUE(AboutWindow::HasInstance());
    EXPECT_TRUE(AboutWindow::instance().Visible());
}

}
