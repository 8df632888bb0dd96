// The Preferences window's frame, controls and menu enabling.
#include <gtest/gtest.h>

#include "PrefsFixture.h"
#include "framework/MenuBar.h"
#include "framework/MenuItem.h"

namespace {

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
    EXPECT_EQ(w.CloseButton1.Container(), nullptr);

    // The red X marker.
    EXPECT_EQ(w.ValidLabel1.Text(), "X");
    EXPECT_EQ(w.ValidLabel1.TextSize(), 10);
    EXPECT_EQ(w.ValidLabel1.TextColor(), QColor(0xcc, 0, 0));
    EXPECT_EQ(w.ValidLabel1.Width(), 20);
    EXPECT_EQ(w.ValidLabel1.Height(), 22);

    // Text sizes: 12, or the framework's own where the design says so.
    EXPECT_EQ(w.CheckBoxA2.TextSize(), 12);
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
    w.MenuBar()->Update();
    for (const char* name : { "HelpMenu", "HelpPrefs", "FileMenu", "FileNew", "FileQuit" }) {
        MenuItem* item = w.FindMenuItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->EffectivelyEnabled()) << name;
    }
}

}
