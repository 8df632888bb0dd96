// Folder pickers, the folder buttons and the reveal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "PrefsFixture.h"

namespace {

class FoldersTest : public PrefsTest { };

// Control names looked up on the Preferences window, plus the title and prompt the dialog should
// carry.
struct Picker {
    const char* button;
    const char* field;
    const char* title;
    const char* prompt;
};

class PickerTest : public FoldersTest, public ::testing::WithParamInterface<Picker> {
protected:
    // ControlNamed looks up the control by the parameter's name; the dereference requires a
    // control of that type under that name.
    PushButton& button() { return *dynamic_cast<PushButton*>(prefs().ControlNamed(GetParam().button)); }
    TextField& field() { return *dynamic_cast<TextField*>(prefs().ControlNamed(GetParam().field)); }
};

TEST_P(PickerTest, ChoosingAFolderSetsTextAndHelpTag)
{
    // Fresh settings: the field names the data folder, where the dialog starts.
    EXPECT_EQ(field().Text(), DataFolderPath());
    // The quote marks and "$(date)" check that the chosen path is stored literally.
    const QString chosen = makeFolder(QStringLiteral("John's \"shots\" $(date)"));
    dialogs.folderAnswers.push_back(chosen);

    button().Push();

    ASSERT_EQ(dialogs.folderDialogs.size(), 1);
    const SelectFolderDialog& d = dialogs.folderDialogs[0];
    EXPECT_EQ(d.ActionButtonCaption, "Select");
    EXPECT_EQ(d.Title, QString::fromUtf8(GetParam().title));
    EXPECT_EQ(d.PromptText, QString::fromUtf8(GetParam().prompt));
    ASSERT_TRUE(d.InitialDirectory);
    // The dialog starts in the data folder the field names.
    EXPECT_EQ(d.InitialDirectory->AbsolutePath(), DataFolderPath());
    EXPECT_EQ(field().Text(), chosen);
    EXPECT_EQ(field().HelpTag(), chosen);
}

// With the folder deleted, the dialog starts on the desktop. No answer is queued, so it returns
// nothing and the text and help tag stay.
TEST_P(PickerTest, CancellingChangesNothingAndAGoneFolderStartsOnTheDesktop)
{
    const QString gone = makeFolder(QStringLiteral("gone"));
    field().SetText(gone);
    field().SetHelpTag(gone);
    ASSERT_TRUE(QDir(gone).removeRecursively());

    button().Push();

    ASSERT_EQ(dialogs.folderDialogs.size(), 1);
    EXPECT_EQ(dialogs.folderDialogs[0].InitialDirectory->AbsolutePath(), desktopFolder());
    EXPECT_EQ(field().Text(), gone);
    EXPECT_EQ(field().HelpTag(), gone);
}

// The three export pickers share one title and prompt; the open-folder picker has its own.
INSTANTIATE_TEST_SUITE_P(
    All, PickerTest,
    ::testing::Values(Picker { "SelectButtonB1", "DestFieldB1", "Seleting a default export folder...",
                               "The export destination will automatically point to this folder" },
                      Picker { "SelectButtonC1", "DestFieldC1", "Seleting a default export folder...",
                               "The export destination will automatically point to this folder" },
                      Picker { "SelectButtonD1", "DestFieldD1", "Seleting a default export folder...",
                               "The export destination will automatically point to this folder" },
                      Picker { "SetButtonA1", "DefaultFieldA1", "Seleting a default open folder...",
                               "The select-file window will automatically point to this folder" }));

// Only B1's field changes; the other three keep the data folder.
TEST_F(FoldersTest, PickersAreIndependent)
{
    const QString chosen = makeFolder(QStringLiteral("b1"));
    dialogs.folderAnswers.push_back(chosen);
    prefs().SelectButtonB1.Push();
    EXPECT_EQ(prefs().DestFieldB1.Text(), chosen);
    for (TextField* f : { &prefs().DestFieldC1, &prefs().DestFieldD1, &prefs().DefaultFieldA1 })
        EXPECT_EQ(f->Text(), DataFolderPath());
}

TEST_F(FoldersTest, ShowOnTheSettingsTabOpensFoldersOnly)
{
    const QString folder = makeFolder(QStringLiteral("open me"));
    const QString program = folder + QStringLiteral("/run-me.sh");
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    // An executable file, to show that the Show button never runs or opens a file.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    const struct {
        QString text;
        QStringList opened;
    } cases[] = {
        { folder, { folder } },
        { program, {} },                                       // a file is never run nor opened
        { folder + QStringLiteral("/missing"), {} },
        { QString(), {} },
    };
    // Only an existing folder is opened. A file, a missing path and empty text open nothing, and
    // nothing is ever started.
    for (const auto& c : cases) {
        launcher.opened.clear();
        launcher.started.clear();
        prefs().DefaultFieldA1.SetText(c.text);
        prefs().OpenButtonA1.Push();
        EXPECT_EQ(launcher.opened, c.opened) << c.text.toStdString();
        EXPECT_TRUE(launcher.started.isEmpty());
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(FoldersTest, SystemFilesShowRevealsAndOpenOpensTheDataFolder)
{
    WindowP& w = prefs();
    // The address field and its help tag show the data folder.
    EXPECT_EQ(w.AddressField1.Text(), DataFolderPath());
    EXPECT_EQ(w.AddressField1.HelpTag(), DataFolderPath());

    // Show reveals the data folder in the file manager without opening it, while Open opens it
    // through the launcher.
    w.ShowButtonD1.Push();
    EXPECT_EQ(desktop.fileManager.revealed, QStringList { DataFolderPath() });
    EXPECT_TRUE(launcher.opened.isEmpty());

    w.OpenButtonD1.Push();
    EXPECT_EQ(launcher.opened, QStringList { DataFolderPath() });
}

}
