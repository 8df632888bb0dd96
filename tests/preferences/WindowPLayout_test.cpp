// The Preferences window's frame, controls and menu enabling.
#include <gtest/gtest.h>

#include "PrefsFixture.h"
#include "framework/MenuBar.h"
#include "framework/MenuItem.h"

#include <QImage>
#include <algorithm>
#include <vector>
#include <QWidget>

namespace {

// The top of a control's text (where its capitals start), in window
// coordinates: text stands on one line with another when both start at the
// same height. Ink is what is clearly darker than the control's own
// background; a field's frame is left out.
double InkTop(const RectControl& control, int frame)
{
    QWidget* widget = control.Widget();
    // Scaling to the widget's own size makes one image row equal one widget y unit, even when the
    // grab is taken at a higher pixel ratio.
    const QImage image = widget->grab().toImage().scaled(widget->size());
    std::vector<int> greys;
    // Collects the grey level of every pixel inside the frame margin.
    for (int y = frame; y < image.height() - frame; ++y) {
        for (int x = frame; x < image.width() - frame; ++x)
            greys.push_back(qGray(image.pixel(x, y)));
    }
    // A widget no larger than twice the margin gives no pixels, and -1000 then stands far from any
    // real position.
    if (greys.empty())
        return -1000;
    // The median grey is taken as the background. nth_element only orders the list enough to place
    // the middle element.
    std::nth_element(greys.begin(), greys.begin() + greys.size() / 2, greys.end());
    const int background = greys[greys.size() / 2];
    for (int y = frame; y < image.height() - frame; ++y) {
        for (int x = frame; x < image.width() - frame; ++x) {
            // Finds the first row, from the top, with a pixel more than 30 levels darker than the
            // background; for a background of 240 that means below 210. The row is mapped to
            // window coordinates.
            if (qGray(image.pixel(x, y)) < background - 30)
                return widget->mapTo(widget->window(), QPoint(0, y)).y();
        }
    }
    return -1000;
}

class WindowPLayoutTest : public PrefsTest { };

TEST_F(WindowPLayoutTest, OneHiddenWindowWithItsFrame)
{
    WindowP& w = prefs();
    EXPECT_EQ(&w, &WindowP::instance());
    EXPECT_FALSE(w.Visible());
    EXPECT_EQ(w.Title(), "Preferences");
    EXPECT_EQ(w.Width(), 680);
    EXPECT_EQ(w.Height(), 480);
    EXPECT_FALSE(w.CloseBox());
    EXPECT_NE(w.MenuBar(), nullptr);
    // The count covers every control in the window, hidden mirrors included.
    EXPECT_EQ(w.Controls().size(), 102u);
}

TEST_F(WindowPLayoutTest, TabsAndControlsAsDesigned)
{
    WindowP& w = prefs();
    ASSERT_EQ(w.TabPanel1.TabCount(), 5);
    const char* const tabs[] = { "Settings", "Folder shot", "Partial shot", "Quick shot", "System files" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.TabPanel1.TabCaption(i), tabs[i]);
    EXPECT_EQ(w.TabPanel1.Value(), 0);

    EXPECT_EQ(w.CloseButton1.Caption(), "Close");
    EXPECT_EQ(w.CloseButton1.Left(), 302);
    EXPECT_EQ(w.CloseButton1.Top(), 430);
    // No container: the button sits on the window itself rather than on a tab page, so it shows on
    // every tab.
    EXPECT_EQ(w.CloseButton1.Container(), nullptr);

    // The red X marker.
    EXPECT_EQ(w.ValidLabel1.Text(), "X");
    EXPECT_EQ(w.ValidLabel1.TextSize(), 10);
    EXPECT_EQ(w.ValidLabel1.TextColor(), QColor(0xcc, 0, 0));
    EXPECT_EQ(w.ValidLabel1.Width(), 20);
    EXPECT_EQ(w.ValidLabel1.Height(), 22);

    // Text sizes: 12, or the framework's own where the design says so.
    EXPECT_EQ(w.CheckBoxA2.TextSize(), 12);
    // Text size 0 means the framework's own size.
    EXPECT_EQ(w.DefaultFieldA1.TextSize(), 0);
    for (RectControl* c : std::initializer_list<RectControl*> { &w.DefaultFieldA1, &w.StaticText7, &w.OpenButtonA1,
                                                                &w.SetButtonA1, &w.AddressField1, &w.ShowButtonD1,
                                                                &w.DefaultFieldD1, &w.GroupBox3a })
        EXPECT_EQ(c->TextSize(), 0) << c->Name().toStdString();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.RadioButtonD1[i].TextSize(), 0) << i;
    for (RectControl* c : std::initializer_list<RectControl*> { &w.GroupBoxA1, &w.CheckBoxA3, &w.SystemText1,
                                                                &w.OpenButtonD1, &w.SetButton1, &w.SystemText11,
                                                                &w.ChangeButtonD1 })
        EXPECT_EQ(c->TextSize(), 12) << c->Name().toStdString();

    // Folder fields take no typing.
    for (TextField* f : { &w.DestFieldB1, &w.DestFieldC1, &w.DestFieldD1, &w.DefaultFieldA1, &w.AddressField1,
                          &w.DefaultFieldD1 })
        EXPECT_FALSE(f->Enabled()) << f->Name().toStdString();

    // The Auto-select pop-up starts without rows; the others on their first.
    EXPECT_EQ(w.PopupMenuD2.ListCount(), 0);
    // -1: no row is selected.
    EXPECT_EQ(w.PopupMenuD2.ListIndex(), -1);
    EXPECT_EQ(w.PopupMenuC2.List(4), "Bottom-right");
    EXPECT_EQ(w.PopupMenuB1.List(9), "TIFF");
    EXPECT_EQ(w.PopupMenuC1.List(6), "TGA");
}

TEST_F(WindowPLayoutTest, NoHiddenFieldShowsOnAnyTab)
{
    WindowP& w = prefs();
    const TextField* const hidden[] = { &w.EditFieldA2, &w.EditFieldA3, &w.EditFieldB1, &w.EditFieldB2, &w.EditFieldB3,
                                        &w.EditFieldB4, &w.EditFieldC2, &w.EditFieldC3, &w.EditFieldC4, &w.EditFieldC5,
                                        &w.EditFieldC6, &w.EditFieldC10, &w.EditFieldC11, &w.EditFieldD1, &w.EditFieldD2,
                                        &w.EditFieldD3, &w.EditFieldD4, &w.EditFieldD5, &w.EditFieldD6, &w.EditFieldD7,
                                        &w.FormatFieldD1 };
    for (int page = 0; page < 5; ++page) {
        // Each tab is shown in turn; EffectivelyVisible also takes the hidden pages into account.
        w.TabPanel1.SetValue(page);
        for (const TextField* f : hidden)
            EXPECT_FALSE(f->EffectivelyVisible()) << f->Name().toStdString() << " on page " << page;
        EXPECT_TRUE(w.CloseButton1.EffectivelyVisible());
    }
}

TEST_F(WindowPLayoutTest, HelpAndFileAreDisabledWhileInFront)
{
    WindowP& w = prefs();
    w.Show();
    // Update recomputes menu enabling for the window now in front.
    w.MenuBar()->Update();
    for (const char* name : { "HelpMenu", "HelpPrefs", "FileMenu", "FileNew", "FileQuit" }) {
        MenuItem* item = w.FindMenuItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->EffectivelyEnabled()) << name;
    }
}

TEST_F(WindowPLayoutTest, LabelsStandOnTheLineOfTheFieldsBesideThem)
{
    WindowP& w = prefs();
    w.Show();
    struct Pair {
        int page;
        const RectControl* label;
        TextField* field;
    };
    const Pair pairs[] = {
        { 1, &w.LabelB1, &w.DestFieldB1 }, // "Destination:" and a folder
        { 1, &w.LabelB2, &w.PictFieldB1 }, // "Picture name:" and a name
        { 2, &w.LabelC1, &w.DestFieldC1 },
        { 3, &w.LabelD2, &w.PictFieldD1 },
        { 0, &w.StaticText7, &w.DefaultFieldA1 }, // "Location:"
    };
    for (const Pair& p : pairs) {
        w.TabPanel1.SetValue(p.page);
        // An empty field has no ink to find, so sample text is put in.
        if (p.field->Text().isEmpty())
            p.field->SetText(QStringLiteral("/home/Pictures"));
        const double label = InkTop(*p.label, 0);
        // A margin of 3 pixels skips the field's frame so the border is not taken for text; labels
        // have no frame.
        const double field = InkTop(*p.field, 3);
        EXPECT_NEAR(label, field, 1.5) << p.label->Name().toStdString() << " beside " << p.field->Name().toStdString();
    }
}

}
