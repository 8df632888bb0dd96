// The Partial shot window's design and its opening from the Preferences
// window's Partial shot fields.
#include <gtest/gtest.h>

#include "capture/FolderOrDesktop.h"
#include "core/BundleResources.h"
#include "partialshot/PartialShotFixture.h"

namespace {

// Adds nothing to PartialShotFixture; OpenPartialShot, FolderFile, folder, dialogs and
// ProcessEvents below are reached through it or the included headers.
class OpeningTest : public PartialShotFixture { };

// The next control that Tab gives the focus to.
QWidget* nextTabStop(QWidget* from)
{
    // Walks the focus chain starting just after from and stops when it wraps back to from or
    // reaches a null link, so a chain holding only from ends at once.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        // Only widgets whose policy includes the Tab bit count, so click-only and no-focus widgets
        // in the chain are skipped.
        if (w->focusPolicy() & Qt::TabFocus)
            return w;
    }
    // No other Tab stop found: from itself is returned, so a lone control reports itself as its
    // own successor.
    return from;
}

// Checks the window only as constructed, before OpenPartialShot copies in any preferences. The six
// radios form two columns of three, 110 pixels apart across and 25 down, none selected and all
// inside GroupBox1.
TEST_F(OpeningTest, TheDesignBeforeTheOpening)
{
    Window1b w; // built, not opened
    ASSERT_EQ(w.RadioButton1.Count(), 6);
    const char* const captions[] = { "BMP", "JPEG", "PNG", "PSD", "SGI", "TGA" };
    const QPoint places[] = { { 60, 50 }, { 60, 75 }, { 60, 100 }, { 170, 50 }, { 170, 75 }, { 170, 100 } };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(w.RadioButton1[i].Caption(), captions[i]);
        EXPECT_EQ(QPoint(w.RadioButton1[i].Left(), w.RadioButton1[i].Top()), places[i]);
        EXPECT_FALSE(w.RadioButton1[i].Value());
        EXPECT_EQ(w.RadioButton1[i].Container(), &w.GroupBox1);
    }
    EXPECT_EQ(w.RadioButton1[0].HelpTag(), "Microsoft BMP");
    EXPECT_EQ(w.RadioButton1[3].HelpTag(), "It's the standard graphic format for Adobe Photoshop");
    EXPECT_EQ(w.PopupMenu1.ListIndex(), 0);
    EXPECT_EQ(w.PopupMenu1.ListCount(), 5);
    EXPECT_EQ(w.PopupMenu1.List(4), "Bottom-right");
    EXPECT_EQ(w.Canvas1.Backdrop(), nullptr);
    EXPECT_FALSE(w.OkayButton1.Enabled());
    EXPECT_EQ(w.OkayButton1.Caption(), "Start");
    // Each of these markers starts as a hidden size-10 "X"; later ticks decide whether it shows.
    for (Label* marker : { &w.ValidLabel1, &w.ValidLabel2, &w.ValidLabel3, &w.ValidLabel5 }) {
        EXPECT_FALSE(marker->Visible());
        EXPECT_EQ(marker->Text(), "X");
        EXPECT_EQ(marker->TextSize(), 10);
    }
    EXPECT_FALSE(w.FileField0.Visible());
    EXPECT_FALSE(w.FileField1.Visible());
    EXPECT_FALSE(w.DestField1.Enabled());
    EXPECT_EQ(w.Title(), "");
    EXPECT_EQ(w.Width(), 290);
    EXPECT_EQ(w.Height(), 670);
    EXPECT_EQ(w.Timer1.Period(), 250);
    EXPECT_EQ(w.Timer2.Period(), 250);
    EXPECT_EQ(w.Timer3.Period(), 500);

    // Tab: width, height, delay, Select, and round again.
    EXPECT_EQ(nextTabStop(w.DimField1a.Widget()), w.DimField1b.Widget());
    EXPECT_EQ(nextTabStop(w.DimField1b.Widget()), w.EditField2a.Widget());
    EXPECT_EQ(nextTabStop(w.EditField2a.Widget()), w.SelectButton1.Widget());
    // Tab from Select wraps back to the width field, so the four controls form a closed loop.
    EXPECT_EQ(nextTabStop(w.SelectButton1.Widget()), w.DimField1a.Widget());
}

// One row of the format table: the text stored in the Preferences format field, the radio index
// expected on, and the extension appended to the picture name.
struct FormatCase {
    const char* stored;
    int radio;
    const char* extension;
};

TEST_F(OpeningTest, TheStoredFormatPicksTheRadioAndTheExtension)
{
    // "1" to "6" pick BMP to TGA in order. Any other text, including "0", empty, "7" and " 2" with
    // its leading space, falls back to PNG, radio 2. For example, "5" gives radio 4 and Shot.sgi.
    const FormatCase cases[] = {
        { "1", 0, ".bmp" }, { "2", 1, ".jpg" }, { "3", 2, ".png" }, { "4", 3, ".psd" }, { "5", 4, ".sgi" },
        { "6", 5, ".tga" }, { "0", 2, ".png" }, { "", 2, ".png" },  { "7", 2, ".png" }, { " 2", 2, ".png" },
    };
    WindowP& prefs = WindowP::instance();
    // A fixed picture name, so each row's expected target is "Shot" plus that row's extension.
    prefs.PictFieldC1.SetText("Shot");
    for (const FormatCase& c : cases) {
        prefs.EditFieldC10.SetText(c.stored);
        // The window is opened anew for each row; the Close and ProcessEvents at the end of the
        // loop come before the next opening.
        Window1b& w = OpenPartialShot();
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(w.RadioButton1[i].Value(), i == c.radio) << c.stored << " radio " << i;
        // The destination is Shot plus the extension inside the fixture's folder, and its help tag
        // repeats the full path.
        EXPECT_EQ(w.DestField1.Text(), FolderFile(QString("Shot") + c.extension)) << c.stored;
        EXPECT_EQ(w.DestField1.HelpTag(), w.DestField1.Text());
        EXPECT_EQ(w.FileField0.Text(), "Shot");
        // FileField0 keeps the bare name and FileField1 the name with the extension; the design
        // test shows both are hidden.
        EXPECT_EQ(w.FileField1.Text(), QString("Shot") + c.extension);
        // The format's extension and the target's agree: no marker, Start on.
        w.Timer1.Fire();
        EXPECT_FALSE(w.ValidLabel5.Visible()) << c.stored;
        EXPECT_TRUE(w.OkayButton1.Enabled()) << c.stored;
        w.Close();
        ProcessEvents();
    }
}

TEST_F(OpeningTest, DestinationAndNameFallBack)
{
    // The fallback location, taken from FolderOrDesktop with an empty path.
    const QString desktop = FolderOrDesktop("")->AbsolutePath();
    // An existing folder with an empty name gives "My picture.png" in that folder. An empty or
    // vanished destination sends Shot.png to the desktop.
    const struct {
        QString destination;
        QString name;
        QString target;
    } cases[] = {
        { folder.path(), "", FolderFile("My picture.png") },
        { "", "Shot", desktop + "/Shot.png" },
        { folder.path() + "/gone", "Shot", desktop + "/Shot.png" },
    };
    WindowP& prefs = WindowP::instance();
    for (const auto& c : cases) {
        prefs.DestFieldC1.SetText(c.destination);
        prefs.PictFieldC1.SetText(c.name);
        Window1b& w = OpenPartialShot();
        EXPECT_EQ(w.DestField1.Text(), c.target);
        // An empty stored name shows as "My picture", the same default that appears in the first
        // row's target.
        EXPECT_EQ(w.FileField0.Text(), c.name.isEmpty() ? "My picture" : c.name);
        // The fallback target is not flagged by ValidLabel1.
        EXPECT_FALSE(w.ValidLabel1.Visible());
        w.Close();
        ProcessEvents();
    }
}

// Switch fields C2 to C6 feed CheckBox1 to CheckBox5 in order. Corner "3" maps to menu index 3
// with the BottomLeft backdrop.
TEST_F(OpeningTest, TitleSwitchesDelayCornerAndDimensions)
{
    WindowP& prefs = WindowP::instance();
    prefs.EditFieldC2.SetText("1");
    prefs.EditFieldC3.SetText("1");
    prefs.EditFieldC4.SetText("0");
    prefs.EditFieldC5.SetText("1");
    // "yes" shows that a switch reads only "1" as on.
    prefs.EditFieldC6.SetText("yes");
    prefs.EditFieldC3a.SetText("150");
    prefs.EditFieldC11.SetText("3");
    prefs.DimField1a.SetText("640");
    // The leading zero of "0480" is kept verbatim when the value is copied.
    prefs.DimField1b.SetText("0480");

    Window1b& w = OpenPartialShot();
    EXPECT_EQ(w.Title(), "Quorvane: Partial shot");
    EXPECT_TRUE(w.CheckBox1.Value());
    EXPECT_TRUE(w.CheckBox2.Value());
    EXPECT_FALSE(w.CheckBox3.Value());
    EXPECT_TRUE(w.CheckBox4.Value());
    EXPECT_FALSE(w.CheckBox5.Value()); // only "1" switches on
    // The delay as stored, until the clamp's first tick.
    EXPECT_EQ(w.EditField2a.Text(), "150");
    // The Timer2 tick caps the delay at 120, so the stored 150 reads 120 only after this tick.
    w.Timer2.Fire();
    EXPECT_EQ(w.EditField2a.Text(), "120");
    EXPECT_EQ(w.PopupMenu1.ListIndex(), 3);
    EXPECT_EQ(w.Canvas1.Backdrop(), BottomLeft());
    EXPECT_EQ(w.DimField1a.Text(), "640");
    EXPECT_EQ(w.DimField1b.Text(), "0480");
    // Nothing of the Preferences window changed.
    EXPECT_EQ(prefs.EditFieldC3a.Text(), "150");
}

// An empty delay opens as "5". Empty or "0" gives index 1 with TopLeft, "2" TopRight and "4"
// BottomRight. Non-numeric "abc" gives index 0 and out-of-range "9" gives -1, both with no
// backdrop.
TEST_F(OpeningTest, EmptyDelayAndCornerTakeTheirDefaults)
{
    const struct {
        const char* corner;
        int index;
        PicturePtr picture;
    } cases[] = {
        { "", 1, TopLeft() },   { "0", 1, TopLeft() }, { "2", 2, TopRight() },
        { "4", 4, BottomRight() }, { "abc", 0, nullptr }, { "9", -1, nullptr },
    };
    WindowP& prefs = WindowP::instance();
    prefs.EditFieldC3a.SetText("");
    for (const auto& c : cases) {
        prefs.EditFieldC11.SetText(c.corner);
        Window1b& w = OpenPartialShot();
        EXPECT_EQ(w.EditField2a.Text(), "5");
        EXPECT_EQ(w.PopupMenu1.ListIndex(), c.index) << c.corner;
        EXPECT_EQ(w.Canvas1.Backdrop(), c.picture) << c.corner;
        // No corner: Start stays off, and no marker says so.
        w.Timer1.Fire();
        // Start turns on only for an index of at least 1, so "abc" (0) and "9" (-1) leave it off.
        EXPECT_EQ(w.OkayButton1.Enabled(), c.index >= 1) << c.corner;
        EXPECT_FALSE(w.ValidLabel2.Visible());
        w.Close();
        ProcessEvents();
    }
}

TEST_F(OpeningTest, FormatChoiceAndSelect)
{
    WindowP::instance().PictFieldC1.SetText("Shot");
    Window1b& w = OpenPartialShot();
    // Choosing SGI rewrites the destination and the extension field at once, without waiting for a
    // tick.
    w.RadioButton1[4].SetValue(true); // SGI
    EXPECT_EQ(w.DestField1.Text(), FolderFile("Shot.sgi"));
    EXPECT_EQ(w.FileField1.Text(), "Shot.sgi");
    EXPECT_EQ(w.FileField0.Text(), "Shot");

    // Select offers the selected format's type and the name last set.
    QTemporaryDir other;
    // A queued answer for the fake save dialog, handed back when Select is pushed.
    dialogs.saveFileAnswers.push_back(other.filePath("shot.targa"));
    w.SelectButton1.Push();
    ASSERT_EQ(dialogs.saveFileDialogs.size(), 1);
    // The filter names the selected format's type, here the SGI image type, on both sides of the
    // semicolon.
    EXPECT_EQ(dialogs.saveFileDialogs[0].Filter, "image/x-sgi;image/x-sgi");
    EXPECT_EQ(dialogs.saveFileDialogs[0].SuggestedFileName, "Shot.png");
    // The chosen path is taken as it is, including its ".targa" ending.
    EXPECT_EQ(w.DestField1.Text(), other.filePath("shot.targa"));
    // "arga" is no ".sgi": the extension marker shows and Start is off.
    w.Timer1.Fire();
    // The last four characters "arga" differ from ".sgi", so the marker shows with its help tag
    // and Start goes off.
    EXPECT_TRUE(w.ValidLabel5.Visible());
    EXPECT_EQ(w.ValidLabel5.HelpTag(), "Please select the file destination with the correct file extension");
    EXPECT_FALSE(w.OkayButton1.Enabled());

    // TGA then swaps the last four characters.
    w.RadioButton1[5].SetValue(true);
    // Worked example: "shot.targa" loses its last four characters "arga" and gains ".tga", giving
    // "shot.t.tga". The text after the last dot is not what gets replaced.
    EXPECT_EQ(w.DestField1.Text(), other.filePath("shot.t.tga"));
    w.Timer1.Fire();
    EXPECT_FALSE(w.ValidLabel5.Visible());
    EXPECT_TRUE(w.OkayButton1.Enabled());
    // An empty answer makes the second dialog return nothing; only that dialog's filter is
    // checked.
    dialogs.saveFileAnswers.push_back(QString());
    w.SelectButton1.Push();
    EXPECT_EQ(dialogs.saveFileDialogs[1].Filter, "image/x-targa;image/x-targa");
}

} // namespace
