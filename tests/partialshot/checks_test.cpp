// The Partial shot window's Start check, delay clamp and arrows, pointer
// option and help tags.
#include <gtest/gtest.h>

#include <tuple>

#include "core/BundleResources.h"
#include "partialshot/PartialShotFixture.h"

namespace {

class ChecksTest : public PartialShotFixture { };

struct CheckCase {
    const char* what;
    bool delayOn;
    const char* delay;
    int corner;
    const char* width;
    const char* height;
    bool delayMarker;
    bool dimensionMarker;
    bool start;
};

// Each row sets all five inputs and then fires Timer1, whose tick runs the check. "delay off: any
// text" shows the delay text is ignored while CheckBox2 is off. "delay 05" and "leading 0" show
// that a leading zero is rejected even when the value is in range, such as 0800 within 1920. In
// "no corner", Start is disabled although neither marker shows.
TEST_F(ChecksTest, StartCheckByTable)
{
    // The fixture's main screen is 1920 x 1080.
    const CheckCase cases[] = {
        { "all valid", true, "5", 1, "300", "200", false, false, true },
        { "delay off: any text", false, "", 1, "300", "200", false, false, true },
        { "delay empty", true, "", 1, "300", "200", true, false, false },
        { "delay 0", true, "0", 1, "300", "200", true, false, false },
        { "delay 05", true, "05", 1, "300", "200", true, false, false },
        { "delay 120", true, "120", 1, "300", "200", false, false, true },
        { "no corner", true, "5", 0, "300", "200", false, false, false },
        { "screen-wide", false, "", 4, "1920", "1080", false, false, true },
        { "one pixel too wide", false, "", 4, "1921", "1080", false, true, false },
        { "one pixel too high", false, "", 4, "1920", "1081", false, true, false },
        { "width 0", false, "", 2, "0", "200", false, true, false },
        { "leading 0", false, "", 2, "0800", "200", false, true, false },
        { "no height", false, "", 3, "300", "", false, true, false },
        { "all wrong", true, "", 0, "", "", true, true, false },
    };
    Window1b& w = OpenPartialShot();
    // Rows run in turn on one window, so every row sets every input rather than relying on the
    // previous row's values.
    for (const CheckCase& c : cases) {
        w.CheckBox2.SetValue(c.delayOn);
        w.EditField2a.SetText(c.delay);
        w.PopupMenu1.SetListIndex(c.corner);
        w.DimField1a.SetText(c.width);
        w.DimField1b.SetText(c.height);
        w.Timer1.Fire();
        EXPECT_EQ(w.ValidLabel3.Visible(), c.delayMarker) << c.what;
        EXPECT_EQ(w.ValidLabel2.Visible(), c.dimensionMarker) << c.what;
        // No row touches the destination, so the folder marker is expected hidden throughout.
        EXPECT_FALSE(w.ValidLabel1.Visible()) << c.what;
        EXPECT_EQ(w.OkayButton1.Enabled(), c.start) << c.what;
    }
}

// On a scaled screen the dimensions are pixels of the capture: the screen's
// own, not the scaled size.
TEST_F(ChecksTest, OnAScaledScreenTheDimensionsAreCheckedAgainstItsPixels)
{
    // The scaled size is half the pixel size. So 961 x 541 exceeds the scaled size yet passes,
    // while 1921 fails against the 1920 pixels.
    screen.geometry = QRect(0, 0, 960, 540);
    screen.pixels = QRect(0, 0, 1920, 1080);
    Window1b& w = OpenPartialShot();
    w.PopupMenu1.SetListIndex(4);
    for (const auto& [width, height, valid] : { std::tuple { "1920", "1080", true }, std::tuple { "961", "541", true },
                                                std::tuple { "1921", "1080", false },
                                                std::tuple { "1920", "1081", false } }) {
        w.DimField1a.SetText(width);
        w.DimField1b.SetText(height);
        w.Timer1.Fire();
        EXPECT_EQ(w.ValidLabel2.Visible(), !valid) << width << " x " << height;
    }
}

TEST_F(ChecksTest, AMissingFolderAndAWrongExtensionShowTheirMarkersToo)
{
    Window1b& w = OpenPartialShot();
    // An empty width and an empty delay with the delay checkbox on make the dimension and delay
    // markers show alongside the folder and extension ones.
    w.DimField1a.SetText("");
    w.CheckBox2.SetValue(true);
    w.EditField2a.SetText("");
    // A JPEG name chosen for the PNG format, in a folder that then goes.
    QTemporaryDir other;
    // The queued path is the answer to the save dialog that SelectButton1 opens.
    dialogs.saveFileAnswers.push_back(other.filePath("a.jpg"));
    w.SelectButton1.Push();
    // The folder is removed only after it has been chosen, so the next Timer1 tick finds it
    // missing.
    ASSERT_TRUE(other.remove());
    w.Timer1.Fire();
    for (Label* marker : { &w.ValidLabel1, &w.ValidLabel2, &w.ValidLabel3, &w.ValidLabel5 })
        EXPECT_TRUE(marker->Visible()) << marker->Name().toStdString();
    EXPECT_FALSE(w.OkayButton1.Enabled());
    // Only the extension marker says what is wrong; the others keep the tag
    // they opened with.
    for (Label* marker : { &w.ValidLabel1, &w.ValidLabel2, &w.ValidLabel3 })
        EXPECT_EQ(marker->HelpTag(), "Quorvane cannot locate the destination folder/volume");
}

TEST_F(ChecksTest, DelayClampAndArrows)
{
    // up and down are the texts after one arrow click from text; clamped is the text after a
    // Timer2 tick. For example, "07" goes up to "8" and down to "6" but survives the clamp
    // unchanged. "300" clamps up to "120" yet steps down to "299", so the down arrow does not
    // clamp. "" and "0" step to "1" either way, and the clamp leaves them as they are.
    const struct {
        const char* text;
        const char* up;
        const char* down;
        const char* clamped;
    } cases[] = {
        { "", "1", "1", "" },      { "0", "1", "1", "0" },         { "1", "2", "1", "1" },
        { "07", "8", "6", "07" },  { "119", "120", "118", "119" }, { "120", "120", "119", "120" },
        { "300", "120", "299", "120" }, { "999", "120", "998", "120" },
    };
    Window1b& w = OpenPartialShot();
    for (const auto& c : cases) {
        w.EditField2a.SetText(c.text);
        w.UpDownArrows1.ClickUp();
        EXPECT_EQ(w.EditField2a.Text(), c.up) << c.text;
        w.EditField2a.SetText(c.text);
        w.UpDownArrows1.ClickDown();
        EXPECT_EQ(w.EditField2a.Text(), c.down) << c.text;
        w.EditField2a.SetText(c.text);
        w.Timer2.Fire();
        EXPECT_EQ(w.EditField2a.Text(), c.clamped) << c.text;
    }
    // Typing: three digits at most, and the clamp as the last one lands.
    w.EditField2a.SetText("");
    // The mask check follows giving the field focus and calling its selection-change handler.
    w.EditField2a.Widget()->setFocus();
    w.EditField2a_SelChange();
    EXPECT_EQ(w.EditField2a.Mask(), "###");
    w.EditField2a.SetText("999");
    // A selection change on "999" clamps it to "120" at once, without waiting for Timer2.
    w.EditField2a_SelChange();
    EXPECT_EQ(w.EditField2a.Text(), "120");
    w.DimField1a_SelChange();
    w.DimField1b_SelChange();
    EXPECT_EQ(w.DimField1a.Mask(), "####");
    EXPECT_EQ(w.DimField1b.Mask(), "####");
}

TEST_F(ChecksTest, CornerPictures)
{
    Window1b& w = OpenPartialShot();
    // The array is indexed by the corner menu's list index, 0 for no position through 4 for bottom
    // right.
    const PicturePtr pictures[] = { NoPosition(), TopLeft(), TopRight(), BottomLeft(), BottomRight() };
    // The indexes are visited out of order, so each picture follows a different one, and a
    // backdrop left over from the previous index would fail the match.
    for (int i : { 0, 4, 2, 1, 3 }) {
        w.PopupMenu1.SetListIndex(i);
        EXPECT_EQ(w.Canvas1.Backdrop(), pictures[i]) << i;
    }
}

TEST_F(ChecksTest, HelpTags)
{
    Window1b& w = OpenPartialShot();
    EXPECT_EQ(w.CheckBox1.HelpTag(), "If this checkbox is enabled, the Mouse pointer will appear on the screenshot");
    EXPECT_EQ(w.CheckBox2.HelpTag(), "Enable this checkbox to delay in taking a screenshot");
    EXPECT_EQ(w.CheckBox3.HelpTag(), "If this checkbox is enabled, Quorvane will locate the file after a screenshot is taken");
    EXPECT_EQ(w.CheckBox4.HelpTag(), "If this checkbox is enabled, Quorvane will make a short sound after a screenshot is taken");
    EXPECT_EQ(w.CheckBox5.HelpTag(), "");
    for (Label* marker : { &w.ValidLabel1, &w.ValidLabel2, &w.ValidLabel3, &w.ValidLabel5 })
        EXPECT_EQ(marker->HelpTag(), "Quorvane cannot locate the destination folder/volume");

    // The first Timer1 tick clears the extension marker's tag in the fixture's default state.
    w.Timer1.Fire();
    EXPECT_EQ(w.ValidLabel5.HelpTag(), "");
    // A Timer3 tick writes CheckBox5's tag, naming the file with the chosen format's extension.
    // Selecting the first radio button then switches that extension to .bmp on the next tick.
    w.Timer3.Fire();
    EXPECT_EQ(w.CheckBox5.HelpTag(),
              "If this checkbox is enabled, Quorvane will number every screenshot you take instead of overwriting to "
              "My picture.png");
    w.RadioButton1[0].SetValue(true);
    w.Timer3.Fire();
    EXPECT_TRUE(w.CheckBox5.HelpTag().endsWith("overwriting to My picture.bmp"));
}

} // namespace
