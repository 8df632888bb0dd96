// The main window's class and layout: one instance, its design, and its ten
// controls of which only the three picture buttons are visible.
#include <gtest/gtest.h>

#include "core/BundleResources.h"
#include "core/MenuBar1.h"
#include "framework/Control.h"
#include "support/MainwinFixture.h"

namespace {

// Adds nothing to MainwinFixture; each test starts the program itself through StartMain.
class LayoutTest : public MainwinFixture { };

TEST_F(LayoutTest, OneMainWindowWithItsDesign)
{
    Window1& main = StartMain();
    // The window StartMain returns must be the one Window1::instance() hands out, so the tests
    // below can use either to reach it.
    EXPECT_EQ(&main, &Window1::instance());
    main.Hide();
    EXPECT_EQ(&main, &Window1::instance());   // hidden, still the same window
    main.Show();

    EXPECT_EQ(main.Width(), 451);
    EXPECT_EQ(main.Height(), 160);
    EXPECT_EQ(main.WindowFrame(), Window::Frame::Document);
    EXPECT_TRUE(main.CloseBox());
    EXPECT_EQ(main.Backdrop(), Background2());
    // The cast turns the MenuBar1 singleton into a MenuBar pointer so both sides of the comparison
    // have the same type.
    EXPECT_EQ(main.MenuBar(), static_cast<MenuBar*>(&MenuBar1::instance()));
    EXPECT_EQ(main.Title(), "Quorvane");
}

TEST_F(LayoutTest, TenControlsInCreationOrderOnlyTheCanvasesVisible)
{
    struct Row {
        const char* name;
        int left, top, width, height;
        bool visible;
    };
    // The rows are in creation order because the loop matches row i with Controls()[i].
    // PrefButton1 (top -52, height 20) and the two fields at left -53 (width 40) lie wholly
    // outside the content area.
    const Row rows[] = {
        { "PrefButton1", 5, -52, 76, 20, false },
        { "TopField1", -53, 134, 40, 22, false },
        { "LeftField1", -53, 109, 40, 22, false },
        { "Canvas1", 20, 20, 100, 100, true },
        { "Canvas2", 175, 20, 100, 100, true },
        { "ButtonFieldL", 20, 140, 40, 22, false },
        { "Timer1", 0, 0, 0, 0, false },
        { "ButtonFieldT", 65, 140, 40, 22, false },
        { "Canvas3", 330, 20, 100, 100, true },
        { "Listbox1", 0, 275, 100, 100, false },
    };
    Window1& main = StartMain();
    // This is an ASSERT and not an EXPECT so that a shorter list stops the test before
    // Controls()[i] can be read past its end.
    ASSERT_EQ(main.Controls().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        Control* c = main.Controls()[i];
        EXPECT_EQ(c->Name(), r.name);
        EXPECT_EQ(c->Index(), -1);
        auto* rect = dynamic_cast<RectControl*>(c);
        // Timer1 is the only row expected to fail the RectControl cast, so geometry, visibility,
        // TabStop and Enabled are skipped for it alone.
        if (!rect) {
            EXPECT_EQ(QString(r.name), "Timer1");
            continue;
        }
        EXPECT_EQ(rect->Left(), r.left);
        EXPECT_EQ(rect->Top(), r.top);
        EXPECT_EQ(rect->Width(), r.width);
        EXPECT_EQ(rect->Height(), r.height);
        EXPECT_EQ(rect->Visible(), r.visible);
        EXPECT_FALSE(rect->TabStop());
        EXPECT_TRUE(rect->Enabled());
    }
    // Timer1's settings are read through the member because it has no rectangle in the table.
    EXPECT_EQ(main.Timer1.Period(), 100);
    EXPECT_EQ(main.Timer1.Mode(), Timer::ModeMultiple);
    EXPECT_EQ(main.PrefButton1.Caption(), "Preferences");
    EXPECT_EQ(main.Listbox1.ColumnCount(), 1);
    EXPECT_EQ(main.Listbox1.ListCount(), 0);
    EXPECT_EQ(main.Canvas1.HelpTag(), "Take screenshots of folder windows");
    EXPECT_EQ(main.Canvas2.HelpTag(), "Take partial desktop snapshots");
    EXPECT_EQ(main.Canvas3.HelpTag(), "Take full-size snapshots with a temporary desktop image");
    EXPECT_EQ(main.Canvas1.Backdrop(), Button1a());
    EXPECT_EQ(main.Canvas2.Backdrop(), Button2a());
    EXPECT_EQ(main.Canvas3.Backdrop(), Button3a());
}

}
