/*
 * Builds the Preferences window: a fixed 680 by 480 window carrying the shared menu bar and a
 * five-page tab panel with Settings, Folder shot, Partial shot, Quick shot and System files pages.
 * The constructor sets the window's properties and then runs four creation passes, which must stay
 * in order because later passes place controls in containers that earlier passes make. Every pass
 * goes through the same make helpers, which take an In placement and a set of Note bits and apply
 * them through common and textSize. The menu accessors at the end look items up by name, and
 * Event_EnableMenuItems uses them to switch those items off.
 */
#include "preferences/WindowP.h"

#include "framework/MenuItem.h"

#include "capture/CaptureFormatTable.h"
#include "core/App.h"
#include "core/MenuBar1.h"

// The controls of the Preferences window, created in one pass in a fixed
// order. Each control is made and registered under its name, gets its text
// size, then all its design values, and only then its handlers, so that
// creating the window runs no handler.

namespace {

// The tab pages.
const int kSettingsPage = 0;
// Each page index is that tab's position in the list appended to TabPanel1, so the order Settings
// 0, Folder shot 1, Partial shot 2, Quick shot 3, System files 4 must match that list.
const int kFolderShotPage = 1;
const int kPartialShotPage = 2;
const int kQuickShotPage = 3;
const int kSystemFilesPage = 4;

// textSize applies this to every made control not noted DefaultSize; ValidLabel1, made by hand,
// takes kMarkerTextSize instead.
const int kTextSize = 12;
const int kMarkerTextSize = 10;
const int kDefaultTextSize = 0;

// Design notes of a control.
enum Note : unsigned {
    // Notes are bits combined with |, as in Disabled | DefaultSize. Plain sets none, yet common
    // still sets the tab stop, to false, so a Plain control is never a tab stop.
    Plain = 0,
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    Focus = 1u << 2,        // a tab stop with a focus ring
    Centred = 1u << 3,
    Underlined = 1u << 4,
    DefaultSize = 1u << 5,  // the framework's own text size
};

// Where a control lies: on a tab page, in a group box, or on no page.
struct In {
    // The tab panel or group box that holds the control; when it is null, common makes no
    // SetContainer call and the control sits directly on the window.
    RectControl* container = nullptr;
    // The tab page inside the container, or -1 when the container is a group box or there is no
    // container.
    int page = -1;
};
In onPage(TabPanel& panel, int page) { return { &panel, page }; }
// Group box members get page -1; only the group box itself is tied to a tab page, through onPage.
In inGroup(GroupBox& group) { return { &group, -1 }; }
// The default In: a null container and page -1, used for the Close button and for the hidden
// fields placed around the window.
const In onWindow {};

// Shared by every helper and by the hand-made radios and marker. The tab stop is always set
// explicitly, true only with Focus; Hidden, Disabled and Underlined only ever switch their state
// on. Centred and DefaultSize are not read here: the helpers handle them. Example: Focus | Centred
// gives a tab stop, while Disabled | DefaultSize gives a disabled control that has none.
void common(RectControl& c, In in, unsigned notes)
{
    if (in.container)
        c.SetContainer(in.container, in.page);
    c.SetTabStop((notes & Focus) != 0);
    if (notes & Hidden)
        c.SetVisible(false);
    if (notes & Disabled)
        c.SetEnabled(false);
    if (notes & Underlined)
        c.SetUnderline(true);
}

// Only DefaultSize skips the call, leaving the framework's own size. Every caller here passes no
// size argument, so made controls get 12.
void textSize(RectControl& c, unsigned notes, int size = kTextSize)
{
    if (!(notes & DefaultSize))
        c.SetTextSize(size);
}

// Centred is applied as the field's alignment after common. Example: DimField1a with Focus |
// Centred becomes a centred tab stop, and a Hidden field is neither shown nor reachable by Tab.
void makeField(TextField& f, Window* w, const char* name, int l, int t, int wd, int h, In in, unsigned notes = Plain)
{
    f.Create(w, QString::fromLatin1(name), l, t, wd, h);
    textSize(f, notes);
    common(f, in, notes);
    if (notes & Centred)
        f.SetAlignment(TextField::Align::Center);
}

// The text is set once the control has been placed; Centred centres it, and Underlined reaches the
// label through common.
void makeLabel(Label& c, Window* w, const char* name, int l, int t, int wd, int h, In in, const QString& text,
               unsigned notes = Plain)
{
    c.Create(w, QString::fromLatin1(name), l, t, wd, h);
    textSize(c, notes);
    common(c, in, notes);
    c.SetText(text);
    if (notes & Centred)
        c.SetAlignment(Label::Align::Center);
}

// An empty help tag leaves the button's tag untouched, so CloseButton1 and MaxButtonC1 get none
// from this call.
void makeButton(PushButton& c, Window* w, const char* name, int l, int t, int wd, int h, In in,
                const QString& caption, const QString& helpTag = {}, unsigned notes = Plain)
{
    c.Create(w, QString::fromLatin1(name), l, t, wd, h);
    textSize(c, notes);
    common(c, in, notes);
    c.SetCaption(caption);
    if (!helpTag.isEmpty())
        c.SetHelpTag(helpTag);
}

// Check boxes take no notes: each is shown, enabled, sized 12 and outside the tab order. Its value
// and handlers are left to the caller.
void makeCheckBox(CheckBox& c, Window* w, const char* name, int l, int t, int wd, int h, In in, const QString& caption)
{
    c.Create(w, QString::fromLatin1(name), l, t, wd, h);
    textSize(c, Plain);
    common(c, in, Plain);
    c.SetCaption(caption);
}

void makeGroup(GroupBox& c, Window* w, const char* name, int l, int t, int wd, int h, In in, const QString& caption,
               unsigned notes = Plain)
{
    c.Create(w, QString::fromLatin1(name), l, t, wd, h);
    textSize(c, notes);
    common(c, in, notes);
    c.SetCaption(caption);
}

// Rows are added in the list's order, so each row's index is its position in the list. A non-empty
// list selects row 0, which is "- Choose one -" in all three lists here; an empty list, as for
// PopupMenuD2, adds no rows and sets no index.
void makePopup(PopupMenu& c, Window* w, const char* name, int l, int t, int wd, int h, In in, const QStringList& items)
{
    c.Create(w, QString::fromLatin1(name), l, t, wd, h);
    textSize(c, Plain);
    common(c, in, Plain);
    for (const QString& item : items)
        c.AddRow(item);
    if (!items.isEmpty())
        c.SetListIndex(0);
}

// The arrows get no text size, only their placement and a cleared tab stop.
void makeArrows(UpDownArrows& c, Window* w, const char* name, int l, int t, int wd, int h, In in)
{
    c.Create(w, QString::fromLatin1(name), l, t, wd, h);
    common(c, in, Plain);
}

// Each timer repeats; the period is in milliseconds, so 250 fires four times a second and 500
// twice.
void makeTimer(Timer& c, Window* w, const char* name, int period)
{
    c.Create(w, QString::fromLatin1(name));
    c.SetMode(Timer::ModeMultiple);
    c.SetPeriod(period);
}

// "- Choose one -", then the capture formats in their table's order, so that
// an item's index is the format's stored value.
QStringList captureFormatItems()
{
    QStringList items { QStringLiteral("- Choose one -") };
    for (const CaptureFormat& format : CaptureFormatTable())
        items << format.caption;
    return items;
}
// Built once, when this file's statics are set up, from the table as it stands then. The Folder
// shot and Quick shot format pop-ups both use this one list.
const QStringList kCaptureFormats = captureFormatItems();
// The Partial shot format rows, written out here, so their indexes are fixed by this order: 0 for
// no choice, then BMP 1 to TGA 6.
const QStringList kExportFormats { QStringLiteral("- Choose one -"), QStringLiteral("BMP"), QStringLiteral("JPEG"),
                                   QStringLiteral("PNG"), QStringLiteral("PSD"), QStringLiteral("SGI"),
                                   QStringLiteral("TGA") };
// Row 0 is no corner; rows 1 to 4 follow the corner order that Window1b's Start accepts and its
// backdrop pictures follow: top-left, top-right, bottom-left, bottom-right.
const QStringList kPositions { QStringLiteral("- Choose one -"), QStringLiteral("Top-left"),
                               QStringLiteral("Top-right"), QStringLiteral("Bottom-left"),
                               QStringLiteral("Bottom-right") };

// The help tag of the three Select buttons, on the Folder shot, Partial shot and Quick shot pages.
const QString kDestinationTag = QStringLiteral("Click to select a default folder/volume where to save a snapshot");

}

WindowP::WindowP()
{
    // Layout: the shared menu bar, then the design properties.
    SetMenuBar(&MenuBar1::instance());
    // The window starts hidden and without close, resize, minimise or zoom boxes; only
    // CloseButton1 dismisses it from inside.
    SetTitle(QStringLiteral("Preferences"));
    SetSize(680, 480);
    SetFrame(Frame::Document);
    SetVisible(false);
    SetCloseBox(false);
    SetResizable(false);
    SetMinimizeBox(false);
    SetZoomBox(false);

    // CreateControls.
    _CreateControls0();
    // The order matters: every pass uses TabPanel1 from pass 0, and pass 3 puts SetButtonA1 into
    // GroupBoxA1 from pass 2.
    _CreateControls1();
    _CreateControls2();
    _CreateControls3();
}

WindowP::~WindowP() = default;

// The tab panel comes first, because every other control in this pass lies on one of its pages or
// in a group box on them.
void WindowP::_CreateControls0()
{
    // 1
    TabPanel1.Create(this, QStringLiteral("TabPanel1"), 40, 30, 600, 370);
    // The panel is made by hand rather than through a helper; it takes the 12-point size and stays
    // out of the tab order.
    TabPanel1.SetTextSize(kTextSize);
    TabPanel1.SetTabStop(false);
    for (const char* tab : { "Settings", "Folder shot", "Partial shot", "Quick shot", "System files" })
        TabPanel1.AppendTab(QString::fromLatin1(tab));
    TabPanel1.SetValue(kSettingsPage);
    // 2
    makeLabel(StaticText2, this, "StaticText2", 70, 360, 540, 20, onPage(TabPanel1, kSettingsPage),
              QStringLiteral("Some changes may take effect after a restart"), Centred);
    // Set after makeLabel, because no helper sets a colour.
    StaticText2.SetTextColor(QColor(0x00, 0x80, 0x00));
    // 3, 4
    makeField(AddressField1, this, "AddressField1", 70, 120, 530, 22, onPage(TabPanel1, kSystemFilesPage),
              Disabled | DefaultSize);
    // Underlined sets this heading apart from the disabled AddressField1 below it, at top 120.
    makeLabel(SystemText1, this, "SystemText1", 70, 90, 120, 22, onPage(TabPanel1, kSystemFilesPage),
              QStringLiteral("Application folder"), Underlined);
    // 5
    makeCheckBox(CheckBoxA2, this, "CheckBoxA2", 70, 90, 180, 22, onPage(TabPanel1, kSettingsPage),
                 QStringLiteral("Require restart"));
    CheckBoxA2.Action = [this] { CheckBoxA2_Action(); };
    CheckBoxA2.Open = [this] { CheckBoxA2_Open(); };
    // 6 to 19: the Folder shot tab.
    makeGroup(GroupBoxB1, this, "GroupBoxB1", 70, 90, 540, 140, onPage(TabPanel1, kFolderShotPage),
              QStringLiteral("Screenshot settings"));
    makeLabel(LabelB1, this, "LabelB1", 90, 125, 110, 22, inGroup(GroupBoxB1), QStringLiteral("Destination: "));
    makeField(DestFieldB1, this, "DestFieldB1", 200, 125, 380, 22, inGroup(GroupBoxB1), Disabled);
    makeButton(SelectButtonB1, this, "SelectButtonB1", 509, 155, 76, 20, inGroup(GroupBoxB1), QStringLiteral("Select"),
               kDestinationTag);
    SelectButtonB1.Action = [this] { SelectButtonB1_Action(); };
    makeLabel(LabelB3, this, "LabelB3", 90, 185, 90, 20, inGroup(GroupBoxB1), QStringLiteral("Format: "));
    makePopup(PopupMenuB1, this, "PopupMenuB1", 200, 185, 150, 20, inGroup(GroupBoxB1), kCaptureFormats);
    PopupMenuB1.Change = [this] { PopupMenuB1_Change(); };
    // Hidden, so this field is not shown and, lacking Focus, cannot be reached by Tab.
    makeField(EditFieldB1, this, "EditFieldB1", 370, 185, 40, 22, inGroup(GroupBoxB1), Hidden);
    makeLabel(LabelB2, this, "LabelB2", 90, 155, 110, 20, inGroup(GroupBoxB1), QStringLiteral("Picture name: "));
    // Focus makes the picture name the one tab stop in GroupBoxB1.
    makeField(PictFieldB1, this, "PictFieldB1", 200, 155, 110, 22, inGroup(GroupBoxB1), Focus);
    // Timers take no container and no page, so this one runs whichever tab is showing.
    makeTimer(TimerB1, this, "TimerB1", 250);
    TimerB1.Action = [this] { TimerB1_Action(); };
    makeCheckBox(CheckBoxB2, this, "CheckBoxB2", 90, 275, 180, 22, onPage(TabPanel1, kFolderShotPage),
                 QStringLiteral("Play audio when done"));
    CheckBoxB2.Action = [this] { CheckBoxB2_Action(); };
    CheckBoxB2.Open = [this] { CheckBoxB2_Open(); };
    makeField(EditFieldB2, this, "EditFieldB2", 270, 250, 40, 22, onPage(TabPanel1, kFolderShotPage), Hidden);
    makeCheckBox(CheckBoxB1, this, "CheckBoxB1", 90, 250, 180, 20, onPage(TabPanel1, kFolderShotPage),
                 QStringLiteral("Show screenshot"));
    CheckBoxB1.Action = [this] { CheckBoxB1_Action(); };
    CheckBoxB1.Open = [this] { CheckBoxB1_Open(); };
    makeField(EditFieldB3, this, "EditFieldB3", 270, 275, 40, 22, onPage(TabPanel1, kFolderShotPage), Hidden);
    // 20 to 30: the System files tab.
    makeField(DefaultFieldD1, this, "DefaultFieldD1", 72, 220, 440, 22, onPage(TabPanel1, kSystemFilesPage),
              Disabled | DefaultSize);
    makeButton(SetButton1, this, "SetButton1", 524, 220, 76, 20, onPage(TabPanel1, kSystemFilesPage),
               QStringLiteral("Set"), QStringLiteral("Click to select a new export folder/volume"));
    SetButton1.Action = [this] { SetButton1_Action(); };
    // DefaultSize keeps the framework's text size on the group's caption.
    makeGroup(GroupBox3a, this, "GroupBox3a", 70, 255, 540, 85, onPage(TabPanel1, kSystemFilesPage),
              QStringLiteral("Format options"), DefaultSize);
    // Five radios are made by hand as one control array that shares the name RadioButtonD1. Their
    // captions run BMP, JPG, PDF, PNG and TIFF, so BMP is index 0 and TIFF is 4.
    const char* const radioCaptions[] = { "BMP", "JPG", "PDF", "PNG", "TIFF" };
    // The lefts step by 85 from 110, so buttons 55 wide leave 30 pixels between each pair; the
    // last ends at 505.
    const int radioLefts[] = { 110, 195, 280, 365, 450 };
    for (int i = 0; i < 5; ++i) {
        RadioButton& radio = RadioButtonD1.Append();
        radio.Create(this, QStringLiteral("RadioButtonD1"), radioLefts[i], 295, 55, 20);
        // common does not read DefaultSize and no textSize call is made, so the radios keep the
        // framework's size and get no tab stop.
        common(radio, inGroup(GroupBox3a), DefaultSize);
        radio.SetCaption(QString::fromLatin1(radioCaptions[i]));
        // i is captured by value, so each handler keeps its own index; a reference would outlive
        // the loop variable.
        radio.Action = [this, i] { RadioButtonD1_Action(i); };
    }
    makeLabel(SystemText11, this, "SystemText11", 70, 190, 300, 22, onPage(TabPanel1, kSystemFilesPage),
              QStringLiteral("Default screenshot settings"), Underlined);
    makeButton(ChangeButtonD1, this, "ChangeButtonD1", 70, 350, 76, 20, onPage(TabPanel1, kSystemFilesPage),
               QStringLiteral("Change"), QStringLiteral("Click to update screenshot settings"));
    ChangeButtonD1.Action = [this] { ChangeButtonD1_Action(); };
    makeField(FormatFieldD1, this, "FormatFieldD1", 167, 350, 60, 22, onPage(TabPanel1, kSystemFilesPage), Hidden);
}

// Partial shot page: the destination, format, position and dimension rows sit in GroupBoxC1, while
// the delay row and the check boxes lie directly on page 2, below the group's bottom at 285.
void WindowP::_CreateControls1()
{
    // 31 to 57: the Partial shot tab.
    makeGroup(GroupBoxC1, this, "GroupBoxC1", 70, 90, 540, 195, onPage(TabPanel1, kPartialShotPage),
              QStringLiteral("Screenshot settings"));
    makeLabel(LabelC1, this, "LabelC1", 90, 125, 110, 22, inGroup(GroupBoxC1), QStringLiteral("Destination: "));
    makeField(DestFieldC1, this, "DestFieldC1", 200, 125, 380, 22, inGroup(GroupBoxC1), Disabled);
    makeButton(SelectButtonC1, this, "SelectButtonC1", 509, 155, 76, 20, inGroup(GroupBoxC1), QStringLiteral("Select"),
               kDestinationTag);
    SelectButtonC1.Action = [this] { SelectButtonC1_Action(); };
    makeLabel(LabelC3, this, "LabelC3", 90, 185, 90, 20, inGroup(GroupBoxC1), QStringLiteral("Format: "));
    makePopup(PopupMenuC1, this, "PopupMenuC1", 200, 185, 150, 20, inGroup(GroupBoxC1), kExportFormats);
    PopupMenuC1.Change = [this] { PopupMenuC1_Change(); };
    makeField(EditFieldC10, this, "EditFieldC10", 370, 185, 40, 22, inGroup(GroupBoxC1), Hidden);
    makeLabel(LabelC2, this, "LabelC2", 90, 155, 110, 20, inGroup(GroupBoxC1), QStringLiteral("Picture name: "));
    makeField(PictFieldC1, this, "PictFieldC1", 200, 155, 110, 22, inGroup(GroupBoxC1), Focus);
    makeTimer(TimerC1, this, "TimerC1", 250);
    TimerC1.Action = [this] { TimerC1_Action(); };
    makeLabel(LabelC4, this, "LabelC4", 90, 215, 90, 20, inGroup(GroupBoxC1), QStringLiteral("Position: "));
    // Position rows come from kPositions, so the selected index is 0 for no corner or 1 to 4 for a
    // corner.
    makePopup(PopupMenuC2, this, "PopupMenuC2", 200, 215, 150, 20, inGroup(GroupBoxC1), kPositions);
    PopupMenuC2.Change = [this] { PopupMenuC2_Change(); };
    makeLabel(LabelC5, this, "LabelC5", 90, 245, 90, 20, inGroup(GroupBoxC1), QStringLiteral("Dimensions: "));
    // A centred tab stop, with a handler that runs at each selection change.
    makeField(DimField1a, this, "DimField1a", 200, 245, 50, 22, inGroup(GroupBoxC1), Focus | Centred);
    DimField1a.SelChange = [this] { DimField1a_SelChange(); };
    // The "x" fills 255 to 275, between DimField1a, which ends at 250, and DimField1b, which
    // starts at 275.
    makeLabel(LabelC5a, this, "LabelC5a", 255, 245, 20, 20, inGroup(GroupBoxC1), QStringLiteral("x"), Centred);
    makeField(DimField1b, this, "DimField1b", 275, 245, 50, 22, inGroup(GroupBoxC1), Focus | Centred);
    DimField1b.SelChange = [this] { DimField1b_SelChange(); };
    // The red X marker of the two dimensions.
    ValidLabel1.Create(this, QStringLiteral("ValidLabel1"), 330, 245, 20, 22);
    // Made by hand rather than through makeLabel so that it takes the 10-point marker size instead
    // of 12.
    ValidLabel1.SetTextSize(kMarkerTextSize);
    // It starts Hidden and outside the tab order; it sits at 330, past DimField1b's right edge at
    // 325.
    common(ValidLabel1, inGroup(GroupBoxC1), Hidden);
    ValidLabel1.SetText(QStringLiteral("X"));
    ValidLabel1.SetAlignment(Label::Align::Center);
    ValidLabel1.SetTextColor(QColor(0xcc, 0x00, 0x00));
    ValidLabel1.Open = [this] { ValidLabel1_Open(); };
    // MaxButtonC1 starts at 370, 20 pixels past the marker's right edge at 350.
    makeButton(MaxButtonC1, this, "MaxButtonC1", 370, 245, 76, 20, inGroup(GroupBoxC1), QStringLiteral("Max"));
    MaxButtonC1.Action = [this] { MaxButtonC1_Action(); };
    MaxButtonC1.Open = [this] { MaxButtonC1_Open(); };
    makeField(EditFieldC11, this, "EditFieldC11", 370, 215, 40, 22, inGroup(GroupBoxC1), Hidden);
    makeCheckBox(CheckBoxC2, this, "CheckBoxC2", 90, 325, 80, 22, onPage(TabPanel1, kPartialShotPage),
                 QStringLiteral("Delay"));
    CheckBoxC2.Action = [this] { CheckBoxC2_Action(); };
    CheckBoxC2.Open = [this] { CheckBoxC2_Open(); };
    makeCheckBox(CheckBoxC1, this, "CheckBoxC1", 90, 300, 180, 20, onPage(TabPanel1, kPartialShotPage),
                 QStringLiteral("Show pointer"));
    CheckBoxC1.Action = [this] { CheckBoxC1_Action(); };
    CheckBoxC1.Open = [this] { CheckBoxC1_Open(); };
    // The delay entry, 200 to 240; the arrows follow at 245 and end at 258, and "seconds" starts
    // at 265.
    makeField(EditFieldC3a, this, "EditFieldC3a", 200, 325, 40, 22, onPage(TabPanel1, kPartialShotPage),
              Focus | Centred);
    EditFieldC3a.SelChange = [this] { EditFieldC3a_SelChange(); };
    makeLabel(LabelC10, this, "LabelC10", 265, 325, 60, 22, onPage(TabPanel1, kPartialShotPage),
              QStringLiteral("seconds"));
    makeArrows(UpDownArrows1, this, "UpDownArrows1", 245, 325, 13, 22, onPage(TabPanel1, kPartialShotPage));
    // Both arrow events are wired, each to its own handler.
    UpDownArrows1.Down = [this] { UpDownArrows1_Down(); };
    UpDownArrows1.Up = [this] { UpDownArrows1_Up(); };
    makeCheckBox(CheckBoxC3, this, "CheckBoxC3", 90, 350, 180, 20, onPage(TabPanel1, kPartialShotPage),
                 QStringLiteral("Show screenshot"));
    CheckBoxC3.Action = [this] { CheckBoxC3_Action(); };
    CheckBoxC3.Open = [this] { CheckBoxC3_Open(); };
    makeCheckBox(CheckBoxC4, this, "CheckBoxC4", 350, 300, 180, 22, onPage(TabPanel1, kPartialShotPage),
                 QStringLiteral("Play audio when done"));
    CheckBoxC4.Action = [this] { CheckBoxC4_Action(); };
    CheckBoxC4.Open = [this] { CheckBoxC4_Open(); };
    // Only Action is wired here, with no Open handler, unlike the other check boxes on this page.
    makeCheckBox(CheckBoxC6, this, "CheckBoxC6", 350, 325, 180, 22, onPage(TabPanel1, kPartialShotPage),
                 QStringLiteral("Auto number"));
    CheckBoxC6.Action = [this] { CheckBoxC6_Action(); };
    // 58: the Folder shot tab's "Auto number".
    makeCheckBox(CheckBoxB4, this, "CheckBoxB4", 90, 300, 180, 22, onPage(TabPanel1, kFolderShotPage),
                 QStringLiteral("Auto number"));
    // Placed on the Folder shot page at top 300, below "Show screenshot" at 250 and "Play audio
    // when done" at 275.
    CheckBoxB4.Action = [this] { CheckBoxB4_Action(); };
}

void WindowP::_CreateControls2()
{
    // 59
    makeField(EditFieldB4, this, "EditFieldB4", 270, 300, 40, 22, onPage(TabPanel1, kFolderShotPage), Hidden);
    // 60, 61: the application folder's buttons (System files tab).
    makeButton(ShowButtonD1, this, "ShowButtonD1", 70, 150, 76, 20, onPage(TabPanel1, kSystemFilesPage),
               QStringLiteral("Show"), QStringLiteral("Click to show the application folder"), DefaultSize);
    ShowButtonD1.Action = [this] { ShowButtonD1_Action(); };
    // Unlike ShowButtonD1 beside it, this button has no DefaultSize note, so it takes the 12-point
    // size.
    makeButton(OpenButtonD1, this, "OpenButtonD1", 160, 150, 76, 20, onPage(TabPanel1, kSystemFilesPage),
               QStringLiteral("Open"), QStringLiteral("Click to open the application folder"));
    OpenButtonD1.Action = [this] { OpenButtonD1_Action(); };
    // 62 to 84: the Quick shot tab.
    makeGroup(GroupBoxD1, this, "GroupBoxD1", 70, 90, 540, 140, onPage(TabPanel1, kQuickShotPage),
              QStringLiteral("Screenshot settings"));
    makeLabel(LabelD1, this, "LabelD1", 90, 125, 110, 22, inGroup(GroupBoxD1), QStringLiteral("Destination: "));
    makeField(DestFieldD1, this, "DestFieldD1", 200, 125, 380, 22, inGroup(GroupBoxD1), Disabled);
    makeButton(SelectButtonD1, this, "SelectButtonD1", 509, 155, 76, 20, inGroup(GroupBoxD1), QStringLiteral("Select"),
               kDestinationTag);
    SelectButtonD1.Action = [this] { SelectButtonD1_Action(); };
    makeLabel(LabelD3, this, "LabelD3", 90, 185, 90, 20, inGroup(GroupBoxD1), QStringLiteral("Format: "));
    // The same capture format rows as PopupMenuB1 on the Folder shot page.
    makePopup(PopupMenuD1, this, "PopupMenuD1", 200, 185, 150, 20, inGroup(GroupBoxD1), kCaptureFormats);
    PopupMenuD1.Change = [this] { PopupMenuD1_Change(); };
    makeField(EditFieldD1, this, "EditFieldD1", 370, 185, 40, 22, inGroup(GroupBoxD1), Hidden);
    makeLabel(LabelD2, this, "LabelD2", 90, 155, 110, 20, inGroup(GroupBoxD1), QStringLiteral("Picture name: "));
    makeField(PictFieldD1, this, "PictFieldD1", 200, 155, 110, 22, inGroup(GroupBoxD1), Focus);
    // The Quick shot page's own timer, firing four times a second like TimerB1 and TimerC1.
    makeTimer(TimerD1, this, "TimerD1", 250);
    TimerD1.Action = [this] { TimerD1_Action(); };
    makeCheckBox(CheckBoxD4, this, "CheckBoxD4", 350, 245, 180, 22, onPage(TabPanel1, kQuickShotPage),
                 QStringLiteral("Play audio when done"));
    CheckBoxD4.Action = [this] { CheckBoxD4_Action(); };
    CheckBoxD4.Open = [this] { CheckBoxD4_Open(); };
    makeCheckBox(CheckBoxD1, this, "CheckBoxD1", 90, 245, 180, 20, onPage(TabPanel1, kQuickShotPage),
                 QStringLiteral("Show pointer"));
    CheckBoxD1.Action = [this] { CheckBoxD1_Action(); };
    CheckBoxD1.Open = [this] { CheckBoxD1_Open(); };
    makeCheckBox(CheckBoxD2, this, "CheckBoxD2", 90, 270, 80, 22, onPage(TabPanel1, kQuickShotPage),
                 QStringLiteral("Delay"));
    CheckBoxD2.Action = [this] { CheckBoxD2_Action(); };
    CheckBoxD2.Open = [this] { CheckBoxD2_Open(); };
    makeField(EditFieldD3a, this, "EditFieldD3a", 200, 270, 40, 22, onPage(TabPanel1, kQuickShotPage),
              Focus | Centred);
    // A centred tab stop like EditFieldC3a, with its own selection-change handler.
    EditFieldD3a.SelChange = [this] { EditFieldD3a_SelChange(); };
    makeArrows(UpDownArrowsD1, this, "UpDownArrowsD1", 245, 270, 13, 22, onPage(TabPanel1, kQuickShotPage));
    UpDownArrowsD1.Down = [this] { UpDownArrowsD1_Down(); };
    UpDownArrowsD1.Up = [this] { UpDownArrowsD1_Up(); };
    makeLabel(LabelD10, this, "LabelD10", 265, 270, 60, 22, onPage(TabPanel1, kQuickShotPage),
              QStringLiteral("seconds"));
    makeCheckBox(CheckBoxD6, this, "CheckBoxD6", 350, 270, 180, 22, onPage(TabPanel1, kQuickShotPage),
                 QStringLiteral("Auto number"));
    CheckBoxD6.Action = [this] { CheckBoxD6_Action(); };
    makeCheckBox(CheckBoxD3, this, "CheckBoxD3", 90, 295, 180, 20, onPage(TabPanel1, kQuickShotPage),
                 QStringLiteral("Show screenshot"));
    CheckBoxD3.Action = [this] { CheckBoxD3_Action(); };
    CheckBoxD3.Open = [this] { CheckBoxD3_Open(); };
    // Five hidden fields at left 570, with tops from 245 to 345 in steps of 25, none shown and
    // none a tab stop.
    makeField(EditFieldD6, this, "EditFieldD6", 570, 345, 40, 22, onPage(TabPanel1, kQuickShotPage), Hidden);
    makeField(EditFieldD4, this, "EditFieldD4", 570, 295, 40, 22, onPage(TabPanel1, kQuickShotPage), Hidden);
    makeField(EditFieldD2, this, "EditFieldD2", 570, 245, 40, 22, onPage(TabPanel1, kQuickShotPage), Hidden);
    makeField(EditFieldD3, this, "EditFieldD3", 570, 270, 40, 22, onPage(TabPanel1, kQuickShotPage), Hidden);
    makeField(EditFieldD5, this, "EditFieldD5", 570, 320, 40, 22, onPage(TabPanel1, kQuickShotPage), Hidden);
    // 85 to 88: the default open folder (Settings tab).
    makeGroup(GroupBoxA1, this, "GroupBoxA1", 255, 90, 350, 115, onPage(TabPanel1, kSettingsPage),
              QStringLiteral("Default open folder"));
    // Disabled with the framework's text size; the location is shown here but not typed.
    makeField(DefaultFieldA1, this, "DefaultFieldA1", 345, 130, 240, 22, inGroup(GroupBoxA1), Disabled | DefaultSize);
    makeLabel(StaticText7, this, "StaticText7", 273, 130, 70, 22, inGroup(GroupBoxA1), QStringLiteral("Location:"),
              DefaultSize);
    // Captioned "Show", while SetButtonA1 beside it at 345 reads "Select".
    makeButton(OpenButtonA1, this, "OpenButtonA1", 435, 160, 76, 20, inGroup(GroupBoxA1), QStringLiteral("Show"),
               QStringLiteral("Click to open the specified default open folder"), DefaultSize);
    OpenButtonA1.Action = [this] { OpenButtonA1_Action(); };
}

// The last pass places SetButtonA1 in GroupBoxA1, which pass 2 makes, then the window-level
// controls.
void WindowP::_CreateControls3()
{
    // 89, 90
    makeButton(SetButtonA1, this, "SetButtonA1", 345, 160, 76, 20, inGroup(GroupBoxA1), QStringLiteral("Select"),
               QStringLiteral("Click to select a default open folder"), DefaultSize);
    SetButtonA1.Action = [this] { SetButtonA1_Action(); };
    makeCheckBox(CheckBoxA3, this, "CheckBoxA3", 70, 115, 180, 22, onPage(TabPanel1, kSettingsPage),
                 QStringLiteral("Confirm picture removal"));
    CheckBoxA3.Action = [this] { CheckBoxA3_Action(); };
    CheckBoxA3.Open = [this] { CheckBoxA3_Open(); };
    // 91 to 93: Auto-select (Quick shot tab); its rows come when the window opens.
    makeLabel(LabelD11, this, "LabelD11", 90, 330, 100, 20, onPage(TabPanel1, kQuickShotPage),
              QStringLiteral("Auto-select"), Underlined);
    // An empty list, so makePopup adds no rows and leaves the index unset.
    makePopup(PopupMenuD2, this, "PopupMenuD2", 90, 355, 150, 20, onPage(TabPanel1, kQuickShotPage), {});
    PopupMenuD2.Change = [this] { PopupMenuD2_Change(); };
    makeField(EditFieldD7, this, "EditFieldD7", 265, 355, 40, 22, onPage(TabPanel1, kQuickShotPage), Hidden);
    // 94 to 102: the Close button, mirrors outside the window's edges, Timer1.
    makeButton(CloseButton1, this, "CloseButton1", 302, 430, 76, 20, onWindow, QStringLiteral("Close"));
    // onWindow: the Close button sits below the tab panel, whose bottom is at 400, centred at 302
    // to 378 in the 680-wide window.
    CloseButton1.Action = [this] { CloseButton1_Action(); };
    // Left 720 lies past the window's 680-pixel width, and EditFieldA2 at left -35, 30 wide, ends
    // at -5, before its left edge.
    makeField(EditFieldC5, this, "EditFieldC5", 720, 375, 40, 22, onWindow, Hidden);
    makeField(EditFieldC3, this, "EditFieldC3", 720, 325, 40, 22, onWindow, Hidden);
    makeField(EditFieldC2, this, "EditFieldC2", 720, 300, 40, 22, onWindow, Hidden);
    makeField(EditFieldC4, this, "EditFieldC4", 720, 350, 40, 22, onWindow, Hidden);
    // Twice a second, half the rate of the per-page timers.
    makeTimer(Timer1, this, "Timer1", 500);
    Timer1.Action = [this] { Timer1_Action(); };
    makeField(EditFieldC6, this, "EditFieldC6", 720, 400, 40, 22, onWindow, Hidden);
    makeField(EditFieldA2, this, "EditFieldA2", -35, 90, 30, 22, onWindow, Hidden);
    makeField(EditFieldA3, this, "EditFieldA3", -35, 115, 30, 22, onWindow, Hidden);
}

// Each accessor looks its item up by name on every call.
MenuItem& WindowP::HelpMenu() const { return MenuItemNamed(QStringLiteral("HelpMenu")); }
MenuItem& WindowP::HelpPrefs() const { return MenuItemNamed(QStringLiteral("HelpPrefs")); }
MenuItem& WindowP::FileMenu() const { return MenuItemNamed(QStringLiteral("FileMenu")); }
MenuItem& WindowP::FileNew() const { return MenuItemNamed(QStringLiteral("FileNew")); }
MenuItem& WindowP::FileQuit() const { return MenuItemNamed(QStringLiteral("FileQuit")); }

// Turns off all five items returned by the accessors above, on every call.
void WindowP::Event_EnableMenuItems()
{
    // While the Preferences window is in front, Help and File are out of
    // reach as wholes, with the Preferences and Quit items.
    HelpMenu().SetEnabled(false);
    HelpPrefs().SetEnabled(false);
    FileMenu().SetEnabled(false);
    FileNew().SetEnabled(false);
    FileQuit().SetEnabled(false);
}
