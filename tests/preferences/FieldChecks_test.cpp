// The field checks, the delay and dimension fields, "Max" and help tags.
#include <gtest/gtest.h>

#include <QWidget>

#include "PrefsFixture.h"
#include "framework/Text.h"

namespace {

// Fixes the screen at 1440x900, so the dimension checks and Max have known limits.
class FieldChecksTest : public PrefsTest {
protected:
    void SetUp() override
    {
        PrefsTest::SetUp();
        screen.geometry = QRect(0, 0, 1440, 900);
    }
};

// One tick of the Partial shot tab's timer on these field texts.
struct PartialTick {
    const char* width;
    const char* height;
    // The expected visibility of ValidLabel1 after the tick.
    bool markerShown;
    const char* name;
    const char* nameAfter;
    const char* delay;
    const char* delayAfter;
};

class PartialTickTest : public FieldChecksTest, public ::testing::WithParamInterface<PartialTick> { };

TEST_P(PartialTickTest, SetsTheMarkerAndCorrectsNameAndDelay)
{
    const PartialTick& c = GetParam();
    WindowP& w = prefs();
    w.DimField1a.SetText(QString::fromUtf8(c.width));
    w.DimField1b.SetText(QString::fromUtf8(c.height));
    w.PictFieldC1.SetText(QString::fromUtf8(c.name));
    w.EditFieldC3a.SetText(QString::fromUtf8(c.delay));

    // A single synchronous tick of the Partial shot checks.
    w.TimerC1.Fire();

    EXPECT_EQ(w.ValidLabel1.Visible(), c.markerShown);
    EXPECT_EQ(w.PictFieldC1.Text(), QString::fromUtf8(c.nameAfter));
    EXPECT_EQ(w.EditFieldC3a.Text(), QString::fromUtf8(c.delayAfter));
    // Informs only: nothing is disabled.
    EXPECT_TRUE(w.CloseButton1.Enabled());
    EXPECT_TRUE(w.MaxButtonC1.Enabled());
}

// "1441" and "901" exceed the screen and are marked. Empty, "0" and "0800" are marked too, while
// "1" by "1" passes. Names containing a dot are emptied. Delays starting with "0" become "1",
// empty stays empty, and "300" is left alone by the tick.
INSTANTIATE_TEST_SUITE_P(
    Table, PartialTickTest,
    ::testing::Values(PartialTick { "1440", "900", false, "My picture", "My picture", "5", "5" },
                      PartialTick { "1441", "900", true, "My.shot", "", "0", "1" },
                      PartialTick { "1440", "901", true, ".", "", "05", "1" },
                      PartialTick { "", "600", true, "plain", "plain", "007", "1" },
                      PartialTick { "800", "", true, "a.b.c", "", "", "" },
                      PartialTick { "0800", "600", true, "x", "x", "120", "120" },
                      PartialTick { "0", "600", true, "x", "x", "15", "15" },
                      PartialTick { "1", "1", false, "v1 2", "v1 2", "300", "300" }));

// The B and D ticks also empty names containing a dot, but leave D's "05" delay untouched, unlike
// the C tick.
TEST_F(FieldChecksTest, FolderShotAndQuickShotTimersApplyTheNameRuleOnly)
{
    WindowP& w = prefs();
    w.PictFieldB1.SetText(QStringLiteral("shot.png"));
    w.PictFieldD1.SetText(QStringLiteral("quick.jpg"));
    w.EditFieldD3a.SetText(QStringLiteral("05"));

    w.TimerB1.Fire();
    w.TimerD1.Fire();

    EXPECT_EQ(w.PictFieldB1.Text(), "");
    EXPECT_EQ(w.PictFieldD1.Text(), "");
    EXPECT_EQ(w.EditFieldD3a.Text(), "05");
}

// The delay fields: the selection-change clamp and the arrows, on both tabs.
struct DelayCase {
    const char* text;
    const char* afterSelChange;
    const char* afterUp;
    const char* afterDown;
};

class DelayFieldTest : public FieldChecksTest, public ::testing::WithParamInterface<DelayCase> { };

TEST_P(DelayFieldTest, ClampAndArrows)
{
    const DelayCase& c = GetParam();
    WindowP& w = prefs();
    const struct {
        TextField& field;
        UpDownArrows& arrows;
        std::function<void()> selChange;
    } delays[] = { { w.EditFieldC3a, w.UpDownArrows1, [&w] { w.EditFieldC3a_SelChange(); } },
                   { w.EditFieldD3a, w.UpDownArrowsD1, [&w] { w.EditFieldD3a_SelChange(); } } };
    for (const auto& d : delays) {
        // The mask is cleared first, so the test shows that SelChange is what sets "###".
        d.field.SetMask(QString());
        d.field.SetText(QString::fromUtf8(c.text));
        d.selChange();
        EXPECT_EQ(d.field.Mask(), "###");
        EXPECT_EQ(d.field.Text(), QString::fromUtf8(c.afterSelChange)) << d.field.Name().toStdString();

        d.field.SetText(QString::fromUtf8(c.text));
        d.arrows.ClickUp();
        EXPECT_EQ(d.field.Text(), QString::fromUtf8(c.afterUp)) << d.field.Name().toStdString();

        d.field.SetText(QString::fromUtf8(c.text));
        d.arrows.ClickDown();
        EXPECT_EQ(d.field.Text(), QString::fromUtf8(c.afterDown)) << d.field.Name().toStdString();
    }
}

// SelChange caps only above 120, so "121" and "999" become "120". Up adds one, capped at 120, and
// Down subtracts one with a floor of 1. On either arrow, empty and "0" become "1". For example,
// "119" up gives "120", and "120" up stays "120".
INSTANTIATE_TEST_SUITE_P(Table, DelayFieldTest,
                         ::testing::Values(DelayCase { "", "", "1", "1" },
                                           DelayCase { "0", "0", "1", "1" },
                                           DelayCase { "1", "1", "2", "1" },
                                           DelayCase { "2", "2", "3", "1" },
                                           DelayCase { "60", "60", "61", "59" },
                                           DelayCase { "119", "119", "120", "118" },
                                           DelayCase { "120", "120", "120", "119" },
                                           DelayCase { "121", "120", "120", "120" },
                                           DelayCase { "999", "120", "120", "998" }));

// The mask appears only at a selection change, and an over-long "99999" is kept; only the marker
// reports it.
TEST_F(FieldChecksTest, DimensionFieldsGetTheirMaskAtASelectionChange)
{
    WindowP& w = prefs();
    EXPECT_EQ(w.DimField1a.Mask(), "");
    w.DimField1a.SetText(QStringLiteral("99999"));
    w.DimField1a_SelChange();
    w.DimField1b_SelChange();
    EXPECT_EQ(w.DimField1a.Mask(), "####");
    EXPECT_EQ(w.DimField1b.Mask(), "####");
    // No cap: only flagged.
    EXPECT_EQ(w.DimField1a.Text(), "99999");
}

TEST_F(FieldChecksTest, StoredDelaysAreNotClampedAtLoading)
{
    // Texts set by code reach the fields unfiltered and unclamped.
    WindowP& w = prefs();
    // Text set by code bypasses both the mask and the clamp.
    w.EditFieldC3a.SetText(QStringLiteral("300"));
    EXPECT_EQ(w.EditFieldC3a.Text(), "300");
    EXPECT_EQ(w.EditFieldC3a.Mask(), "");
}

// An empty width is flagged. Max then fills 1440 by 900, and the next tick hides the marker.
TEST_F(FieldChecksTest, MaxFillsTheScreenSizeAndTheMarkerGoes)
{
    WindowP& w = prefs();
    w.DimField1a.SetText(QString());
    w.TimerC1.Fire();
    EXPECT_TRUE(w.ValidLabel1.Visible());

    w.MaxButtonC1.Push();
    EXPECT_EQ(w.DimField1a.Text(), "1440");
    EXPECT_EQ(w.DimField1b.Text(), "900");
    w.TimerC1.Fire();
    EXPECT_FALSE(w.ValidLabel1.Visible());
    EXPECT_EQ(w.MaxButtonC1.HelpTag(), "Click to set the maximal screen dimensions");
    EXPECT_FALSE(w.ValidLabel1.HelpTag().isEmpty());
}

// On a scaled screen "Max" and the check count the screen's own pixels,
// those of a capture of it, not the scaled size windows are placed in.
TEST_F(FieldChecksTest, OnAScaledScreenMaxAndTheCheckCountItsPixels)
{
    // Placement geometry of 960x540 over 1920x1080 pixels: Max gives 1920, and 1921 is flagged.
    screen.geometry = QRect(0, 0, 960, 540);
    screen.pixels = QRect(0, 0, 1920, 1080);
    WindowP& w = prefs();
    w.MaxButtonC1.Push();
    EXPECT_EQ(w.DimField1a.Text(), "1920");
    EXPECT_EQ(w.DimField1b.Text(), "1080");
    w.TimerC1.Fire();
    EXPECT_FALSE(w.ValidLabel1.Visible());
    w.DimField1a.SetText(QStringLiteral("1921"));
    w.TimerC1.Fire();
    EXPECT_TRUE(w.ValidLabel1.Visible());
}

// Exact help texts of the checkboxes, compared verbatim.
TEST_F(FieldChecksTest, CheckBoxHelpTagsNameTheProduct)
{
    WindowP& w = prefs();
    EXPECT_EQ(w.CheckBoxA2.HelpTag(),
              "If this checkbox is enabled, closing Preferences will automatically relaunch Quorvane to make sure that "
              "all new settings will reflected");
    EXPECT_EQ(w.CheckBoxC3.HelpTag(), "If this checkbox is enabled, Quorvane will locate the file after a screenshot is taken");
    EXPECT_EQ(w.CheckBoxD4.HelpTag(), "If this checkbox is enabled, Quorvane will make a short sound after a screenshot is taken");
    EXPECT_EQ(w.CheckBoxD1.HelpTag(), "If this checkbox is enabled, the Mouse pointer will appear on the screenshot");
    EXPECT_EQ(w.CheckBoxC2.HelpTag(), "Enable this checkbox to delay in taking a screenshot");
    EXPECT_EQ(w.CheckBoxA3.HelpTag(),
              "If this checkbox is enabled, you will be prompted for confirmation before removing a desktop picture");
}

// Each tab's auto-number help tag quotes that tab's picture name in single quotes; an empty name
// gives ''.
TEST_F(FieldChecksTest, AutoNumberHelpTagsFollowTheirTabsPictureName)
{
    WindowP& w = prefs();
    const QString lead = QStringLiteral(
        "If this checkbox is enabled, Quorvane will number every screenshot you take instead of overwriting to ");
    w.PictFieldB1.SetText(QStringLiteral("My picture"));
    w.PictFieldC1.SetText(QString());
    // Whatever the user typed is shown as plain text.
    w.PictFieldD1.SetText(QStringLiteral("<b>bold</b> & <i>x</i>"));

    // The Timer1 tick refreshes these help tags from the current names.
    w.Timer1.Fire();

    EXPECT_EQ(w.CheckBoxB4.HelpTag(), lead + "'My picture'");
    EXPECT_EQ(w.CheckBoxC6.HelpTag(), lead + "''");
    EXPECT_EQ(w.CheckBoxD6.HelpTag(), lead + "'<b>bold</b> & <i>x</i>'");
    // The tooltip escapes the markup, so the typed tags show as text.
    EXPECT_TRUE(w.CheckBoxD6.Widget()->toolTip().contains("&lt;b&gt;bold&lt;/b&gt;"));
}

}
