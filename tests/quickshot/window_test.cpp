// The Quick shot window: its slots, the desktop picture, auto-select, the
// capture checks, Start's command line and the Quick shot menu.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

#include "core/App.h"
#include "core/BundleResources.h"
#include "core/MenuBar1.h"
#include "framework/MenuItem.h"
#include "framework/Picture.h"
#include "framework/SpecialFolder.h"
#include "mainwindow/Window1.h"
#include "preferences/WindowP.h"
#include "quickshot/QuickFixture.h"
#include "quickshot/Window1c.h"
#include "quickshot/Window1c2.h"

namespace {

// Fixture for the Quick shot window tests, built on QuickFixture's fake dialogs, desktop scripts
// and shell. Its helpers open the window over pictures made for the test, read back the paths
// handed to script 172, and sample a slot button's icon. The paths field holds the files made by
// Open in slot order, so paths[i] belongs to slot i. Tests that loop over cases clear it after
// each StopApp so the indices keep matching the slots.
class QuickWindowTest : public QuickFixture {
protected:
    // Starts the program with quick pictures of these colours, each with an
    // existing file "<i>.png", and opens the Quick shot window.
    Window1c& Open(const QList<QColor>& colours = {})
    {
        // Starting only when nothing runs lets a test call StartApp itself and change preferences
        // or settings before Open adds its rows. The window is fetched last, after the rows exist,
        // so its opening reads them.
        if (!Running())
            StartApp();
        // i numbers both the file name and the last digit of the stored time. Picture 0 is "0.png"
        // at "14:03:10", and picture 1 is "1.png" at "14:03:11", which the click test reads back
        // from TimeFieldC1.
        int i = 0;
        for (const QColor& colour : colours) {
            paths << MakePicture(QStringLiteral("%1.png").arg(i), 40, 30, colour);
            AddQuickPicture(paths.last(), colour, QStringLiteral("24/05/2024"), QStringLiteral("14:03:1%1").arg(i));
            ++i;
        }
        return Window1c::instance();
    }

    // The desktop pictures set (script 172), in order.
    QStringList DesktopPicturesSet() const
    {
        // Keeps the first parameter of each script 172 run in the fake runner's log, in run order.
        // Tests clear the log just before the step under test, so the list shows only what that
        // step handed over. It is empty when no such run happened, and several cases expect
        // exactly that.
        QStringList set;
        for (const FakeScriptRunner::Run& run : desktop.scripts.runs) {
            if (run.number == 172)
                set << run.params.value(0).text;
        }
        return set;
    }

    static QColor IconColour(const BevelButton& button)
    {
        // Samples the pixel at (8, 20) of the button's icon. With no icon it returns an invalid
        // QColor instead of reaching into a missing picture, so the colour checks fail cleanly.
        return button.Icon() ? button.Icon()->Pixels().pixelColor(8, 20) : QColor();
    }

    QStringList paths;
};

TEST_F(QuickWindowTest, TheOpeningFillsTheFormFromTheSettings)
{
    // stored is the format text written to the preferences before the window opens. radio is the
    // RadioButton1 index expected to be on, and type and extension are what that format gives the
    // command line and the file name.
    struct Case { const char* stored; int radio; const char* type; const char* extension; };
    // The values "7", "0", "12", the empty text and " 9" all fall back to radio 6 with png. A
    // leading space is enough to keep " 9" from picking radio 8, which "9" gives with tiff. "3"
    // gives radio 2 with jpg.
    const Case cases[] = {
        { "7", 6, " -tpng", ".png" }, { "0", 6, " -tpng", ".png" }, { "12", 6, " -tpng", ".png" },
        { "", 6, " -tpng", ".png" }, { " 9", 6, " -tpng", ".png" }, { "9", 8, " -ttiff", ".tif" },
        { "3", 2, " -tjpg", ".jpg" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored format \"") + c.stored + "\"");
        // Every case starts a fresh program, so the window's opening reads this case's preferences
        // and none left over from the case before.
        StartApp();
        WindowP& prefs = WindowP::instance();
        prefs.EditFieldD1.SetText(QString::fromLatin1(c.stored));
        // A destination folder that does not exist, together with an empty picture name and an
        // empty delay, makes the opening fall back to the desktop, "My picture" and a delay of
        // "5".
        prefs.DestFieldD1.SetText(PictureFolder() + "/gone");
        prefs.PictFieldD1.SetText(QString());
        prefs.EditFieldD3a.SetText(QString());
        // The window is fetched only after the preference fields are set, because its opening
        // copies them into the form.
        Window1c& quick = Window1c::instance();
        EXPECT_TRUE(quick.RadioButton1[c.radio].Value());
        EXPECT_EQ(quick.Title(), "Quorvane: Quick shot");
        // The expected target is the desktop folder plus "My picture" plus the format's extension,
        // for example "<Desktop>/My picture.tif" for a stored "9". The help tag must repeat the
        // full path.
        const QString target = SpecialFolder::Desktop()->AbsolutePath() + "/My picture" + c.extension;
        EXPECT_EQ(quick.DestField1.Text(), target);
        EXPECT_EQ(quick.DestField1.HelpTag(), target);
        EXPECT_EQ(quick.FileField0.Text(), "My picture");
        EXPECT_EQ(quick.FileField1.Text(), QString("My picture") + c.extension);
        EXPECT_EQ(quick.EditField2a.Text(), "5");
        EXPECT_FALSE(quick.CheckBox1.Value());
        // A fixed path isolates the type option. With the pointer and delay options both off,
        // their empty places leave the run of spaces after "screencapture", and the path is
        // single-quoted. For a stored "3" this gives "screencapture   -tjpg '/x.png'".
        EXPECT_EQ(quick.CaptureCommandLine(*FolderItem::FromPath("/x.png")),
                  QString("screencapture  ") + c.type + " '/x.png'");
        // Stopping and removing the data folder in every pass keeps each StartApp reading only the
        // settings its own case wrote.
        StopApp();
        RemoveDataFolder();
    }
}

TEST_F(QuickWindowTest, TheCaptureSideKeepsItsDesign)
{
    Window1c& quick = Open();
    // One row per control of the capture side: its design position and size, text size, tab stop
    // and visibility at opening.
    const struct {
        const RectControl* control;
        int left, top, width, height, textSize;
        bool tabStop, visible;
    } controls[] = {
        { &quick.OkayButton1, 107, 655, 76, 20, 12, false, true },
        { &quick.ValidLabel1, 20, 205, 20, 22, 10, true, false },
        { &quick.GroupBox1, 20, 20, 250, 120, 12, true, true },
        { &quick.Label1, 20, 155, 100, 20, 12, true, true },
        { &quick.DestField1, 20, 180, 170, 22, 12, false, true },
        { &quick.SelectButtonC1, 200, 180, 70, 20, 12, false, true },
        { &quick.FileField1, 187, 143, 80, 22, 12, false, false },
        { &quick.CheckBox1, 20, 510, 160, 20, 12, false, true },
        { &quick.CheckBox2, 20, 535, 80, 20, 12, false, true },
        { &quick.CheckBox3, 20, 560, 160, 20, 12, false, true },
        { &quick.Label10, 195, 535, 60, 22, 12, true, true },
        { &quick.EditField2a, 130, 535, 40, 22, 12, true, true },
        { &quick.Label2, 20, 230, 100, 20, 12, true, true },
        { &quick.ValidLabel3, 255, 535, 20, 22, 10, true, false },
        { &quick.CheckBox4, 20, 585, 160, 20, 12, false, true },
        { &quick.ValidLabel5, 40, 205, 20, 22, 10, true, false },
        { &quick.CheckBox5, 20, 610, 160, 20, 12, false, true },
        { &quick.FileField0, 100, 143, 80, 22, 12, false, false },
        { &quick.SourceField0, 155, 5, 135, 22, 12, false, false },
        { &quick.Label2a, 20, 470, 40, 20, 12, true, true },
        { &quick.ValidLabel4, 250, 230, 20, 22, 10, true, true },
        { &quick.UpdateButton1, -1, -52, 80, 20, 12, false, false },
        { &quick.DateFieldC1, 200, 559, 70, 22, 12, false, false },
        { &quick.IndexFieldC1, 44, 642, 22, 22, 12, false, false },
        { &quick.PathFieldC0, 200, 503, 70, 22, 12, false, false },
        { &quick.IndexFieldC2, 19, 642, 22, 22, 12, false, false },
        { &quick.CheckBox6, 135, 230, 105, 20, 12, true, true },
        { &quick.PushButton1, 217, 618, 53, 20, 12, true, true },
    };
    for (const auto& c : controls) {
        // The control's name in the trace tells which row failed, since all rows share the same
        // four checks.
        SCOPED_TRACE(c.control->Name().toStdString());
        // Comparing whole QRects reports all four numbers at once when a control has moved or been
        // resized.
        EXPECT_EQ(QRect(c.control->Left(), c.control->Top(), c.control->Width(), c.control->Height()),
                  QRect(c.left, c.top, c.width, c.height));
        EXPECT_EQ(c.control->TextSize(), c.textSize);
        EXPECT_EQ(c.control->TabStop(), c.tabStop);
        EXPECT_EQ(c.control->Visible(), c.visible);
    }
    EXPECT_EQ(quick.OkayButton1.Caption(), "Start");
    // Start begins disabled when the window opens with no slot clicked.
    EXPECT_FALSE(quick.OkayButton1.Enabled());
    EXPECT_EQ(quick.SelectButtonC1.Caption(), "Select");
    EXPECT_EQ(quick.PushButton1.Caption(), "Untitled");
    EXPECT_EQ(quick.ValidLabel4.Text(), "X");
    // The "X" marker must be drawn in this exact red, not only shown.
    EXPECT_EQ(quick.ValidLabel4.TextColor(), QColor(0xcc, 0x00, 0x00));
    EXPECT_EQ(quick.Label1.Alignment(), Label::Align::Left);
    EXPECT_TRUE(quick.Label2.Underline());
    EXPECT_EQ(quick.Label10.Text(), "seconds");
    EXPECT_EQ(quick.DestField1.Alignment(), TextField::Align::Left);
    EXPECT_FALSE(quick.DestField1.Enabled());
    EXPECT_EQ(quick.EditField2a.Alignment(), TextField::Align::Center);
    EXPECT_EQ(quick.CheckBox6.Caption(), "Translucent");

    // The format radios: three columns of three, made down the design's
    // columns; only BMP and OpenEXR carry a help tag.
    std::vector<int> made;
    // Controls() yields controls in the order they were made. Collecting the RadioButton1 indices
    // in that order checks the order in which the nine radios are made.
    for (Control* c : quick.Controls()) {
        if (c->Name() == "RadioButton1")
            made.push_back(c->Index());
    }
    EXPECT_EQ(made, (std::vector<int> { 0, 1, 2, 5, 3, 4, 7, 8, 6 }));
    const int columnLeft[] = { 40, 100, 200 };
    // Index i sits in column i / 3 and row i % 3. Index 5, for example, is in column 1, row 2:
    // left 100, top 50 + 25 × 2 = 100, width 90. The outer columns are 55 wide.
    for (int i = 0; i < 9; ++i) {
        const RadioButton& radio = quick.RadioButton1[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(QRect(radio.Left(), radio.Top(), radio.Width(), radio.Height()),
                  QRect(columnLeft[i / 3], 50 + 25 * (i % 3), i / 3 == 1 ? 90 : 55, 20));
        // Every radio must sit inside GroupBox1, whose frame at (20, 20, 250, 120) holds all three
        // rows.
        EXPECT_EQ(radio.Container(), &quick.GroupBox1);
        EXPECT_FALSE(radio.TabStop());
        // The tag must be empty exactly when i is neither 0 nor 4, so a tag appearing on any other
        // radio fails too.
        EXPECT_EQ(radio.HelpTag().isEmpty(), i != 0 && i != 4);
    }
}

TEST_F(QuickWindowTest, AnExistingTargetShowsTheDestinationMarkerUntilTheFirstCheck)
{
    // The app is started before the preferences are set, so the window opened afterwards sees a
    // destination whose "beach.png" already exists.
    StartApp();
    const QString folder = PictureFolder() + "/shots";
    QDir().mkpath(folder);
    WriteTestFile(folder + "/beach.png", "taken before");
    WindowP& prefs = WindowP::instance();
    prefs.DestFieldD1.SetText(folder);
    prefs.PictFieldD1.SetText("beach");
    // EditFieldD2 "1" turns the pointer box on and EditFieldD3a "0" sets the delay text to "0", as
    // the next checks show.
    prefs.EditFieldD2.SetText("1");
    prefs.EditFieldD3a.SetText("0");
    Window1c& quick = Window1c::instance();
    // At opening, the marker next to the destination shows because the target file already stands
    // there.
    EXPECT_TRUE(quick.ValidLabel1.Visible());
    EXPECT_TRUE(quick.CheckBox1.Value());
    EXPECT_EQ(quick.EditField2a.Text(), "0");
    // Firing Timer1 runs the checks once, and an existing destination folder passes, so the marker
    // goes away.
    quick.Timer1.Fire();
    EXPECT_FALSE(quick.ValidLabel1.Visible());
    // Timer3 fills the numbering box's help tag. The tag names the picture name plus the format's
    // extension, here "beach.png".
    quick.Timer3.Fire();
    EXPECT_EQ(quick.CheckBox5.HelpTag(),
              "If this checkbox is enabled, Quorvane will number every screenshot you take instead of overwriting to beach.png");
}

TEST_F(QuickWindowTest, UntitledShowsBothExtensions)
{
    Window1c& quick = Open();
    // Radio 2 is jpg, as the opening test shows. Picking it after the window opened must change
    // both extensions the Untitled button reports from the png of the opening to ".jpg".
    quick.RadioButton1[2].SetValue(true);
    quick.PushButton1.Push();
    EXPECT_EQ(dialogs.messages, (QStringList { ".jpg", ".jpg" }));
}

TEST_F(QuickWindowTest, AContextualClickInThePathFieldPopsUpTheEditMenu)
{
    Window1c& quick = Open();
    // A left click must pop up nothing. The fake dialogs records the name of each menu popped up
    // instead of showing it.
    QTest::mouseClick(quick.PathFieldC1.Widget(), Qt::LeftButton);
    EXPECT_TRUE(dialogs.popUpMenus.isEmpty());
    // A right click pops up the Edit menu exactly once.
    QTest::mouseClick(quick.PathFieldC1.Widget(), Qt::RightButton);
    EXPECT_EQ(dialogs.popUpMenus, QStringList { "EditMenu" });
}

TEST_F(QuickWindowTest, TheEditMenuPoppedUpOverThePathFieldActsOnItAndIsTheOnlyMenu)
{
    Window1c& quick = Open();
    // The clipboard is cleared before and after, so a leftover text can neither make the copy
    // check pass nor reach later tests.
    QGuiApplication::clipboard()->clear();
    quick.PathFieldC1.SetText(QStringLiteral("/pictures/beach.jpg"));
    // The field's own contextual menu, were it asked for.
    int ownMenus = 0;
    // Asking the field for custom menus and counting its requests detects whether the field's own
    // menu was asked for alongside the window's.
    quick.PathFieldC1.Widget()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(quick.PathFieldC1.Widget(), &QWidget::customContextMenuRequested, [&] { ++ownMenus; });

    // Right clicks as the window system delivers them, choosing Select All,
    // then Copy.
    const QPoint at = quick.PathFieldC1.Widget()->mapTo(&quick, QPoint(20, 10));
    for (const char* item : { "EditSelectAll", "EditCopy" }) {
        // popUpAnswer is the menu item the fake popup returns, so each right click runs that Edit
        // menu item against the field.
        dialogs.popUpAnswer = MenuBar1::instance().FindItem(QString::fromLatin1(item));
        QTest::mouseClick(quick.windowHandle(), Qt::RightButton, {}, at);
    }
    // Select All and then Copy leave the field's whole text selected and on the clipboard, with
    // two popups and none of the field's own.
    EXPECT_EQ(dialogs.popUpMenus, (QStringList { "EditMenu", "EditMenu" }));
    EXPECT_EQ(quick.PathFieldC1.SelText(), "/pictures/beach.jpg");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/pictures/beach.jpg");
    EXPECT_EQ(ownMenus, 0);
    QGuiApplication::clipboard()->clear();
}

TEST_F(QuickWindowTest, TheSlotsShowTheStoredThumbnails)
{
    StartApp();
    // A file left by an interrupted run keeps no reload from working.
    WriteTestFile(DataFilePath("Temp1.jpg"), "left over");
    AddQuickPicture(MakePicture("a.png"), Qt::red);
    AddQuickPicture(MakePicture("b.png"), Qt::green);
    // The three rows fill slots 0 to 2; slot 2 gets a row with no thumbnail.
    AddQuickPicture(MakePicture("c.png"), QColor()); // no thumbnail stored
    Window1c& quick = Window1c::instance();

    // Cell(1, 0) is column 0 of row 1, the second picture's file name.
    ASSERT_EQ(quick.ListboxC0.ListCount(), 3);
    EXPECT_EQ(quick.ListboxC0.Cell(1, 0), "b.png");
    EXPECT_GT(IconColour(quick.PictButton1[0]).red(), 200);
    EXPECT_GT(IconColour(quick.PictButton1[1]).green(), 200);
    // A filled slot without a thumbnail shows no icon at all, which sets it apart from the open
    // slots below.
    EXPECT_FALSE(quick.PictButton1[2].Icon()); // a filled slot without a picture
    // Slots 3 to 8 have no row and show the open-slot picture OpenPict1.
    for (int i = 3; i < 9; ++i)
        EXPECT_EQ(quick.PictButton1[i].Icon(), OpenPict1()) << i;
    EXPECT_FALSE(QFile::exists(DataFilePath("Temp1.jpg")));
}

// What else stands at "Temp1.jpg" is left alone and never waited on; the
// slots it leaves without a picture are reported once for the reload, as
// the import reports "Temp0.jpg" in the same state.
TEST_F(QuickWindowTest, WhatElseStandsAtTemp1IsLeftAloneNeverWaitedOnAndReported)
{
    StartApp();
    const QString temp = DataFilePath("Temp1.jpg");
    // The link case points Temp1.jpg at this file, and its content is checked afterwards to prove
    // nothing was written through the link.
    const QString elsewhere = MakeFile("elsewhere.jpg", "the user's");
    AddQuickPicture(MakePicture("a.png"), Qt::red);
    AddQuickPicture(MakePicture("b.png"), Qt::green, "24/05/2024", "14:03:10");
    enum class Kind { Folder, Pipe, Link };
    const struct {
        const char* name;
        Kind kind;
        const char* reason;
    } cases[] = {
        { "a folder", Kind::Folder, "Is a directory" },
        { "a pipe", Kind::Pipe, "File exists" },
        { "a link", Kind::Link, "File exists" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // mkfifo with mode 0600 makes a named pipe only the owner can read and write. A plain open
        // of it for writing would wait for a reader.
        if (c.kind == Kind::Pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(temp).constData(), 0600), 0);
        else if (c.kind == Kind::Link)
            ASSERT_TRUE(QFile::link(elsewhere, temp));
        else
            ASSERT_TRUE(QDir().mkdir(temp));
        Window1c& quick = Window1c::instance();
        dialogs.messages.clear();
        // UpdateButton1 reloads the slots from the rows. The message list is cleared first so each
        // kind must give exactly one report.
        quick.UpdateButton1.Push();
        ASSERT_EQ(quick.ListboxC0.ListCount(), 2);
        EXPECT_FALSE(quick.PictButton1[0].Icon()); // the slots show no picture
        EXPECT_FALSE(quick.PictButton1[1].Icon());
        // The whole message is compared, reason included. The folder reports "Is a directory",
        // while the pipe and the link report "File exists".
        EXPECT_EQ(dialogs.messages, QStringList { "An error occured\n\nThe thumbnail could not be written to \"" + temp
                                                  + "\": " + c.reason });
        const QFileInfo still(temp);
        EXPECT_EQ(still.isDir(), c.kind == Kind::Folder);
        EXPECT_EQ(still.isSymLink(), c.kind == Kind::Link);
        // exists() follows a link, so isSymLink() keeps this check true for the link case however
        // its target stands.
        EXPECT_TRUE(still.exists() || still.isSymLink());
        EXPECT_EQ(FileBytes(elsewhere), "the user's");
        // QFile::remove on a link removes the link itself, leaving the user's file in place; a
        // folder needs rmdir.
        if (c.kind == Kind::Folder)
            QDir().rmdir(temp);
        else
            QFile::remove(temp);
    }
    // Once the name is free again, the thumbnails come back without a word.
    dialogs.messages.clear();
    // With Temp1.jpg free again, one reload must bring back the red thumbnail and report nothing.
    Window1c::instance().UpdateButton1.Push();
    EXPECT_GT(IconColour(Window1c::instance().PictButton1[0]).red(), 200);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(QuickWindowTest, AClickMakesThePictureTheDesktopPictureAndSelectsTheSlot)
{
    Window1c& quick = Open({ Qt::red, Qt::green, Qt::blue });
    // The log is cleared after opening so that only the click's script runs are counted.
    desktop.scripts.runs.clear();

    // Clicking slot 1 hands its path to script 172 and fills the selection from its row. The path
    // goes to PathFieldC1 and its help tag, radio 1 with tag "1.png", index "1" in both index
    // fields, and the stored date and "14:03:11".
    quick.PictButton1[1].Push();
    EXPECT_EQ(DesktopPicturesSet(), QStringList { paths[1] });
    EXPECT_EQ(quick.PathFieldC1.Text(), paths[1]);
    EXPECT_EQ(quick.PathFieldC1.HelpTag(), paths[1]);
    EXPECT_TRUE(quick.RadioButtonC2[1].Value());
    EXPECT_EQ(quick.RadioButtonC2[1].HelpTag(), "1.png");
    EXPECT_EQ(quick.IndexFieldC1.Text(), "1");
    EXPECT_EQ(quick.IndexFieldC2.Text(), "1");
    EXPECT_EQ(quick.DateFieldC1.Text(), "24/05/2024");
    EXPECT_EQ(quick.TimeFieldC1.Text(), "14:03:11");
    EXPECT_EQ(dialogs.beeps, 0);

    // A picture whose file is gone: a beep, the slot still selected.
    QFile::remove(paths[2]);
    quick.PictButton1[2].Push();
    EXPECT_EQ(DesktopPicturesSet(), QStringList { paths[1] });
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(quick.IndexFieldC1.Text(), "2");
    EXPECT_TRUE(quick.RadioButtonC2[2].Value());

    // An empty slot: the clicked selection is cleared, the radio stays.
    quick.PictButton1[5].Push();
    EXPECT_EQ(quick.IndexFieldC1.Text(), "");
    EXPECT_EQ(quick.PathFieldC1.Text(), "");
    EXPECT_TRUE(quick.RadioButtonC2[2].Value());
    EXPECT_EQ(dialogs.beeps, 1);
}

TEST_F(QuickWindowTest, ClosingPutsBackTheDesktopPictureOfTheOpening)
{
    const QString original = MakePicture("original.png");
    // The result of script 171 is set before any window opens; the tests below show its path after
    // "alias " being what closing hands back.
    desktop.scripts.results[171] = "alias " + original;
    for (const bool byMenu : { false, true }) {
        SCOPED_TRACE(byMenu ? "File > Close" : "close box");
        // Each pass opens a fresh window with slots 0 and 1, because the pass before ended with
        // StopApp and cleared paths.
        Window1c& quick = Open({ Qt::red, Qt::green });
        // Two slots are shown in turn, so closing must hand back the picture of the opening and
        // not the first slot's.
        quick.PictButton1[0].Push();
        quick.PictButton1[1].Push();
        desktop.scripts.runs.clear();
        if (byMenu)
            quick._FileClose_Action();
        else
            quick.Close();
        // Events are processed before the checks so that work queued by the close has run.
        ProcessEvents();
        EXPECT_EQ(DesktopPicturesSet(), QStringList { original });
        EXPECT_FALSE(Window1c::HasInstance());
        // The main window must be visible again once the Quick shot window is gone.
        EXPECT_TRUE(Window1::instance().Visible());
        StopApp();
        RemoveDataFolder();
        paths.clear();
    }
}

TEST_F(QuickWindowTest, QuittingWithTheWindowOpenPutsBackTheDesktopPicture)
{
    const QString original = MakePicture("original.png");
    desktop.scripts.results[171] = "alias " + original;
    Window1c& quick = Open({ Qt::red });
    quick.PictButton1[0].Push();
    desktop.scripts.runs.clear();
    // Quitting with the window still open hands back the picture of the opening, just as closing
    // it does.
    QuitApp();
    EXPECT_EQ(DesktopPicturesSet(), QStringList { original });
}

TEST_F(QuickWindowTest, APictureOfTheOpeningThatIsGoneIsHandedBackOnlyOverASlotsPicture)
{
    // The user's own file is deleted while the window is open. Once a
    // slot's picture was shown, closing still hands the desktop back (the
    // tool puts back the setting it kept); with none shown, the desktop is
    // left alone.
    // A run of the tool that failed may still have reached the desktop (a
    // slow one): that counts as shown too.
    enum class Shown { Nothing, ByClick, ByAutoSelect, MissingSlotFile, ByClickThatFailed };
    // handedBack says whether closing must run script 172 with the deleted own.png.
    struct Case { const char* name; Shown shown; bool handedBack; };
    const Case cases[] = {
        { "no slot shown", Shown::Nothing, false },
        { "a slot clicked", Shown::ByClick, true },
        { "a slot shown by auto-select", Shown::ByAutoSelect, true },
        { "a slot whose file is gone clicked", Shown::MissingSlotFile, false },
        { "a slot clicked whose showing failed", Shown::ByClickThatFailed, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString own = MakePicture("own.png");
        desktop.scripts.results[171] = "alias " + own;
        // The fake runner's failing set outlives a pass, so it is emptied before each case adds
        // its own.
        desktop.scripts.failing.clear();
        if (c.shown == Shown::ByClickThatFailed)
            desktop.scripts.failing << 172;
        StartApp();
        // Auto-select value "1" shows slot 0 at opening, because value n selects slot n - 1 as the
        // auto-select test shows. It is set before Open so the opening applies it.
        if (c.shown == Shown::ByAutoSelect)
            App::instance().MyText31 = QStringLiteral("1");
        Window1c& quick = Open({ Qt::red });
        // Deleting slot 0's file before the click makes the click beep without showing anything,
        // which is why this case hands nothing back.
        if (c.shown == Shown::MissingSlotFile)
            QFile::remove(paths[0]);
        if (c.shown == Shown::ByClick || c.shown == Shown::MissingSlotFile || c.shown == Shown::ByClickThatFailed)
            quick.PictButton1[0].Push();
        // own.png is removed after the opening has recorded it and just before closing, so the
        // hand-back is tried for a file that no longer exists.
        ASSERT_TRUE(QFile::remove(own));
        desktop.scripts.runs.clear();
        quick.Close();
        ProcessEvents();
        // Expected is one script 172 run with the recorded path when handed back, and no run
        // otherwise.
        EXPECT_EQ(DesktopPicturesSet(), c.handedBack ? QStringList { own } : QStringList {});
        EXPECT_FALSE(Window1c::HasInstance());
        StopApp();
        RemoveDataFolder();
        paths.clear();
    }
}

TEST_F(QuickWindowTest, WithoutAPictureOfTheOpeningNothingIsHandedBack)
{
    // The tool could not tell the desktop picture: nothing to put back.
    desktop.scripts.results[171] = "";
    Window1c& quick = Open({ Qt::red });
    quick.PictButton1[0].Push();
    desktop.scripts.runs.clear();
    quick.Close();
    // After a slot was shown, closing still must not run script 172 at all.
    EXPECT_TRUE(DesktopPicturesSet().isEmpty());
}

// The opening could not tell the desktop picture (the tool was held up by
// its lock, say), and can by the time a slot is clicked: the click asks
// again before the slot's picture covers the user's, and closing hands the
// user's back. Asked once only: once a slot's picture was shown, the
// desktop no longer shows the user's own.
TEST_F(QuickWindowTest, AClickAsksForTheDesktopPictureTheOpeningCouldNotTell)
{
    const QString own = MakePicture("own.png");
    desktop.scripts.results[171] = "";
    Window1c& quick = Open({ Qt::red, Qt::green });
    // With an empty result at opening, the field that keeps the picture of the opening stays
    // empty.
    EXPECT_EQ(quick.SourceField0.Text(), "");

    desktop.scripts.results[171] = "alias " + own;
    desktop.scripts.runs.clear();
    quick.PictButton1[0].Push();
    // The first click runs script 171 before script 172, so the user's picture is recorded before
    // the slot's covers it. SourceField0 then holds "alias <own>" with "alias " dropped, that is
    // the bare path.
    EXPECT_EQ(desktop.scripts.numbers(), (QList<int> { 171, 172 }));
    EXPECT_EQ(DesktopPicturesSet(), QStringList { paths[0] });
    EXPECT_EQ(quick.SourceField0.Text(), own);

    desktop.scripts.runs.clear();
    quick.PictButton1[1].Push();
    // The second click no longer asks, and runs only script 172.
    EXPECT_EQ(desktop.scripts.numbers(), QList<int> { 172 });
    desktop.scripts.runs.clear();
    quick.Close();
    ProcessEvents();
    EXPECT_EQ(DesktopPicturesSet(), QStringList { own });
}

// The tool's lock is held at the opening and still at the first click: the
// click's own question and its slot's picture both fail, and the desktop
// still shows the user's own. The next click, once the lock is let go,
// asks again before its slot's picture covers the user's, and closing
// hands the user's back.
TEST_F(QuickWindowTest, AClickAsksAgainWhileNoSlotsPictureCouldBeShown)
{
    const QString own = MakePicture("own.png");
    desktop.scripts.results[171] = "";
    // Both scripts fail from the start, so neither the opening nor the first click learns or shows
    // anything.
    desktop.scripts.failing << 171 << 172;
    Window1c& quick = Open({ Qt::red, Qt::green });

    desktop.scripts.runs.clear();
    quick.PictButton1[0].Push();
    // The first click still asks before showing, in order 171 then 172, and both fail, leaving
    // SourceField0 empty.
    EXPECT_EQ(desktop.scripts.numbers(), (QList<int> { 171, 172 }));
    EXPECT_EQ(quick.SourceField0.Text(), "");

    desktop.scripts.failing.clear();
    desktop.scripts.results[171] = "alias " + own;
    desktop.scripts.runs.clear();
    quick.PictButton1[1].Push();
    // Because no slot's picture was shown yet, the next click asks again and now records own.
    EXPECT_EQ(desktop.scripts.numbers(), (QList<int> { 171, 172 }));
    EXPECT_EQ(DesktopPicturesSet(), QStringList { paths[1] });
    EXPECT_EQ(quick.SourceField0.Text(), own);

    // Shown now: the desktop no longer shows the user's own.
    desktop.scripts.runs.clear();
    quick.PictButton1[0].Push();
    // Once a slot's picture was shown, a click no longer asks.
    EXPECT_EQ(desktop.scripts.numbers(), QList<int> { 172 });
    desktop.scripts.runs.clear();
    quick.Close();
    ProcessEvents();
    EXPECT_EQ(DesktopPicturesSet(), QStringList { own });
}

// The tool's lock is let go while the first click waits to show its
// slot's picture, after its question for the user's picture gave up: the
// slot's picture covers a picture nobody told. Closing asks the tool, which
// keeps the user's setting while its own picture is shown, and hands that
// back. Without a picture shown, or without an answer, nothing is asked or
// handed back.
TEST_F(QuickWindowTest, ClosingAsksForTheUsersPictureAShownSlotCoversWhenNoneWasTold)
{
    const QString own = MakePicture("own.png");
    // closing is the list of script numbers closing must run, in order, and handedBack is the path
    // list expected from script 172.
    struct Case { const char* name; bool shown; QString answer; QList<int> closing; QStringList handedBack; };
    // Worked cases: a shown slot with an answer at close gives 171 then 172 with own. A shown slot
    // with an empty answer gives 171 and nothing handed back. With the showing failed, closing
    // runs nothing.
    const Case cases[] = {
        { "shown, then told", true, "alias " + own, { 171, 172 }, { own } },
        { "shown, never told", true, "", { 171 }, {} },
        { "the showing failed too", false, "alias " + own, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.scripts.results[171] = "";
        // Only the click's question fails here, so its script 172 still shows the slot unless the
        // case also makes 172 fail.
        desktop.scripts.failing = { 171 };
        if (!c.shown)
            desktop.scripts.failing << 172;
        Window1c& quick = Open({ Qt::red });
        quick.PictButton1[0].Push();
        // The failed question leaves no recorded picture, which is what makes closing ask.
        EXPECT_EQ(quick.SourceField0.Text(), "");

        // The lock is let go only now, after the click, so the answer is available only to the
        // question closing asks.
        desktop.scripts.failing.clear();
        desktop.scripts.results[171] = c.answer;
        desktop.scripts.runs.clear();
        quick.Close();
        ProcessEvents();
        EXPECT_EQ(desktop.scripts.numbers(), c.closing);
        EXPECT_EQ(DesktopPicturesSet(), c.handedBack);
        EXPECT_FALSE(Window1c::HasInstance());
        StopApp();
        RemoveDataFolder();
        paths.clear();
    }
}

TEST_F(QuickWindowTest, AutoSelectAppliesItsSlotOrTurnsItselfOff)
{
    // value is the auto-select text stored before opening, pictures is how many rows are added,
    // slot is the slot expected to be shown (-1 for none), and after is the text auto-select holds
    // once the window opened.
    struct Case { const char* value; bool deleteThird; int pictures; int slot; const char* after; };
    // "3" selects slot 2 when its file exists. It turns itself off to "0" when that file is gone
    // or there is no third row. "0", "10" and the empty text apply nothing and are left as they
    // are.
    const Case cases[] = {
        { "3", false, 3, 2, "3" },
        { "3", true, 3, -1, "0" },  // the file is gone
        { "3", false, 2, -1, "0" }, // no third picture
        { "0", false, 3, -1, "0" },
        { "10", false, 3, -1, "10" },
        { "", false, 3, -1, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.deleteThird ? " (file deleted)" : ""));
        StartApp();
        for (int i = 0; i < c.pictures; ++i) {
            paths << MakePicture(QStringLiteral("%1.png").arg(i));
            AddQuickPicture(paths.last(), Qt::red, "24/05/2024", QStringLiteral("14:03:1%1").arg(i));
        }
        if (c.deleteThird)
            QFile::remove(paths[2]);
        // Set after the rows are added and before the window is fetched, so the window's opening
        // applies it.
        App::instance().MyText31 = QString::fromLatin1(c.value);
        desktop.scripts.runs.clear();
        Window1c& quick = Window1c::instance();
        EXPECT_EQ(App::instance().MyText31, QString::fromLatin1(c.after));
        if (c.slot >= 0) {
            EXPECT_EQ(DesktopPicturesSet(), QStringList { paths[c.slot] });
            EXPECT_TRUE(quick.RadioButtonC2[c.slot].Value());
            EXPECT_EQ(quick.IndexFieldC1.Text(), QString::number(c.slot));
            // A slot chosen by auto-select fills PathFieldC0 and IndexFieldC2 as well as
            // IndexFieldC1.
            EXPECT_EQ(quick.PathFieldC0.Text(), paths[c.slot]);
            EXPECT_EQ(quick.IndexFieldC2.Text(), QString::number(c.slot));
        } else {
            EXPECT_TRUE(DesktopPicturesSet().isEmpty());
            EXPECT_EQ(quick.IndexFieldC1.Text(), "");
            for (int i = 0; i < 9; ++i)
                EXPECT_FALSE(quick.RadioButtonC2[i].Value());
        }
        StopApp();
        RemoveDataFolder();
        paths.clear();
    }
}

TEST_F(QuickWindowTest, TranslucentFollowsTheMenuBarAndSetsIt)
{
    // An answer with a leading space and a trailing newline still reads as on when the window
    // opens.
    desktop.scripts.results[175] = " true\n";
    Window1c& quick = Open();
    EXPECT_TRUE(quick.CheckBox6.Value());
    desktop.scripts.runs.clear();
    // Turning the box off and then on runs exactly script 173 and then script 174, one script per
    // change.
    quick.CheckBox6.SetValue(false);
    quick.CheckBox6.SetValue(true);
    EXPECT_EQ(desktop.scripts.numbers(), (QList<int> { 173, 174 }));
}

TEST_F(QuickWindowTest, TheChecksDecideWhetherStartIsEnabled)
{
    struct Case {
        const char* name;
        bool clickSlot;     // slot 0, whose file exists
        bool deleteFile;
        bool delayOn;
        const char* delay;
        bool goodDestination;
        bool wrongExtension;
        bool start;
        // marker1 to marker5 are the expected visibilities of ValidLabel1 (destination),
        // ValidLabel3 (delay), ValidLabel4 (slot) and ValidLabel5 (extension). tag4 is
        // ValidLabel4's expected help tag, when checked.
        bool marker1, marker3, marker4, marker5;
        const char* tag4;
    };
    // With the delay on, "5" and "120" pass, but the empty text, "0" and "05" show the delay
    // marker. With the delay off, the empty text passes. A gone folder, a missing slot file, no
    // clicked slot or a ".jpeg" target each keep Start disabled.
    const Case cases[] = {
        { "all valid", true, false, true, "5", true, false, true, false, false, false, false, nullptr },
        { "delay 120", true, false, true, "120", true, false, true, false, false, false, false, nullptr },
        { "no slot clicked", false, false, false, "5", true, false, false, false, false, true, false,
          "Screenshot not selected..." },
        { "file deleted", true, true, false, "5", true, false, false, false, false, true, false,
          "The selected image file does not exist" },
        { "delay empty", true, false, true, "", true, false, false, false, true, false, false, nullptr },
        { "delay 0", true, false, true, "0", true, false, false, false, true, false, false, nullptr },
        { "delay 05", true, false, true, "05", true, false, false, false, true, false, false, nullptr },
        { "delay off", true, false, false, "", true, false, true, false, false, false, false, nullptr },
        { "folder gone", true, false, false, "5", false, false, false, true, false, false, false, nullptr },
        { "wrong extension", true, false, false, "5", true, true, false, false, false, false, true, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartApp();
        const QString folder = PictureFolder() + "/shots";
        QDir().mkpath(folder);
        // The destination is set before Open, so the window opens on a folder that exists; the
        // folder case removes it only afterwards.
        WindowP::instance().DestFieldD1.SetText(folder);
        Window1c& quick = Open({ Qt::red });
        if (c.clickSlot)
            quick.PictButton1[0].Push();
        if (c.deleteFile)
            QFile::remove(paths[0]);
        quick.CheckBox2.SetValue(c.delayOn);
        quick.EditField2a.SetText(QString::fromLatin1(c.delay));
        if (!c.goodDestination)
            QDir(folder).removeRecursively();
        // The queued answer is what the fake save dialog returns when SelectButtonC1 is pushed. It
        // gives a ".jpeg" target while png is chosen.
        if (c.wrongExtension) {
            dialogs.saveFileAnswers.push_back(folder + "/shot.jpeg");
            quick.SelectButtonC1.Push();
        }
        // All changes are made first and then the checks run once, so each case's expectations
        // reflect the full state and not an earlier tick.
        quick.Timer1.Fire();
        EXPECT_EQ(quick.OkayButton1.Enabled(), c.start);
        EXPECT_EQ(quick.ValidLabel1.Visible(), c.marker1);
        EXPECT_EQ(quick.ValidLabel3.Visible(), c.marker3);
        EXPECT_EQ(quick.ValidLabel4.Visible(), c.marker4);
        EXPECT_EQ(quick.ValidLabel5.Visible(), c.marker5);
        if (c.tag4) {
            EXPECT_EQ(quick.ValidLabel4.HelpTag(), QString::fromLatin1(c.tag4));
        }
        if (c.marker5) {
            EXPECT_EQ(quick.ValidLabel5.HelpTag(), "Please select the file destination with the correct file extension");
        }
        StopApp();
        RemoveDataFolder();
        paths.clear();
    }
}

TEST_F(QuickWindowTest, StartRunsTheExactCommandLine)
{
    struct Case { bool delayOn; const char* delay; bool pointer; int format; const char* options; };
    // The options keep fixed places: the delay option, then "-C" for the pointer, then the type,
    // with empty places leaving their spaces. With the delay on at "5" and the pointer on, that
    // gives "screencapture -T5  -C  -tpng ", followed by the quoted target.
    const Case cases[] = {
        { true, "5", true, 6, "screencapture -T5  -C  -tpng " },
        { true, "5", false, 6, "screencapture -T5    -tpng " },
        { false, "5", true, 6, "screencapture -C  -tpng " },
        { false, "5", false, 6, "screencapture   -tpng " },
        { true, "120", false, 8, "screencapture -T120    -ttiff " },
        { false, "", false, 2, "screencapture   -tjpg " },
        // Only a whole number of seconds reaches the shell.
        { true, "7; touch x", false, 6, "screencapture -T7    -tpng " },
        { true, "", false, 6, "screencapture -T0    -tpng " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        StartApp();
        // The apostrophe in the folder name makes the expected line depend on ShellQuote rather
        // than on plain single quotes.
        const QString folder = PictureFolder() + "/it's here";
        QDir().mkpath(folder);
        WindowP::instance().DestFieldD1.SetText(folder);
        Window1c& quick = Open({ Qt::red });
        quick.RadioButton1[c.format].SetValue(true);
        quick.CheckBox1.SetValue(c.pointer);
        quick.CheckBox2.SetValue(c.delayOn);
        quick.EditField2a.SetText(QString::fromLatin1(c.delay));
        shell.lines.clear();
        quick.OkayButton1.Push();
        // The same index-to-extension mapping as the opening test: 8 is ".tif", 2 is ".jpg", and 6
        // is ".png".
        const QString extension = c.format == 8 ? ".tif" : c.format == 2 ? ".jpg" : ".png";
        EXPECT_EQ(shell.lines, QStringList { QString::fromLatin1(c.options) + ShellQuote(folder + "/My picture" + extension) });
        StopApp();
        RemoveDataFolder();
        paths.clear();
    }
}

TEST_F(QuickWindowTest, StartNumbersPlaysAndRevealsTheFileItWrote)
{
    StartApp();
    const QString folder = PictureFolder() + "/shots";
    QDir().mkpath(folder);
    // A file already at "My picture.png" and numbering on send the capture to "My
    // picture_001.png".
    WriteTestFile(folder + "/My picture.png", "taken before");
    WindowP::instance().DestFieldD1.SetText(folder);
    Window1c& quick = Open({ Qt::red });
    quick.CheckBox3.SetValue(true);
    quick.CheckBox4.SetValue(true);
    quick.CheckBox5.SetValue(true);
    // The fake shell creates the file the real tool would. section with -2, -2 takes the text
    // between the last two single quotes; for "... '/p/My picture_001.png'" that is "/p/My
    // picture_001.png".
    shell.answer = [](const QString& line) {
        // The capture tool writes the file named last.
        const QString path = line.section(QLatin1Char('\''), -2, -2);
        WriteTestFile(path, "captured");
        return ShellOutcome {};
    };
    shell.lines.clear();
    quick.OkayButton1.Push();
    ASSERT_EQ(shell.lines.size(), 1);
    // The sound plays once, and the revealed file is the numbered one, not the older file.
    EXPECT_TRUE(shell.lines[0].endsWith(ShellQuote(folder + "/My picture_001.png")));
    EXPECT_EQ(desktop.sound.played.size(), 1);
    EXPECT_EQ(desktop.fileManager.revealed, QStringList { folder + "/My picture_001.png" });
}

// What the tool's exit status leads to, with "Show screenshot" and "Play
// audio when done" on and an older file standing at the target.
TEST_F(QuickWindowTest, StartByTheToolsExitStatus)
{
    // Each row gives a name, an exit status, the tool's error output and the expected message,
    // with %1 standing for the target. Status 0 is the only row whose flag is true and whose
    // message is empty, and -1 stands for the crash.
    const ToolEnding cases[] = {
        { "written", 0, "", true, "" },
        { "cancelled", 1, "", false, "" },
        { "not captured", 3, "screencapture: no desktop portal takes screenshots on this Wayland session\n", false,
          "The screenshot could not be taken.\n\nNo desktop portal takes screenshots on this Wayland session." },
        { "not written", 4, "screencapture: cannot write %1: it is a folder, which is left as it is\n", false,
          "The screenshot could not be saved as \"%1\".\n\nCannot write %1: it is a folder, which is left as it is." },
        { "crashed", -1, "", false, "The screenshot could not be taken." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartApp();
        const QString folder = PictureFolder() + "/shots";
        QDir().mkpath(folder);
        const QString target = folder + "/My picture.png";
        // An older file at the target lets each row show whether it was replaced or left as it
        // was.
        WriteTestFile(target, "older");
        WindowP::instance().DestFieldD1.SetText(folder);
        Window1c& quick = Open({ Qt::red });
        quick.CheckBox3.SetValue(true);
        quick.CheckBox4.SetValue(true);
        EndTheToolAs(c, target);
        shell.lines.clear();
        quick.OkayButton1.Push();
        EXPECT_EQ(shell.lines.size(), 1);
        ExpectWhatTheToolEndingGave(c, target);
        // The shell's answer is reset so the next pass, and later tests, start without this row's
        // ending.
        shell.answer = nullptr;
        StopApp();
        RemoveDataFolder();
        paths.clear();
    }
}

// A picture name that names no file ("/" in it): Start beeps and captures
// nothing, as in the Folder shot window.
TEST_F(QuickWindowTest, StartWithoutATargetBeeps)
{
    StartApp();
    WindowP::instance().DestFieldD1.SetText(PictureFolder());
    // A "/" in the picture name leaves the window with no target file to write.
    WindowP::instance().PictFieldD1.SetText("a/b");
    Window1c& quick = Open({ Qt::red });
    quick.CheckBox4.SetValue(true);
    shell.lines.clear();
    // Both the Start push and a Return key each beep once without running the shell, playing a
    // sound or showing a message, giving 2 beeps.
    quick.OkayButton1.Push();
    quick.Event_KeyDown(QString(QChar(13)));
    EXPECT_TRUE(shell.lines.isEmpty());
    EXPECT_EQ(dialogs.beeps, 2);
    EXPECT_TRUE(desktop.sound.played.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(QuickWindowTest, ReturnPushesStartAndIsNotHandled)
{
    Window1c& quick = Open({ Qt::red });
    shell.lines.clear();
    // Return (character 13) pushes Start, giving one shell line, and still reports the key as not
    // handled. Any other key, such as "a", does neither.
    EXPECT_FALSE(quick.Event_KeyDown(QString(QChar(13))));
    EXPECT_EQ(shell.lines.size(), 1);
    EXPECT_FALSE(quick.Event_KeyDown("a"));
    EXPECT_EQ(shell.lines.size(), 1);
}

// ---- the Quick shot menu ----------------------------------------------------

TEST_F(QuickWindowTest, RemovePictureAsksWhenAskedToAndOnlyYesRemoves)
{
    // confirm is the text put in EditFieldA3; "1" makes the removal ask first. answer is the fake
    // dialog's reply, if asked, and removed says whether the row must be gone.
    struct Case { const char* name; const char* confirm; std::optional<MessageDialog::Button> answer; bool removed; };
    const Case cases[] = {
        { "no question", "0", std::nullopt, true },
        { "Yes", "1", MessageDialog::ActionButton, true },
        { "No", "1", MessageDialog::AlternateButton, false },
        { "dismissed", "1", MessageDialog::CancelButton, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window1c& quick = Open({ Qt::red, Qt::green, Qt::blue });
        WindowP::instance().EditFieldA3.SetText(QString::fromLatin1(c.confirm));
        // Auto-select "2" points at slot 1, and it is set after opening so it is only stored, not
        // applied.
        App::instance().MyText31 = "2";
        quick.PictButton1[0].Push();
        // The slot removed is the one whose radio is on, slot 1 ("1.png"), and not slot 0 clicked
        // just before.
        quick.RadioButtonC2[1].SetValue(true);
        dialogs.messageDialogs.clear();
        if (c.answer)
            dialogs.messageDialogAnswers.push_back(*c.answer);

        // The action returns false and clears the clicked index whether or not the row is removed.
        EXPECT_FALSE(quick._QuickshotDel_Action());
        EXPECT_EQ(quick.IndexFieldC1.Text(), "");
        if (c.answer) {
            ASSERT_EQ(dialogs.messageDialogs.size(), 1);
            EXPECT_EQ(dialogs.messageDialogs[0].Message, "Delete '1.png' ?");
            EXPECT_EQ(dialogs.messageDialogs[0].Explanation, "Auto-select will be set to off");
        } else {
            EXPECT_TRUE(dialogs.messageDialogs.isEmpty());
        }
        // After removal the rows below move up, so row 1 becomes "2.png" and slot 2 turns open.
        // Since the removed row was the auto-select one, auto-select is turned off in the app, in
        // the preferences field and in settings column 30.
        if (c.removed) {
            EXPECT_EQ(QuickRows().size(), 2);
            EXPECT_EQ(quick.ListboxC0.ListCount(), 2);
            EXPECT_EQ(quick.ListboxC0.Cell(1, 0), "2.png");
            for (int i = 0; i < 9; ++i)
                EXPECT_FALSE(quick.RadioButtonC2[i].Value());
            EXPECT_EQ(App::instance().MyText31, "0");
            EXPECT_EQ(WindowP::instance().EditFieldD7.Text(), "0");
            EXPECT_EQ(SettingsRow().value(30), "0");
            EXPECT_EQ(quick.PictButton1[2].Icon(), OpenPict1());
        } else {
            EXPECT_EQ(QuickRows().size(), 3);
            EXPECT_EQ(App::instance().MyText31, "2");
            EXPECT_TRUE(quick.RadioButtonC2[1].Value());
        }
        StopApp();
        RemoveDataFolder();
        paths.clear();
    }
}

TEST_F(QuickWindowTest, RemoveAllPicturesEmptiesEverySlot)
{
    Window1c& quick = Open({ Qt::red, Qt::green });
    // With confirm "1" and no answer queued, the question is still asked once and all rows are
    // still gone.
    WindowP::instance().EditFieldA3.SetText("1");
    EXPECT_FALSE(quick._QuickshotDelAll_Action());
    ASSERT_EQ(dialogs.messageDialogs.size(), 1);
    EXPECT_EQ(dialogs.messageDialogs[0].Message, "Delete all desktop pictures?");
    EXPECT_TRUE(QuickRows().isEmpty());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(quick.PictButton1[i].Icon(), OpenPict1());
}

TEST_F(QuickWindowTest, AFailedRemovalIsReported)
{
    Window1c& quick = Open({ Qt::red });
    quick.RadioButtonC2[0].SetValue(true);
    App::instance().MyText31 = "1";
    // Dropping the Quick table makes the removal's query fail.
    ASSERT_TRUE(App::instance().myDB2->SQLExecute("DROP TABLE Quick"));
    // A failed removal returns true and reports one "Database Error: " message. It leaves
    // auto-select and the chosen radio untouched.
    EXPECT_TRUE(quick._QuickshotDel_Action());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Database Error: ")) << dialogs.messages[0].toStdString();
    EXPECT_EQ(App::instance().MyText31, "1");
    EXPECT_TRUE(quick.RadioButtonC2[0].Value());
}

TEST_F(QuickWindowTest, AutoSelectIsSetAndTurnedOffAndStoredAtOnce)
{
    Window1c& quick = Open({ Qt::red, Qt::green });
    // Radio 1 stores auto-select as "2", the slot index plus one, both in the app and in settings
    // column 30 at once. Off stores "0" the same way.
    quick.RadioButtonC2[1].SetValue(true);
    EXPECT_FALSE(quick._QuickshotAuto_Action());
    EXPECT_EQ(App::instance().MyText31, "2");
    EXPECT_EQ(SettingsRow().value(30), "2");
    EXPECT_FALSE(quick._QuickshotOff_Action());
    EXPECT_EQ(App::instance().MyText31, "0");
    EXPECT_EQ(SettingsRow().value(30), "0");

    quick.RadioButtonC2[5].SetValue(true); // an empty slot
    // An empty slot cannot be auto-selected: a message is shown and the value stays "0".
    EXPECT_FALSE(quick._QuickshotAuto_Action());
    EXPECT_EQ(dialogs.messages, QStringList { "This picture slot is open." });
    EXPECT_EQ(App::instance().MyText31, "0");
}

TEST_F(QuickWindowTest, FileOpenShowsTheImportWindowWhileASlotIsFree)
{
    // Eight pictures fill slots 0 to 7 and leave slot 8 free.
    Window1c& quick = Open({ Qt::red, Qt::red, Qt::red, Qt::red, Qt::red, Qt::red, Qt::red, Qt::red });
    // Menu items are enabled only when Event_EnableMenuItems runs, so it is called before each
    // check of File Open.
    quick.Event_EnableMenuItems();
    EXPECT_TRUE(quick.FileOpen().Enabled());
    // Opening the import window returns false and leaves a Window1c2 instance, which is closed
    // again before the ninth picture is added.
    EXPECT_FALSE(quick._FileOpen_Action());
    ASSERT_TRUE(Window1c2::HasInstance());
    Window1c2::instance().Close();

    AddQuickPicture(MakePicture("9.png"), Qt::red);
    // After the ninth row is added, the reload fills the last slot and File Open turns disabled.
    quick.UpdateButton1.Push();
    quick.Event_EnableMenuItems();
    EXPECT_FALSE(quick.FileOpen().Enabled());
}

} // namespace
