// The controls' rules: which changes made by code fire events and which do
// not, Push on disabled and hidden buttons, masks, help tags, containers.
#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "framework/BevelButton.h"
#include "framework/Canvas.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include "framework/CheckBox.h"
#include "framework/FileType.h"
#include "framework/GroupBox.h"
#include "framework/Label.h"
#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "framework/RadioButton.h"
#include "framework/TabPanel.h"
#include "framework/TextField.h"
#include "framework/Timer.h"
#include "framework/UpDownArrows.h"
#include "framework/Window.h"
#include "support/TestEnvironment.h"
#include "UiFakes.h"

namespace {

// Counts every event of every control.
class ControlsWindow : public ImplicitWindow<ControlsWindow> {
public:
    // The controls are members of the window, so each lives exactly as long as the window that the
    // fixture destroys in TearDown.
    CheckBox Check1;
    ControlArray<RadioButton> Radio1; // in the window
    GroupBox Group1;
    ControlArray<RadioButton> Radio2; // in Group1
    PopupMenu Popup1;
    TextField Field1;
    PushButton Button1;
    BevelButton Bevel1;
    Listbox List1;
    TabPanel Tabs1;
    Label Label1;
    Canvas Canvas1;
    UpDownArrows Arrows1;
    Timer Timer1;

    // Event counts keyed by handler name; reading with operator[] inserts a zero, so an event that
    // never fired reads as 0 rather than failing.
    std::map<QString, int> count;
    // Radio1 buttons push their index 0 to 2 and Radio2 buttons push 10 plus their index, so one
    // vector tells which group each Action came from.
    std::vector<int> radioActions;

    // Every handler is wired in the constructor, so each freshly built window starts with all
    // counts at zero and no radio actions.
    ControlsWindow()
    {
        SetSize(400, 400);
        // Gives each event its own closure; name is always a string literal here, so the pointer
        // it keeps stays valid for the window's life.
        auto counter = [this](const char* name) { return [this, name] { ++count[name]; }; };
        Check1.Create(this, "Check1", 10, 10, 100, 20);
        Check1.Action = counter("Check1_Action");
        // All three buttons share the name "Radio1" and sit in one control array, which is what
        // lets ControlNamed("Radio1", 2) find the third one.
        for (int i = 0; i < 3; ++i) {
            RadioButton& r = Radio1.Append();
            r.Create(this, "Radio1", 10, 40 + 20 * i, 100, 20);
            r.Action = [this, i] { radioActions.push_back(i); };
        }
        Group1.Create(this, "Group1", 150, 40, 200, 100);
        // These two radios are placed in Group1 by SetContainer below, which makes them a separate
        // exclusive group from the window's three.
        for (int i = 0; i < 2; ++i) {
            RadioButton& r = Radio2.Append();
            r.Create(this, "Radio2", 160, 60 + 20 * i, 100, 20);
            // The container is set after Create, so the button is first a child of the window and
            // is then moved into the group box.
            r.SetContainer(&Group1);
            r.Action = [this, i] { radioActions.push_back(10 + i); };
        }
        Popup1.Create(this, "Popup1", 10, 120, 120, 22);
        Popup1.Change = counter("Popup1_Change");
        Field1.Create(this, "Field1", 10, 150, 120, 22);
        Field1.TextChange = counter("Field1_TextChange");
        Field1.SelChange = counter("Field1_SelChange");
        Button1.Create(this, "Button1", 10, 180, 80, 20);
        Button1.Action = counter("Button1_Action");
        Bevel1.Create(this, "Bevel1", 100, 180, 64, 40);
        Bevel1.Action = counter("Bevel1_Action");
        List1.Create(this, "List1", 10, 230, 150, 80);
        List1.Change = counter("List1_Change");
        Tabs1.Create(this, "Tabs1", 200, 200, 190, 150);
        Tabs1.AppendTab("A");
        Tabs1.AppendTab("B");
        Tabs1.Change = counter("Tabs1_Change");
        Label1.Create(this, "Label1", 210, 240, 100, 20);
        // Placed on tab page 1, so the label's widget is hidden while page 0 is current even
        // though its own Visible flag stays true.
        Label1.SetContainer(&Tabs1, 1);
        // The 50x50 size matters to the drag test, where x = 80 lies off the canvas.
        Canvas1.Create(this, "Canvas1", 10, 320, 50, 50);
        Arrows1.Create(this, "Arrows1", 70, 320, 13, 22);
        Arrows1.Up = counter("Arrows1_Up");
        Arrows1.Down = counter("Arrows1_Down");
        Timer1.Create(this, "Timer1");
        // The timer is never waited on; the tests call Fire directly, so the 250 period only has
        // to be a valid setting.
        Timer1.SetPeriod(250);
        Timer1.Action = counter("Timer1_Action");
    }
};

// Every test works on the one shared ControlsWindow; TearDown destroys it so the next instance()
// call builds a new window with fresh counts.
class ControlsTest : public ::testing::Test {
protected:
    // instance() builds the window on first use after DestroyAll, so w points at a window built
    // for this test alone.
    void SetUp() override { w = &ControlsWindow::instance(); }
    // Destroying the windows and then running pending events lets deferred deletions finish before
    // the next test starts.
    void TearDown() override
    {
        Window::DestroyAll();
        RunPendingEvents();
    }
    // Goes through the map's operator[], so a name that never fired reads as 0 and is added to the
    // map.
    int count(const char* name) { return w->count[name]; }
    FakeScreen screen;
    ControlsWindow* w = nullptr;
};

// One row per rule: an action done by code, and the events it must (and
// must not) fire.
struct CodeEventCase {
    // The row's label, printed with each failing expectation so the broken rule can be found.
    const char* what;
    // The code-driven action run against a new window.
    std::function<void(ControlsWindow&)> act;
    // Only the events listed here are checked; any other event the action fires is ignored.
    std::map<QString, int> expected;
};

TEST_F(ControlsTest, EventsFiredByCode)
{
    // Push from code fires Action even on a disabled or hidden button, unlike a user click;
    // setting a value equal to the current one fires nothing; DeleteAllRows fires no Change on its
    // own, so "pop-up emptied" counts only its SetListIndex(0).
    const std::vector<CodeEventCase> cases {
        { "check box on", [](ControlsWindow& c) { c.Check1.SetValue(true); }, { { "Check1_Action", 1 } } },
        { "check box on and off", [](ControlsWindow& c) { c.Check1.SetValue(true); c.Check1.SetValue(false); }, { { "Check1_Action", 2 } } },
        { "check box unchanged", [](ControlsWindow& c) { c.Check1.SetValue(false); }, { { "Check1_Action", 0 } } },
        { "pop-up rows added", [](ControlsWindow& c) { c.Popup1.AddRow("a"); c.Popup1.AddRow("b"); }, { { "Popup1_Change", 0 } } },
        { "pop-up index set", [](ControlsWindow& c) { c.Popup1.AddRow("a"); c.Popup1.AddRow("b"); c.Popup1.SetListIndex(1); }, { { "Popup1_Change", 1 } } },
        { "pop-up index unchanged", [](ControlsWindow& c) { c.Popup1.AddRow("a"); c.Popup1.SetListIndex(0); c.Popup1.SetListIndex(0); }, { { "Popup1_Change", 1 } } },
        { "pop-up emptied", [](ControlsWindow& c) { c.Popup1.AddRow("a"); c.Popup1.SetListIndex(0); c.Popup1.DeleteAllRows(); }, { { "Popup1_Change", 1 } } },
        { "text set", [](ControlsWindow& c) { c.Field1.SetText("300"); }, { { "Field1_TextChange", 1 }, { "Field1_SelChange", 0 } } },
        { "text set unchanged", [](ControlsWindow& c) { c.Field1.SetText("1"); c.Field1.SetText("1"); }, { { "Field1_TextChange", 1 } } },
        { "push enabled", [](ControlsWindow& c) { c.Button1.Push(); }, { { "Button1_Action", 1 } } },
        { "push disabled", [](ControlsWindow& c) { c.Button1.SetEnabled(false); c.Button1.Push(); }, { { "Button1_Action", 1 } } },
        { "push hidden", [](ControlsWindow& c) { c.Button1.SetVisible(false); c.Button1.Push(); }, { { "Button1_Action", 1 } } },
        { "bevel push disabled", [](ControlsWindow& c) { c.Bevel1.SetEnabled(false); c.Bevel1.Push(); }, { { "Bevel1_Action", 1 } } },
        { "list rows added", [](ControlsWindow& c) { c.List1.AddRow("x"); c.List1.AddRow("y"); c.List1.DeleteAllRows(); }, { { "List1_Change", 0 } } },
        { "list index set", [](ControlsWindow& c) { c.List1.AddRow("x"); c.List1.SetListIndex(0); }, { { "List1_Change", 1 } } },
        { "tab chosen", [](ControlsWindow& c) { c.Tabs1.SetValue(1); c.Tabs1.SetValue(1); }, { { "Tabs1_Change", 1 } } },
        { "timer fired", [](ControlsWindow& c) { c.Timer1.Fire(); }, { { "Timer1_Action", 1 } } },
        { "arrows", [](ControlsWindow& c) { c.Arrows1.ClickUp(); c.Arrows1.ClickDown(); }, { { "Arrows1_Up", 1 }, { "Arrows1_Down", 1 } } },
    };
    // Each row starts from a new window: state left by the previous row, such as a check box
    // already on or rows already added, would change what fires.
    for (const CodeEventCase& row : cases) {
        Window::DestroyAll();
        // DestroyAll has just removed the old window, so this call builds a new one with every
        // count at zero.
        ControlsWindow& c = ControlsWindow::instance();
        row.act(c);
        // Unlisted events are not checked, so a row states only the rule it tests.
        for (const auto& [event, n] : row.expected)
            EXPECT_EQ(c.count[event], n) << row.what << ": " << event.toStdString();
    }
}

// A QAbstractButton that is disabled does nothing on click(), so the user path fires no Action;
// once enabled, the same click fires exactly one.
TEST_F(ControlsTest, DisabledButtonClickedByTheUserDoesNothing)
{
    w->Button1.SetEnabled(false);
    qobject_cast<QAbstractButton*>(w->Button1.Widget())->click();
    EXPECT_EQ(count("Button1_Action"), 0);
    w->Button1.SetEnabled(true);
    qobject_cast<QAbstractButton*>(w->Button1.Widget())->click();
    EXPECT_EQ(count("Button1_Action"), 1);
}

// Action fires only on a change from off to on; going off, whether by hand or because another
// button in the group came on, fires nothing.
TEST_F(ControlsTest, RadioActionFiresOffToOnOnlyAndGroupsFollowContainers)
{
    // The second SetValue(true) on the same button adds nothing, so the vector holds 0 only once.
    w->Radio1[0].SetValue(true);
    w->Radio1[0].SetValue(true); // already on
    w->Radio1[2].SetValue(true); // turns 0 off, no Action for going off
    EXPECT_EQ(w->radioActions, (std::vector<int> { 0, 2 }));
    EXPECT_FALSE(w->Radio1[0].Value());
    EXPECT_TRUE(w->Radio1[2].Value());

    // Radio2 is in Group1, so turning it on leaves Radio1[2] on; the window's group and the box's
    // group exclude only within themselves.
    w->Radio2[1].SetValue(true); // another group: the window's stays
    EXPECT_TRUE(w->Radio1[2].Value());
    EXPECT_TRUE(w->Radio2[1].Value());

    // A click on the button that is on leaves it on and fires nothing.
    w->radioActions.clear();
    // A click on the button that is already on keeps it checked and adds no entry, because Action
    // needs a change from off to on.
    qobject_cast<QAbstractButton*>(w->Radio1[2].Widget())->click();
    EXPECT_TRUE(w->Radio1[2].Value());
    // A click on another button of the same group turns it on, fires its Action and turns
    // Radio1[2] off without an Action.
    qobject_cast<QAbstractButton*>(w->Radio1[1].Widget())->click();
    EXPECT_EQ(w->radioActions, (std::vector<int> { 1 }));
    EXPECT_FALSE(w->Radio1[2].Value());

    // A group can be turned all off, one by one.
    for (int i = 0; i <= w->Radio1.LastIndex(); ++i)
        w->Radio1[i].SetValue(false);
    // Turning buttons off by code may leave the whole group off, and this fires no Action, so
    // radioActions still holds only the 1 from the click.
    for (int i = 0; i < w->Radio1.Count(); ++i)
        EXPECT_FALSE(w->Radio1[i].Value());
    EXPECT_EQ(w->radioActions, (std::vector<int> { 1 }));
    // Controls in an array are found by their shared name plus an index.
    EXPECT_EQ(w->ControlNamed("Radio1", 2), &w->Radio1[2]);
}

// IndexOfOn gives -1 when no button of the array is on, else the index of the one that is.
TEST_F(ControlsTest, IndexOfOnNamesTheRadioThatIsOn)
{
    EXPECT_EQ(IndexOfOn(w->Radio1), -1);
    w->Radio1[2].SetValue(true);
    EXPECT_EQ(IndexOfOn(w->Radio1), 2);
    w->Radio1[0].SetValue(true);
    EXPECT_EQ(IndexOfOn(w->Radio1), 0);
    // Turning Radio1[0] on has no effect on Radio2, so its array still has none on.
    EXPECT_EQ(IndexOfOn(w->Radio2), -1); // another group
    w->Radio1[0].SetValue(false);
    EXPECT_EQ(IndexOfOn(w->Radio1), -1);
}

// Adding rows never selects one; the index stays -1 and Text is empty until code or the user picks
// a row.
TEST_F(ControlsTest, PopupNeverSelectsByItselfAndUserChoiceFiresChange)
{
    w->Popup1.AddRow("- Choose one -");
    w->Popup1.AddRow("BMP");
    EXPECT_EQ(w->Popup1.ListIndex(), -1);
    EXPECT_EQ(w->Popup1.Text(), "");
    w->Popup1.SetListIndex(0);
    // Emptying the rows resets the index to -1, and rows added later do not bring a selection
    // back.
    w->Popup1.DeleteAllRows();
    EXPECT_EQ(w->Popup1.ListIndex(), -1);
    w->Popup1.AddRow("x");
    EXPECT_EQ(w->Popup1.ListIndex(), -1);
    EXPECT_EQ(w->Popup1.ListCount(), 1);
    // An emptied pop-up then set to 0 is a change: Change runs.
    const int before = count("Popup1_Change");
    // The index is -1 before this call, so setting 0 is a real change and Change runs once.
    w->Popup1.SetListIndex(0);
    EXPECT_EQ(count("Popup1_Change"), before + 1);
    // An index it does not hold selects nothing.
    w->Popup1.SetListIndex(7);
    EXPECT_EQ(w->Popup1.ListIndex(), -1);
    // The user's choice.
    w->Popup1.AddRow("y");
    // Setting the combo box's index directly acts as the user's choice; ListIndex, Text and List
    // all follow it.
    qobject_cast<QComboBox*>(w->Popup1.Widget())->setCurrentIndex(1);
    EXPECT_EQ(w->Popup1.ListIndex(), 1);
    EXPECT_EQ(w->Popup1.Text(), "y");
    EXPECT_EQ(w->Popup1.List(0), "x");
}

// Text set by code, including newlines, tabs, padding and the empty string, reads back unchanged,
// and the mask never trims it.
TEST_F(ControlsTest, TextRoundTripsExactlyAndCodeTextIgnoresTheMask)
{
    for (const QString& text : { QStringLiteral("/home/u/Pictures\n"), QStringLiteral("  a\tb "), QString() }) {
        w->Field1.SetText(text);
        EXPECT_EQ(w->Field1.Text(), text);
    }
    // With a three-digit mask, "12345" set by code keeps all five characters.
    w->Field1.SetMask("###");
    w->Field1.SetText("12345");
    EXPECT_EQ(w->Field1.Text(), "12345");
    // Setting a mask again does not re-filter text already in the field.
    w->Field1.SetMask("####");
    EXPECT_EQ(w->Field1.Text(), "12345"); // re-assigning the mask keeps the text
}

// Each row is mask, typed keys and expected text: "#" takes one digit, so "###" on "1a-2+" drops
// the letter and signs and keeps "12"; an empty mask takes everything.
TEST_F(ControlsTest, MaskLimitsWhatTheUserTypes)
{
    const std::vector<std::tuple<QString, QString, QString>> cases {
        { "###", "12345", "123" },
        { "####", "12345", "1234" },
        { "###", "1a-2+", "12" },
        { "", "ab12", "ab12" },
    };
    // Structured binding over the tuple gives mask, typed and result in that order.
    for (const auto& [mask, typed, result] : cases) {
        // The text is cleared before the mask is set, so text left by the previous row cannot fill
        // the mask's places.
        w->Field1.SetText("");
        w->Field1.SetMask(mask);
        QTest::keyClicks(w->Field1.Widget(), typed);
        EXPECT_EQ(w->Field1.Text(), result) << mask.toStdString() << " " << typed.toStdString();
    }
}

// Each typed key fires one TextChange, so "ab" gives 2; SelChange fires at least once as the
// cursor moves.
TEST_F(ControlsTest, UserTypingFiresTextChangeAndSelChange)
{
    QTest::keyClicks(w->Field1.Widget(), "ab");
    EXPECT_EQ(count("Field1_TextChange"), 2);
    EXPECT_GE(count("Field1_SelChange"), 1);
    const int sel = count("Field1_SelChange");
    // Moving the cursor without typing changes the selection, so SelChange fires once more.
    QTest::keyClick(w->Field1.Widget(), Qt::Key_Left);
    EXPECT_EQ(count("Field1_SelChange"), sel + 1);
    // SetText from code fires no SelChange, so the count stays at sel + 1.
    w->Field1.SetText("other");
    EXPECT_EQ(count("Field1_SelChange"), sel + 1);
}

// A SelChange handler that sets the text itself does not make the handler run again, so it runs
// once and its text stays.
TEST_F(ControlsTest, SelChangeHandlerSettingTheTextRunsNotAgain)
{
    int runs = 0;
    w->Field1.SelChange = [&] {
        ++runs;
        w->Field1.SetText("120");
    };
    QTest::keyClicks(w->Field1.Widget(), "3");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(w->Field1.Text(), "120");
}

// KeyDown sees each key before the field does, and returning true swallows it: "x" is reported but
// never inserted.
TEST_F(ControlsTest, TextFieldKeyDownSeesKeysFirstAndCanSwallowThem)
{
    QStringList keys;
    w->Field1.KeyDown = [&](const QString& key) {
        keys << key;
        return key == "x";
    };
    QTest::keyClicks(w->Field1.Widget(), "axb");
    EXPECT_EQ(keys, (QStringList { "a", "x", "b" }));
    EXPECT_EQ(w->Field1.Text(), "ab");
}

// The tooltip is shown in a word-wrapping label, so it is rebuilt here the same way to measure
// what the user would see.
TEST_F(ControlsTest, AHelpTagKeepsEachOfItsLinesWhole)
{
    // The label a tooltip is shown in wraps rich text; a help tag's line
    // must still come out whole, hyphenated words included.
    for (const char* tag : { "Take full-size snapshots with a temporary desktop image",
                             "Take partial desktop snapshots", "a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q-r-s-t-u-v-w-x-y-z" }) {
        w->Field1.SetHelpTag(QString::fromUtf8(tag));
        QLabel tip;
        tip.setWordWrap(true);
        tip.setText(w->Field1.Widget()->toolTip());
        // A height under two font lines means the label laid the tag out on one line, with no
        // break after the hyphens.
        EXPECT_LT(tip.sizeHint().height(), 2 * tip.fontMetrics().height()) << tag;
    }
}

// HelpTag returns the text as given, while the widget's tooltip holds it escaped, so markup in a
// tag shows literally.
TEST_F(ControlsTest, HelpTagsArePlainTextAndShownOnDisabledControls)
{
    w->Field1.SetEnabled(false);
    // The tag is set while the field is disabled, and the field stays disabled; the tag is still
    // set on its widget.
    w->Field1.SetHelpTag("<b>My picture</b> & more");
    EXPECT_EQ(w->Field1.HelpTag(), "<b>My picture</b> & more");
    const QString tip = w->Field1.Widget()->toolTip();
    EXPECT_TRUE(tip.contains("&lt;b&gt;")) << tip.toStdString();
    EXPECT_FALSE(w->Field1.Widget()->isEnabled());
    // An empty tag removes the tooltip entirely instead of leaving an empty one.
    w->Field1.SetHelpTag("");
    EXPECT_TRUE(w->Field1.Widget()->toolTip().isEmpty());
}

// A ToolTip help event sent straight to the disabled field shows the real tooltip, whose HTML is
// parsed back to plain text and must equal the tag.
TEST_F(ControlsTest, ADisabledFieldShowsItsHelpTagLiterally)
{
    const std::vector<QString> tags { "<b>x</b>", "a & b <i>c</i>", "/home/u/My <Pictures>" };
    for (const QString& tag : tags) {
        w->Field1.SetEnabled(false);
        w->Field1.SetHelpTag(tag);
        QWidget* field = w->Field1.Widget();
        // The local and the global position are given separately; the tooltip is placed at the
        // global one.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(field, &help);
        ASSERT_TRUE(QToolTip::isVisible()) << tag.toStdString();
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        EXPECT_EQ(shown.toPlainText(), tag);
        // Hiding the tip makes the isVisible check of the next tag depend on that tag alone.
        QToolTip::hideText();
    }
}

// The listbox shows only its column count, but keeps cells set beyond it and reads an out-of-range
// cell or row as an empty string.
TEST_F(ControlsTest, ListboxKeepsCellsBeyondItsColumnsAndItsOrder)
{
    w->List1.SetColumnCount(2);
    w->List1.AddRow("first");
    // The loop sets columns 1 to 6 of row 0 though only two are shown; Cell(0, 6) still reads back
    // "6".
    for (int c = 1; c < 7; ++c)
        w->List1.SetCell(0, c, QString::number(c));
    w->List1.AddRow(QStringList { "second", "b" });
    EXPECT_EQ(w->List1.ListCount(), 2);
    // Adding rows selects none, so the index stays -1.
    EXPECT_EQ(w->List1.ListIndex(), -1);
    EXPECT_EQ(w->List1.Cell(0, 6), "6");
    EXPECT_EQ(w->List1.Cell(1, 1), "b");
    EXPECT_EQ(w->List1.Cell(1, 5), "");
    EXPECT_EQ(w->List1.Cell(9, 0), "");
    EXPECT_EQ(w->List1.List(1), "second");
    EXPECT_EQ(w->List1.LastIndex(), 1);
    auto* tree = qobject_cast<QTreeWidget*>(w->List1.Widget());
    // The tree widget keeps 2 columns; the extra cells are not added as columns.
    EXPECT_EQ(tree->columnCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "1");
}

// Visible() is the control's own flag, while the widget's isVisible() also depends on the current
// page, so the two differ while page 0 is shown.
TEST_F(ControlsTest, TabPagesShowOnlyTheirControls)
{
    EXPECT_EQ(w->Tabs1.Value(), 0);
    EXPECT_FALSE(w->Label1.Widget()->isVisible());
    EXPECT_TRUE(w->Label1.Visible());
    w->Tabs1.SetValue(1);
    EXPECT_TRUE(w->Label1.Widget()->isVisible());
    w->Label1.SetVisible(false);
    EXPECT_FALSE(w->Label1.Widget()->isVisible());
    w->Label1.SetVisible(true);
    // Changing the tab widget's page directly acts as the user's click; Value follows and the page
    // 1 label is hidden again.
    qobject_cast<QTabWidget*>(w->Tabs1.Widget())->setCurrentIndex(0); // the user's click
    EXPECT_EQ(w->Tabs1.Value(), 0);
    EXPECT_FALSE(w->Label1.Widget()->isVisible());
    w->Hide();
    w->Show();
    // The current page survives hiding and showing the window.
    EXPECT_EQ(w->Tabs1.Value(), 0); // kept across hide and show
}

// DropObject runs at most once per drop, for the first item whose type was accepted or that is a
// folder; extensions match without regard to case, so b.PNG counts as image/png.
TEST_F(ControlsTest, CanvasDropsOfAcceptedTypesAndFolders)
{
    FileType png;
    png.Name = "image/png";
    png.Extensions = ".png";
    const QString root = TestEnvironment::root() + "/drops";
    // The folder and three empty files are made under the test root so each dropped path exists.
    QDir().mkpath(root + "/folder");
    for (const char* name : { "a.png", "b.PNG", "c.txt" }) {
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList received;
    w->Canvas1.DropObject = [&](DragItem& item, int) { received << item.FolderItem()->Name(); };
    // No type has been accepted yet, so even a PNG is refused.
    w->Canvas1.Drop({ root + "/a.png" });
    EXPECT_TRUE(received.isEmpty()); // nothing accepted yet
    w->Canvas1.AcceptFileDrop("image/png");
    // An unknown type name is accepted without error and changes nothing.
    w->Canvas1.AcceptFileDrop("image/x-unknown");
    // The first dropped item of an accepted type, or a folder, is the one.
    w->Canvas1.Drop({ root + "/c.txt", root + "/a.png", root + "/b.PNG" });
    w->Canvas1.Drop({ root + "/c.txt", root + "/b.PNG" });
    // The folder comes first, so it is delivered even though a PNG follows it.
    w->Canvas1.Drop({ root + "/folder", root + "/a.png" });
    EXPECT_EQ(received, (QStringList { "a.png", "b.PNG", "folder" }));
    received.clear();
    w->Canvas1.Drop({ root + "/c.txt" });
    EXPECT_TRUE(received.isEmpty());
}

// A MouseDown handler returning true claims the click, and only then does MouseUp get the release
// with its canvas coordinates.
TEST_F(ControlsTest, CanvasMouseDownClaimsTheClick)
{
    QStringList events;
    w->Canvas1.MouseDown = [&](int x, int y) {
        events << QStringLiteral("down %1,%2").arg(x).arg(y);
        return true;
    };
    w->Canvas1.MouseUp = [&](int x, int y) { events << QStringLiteral("up %1,%2").arg(x).arg(y); };
    QTest::mouseClick(w->Canvas1.Widget(), Qt::LeftButton, {}, QPoint(5, 7));
    EXPECT_EQ(events, (QStringList { "down 5,7", "up 5,7" }));
    events.clear();
    w->Canvas1.MouseDown = [&](int, int) {
        events << QStringLiteral("down");
        return false;
    };
    // With MouseDown returning false the release goes unreported.
    QTest::mouseClick(w->Canvas1.Widget(), Qt::LeftButton, {}, QPoint(5, 7));
    EXPECT_EQ(events, (QStringList { "down" })); // unclaimed: no MouseUp
}

// During a held press, moving off the canvas reports one exit however many moves follow, and the
// Leave that comes after the release adds no second one.
TEST_F(ControlsTest, APressDraggedOffTheCanvasReportsItsExitOnce)
{
    QStringList events;
    w->Canvas1.MouseDown = [&](int, int) {
        events << QStringLiteral("down");
        return true;
    };
    w->Canvas1.MouseExit = [&] { events << QStringLiteral("exit"); };
    w->Canvas1.MouseEnter = [&] { events << QStringLiteral("enter"); };
    w->Canvas1.MouseUp = [&](int, int) { events << QStringLiteral("up"); };
    QWidget* canvas = w->Canvas1.Widget();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    };
    // An enter event is sent first so the canvas counts the pointer as inside before the press.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), canvas->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(canvas, &enter);
    send(QEvent::MouseButtonPress, { 5, 5 }, Qt::LeftButton);
    send(QEvent::MouseMove, { 10, 10 }, Qt::LeftButton);
    // The first move that goes off the canvas gives the single "exit"; the move to x = 90 adds
    // nothing.
    send(QEvent::MouseMove, { 80, 10 }, Qt::LeftButton);   // off the 50x50 canvas
    send(QEvent::MouseMove, { 90, 10 }, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, { 90, 10 }, Qt::NoButton);
    QEvent leave(QEvent::Leave);                             // what follows the release
    QApplication::sendEvent(canvas, &leave);
    EXPECT_EQ(events, (QStringList { "enter", "down", "exit", "up" }));
}

// IsContextualClick is true inside MouseDown for a right click or a left click with Control, and
// false once no handler is running.
TEST_F(ControlsTest, ContextualClickIsKnownToTheHandler)
{
    std::vector<bool> contextual;
    w->Field1.MouseDown = [&](int, int) {
        contextual.push_back(IsContextualClick());
        return false;
    };
    QTest::mouseClick(w->Field1.Widget(), Qt::RightButton);
    QTest::mouseClick(w->Field1.Widget(), Qt::LeftButton);
    QTest::mouseClick(w->Field1.Widget(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(contextual, (std::vector<bool> { true, false, true }));
    EXPECT_FALSE(IsContextualClick());
}

}
