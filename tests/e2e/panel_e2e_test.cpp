// Small screens with a panel: where the capture windows are taller than the
// area the panel leaves, each takes that area and its content scrolls. Start
// is reached by turning the mouse wheel over the window, clicked with the
// mouse, and writes its file.
#include "e2e/Driver.h"

#include <QFile>
#include <QImage>

#include "support/PictureFiles.h"

using e2e::ContentPoint;
using e2e::Desktop;
using e2e::XWindow;

namespace {

struct PanelCase {
    const char* name;
    const char* screen; // as Xvfb takes it
    Desktop::Edge edge;
    int thickness; // screen pixels
    double scale;  // QT_SCALE_FACTOR
};

void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class PanelE2e : public ProgramTest, public ::testing::WithParamInterface<PanelCase> {
protected:

    PanelE2e() : ProgramTest(QString::fromLatin1(GetParam().screen)) { }

    double Scale() const { return GetParam().scale; }
    QPoint At(const XWindow& w, int contentHeight, int x, int y) const
    {
        return ContentPoint(w, contentHeight, x, y, Scale());
    }

    // The window takes the whole height the panel leaves (a pixel either
    // way where the scaled sizes are rounded), and no more.
    void ExpectTakesTheWorkArea(const XWindow& w, const QRect& work) const
    {
        EXPECT_TRUE(work.contains(w.frame)) << w.title.toStdString() << ": frame " << w.frame.y() << " to "
                                            << w.frame.bottom() << ", work area " << work.y() << " to " << work.bottom();
        EXPECT_LE(work.height() - w.frame.height(), 2) << w.title.toStdString();
    }

    // Turns the wheel over the window's content, along its left margin, until
    // the content's end shows. Input that follows reaches the program after
    // the wheel's turns, in the order the X server took them.
    void ScrollToTheEnd(const XWindow& w) const
    {
        desktop.Wheel(QPoint(w.client.left() + int(6 * Scale()), w.client.center().y()), 30);
    }

    QString Saved() const { return home.DataFolder() + QStringLiteral("/My picture.png"); }
};

TEST_P(PanelE2e, StartOfEachCaptureWindowIsReachedWithTheWheelAndActs)
{
    const PanelCase& c = GetParam();
    ASSERT_TRUE(desktop.ReservePanel(c.edge, c.thickness))
        << "the work area did not shrink: " << desktop.WorkArea().height();
    const QRect work = desktop.WorkArea();
    if (c.scale != 1.0)
        quorvane.SetEnv(QStringLiteral("QT_SCALE_FACTOR"), QString::number(c.scale));
    const QSize screen = desktop.Grab().size();

    // Quick shot: a picture imported and chosen, then Start.
    XWindow main = StartMain();
    QImage picture(160, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString picturePath = home.Home() + QStringLiteral("/cyan.png");
    ASSERT_TRUE(picture.save(picturePath));
    const XWindow quick = OpenCaptureWindow(main, 330, QStringLiteral("Quorvane: Quick shot"), Scale());
    ExpectTakesTheWorkArea(quick, work);
    ASSERT_TRUE(ImportQuickPicture(picturePath));
    ScrollToTheEnd(quick);
    desktop.Click(At(quick, kQuickContentHeight, 64, 284)); // slot 0
    ASSERT_TRUE(WaitForStartEnabled(quick, kQuickContentHeight, 665, Scale())) << "Start was not enabled";
    desktop.Click(At(quick, kQuickContentHeight, 145, 665));
    ASSERT_TRUE(e2e::WaitUntil([&] { return QImage(Saved()).size() == screen; }, 20000)) << "Quick shot wrote nothing";
    QFile::remove(Saved());
    desktop.ClickCloseBox(quick);
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), quick.title));

    // Partial shot: Start, once its check has enabled it.
    main = WaitMain();
    const XWindow partial = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"), Scale());
    ExpectTakesTheWorkArea(partial, work);
    ScrollToTheEnd(partial);
    ASSERT_TRUE(WaitForStartEnabled(partial, kPartialShotContentHeight, 640, Scale())) << "Start was not enabled";
    desktop.Click(At(partial, kPartialShotContentHeight, 145, 640));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !QImage(Saved()).isNull(); })) << "Partial shot wrote nothing";
    desktop.ClickCloseBox(partial);
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), partial.title));
    WaitMain();
    QuitWithCtrlQ();
}

// One monitor, a panel along its top, and the work area of the monitor that
// a window manager gone since left behind naming it whole: the windows
// stand below the panel all the same.
class LeftBehindWorkAreaE2e : public ProgramTest {
protected:
    LeftBehindWorkAreaE2e() : ProgramTest(QStringLiteral("1280x720x24")) { }
};

TEST_F(LeftBehindWorkAreaE2e, WindowsStandBelowThePanel)
{
    ASSERT_TRUE(desktop.ReservePanel(Desktop::Edge::Top, 32));
    ASSERT_TRUE(desktop.LeaveMonitorWorkAreas({ QRect(0, 0, 1280, 720) }));
    const QRect work(0, 32, 1280, 688);
    StartMain();
    QuitWithCtrlQ();
    StoreMainWindowPlace(QStringLiteral("300"), QStringLiteral("8"));
    XWindow main = StartMain();
    EXPECT_TRUE(work.contains(main.frame)) << "main window's frame at " << main.frame.y();
    const XWindow partial = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"));
    EXPECT_TRUE(work.contains(partial.frame)) << "Partial shot's frame at " << partial.frame.y();
    desktop.ClickCloseBox(partial);
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), partial.title));
    WaitMain();
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelE2e,
    ::testing::Values(PanelCase { "Screen1280x720TopPanel32", "1280x720x24", Desktop::Edge::Top, 32, 1.0 },
                      PanelCase { "Screen1280x720BottomPanel44", "1280x720x24", Desktop::Edge::Bottom, 44, 1.0 },
                      PanelCase { "Screen1920x1080Scaled150BottomPanel66", "1920x1080x24", Desktop::Edge::Bottom, 66,
                                  1.5 }),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

} // namespace
