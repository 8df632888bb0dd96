// The capture form every capture window keeps: its opening, the format
// choice, the save dialog and the two checks, on plain (unplaced) fields.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "capture/CaptureForm.h"
#include "capture/CaptureFormatChoice.h"
#include "capture/FolderOrDesktop.h"
#include "framework/RadioButton.h"
#include "framework/TextField.h"
#include "support/AppFixture.h"
#include "support/TestFiles.h"

namespace {

// Each test gets a new temporary folder, a recording dialog service installed for its lifetime,
// and three plain fields the form writes. Those fields are the full target path, the name before
// its first dot, and the file name.
class CaptureFormTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString desktop() const { return SpecialFolder::Desktop()->AbsolutePath(); }

    QTemporaryDir dir;
    // The recording fake logs every save dialog shown and answers each one with the next path
    // queued in saveFileAnswers.
    InstalledFake<Dialogs, RecordingDialogs> dialogs;
    TextField destField;
    TextField baseField;
    TextField nameField;
    CaptureForm form { destField, baseField, nameField };
};

// An empty text, a path that no longer exists and a relative path all fall back to the desktop;
// only an existing item is kept.
TEST(FolderOrDesktopTest, AnExistingItemOrTheDesktop)
{
    QTemporaryDir dir;
    const QString desktop = SpecialFolder::Desktop()->AbsolutePath();
    const struct {
        QString text;
        QString folder;
    } cases[] = {
        { dir.path(), dir.path() },
        { "", desktop },
        { dir.path() + "/gone", desktop },
        { "relative/path", desktop },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderOrDesktop(c.text)->AbsolutePath(), c.folder) << c.text.toStdString();
}

TEST_F(CaptureFormTest, OpeningFillsFolderNamesAndTarget)
{
    const struct {
        QString destination;
        QString name;
        QString extension;
        QString folder;
        QString fileName;
        QString base;
    } cases[] = {
        { dir.path(), "Shot", ".jpg", dir.path(), "Shot.jpg", "Shot" },
        { "", "", ".png", desktop(), "My picture.png", "My picture" },
        { dir.path() + "/gone", "", ".exr", desktop(), "My picture.exr", "My picture" },
    };
    // One form is reused across the cases, so each opening must overwrite everything the previous
    // one set. An empty name opens as "My picture", and a missing folder opens on the desktop.
    for (const auto& c : cases) {
        const FolderItemPtr target = form.OpenDestination(c.destination, c.name, c.extension);
        form.SetTarget(target);
        EXPECT_EQ(form.Dest0->AbsolutePath(), c.folder);
        EXPECT_EQ(form.Format, c.extension);
        EXPECT_EQ(form.fName, c.fileName);
        EXPECT_EQ(baseField.Text(), c.base);
        EXPECT_EQ(nameField.Text(), c.fileName);
        ASSERT_TRUE(form.Dest1);
        EXPECT_EQ(form.Dest1->AbsolutePath(), c.folder + "/" + c.fileName);
        EXPECT_EQ(destField.Text(), form.Dest1->AbsolutePath());
        EXPECT_EQ(destField.HelpTag(), form.Dest1->AbsolutePath());
    }
}

TEST_F(CaptureFormTest, ANameThatIsNoFileNameGivesNoTarget)
{
    // A slash in the name makes no valid file name, so the opening gives no target and the form
    // stays empty.
    const FolderItemPtr target = form.OpenDestination(dir.path(), "a/b", ".png");
    form.SetTarget(target);
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(form.Dest1, nullptr);
    EXPECT_EQ(destField.Text(), "");
    EXPECT_EQ(form.Target(false), nullptr);
    // A format choice on the empty field names no file either.
    form.ChooseFormat(".jpg");
    EXPECT_EQ(form.Dest1, nullptr);
    EXPECT_EQ(destField.Text(), "");
}

TEST_F(CaptureFormTest, FormatChoiceSwapsTheExtensionOnly)
{
    form.SetTarget(form.OpenDestination(dir.path(), "Shot", ".png"));
    // The format choice rewrites Dest1, the path field, its help tag and the name field. It also
    // sets Format and MyFormat, but leaves fName and the base field as the opening set them.
    form.ChooseFormat(".jpg");
    EXPECT_EQ(form.Dest1->AbsolutePath(), dir.path() + "/Shot.jpg");
    EXPECT_EQ(destField.Text(), dir.path() + "/Shot.jpg");
    EXPECT_EQ(destField.HelpTag(), dir.path() + "/Shot.jpg");
    EXPECT_EQ(nameField.Text(), "Shot.jpg");
    EXPECT_EQ(form.Format, ".jpg");
    EXPECT_EQ(form.MyFormat, ".jpg");
    EXPECT_EQ(baseField.Text(), "Shot");
    EXPECT_EQ(form.fName, "Shot.png");
    EXPECT_TRUE(form.ExtensionMatches());
}

TEST_F(CaptureFormTest, FormatChoiceOnEmptyFieldsDoesNotFail)
{
    // With no target, the name field ends up holding only the chosen extension.
    form.ChooseFormat(".png");
    EXPECT_EQ(form.Dest1, nullptr);
    EXPECT_EQ(form.MyFormat, ".png");
    EXPECT_EQ(nameField.Text(), ".png");
}

TEST_F(CaptureFormTest, SaveDialogTakesTheChosenFile)
{
    form.SetTarget(form.OpenDestination(dir.path(), "", ".png"));
    form.ChooseFormat(".png");
    QTemporaryDir other;
    // The queued path is the answer the next save dialog gives, standing for the user's choice.
    dialogs.saveFileAnswers.push_back(other.filePath("shot.jpeg"));

    form.SelectTarget("image/png;image/png");

    ASSERT_EQ(dialogs.saveFileDialogs.size(), 1);
    const SaveFileDialog& shown = dialogs.saveFileDialogs.first();
    EXPECT_EQ(shown.Title, "Save");
    EXPECT_EQ(shown.PromptText, "");
    // The dialog suggests the opening's name and opens in the destination folder, whatever was
    // chosen since.
    EXPECT_EQ(shown.SuggestedFileName, "My picture.png");
    EXPECT_EQ(shown.Filter, "image/png;image/png");
    EXPECT_EQ(shown.InitialDirectory->AbsolutePath(), dir.path());
    EXPECT_EQ(form.InitialF->AbsolutePath(), dir.path());

    EXPECT_EQ(form.Dest1->AbsolutePath(), other.filePath("shot.jpeg"));
    // Format takes the chosen file's extension without its dot, so "jpeg" no longer matches
    // MyFormat ".png".
    EXPECT_EQ(form.Format, "jpeg");
    EXPECT_FALSE(form.ExtensionMatches());
    EXPECT_EQ(form.Dest0->AbsolutePath(), other.path());
    EXPECT_EQ(form.fName, "shot.jpeg");
    EXPECT_EQ(baseField.Text(), "shot");
    EXPECT_EQ(nameField.Text(), "shot.jpeg");
    EXPECT_EQ(destField.Text(), other.filePath("shot.jpeg"));
    EXPECT_EQ(destField.HelpTag(), other.filePath("shot.jpeg"));

    // Choosing PNG then makes "shot..png".
    form.ChooseFormat(".png");
    // The swap drops the name's last four characters and appends the extension. "shot.jpeg" is
    // nine characters, so cutting four leaves "shot.", and adding ".png" gives "shot..png".
    EXPECT_EQ(nameField.Text(), "shot..png");
    EXPECT_TRUE(form.ExtensionMatches());
}

TEST_F(CaptureFormTest, AShortChosenNameIsSwappedWithinItsFolder)
{
    // A two-letter name is shorter than the four characters the swap removes, so the name becomes
    // empty and only ".png" remains.
    dialogs.saveFileAnswers.push_back(dir.filePath("ab"));
    form.SelectTarget("image/png;image/png");
    EXPECT_EQ(form.Format, "ab");
    form.ChooseFormat(".png");
    // Not ".../<folder name less two letters>.png" one folder up.
    EXPECT_EQ(form.Dest1->AbsolutePath(), dir.filePath(".png"));
    EXPECT_EQ(destField.Text(), dir.filePath(".png"));
    EXPECT_EQ(nameField.Text(), ".png");
}

TEST_F(CaptureFormTest, CancelledDialogAfterTheFolderWentOpensOnTheDesktop)
{
    // The folder exists at the opening and is removed afterwards, so the form's destination can no
    // longer be found.
    const QString gone = dir.path() + "/gone";
    ASSERT_TRUE(QDir().mkpath(gone));
    form.SetTarget(form.OpenDestination(gone, "Shot", ".png"));
    form.ChooseFormat(".png");
    ASSERT_TRUE(QDir(gone).removeRecursively());
    EXPECT_FALSE(form.DestinationFound());

    // No answer is queued, so the dialog is cancelled. Only the destination folder moves to the
    // desktop; the target and its fields keep the old file.
    form.SelectTarget("image/png;image/png");

    EXPECT_EQ(dialogs.saveFileDialogs.first().InitialDirectory->AbsolutePath(), desktop());
    EXPECT_EQ(form.Dest0->AbsolutePath(), desktop());
    EXPECT_TRUE(form.DestinationFound());
    // The target is again the file shown; nothing else changed.
    EXPECT_EQ(form.Dest1->AbsolutePath(), gone + "/Shot.png");
    EXPECT_EQ(destField.Text(), gone + "/Shot.png");
    EXPECT_EQ(form.fName, "Shot.png");
    EXPECT_EQ(form.Format, ".png");
}

TEST_F(CaptureFormTest, ExtensionCheckIgnoresLetterCase)
{
    const struct {
        const char* format;
        const char* myFormat;
        bool matches;
    } cases[] = {
        { ".png", ".png", true }, { ".PNG", ".png", true }, { ".jpg", ".png", false }, { "jpeg", ".jpg", false },
        { "t.ps", ".png", false },
    };
    // Letter case is ignored, but the dot counts: "jpeg" never matches ".jpg", and "t.ps" matches
    // no four-character extension.
    for (const auto& c : cases) {
        form.Format = c.format;
        form.MyFormat = c.myFormat;
        EXPECT_EQ(form.ExtensionMatches(), c.matches) << c.format;
    }
}

TEST_F(CaptureFormTest, AFormatRadioRecordsItsTypeOptionAndExtensionOnlyForARow)
{
    form.SetTarget(form.OpenDestination(dir.path(), "Shot", ".png"));
    QString pictFormat = " -tpng";
    // Index 2 is the JPEG row: the type option becomes " -tjpg" and the target's extension ".jpg".
    // Indices -1 and 9 lie outside the nine rows and change neither value.
    ChooseCaptureFormat(2, pictFormat, form);
    EXPECT_EQ(pictFormat, " -tjpg");
    EXPECT_EQ(form.MyFormat, ".jpg");
    EXPECT_EQ(destField.Text(), dir.path() + "/Shot.jpg");

    for (const int outside : { -1, 9 }) {
        ChooseCaptureFormat(outside, pictFormat, form);
        EXPECT_EQ(pictFormat, " -tjpg") << outside;
        EXPECT_EQ(form.MyFormat, ".jpg") << outside;
    }
}

TEST_F(CaptureFormTest, SelectWithNoFormatOnOffersPngs)
{
    // Nine radios with none turned on still give a save dialog, filtered for PNG, the fallback
    // format.
    ControlArray<RadioButton> formats;
    for (int i = 0; i < 9; ++i)
        formats.Append();
    SelectCaptureTarget(formats, form);
    ASSERT_EQ(dialogs.saveFileDialogs.size(), 1);
    EXPECT_EQ(dialogs.saveFileDialogs.first().Filter, "image/png;image/png");
}

} // namespace
