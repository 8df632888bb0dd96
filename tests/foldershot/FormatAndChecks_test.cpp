// The format radio buttons, the Select button's save dialog, the 250 ms
// field checks with their red X markers and the 500 ms "Auto number" tag.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "foldershot/FolderShotFixture.h"

namespace {

class FormatTest : public FolderShotFixture { };

TEST_F(FormatTest, EachRadioSwitchesTheTargetsExtension)
{
    Window1a& w = OpenInFolder();
    // The table is indexed by radio number, so radio 2 gives ".jpg" and radio 8 gives ".tif"; its
    // order must match RadioButton1.
    const char* const extensions[] = { ".bmp", ".gif", ".jpg", ".jp2", ".exr", ".pdf", ".png", ".psd", ".tif" };
    // Visits every radio from 0 to 8 once, out of index order, so each switch leaves a different
    // radio that was on before.
    for (int i : { 2, 8, 4, 0, 1, 3, 5, 7, 6 }) {
        w.RadioButton1[i].SetValue(true);
        const QString name = QStringLiteral("Shot") + extensions[i];
        EXPECT_EQ(w.DestField1.Text(), InFolder(name)) << i;
        EXPECT_EQ(w.DestField1.HelpTag(), InFolder(name)) << i;
        EXPECT_EQ(w.FileField1.Text(), name) << i;
        EXPECT_EQ(w.FileField0.Text(), "Shot");
        // The form's fName keeps the opening name Shot.png under every format; only the shown
        // fields and the target take the new extension.
        EXPECT_EQ(w.Form().fName, "Shot.png");
        // The radios are exclusive: after setting radio i, only radio i is on.
        for (int j = 0; j < 9; ++j)
            EXPECT_EQ(w.RadioButton1[j].Value(), i == j);
    }
    w.RadioButton1[8].SetValue(true);
    // The type flag is not the extension: the .tif radio gives " -ttiff". The leading space is
    // part of the value, which is appended to the capture command.
    EXPECT_EQ(w.PictFormat(), " -ttiff");
    w.RadioButton1[4].SetValue(true);
    EXPECT_EQ(w.PictFormat(), " -texr");
}

TEST_F(FormatTest, SelectOffersTheFormatsFilterOnceAndTakesTheChosenFile)
{
    Window1a& w = OpenInFolder();
    // Radio 5 is .pdf, so the save dialog is built for the PDF type.
    w.RadioButton1[5].SetValue(true);
    QTemporaryDir other;
    // The fake save dialog returns this scripted path, in a folder other than the window's.
    dialogs.saveFileAnswers.push_back(other.filePath("Report.pdf"));

    w.SelectButton1.Push();

    ASSERT_EQ(dialogs.saveFileDialogs.size(), 1);
    // The dialog's Filter carries the type name twice, joined by ';', but the resolved filter
    // lists the type only once.
    EXPECT_EQ(dialogs.saveFileDialogs[0].Filter, "application/pdf;application/pdf");
    EXPECT_EQ(dialogs.saveFileFilters[0], "application/pdf (*.pdf)");
    // The suggestion is still "Shot.png" although .pdf is picked, because it comes from fName,
    // which the radio leaves alone.
    EXPECT_EQ(dialogs.saveFileDialogs[0].SuggestedFileName, "Shot.png");
    EXPECT_EQ(dialogs.saveFileDialogs[0].Title, "Save");
    EXPECT_EQ(w.DestField1.Text(), other.filePath("Report.pdf"));
    // The chosen path is split into the base name "Report" and the file name "Report.pdf".
    EXPECT_EQ(w.FileField0.Text(), "Report");
    EXPECT_EQ(w.FileField1.Text(), "Report.pdf");

    // The next dialog opens in the new folder with the new name.
    w.SelectButton1.Push();
    // The second dialog opens in the folder of the file chosen first and suggests that file's
    // name.
    EXPECT_EQ(dialogs.saveFileDialogs[1].InitialDirectory->AbsolutePath(), other.path());
    EXPECT_EQ(dialogs.saveFileDialogs[1].SuggestedFileName, "Report.pdf");
    // Cancelled: the file shown stays the target.
    EXPECT_EQ(w.Form().Dest1->AbsolutePath(), other.filePath("Report.pdf"));
}

class ChecksTest : public FolderShotFixture { };

TEST_F(ChecksTest, MarkersAndStartByTable)
{
    // Each case gives whether the folder still exists when the check runs, a name to choose in the
    // save dialog, and which red X markers the 250 ms check must show.
    const struct {
        const char* what;
        bool folderThere;
        const char* chosen; // a name chosen in the save dialog ("" none)
        bool destinationMarker;
        bool extensionMarker;
    } cases[] = {
        { "all valid", true, "", false, false },
        { "folder removed", false, "", true, false },
        { "wrong extension", true, "Shot.jpg", false, true },
        { "capitals pass", true, "SHOT.PNG", false, false },
        { "both fail", false, "Shot.jpg", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString destination = dir.filePath("dest");
        ASSERT_TRUE(QDir().mkpath(destination));
        Settings s;
        s.destination = destination;
        Window1a& w = OpenFolderShot(s);
        // Only cases with a name push Select, and the scripted answer puts that name inside the
        // destination folder.
        if (*c.chosen) {
            dialogs.saveFileAnswers.push_back(destination + u'/' + c.chosen);
            w.SelectButton1.Push();
        }
        if (!c.folderThere) {
            // The folder goes away only after the window has opened, so only the timer's check can
            // notice it.
            ASSERT_TRUE(QDir(destination).removeRecursively());
        }

        // Fire runs the 250 ms check at once instead of waiting for the timer.
        w.Timer1.Fire();

        // ValidLabel1 marks the destination and ValidLabel2 the extension. In the "capitals pass"
        // case, SHOT.PNG under the .png radio shows no marker, so the extension match ignores
        // case.
        EXPECT_EQ(w.ValidLabel1.Visible(), c.destinationMarker);
        EXPECT_EQ(w.ValidLabel1.HelpTag(),
                  c.destinationMarker ? "Quorvane cannot access the destination folder/volume" : "");
        EXPECT_EQ(w.ValidLabel2.Visible(), c.extensionMarker);
        EXPECT_EQ(w.ValidLabel2.HelpTag(),
                  c.extensionMarker ? "Please select the file destination with the correct file extension" : "");
        // Start is enabled only when neither marker shows.
        EXPECT_EQ(w.OkayButton1.Enabled(), !c.destinationMarker && !c.extensionMarker);

        // Repaired: the folder back, the format of the chosen name picked.
        ASSERT_TRUE(QDir().mkpath(destination));
        // The wrong-extension cases chose Shot.jpg, and radio 2 (.jpg) makes the format match it.
        if (c.extensionMarker)
            w.RadioButton1[2].SetValue(true);
        w.Timer1.Fire();
        EXPECT_FALSE(w.ValidLabel1.Visible());
        EXPECT_EQ(w.ValidLabel1.HelpTag(), "");
        EXPECT_FALSE(w.ValidLabel2.Visible());
        EXPECT_TRUE(w.OkayButton1.Enabled());
        // Ends this window so that the next case opens a fresh one.
        StopApp();
    }
}

TEST_F(ChecksTest, TheTimersRunOnTheirOwn)
{
    Window1a& w = OpenInFolder();
    EXPECT_FALSE(w.OkayButton1.Enabled());
    // With no Fire calls, the event loop runs for up to 30 s, and the 250 ms timer alone must
    // enable Start.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.OkayButton1.Enabled(); }, 30000));
    w.RadioButton1[2].SetValue(true);
    // The 500 ms timer rewrites CheckBox3's help tag to end with the current file name, which is
    // Shot.jpg once radio 2 is on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.CheckBox3.HelpTag().endsWith("Shot.jpg"); }, 30000));
    EXPECT_EQ(w.CheckBox3.HelpTag(),
              "If this checkbox is enabled, Quorvane will number every screenshot you take instead of overwriting to "
              "Shot.jpg");
}

} // namespace
