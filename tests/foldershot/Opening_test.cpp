// The Folder shot window opening: filled from the Preferences window's Folder
// shot settings, its design, and the help tags given when it opens.
#include <gtest/gtest.h>

#include <QDir>

#include "capture/CaptureFormatTable.h"
#include "foldershot/FolderShotFixture.h"

namespace {

class OpeningTest : public FolderShotFixture { };

TEST_F(OpeningTest, StoredFormatPicksTheRadioAndTheExtension)
{
    // For the values shown, a stored n from 1 to 9 picks radio n−1 (for example "5" picks radio 4,
    // .exr). Empty, "0" and "10" all fall back to radio 6, .png.
    const struct {
        const char* stored;
        int radio;
        const char* extension;
        const char* type;
    } cases[] = {
        { "", 6, ".png", " -tpng" }, { "0", 6, ".png", " -tpng" }, { "10", 6, ".png", " -tpng" },
        { "1", 0, ".bmp", " -tbmp" }, { "5", 4, ".exr", " -texr" }, { "9", 8, ".tif", " -ttiff" },
        { "3", 2, ".jpg", " -tjpg" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Settings s;
        s.format = c.stored;
        // A fresh window for each case reads the stored format while it opens.
        Window1a& w = OpenInFolder(s);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(w.RadioButton1[i].Value(), i == c.radio) << i;
        // Format and MyFormat both start with the extension of the picked radio.
        EXPECT_EQ(w.Form().Format, c.extension);
        EXPECT_EQ(w.Form().MyFormat, c.extension);
        EXPECT_EQ(w.PictFormat(), c.type);
        EXPECT_EQ(w.FileField1.Text(), QStringLiteral("Shot") + c.extension);
        EXPECT_EQ(w.DestField1.Text(), InFolder(QStringLiteral("Shot") + c.extension));
        // Closes the window so that the next case reads its settings anew.
        StopApp();
    }
}

TEST_F(OpeningTest, DestinationNameAndTarget)
{
    // A path inside the test folder that is never created.
    const QString gone = InFolder("gone");
    // Each case gives the stored destination and name, then the expected folder, file name and
    // base name. An empty or missing destination falls back to Desktop(), and an empty name falls
    // back to "My picture".
    const struct {
        QString destination;
        QString name;
        QString folder;
        QString file;
        QString base;
    } cases[] = {
        { folder.path(), "Shot", folder.path(), "Shot.png", "Shot" },
        { "", "Shot", Desktop(), "Shot.png", "Shot" },
        { gone, "Shot", Desktop(), "Shot.png", "Shot" },
        { folder.path(), "", folder.path(), "My picture.png", "My picture" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination.toStdString() + " / " + c.name.toStdString());
        Settings s;
        s.destination = c.destination;
        s.name = c.name;
        Window1a& w = OpenFolderShot(s);
        EXPECT_EQ(w.Form().Dest0->AbsolutePath(), c.folder);
        EXPECT_EQ(w.Form().fName, c.file);
        EXPECT_EQ(w.FileField1.Text(), c.file);
        EXPECT_EQ(w.FileField0.Text(), c.base);
        // The target shown, and its help tag, is the folder joined to the file name with '/'.
        EXPECT_EQ(w.DestField1.Text(), c.folder + u'/' + c.file);
        EXPECT_EQ(w.DestField1.HelpTag(), c.folder + u'/' + c.file);
        // No marker shows at opening, even when the destination had to fall back.
        EXPECT_FALSE(w.ValidLabel1.Visible());
        EXPECT_EQ(w.Title(), "Quorvane: Folder shot");
        StopApp();
    }
}

TEST_F(OpeningTest, OnlyOneSwitchesAnOptionOn)
{
    const struct {
        const char* value;
        bool on;
    } cases[] = { { "1", true }, { "0", false }, { "", false }, { "yes", false } };
    for (const auto& c : cases) {
        Settings s;
        // All three settings get the same value, so every box must read "1" the same way.
        s.show = s.sound = s.autoNumber = c.value;
        Window1a& w = OpenInFolder(s);
        EXPECT_EQ(w.CheckBox1.Value(), c.on) << c.value;
        EXPECT_EQ(w.CheckBox2.Value(), c.on) << c.value;
        EXPECT_EQ(w.CheckBox3.Value(), c.on) << c.value;
        StopApp();
    }
}

TEST_F(OpeningTest, AnExistingTargetOpensWithoutMarker)
{
    // mkpath makes a directory named Shot.png, so something already stands at the target before
    // opening.
    ASSERT_TRUE(QDir(folder.path()).mkpath("Shot.png"));
    Window1a& w = OpenInFolder();
    EXPECT_FALSE(w.ValidLabel1.Visible());
    EXPECT_EQ(w.DestField1.Text(), InFolder("Shot.png"));
}

TEST_F(OpeningTest, APictureNameThatIsNoFileNameOpensWithoutTarget)
{
    Settings s;
    s.name = "sub/Shot";
    Window1a& w = OpenInFolder(s);
    // The name holds a '/', so no target is built: Dest1 stays null and the field is empty, yet
    // the window still opens.
    EXPECT_EQ(w.Form().Dest1, nullptr);
    EXPECT_EQ(w.DestField1.Text(), "");
    EXPECT_TRUE(w.Visible());
}

TEST_F(OpeningTest, TheDesignAndTheOpeningHelpTags)
{
    Window1a& w = OpenInFolder();
    EXPECT_EQ(w.Width(), 290);
    EXPECT_EQ(w.Height(), 380);
    // Start stays disabled until the first field check runs.
    EXPECT_FALSE(w.OkayButton1.Enabled());
    EXPECT_EQ(w.OkayButton1.Caption(), "Start");
    EXPECT_FALSE(w.DestField1.Enabled());
    EXPECT_FALSE(w.FileField0.Visible());
    EXPECT_FALSE(w.FileField1.Visible());
    EXPECT_FALSE(w.ValidLabel2.Visible());
    EXPECT_EQ(w.GroupBox1.Caption(), "Screenshot format");
    EXPECT_EQ(w.Label1.Text(), "Destination");
    EXPECT_TRUE(w.Label1.Underline());
    EXPECT_EQ(w.SelectButton1.Caption(), "Select");
    EXPECT_EQ(w.ValidLabel1.Text(), "X");
    EXPECT_EQ(w.ValidLabel1.TextSize(), 10);
    EXPECT_EQ(w.ValidLabel1.TextColor(), QColor(0xcc, 0x00, 0x00));
    EXPECT_EQ(w.ValidLabel2.Left(), 40);

    // The radio captions come from CaptureFormatTable, row i for radio i.
    const CaptureFormatRows& rows = CaptureFormatTable();
    ASSERT_EQ(w.RadioButton1.Count(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(w.RadioButton1[i].Caption(), rows[size_t(i)].caption);
        EXPECT_EQ(w.RadioButton1[i].Container(), &w.GroupBox1);
        // ControlNamed finds each radio by its array name and index.
        EXPECT_EQ(w.ControlNamed("RadioButton1", i), &w.RadioButton1[i]);
    }
    EXPECT_EQ(w.RadioButton1[0].HelpTag(), "Microsoft BMP");
    EXPECT_EQ(w.RadioButton1[7].HelpTag(), "It's the standard graphic format for Adobe Photoshop");

    // Only Select takes the focus by Tab.
    for (Control* c : w.Controls()) {
        // Controls that are not RectControl have no tab stop to check and are skipped.
        if (auto* rect = dynamic_cast<RectControl*>(c)) {
            EXPECT_EQ(rect->TabStop(), rect == &w.SelectButton1) << rect->Name().toStdString();
        }
    }

    // Both markers open with the "cannot locate" tag; the 250 ms check later replaces it with its
    // own texts.
    EXPECT_EQ(w.ValidLabel1.HelpTag(), "Quorvane cannot locate the destination folder/volume");
    EXPECT_EQ(w.ValidLabel2.HelpTag(), "Quorvane cannot locate the destination folder/volume");
    EXPECT_EQ(w.CheckBox1.HelpTag(), "If this checkbox is enabled, Quorvane will locate the file after a screenshot is taken");
    EXPECT_EQ(w.CheckBox2.HelpTag(), "If this checkbox is enabled, Quorvane will make a short sound after a screenshot is taken");
    EXPECT_EQ(w.Timer1.Period(), 250);
    // These periods are what the check and the "Auto number" tag run at.
    EXPECT_EQ(w.Timer2.Period(), 500);
}

TEST_F(OpeningTest, ClosingHandsThePositionBackAndANewOpeningStartsAfresh)
{
    Window1a& w = OpenInFolder();
    Window1& main = Window1::instance();
    // The main window stays hidden while the Folder shot window is open.
    EXPECT_FALSE(main.Visible());
    w.RadioButton1[2].SetValue(true);
    w.SetLeft(333);
    w.SetTop(222);
    // Closing destroys the instance, shows the main window again and hands over the Folder shot
    // window's position.
    w._FileClose_Action();
    EXPECT_FALSE(Window1a::HasInstance());
    EXPECT_TRUE(main.Visible());
    EXPECT_EQ(main.Left(), 333);
    EXPECT_EQ(main.Top(), 222);

    // A release at (60, 60) on the main canvas opens the Folder shot window again.
    ReleaseAt(main.Canvas1, 60, 60);
    Window1a& again = Window1a::instance();
    // Radio 6 is on again although radio 2 was picked before closing: the new window reads the
    // settings anew and keeps no earlier choice. Only the position is carried, through the main
    // window.
    EXPECT_TRUE(again.RadioButton1[6].Value());
    EXPECT_EQ(again.Form().InitialF, nullptr);
    EXPECT_EQ(again.Left(), 333);
    EXPECT_EQ(again.Top(), 222);
}

} // namespace
