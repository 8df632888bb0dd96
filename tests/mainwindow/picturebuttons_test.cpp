// The main window's picture buttons: faces, the release area judged by the
// tracked pointer, and the position hand-over to the capture windows and back.
#include <gtest/gtest.h>

#include <functional>

#include "core/BundleResources.h"
#include "core/MenuBar1.h"
#include "foldershot/Window1a.h"
#include "partialshot/Window1b.h"
#include "quickshot/Window1c.h"
#include "support/MainwinFixture.h"

namespace {

// Ties a case name to a picture button through a pointer to member, so main.*canvas reaches the
// button on whichever window StartMain returns. It also gives the inclusive tracked-x range that
// opens the button's capture window and a probe that reports whether that window exists.
struct ButtonCase {
    const char* name;
    Canvas Window1::*canvas;
    int left;     // first tracked x that acts
    int right;    // last tracked x that acts
    std::function<bool()> captureOpen;
};

// Each range starts at the button's left plus 2 and ends at its left plus 98; for Canvas2 at 175
// that gives 177 and 273.
const ButtonCase kButtons[] = {
    { "FolderShot", &Window1::Canvas1, 22, 118, [] { return Window1a::HasInstance(); } },
    { "PartialShot", &Window1::Canvas2, 177, 273, [] { return Window1b::HasInstance(); } },
    { "QuickShot", &Window1::Canvas3, 332, 428, [] { return Window1c::HasInstance(); } },
};

struct ReleaseCase {
    int button;      // index into kButtons
    // The dx code picks a bound or the pixel just past it.
    int dx;          // tracked x: -1 left bound - 1, 0 left bound, 1 right bound, 2 right bound + 1
    int t;           // tracked y
    bool opens;
};

class ReleaseAreaTest : public MainwinFixture, public ::testing::WithParamInterface<ReleaseCase> { };

TEST_P(ReleaseAreaTest, OpensOnlyInsideTheInclusiveArea)
{
    const ReleaseCase& c = GetParam();
    const ButtonCase& b = kButtons[c.button];
    Window1& main = StartMain();
    // This maps dx to a tracked x; for FolderShot, -1 gives 21, 0 gives 22, 1 gives 118 and 2
    // gives 119.
    const int l = c.dx == -1 ? b.left - 1 : c.dx == 0 ? b.left : c.dx == 1 ? b.right : b.right + 1;

    ReleaseAt(main.*b.canvas, l, c.t);

    EXPECT_EQ(b.captureOpen(), c.opens) << b.name << " at " << l << "," << c.t;
    // The main window hides exactly when a capture window opens.
    EXPECT_EQ(main.Visible(), !c.opens);
}

std::vector<ReleaseCase> releaseCases()
{
    std::vector<ReleaseCase> cases;
    // 3 buttons × 4 x values × 4 y values make 48 cases, and 4 of the 16 cases for each button
    // open a window.
    for (int button = 0; button < 3; ++button) {
        for (int dx : { -1, 0, 1, 2 }) {
            for (int t : { 21, 22, 120, 121 }) {
                // The y bounds 22 and 120 are inclusive, while 21 and 121 fall outside.
                const bool inside = (dx == 0 || dx == 1) && (t == 22 || t == 120);
                cases.push_back({ button, dx, t, inside });
            }
        }
    }
    return cases;
}

std::string releaseName(const ::testing::TestParamInfo<ReleaseCase>& info)
{
    // Indexed by dx + 1, so -1..2 map to 0..3; for example, FolderShot_LeftEdge_T22.
    static const char* const where[] = { "LeftOut", "LeftEdge", "RightEdge", "RightOut" };
    const ReleaseCase& c = info.param;
    return std::string(kButtons[c.button].name) + "_" + where[c.dx + 1] + "_T" + std::to_string(c.t);
}

INSTANTIATE_TEST_SUITE_P(AllButtons, ReleaseAreaTest, ::testing::ValuesIn(releaseCases()), releaseName);

class PictureButtonTest : public MainwinFixture { };

TEST_F(PictureButtonTest, FacesFollowPressExitAndRelease)
{
    Window1& main = StartMain();
    struct Faces {
        Canvas& canvas;
        PicturePtr normal;
        PicturePtr pressed;
    };
    const Faces faces[] = {
        { main.Canvas1, Button1a(), Button1b() },
        { main.Canvas2, Button2a(), Button2b() },
        { main.Canvas3, Button3a(), Button3b() },
    };
    for (const Faces& f : faces) {
        SCOPED_TRACE(f.canvas.Name().toStdString());
        // If a face failed to load, a null picture could compare equal to another null, and the
        // face checks would prove nothing.
        ASSERT_TRUE(f.normal && f.pressed);
        EXPECT_EQ(f.canvas.Backdrop(), f.normal);
        // The press is accepted and switches the face to the pressed picture.
        EXPECT_TRUE(f.canvas.MouseDown(50, 50));
        EXPECT_EQ(f.canvas.Backdrop(), f.pressed);
        // Leaving the button restores the normal face without any release.
        f.canvas.MouseExit();
        EXPECT_EQ(f.canvas.Backdrop(), f.normal);
        f.canvas.MouseDown(0, 0);
        ReleaseAt(f.canvas, -40, -40);   // outside: only the face changes
        EXPECT_EQ(f.canvas.Backdrop(), f.normal);
        EXPECT_TRUE(main.Visible());
    }
}

TEST_F(PictureButtonTest, NothingOpensBeforeTheFirstSample)
{
    Window1& main = StartMain();
    // No timer sample has been taken yet, so the release at 50,50 below finds no tracked position
    // and opens nothing.
    EXPECT_EQ(main.ButtonFieldL.Text(), "");
    EXPECT_EQ(main.ButtonFieldT.Text(), "");
    main.Canvas1.MouseDown(50, 50);
    main.Canvas1.MouseUp(50, 50);
    EXPECT_FALSE(Window1a::HasInstance());
    EXPECT_TRUE(main.Visible());
}

TEST_F(PictureButtonTest, TimerSamplesThePointerInWindowCoordinates)
{
    Window1& main = StartMain();
    main.SetLeft(300);
    main.SetTop(200);
    // The window sits at 300,200, so the tracked position is 357 − 300 = 57 and 180 − 200 = −20.
    mouse.position = QPoint(357, 180);
    main.Timer1.Fire();
    EXPECT_EQ(main.ButtonFieldL.Text(), "57");
    EXPECT_EQ(main.ButtonFieldT.Text(), "-20");

    // The sample decides, not the release event's own position.
    mouse.position = QPoint(300 + 60, 200 + 60);
    main.Timer1.Fire();
    // The sample 60,60 lies inside Canvas1's 22..118 × 22..120, so the window opens even though
    // the release happens at -300,-300.
    main.Canvas1.MouseUp(-300, -300);
    EXPECT_TRUE(Window1a::HasInstance());
}

TEST_F(PictureButtonTest, DraggedOntoAnotherButtonOpensNothing)
{
    Window1& main = StartMain();
    main.Canvas1.MouseDown(50, 50);
    // x 200 falls in Canvas2's 177..273 but not in Canvas1's 22..118.
    ReleaseAt(main.Canvas1, 200, 60);   // inside Canvas2's area, not Canvas1's
    EXPECT_FALSE(Window1a::HasInstance());
    EXPECT_FALSE(Window1b::HasInstance());
    EXPECT_TRUE(main.Visible());
}

// The hand-over there and back, for each capture window and each way of
// leaving it.
struct HandOverCase {
    int button;
    bool byMenu;   // File > Close instead of the close box
};

class HandOverTest : public MainwinFixture, public ::testing::WithParamInterface<HandOverCase> { };

TEST_P(HandOverTest, CaptureWindowOpensInPlaceAndGivesItsPlaceBack)
{
    const HandOverCase& c = GetParam();
    const ButtonCase& b = kButtons[c.button];
    Window1& main = StartMain();
    main.SetLeft(100);
    main.SetTop(200);

    // b.left + 10 with y 60 lies inside every button's area.
    ReleaseAt(main.*b.canvas, b.left + 10, 60);
    ASSERT_TRUE(b.captureOpen());
    Window* capture = Window::Front();
    ASSERT_NE(capture, nullptr);
    EXPECT_NE(capture, static_cast<Window*>(&main));
    EXPECT_FALSE(main.Visible());
    EXPECT_TRUE(capture->Visible());
    EXPECT_EQ(capture->Left(), 100);
    EXPECT_EQ(capture->Top(), 200);

    capture->SetLeft(300);
    capture->SetTop(50);
    if (c.byMenu) {
        // The FileClose handler is expected to answer false.
        EXPECT_FALSE(capture->RunMenuHandler(QStringLiteral("FileClose")));
    } else {
        capture->Close();
    }
    // Events are processed so the close completes before the main window's state is checked.
    ProcessEvents();

    EXPECT_FALSE(b.captureOpen());
    EXPECT_TRUE(main.Visible());
    // The main window takes the capture window's last place, not the place it had before.
    EXPECT_EQ(main.Left(), 300);
    EXPECT_EQ(main.Top(), 50);
    // The main window keeps the new place for Preferences and for storing.
    EXPECT_EQ(main.LeftField1.Text(), "300");
    EXPECT_EQ(main.TopField1.Text(), "50");

    // The next press builds a fresh window at the new place.
    ReleaseAt(main.*b.canvas, b.left, 22);
    ASSERT_TRUE(b.captureOpen());
    // A different pointer shows that a fresh window was built rather than the closed one being
    // reused.
    EXPECT_NE(Window::Front(), capture);
    EXPECT_EQ(Window::Front()->Left(), 300);
    EXPECT_EQ(Window::Front()->Top(), 50);
}

INSTANTIATE_TEST_SUITE_P(AllCaptureWindows, HandOverTest,
    ::testing::Values(HandOverCase { 0, false }, HandOverCase { 0, true }, HandOverCase { 1, false },
                      HandOverCase { 1, true }, HandOverCase { 2, false }, HandOverCase { 2, true }),
    [](const ::testing::TestParamInfo<HandOverCase>& info) {
        // This gives names such as FolderShot_FileClose and QuickShot_CloseBox.
        return std::string(kButtons[info.param.button].name) + (info.param.byMenu ? "_FileClose" : "_CloseBox");
    });

TEST_F(PictureButtonTest, CaptureWindowTitlesAndSizes)
{
    struct Expect {
        int button;
        const char* title;
        int width;
        int height;
    };
    const Expect expects[] = {
        { 0, "Quorvane: Folder shot", 290, 380 },
        { 1, "Quorvane: Partial shot", 290, 670 },
        { 2, "Quorvane: Quick shot", 290, 695 },
    };
    Window1& main = StartMain();
    for (const Expect& e : expects) {
        const ButtonCase& b = kButtons[e.button];
        // Releasing on the left bound at y 22 opens the window, since both bounds are inclusive.
        ReleaseAt(main.*b.canvas, b.left, 22);
        Window* capture = Window::Front();
        ASSERT_TRUE(capture);
        EXPECT_EQ(capture->Title(), e.title);
        EXPECT_EQ(capture->Width(), e.width);
        EXPECT_EQ(capture->Height(), e.height);
        // The frame: the program's menu bar, a document window with a close
        // box only, fixed in size; Quick shot draws its own backdrop.
        EXPECT_TRUE(capture->CloseBox());
        EXPECT_EQ(capture->MenuBar(), static_cast<MenuBar*>(&MenuBar1::instance()));
        EXPECT_EQ(capture->WindowFrame(), Window::Frame::Document);
        EXPECT_FALSE(capture->windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(capture->windowFlags() & Qt::WindowMaximizeButtonHint);
        // Equal minimum and maximum sizes keep the window fixed in size.
        EXPECT_EQ(capture->minimumSize(), capture->maximumSize());
        // Only Quick shot has a backdrop picture; the other capture windows expect a null
        // PicturePtr.
        EXPECT_EQ(capture->Backdrop(), e.button == 2 ? BackgroundC() : PicturePtr());
        // Closing and processing events lets the main window show again, so the next button's
        // release opens its own capture window in front.
        capture->Close();
        ProcessEvents();
    }
}

}
