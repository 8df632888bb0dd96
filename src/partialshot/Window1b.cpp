// Window1b: the layout, the opening and closing, the menus, the format
// choice and the Select button.
#include "partialshot/Window1b.h"

#include "capture/CaptureDesign.h"
#include "capture/CaptureWindow.h"
#include "capture/FieldChecks.h"
#include "framework/Text.h"
#include "partialshot/ExportFormatTable.h"
#include "preferences/WindowP.h"

namespace {

// Text size of the corner pop-up.
const int kTextSize = 12;

// The format radio buttons, by row: place and help tag (each 60 wide).
struct RadioDesign {
    // Window coordinates; the rows fall in two columns, at 60 and at 170.
    int left;
    int top;
    // nullptr on four of the six rows.
    const char* helpTag;
};
// Entry i places radio button i, so its order must follow ExportFormatTable: BMP, JPEG and PNG in
// the left column, PSD, SGI and TGA in the right, rows 25 apart.
const RadioDesign kRadios[6] = {
    { 60, 50, "Microsoft BMP" },
    { 60, 75, nullptr },
    { 60, 100, nullptr },
    { 170, 50, "It's the standard graphic format for Adobe Photoshop" },
    { 170, 75, nullptr },
    { 170, 100, nullptr },
};

} // namespace

// Both control groups must exist before SetTabOrder, which is handed their addresses.
Window1b::Window1b()
{
    SetUpCaptureWindow(*this, 290, 670);
    _CreateControls0();
    _CreateControls1();
    // Only the two dimensions, the delay and Select take the focus, in this
    // order.
    SetTabOrder({ &DimField1a, &DimField1b, &EditField2a, &SelectButton1 });
}

Window1b::~Window1b() = default;

void Window1b::_CreateControls0()
{
    MakeStartButton(OkayButton1, this, 630);
    OkayButton1.Action = [this] { OkayButton1_Action(); };

    MakeMarker(ValidLabel1, this, "ValidLabel1", 20, 205);
    ValidLabel1.Open = [this] { ValidLabel1_Open(); };

    MakeTimer(Timer1, this, "Timer1", 250);
    Timer1.Action = [this] { Timer1_Action(); };

    MakeFormatGroup(GroupBox1, this);

    const ExportFormatRows& formats = ExportFormatTable();
    // One radio is appended per table row in index order, so RadioButton1[i] always matches
    // ExportFormatTable()[i]; i is captured by value so that each action reports its own row.
    for (int i = 0; i < int(formats.size()); ++i) {
        const RadioDesign& design = kRadios[i];
        RadioButton& radio = RadioButton1.Append();
        MakeFormatRadio(radio, this, GroupBox1, design.left, design.top, 60, formats[size_t(i)].caption,
                        design.helpTag);
        radio.Action = [this, i] { RadioButton1_Action(i); };
    }

    MakeHeading(Label1, this, "Label1", 20, 155, "Destination");

    MakeDestinationField(DestField1, this, 180);
    MakeSelectButton(SelectButton1, this, 180);
    SelectButton1.Action = [this] { SelectButton1_Action(); };

    MakeHiddenField(FileField1, this, "FileField1", 187, 143);

    MakeCheckBox(CheckBox1, this, "CheckBox1", 20, 485, 160, "Show pointer");
    CheckBox1.Open = [this] { CheckBox1_Open(); };
    CheckBox1.Action = [this] { CheckBox1_Action(); };
    MakeCheckBox(CheckBox2, this, "CheckBox2", 20, 510, 80, "Delay");
    CheckBox2.Open = [this] { CheckBox2_Open(); };
    MakeCheckBox(CheckBox3, this, "CheckBox3", 20, 535, 160, "Show screenshot");
    CheckBox3.Open = [this] { CheckBox3_Open(); };

    MakeLabel(Label10, this, "Label10", 195, 510, 60, 22, "seconds", Label::Align::Left);

    UpDownArrows1.Create(this, QStringLiteral("UpDownArrows1"), 175, 510, 13, 22);
    UpDownArrows1.Down = [this] { UpDownArrows1_Down(); };
    UpDownArrows1.Up = [this] { UpDownArrows1_Up(); };

    MakeNumberField(EditField2a, this, "EditField2a", 130, 510, 40);
    EditField2a.SelChange = [this] { EditField2a_SelChange(); };

    MakeHeading(Label2, this, "Label2", 20, 230, "Position");

    PopupMenu1.Create(this, QStringLiteral("PopupMenu1"), 20, 255, 150, 20);
    PopupMenu1.SetTextSize(kTextSize);
    PopupMenu1.SetTabStop(false);
    // Row 0 is a placeholder, so rows 1 to 4 are the corner numbers CornerCut takes, from 1
    // top-left to 4 bottom-right.
    for (const char* item : { "- Choose one -", "Top-left", "Top-right", "Bottom-left", "Bottom-right" })
        PopupMenu1.AddRow(QString::fromLatin1(item));
    PopupMenu1.SetListIndex(0);
    PopupMenu1.Change = [this] { PopupMenu1_Change(); };

    Canvas1.Create(this, QStringLiteral("Canvas1"), 49, 285, 192, 120);
    Canvas1.SetTabStop(false);

    MakeHeading(Label3, this, "Label3", 20, 420, "Dimensions");

    MakeMarker(ValidLabel2, this, "ValidLabel2", 150, 445);
    ValidLabel2.Open = [this] { ValidLabel2_Open(); };

    MakeNumberField(DimField1b, this, "DimField1b", 95, 445, 50);
    DimField1b.SelChange = [this] { DimField1b_SelChange(); };

    MakeLabel(LabelC5a, this, "LabelC5a", 75, 445, 20, 20, "x", Label::Align::Center);

    MakeNumberField(DimField1a, this, "DimField1a", 20, 445, 50);
    DimField1a.SelChange = [this] { DimField1a_SelChange(); };

    MakeTimer(Timer2, this, "Timer2", 250);
    Timer2.Action = [this] { Timer2_Action(); };

    MakeMarker(ValidLabel3, this, "ValidLabel3", 255, 510);
    ValidLabel3.Open = [this] { ValidLabel3_Open(); };
}

void Window1b::_CreateControls1()
{
    MakeCheckBox(CheckBox4, this, "CheckBox4", 20, 560, 160, "Play audio when done");
    CheckBox4.Open = [this] { CheckBox4_Open(); };

    MakeMarker(ValidLabel5, this, "ValidLabel5", 40, 205);
    ValidLabel5.Open = [this] { ValidLabel5_Open(); };

    MakeCheckBox(CheckBox5, this, "CheckBox5", 20, 585, 160, "Auto number");

    MakeHiddenField(FileField0, this, "FileField0", 100, 143);

    MakeTimer(Timer3, this, "Timer3", 500);
    Timer3.Action = [this] { Timer3_Action(); };
}

void Window1b::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

// ---- Opening and closing ---------------------------------------------------

void Window1b::Event_Open()
{
    WindowP& prefs = WindowP::instance();
    OpenCaptureWindow(*this, QStringLiteral("Partial shot"));

    // The stored format's radio button; its action records the format's
    // extension (MyFormat) while the fields are still empty.
    const int format = ExportFormatIndex(prefs.EditFieldC10.Text());
    RadioButton1[format].SetValue(true);

    // The destination, the default target and its names.
    const FolderItemPtr target = form.OpenDestination(prefs.DestFieldC1.Text(), prefs.PictFieldC1.Text(),
                                                      ExportFormatTable()[size_t(format)].extension);
    SetMarker(ValidLabel1, form.DestinationFound());
    form.SetTarget(target);

    // Each check box is paired with the Preferences field that holds its default, and the delay
    // field is given EditFieldC3a's text; the text that comes back becomes the pointer option kept
    // in TheCursor.
    TheCursor = OpenFullScreenOptions({ { { &CheckBox1, &prefs.EditFieldC2 },
                                          { &CheckBox2, &prefs.EditFieldC3 },
                                          { &CheckBox3, &prefs.EditFieldC4 },
                                          { &CheckBox4, &prefs.EditFieldC5 },
                                          { &CheckBox5, &prefs.EditFieldC6 } } },
                                        EditField2a, prefs.EditFieldC3a.Text());

    // Setting the corner shows its picture.
    const QString corner = prefs.EditFieldC11.Text();
    // An empty or "0" stored corner selects row 1 (Top-left); any other text is used by its
    // numeric value, so "3" selects Bottom-left.
    PopupMenu1.SetListIndex(corner.isEmpty() || corner == QLatin1String("0") ? 1 : RealToInteger(Val(corner)));

    // Width and height start from the Preferences fields of the same names.
    DimField1a.SetText(prefs.DimField1a.Text());
    DimField1b.SetText(prefs.DimField1b.Text());
}

void Window1b::Event_EnableMenuItems()
{
    EnableCaptureWindowMenuItems(*this);
}

void Window1b::Event_Close()
{
    HandBackAndClose(*this);
}

// Takes the same hand-back path as the close box, then answers false like the main window's menu
// handlers.
bool Window1b::_FileClose_Action()
{
    HandBackAndClose(*this);
    return false;
}

bool Window1b::Event_KeyDown(const QString& key)
{
    return PushStartOnReturn(key, OkayButton1);
}

// ---- Format and target ----------------------------------------------------

void Window1b::RadioButton1_Action(int index)
{
    // The chosen row's extension goes to the form; for example, the TGA radio (index 5) passes
    // ".tga".
    form.ChooseFormat(ExportFormatTable()[size_t(index)].extension);
}

void Window1b::SelectButton1_Action()
{
    const int format = SelectedFormat();
    // With no radio on, SelectedFormat gives -1, so the PNG row's filter is used and the table is
    // never indexed with -1.
    form.SelectTarget(ExportFormatTable()[size_t(format < 0 ? kExportFormatFallback : format)].filter);
}

// Searches the radios in index order and returns the first one that is on.
int Window1b::SelectedFormat() const { return IndexOfOn(RadioButton1); }
