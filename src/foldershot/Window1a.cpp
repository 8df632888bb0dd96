#include "foldershot/Window1a.h"

#include <QColor>

#include "capture/CaptureFormatTable.h"
#include "capture/CaptureRun.h"
#include "capture/CaptureWindow.h"
#include "capture/FieldChecks.h"
#include "capture/HelpTags.h"
#include "core/App.h"
#include "framework/Dialogs.h"
#include "preferences/WindowP.h"

namespace {

const int kTextSize = 12;
const int kMarkerTextSize = 10;

// The format radio buttons, by row: place, width and help tag.
struct RadioDesign {
    int left;
    int top;
    int width;
    const char* helpTag;
};
const RadioDesign kRadios[9] = {
    { 40, 50, 55, "Microsoft BMP" },
    { 40, 75, 55, nullptr },
    { 40, 100, 55, nullptr },
    { 100, 50, 90, nullptr },
    { 100, 75, 90, "OpenEXR is an open graphic format that supports both lossless and lossy compression" },
    { 100, 100, 90, nullptr },
    { 200, 50, 55, nullptr },
    { 200, 75, 55, "It's the standard graphic format for Adobe Photoshop" },
    { 200, 100, 55, nullptr },
};

void makeMarker(Label& marker, Window* window, const char* name, int left)
{
    marker.Create(window, QString::fromLatin1(name), left, 210, 20, 22);
    marker.SetTextSize(kMarkerTextSize);
    marker.SetTabStop(false);
    marker.SetVisible(false);
    marker.SetText(QStringLiteral("X"));
    marker.SetAlignment(Label::Align::Center);
    marker.SetTextColor(QColor(0xcc, 0x00, 0x00));
}

void makeCheckBox(CheckBox& box, Window* window, const char* name, int top, const char* caption)
{
    box.Create(window, QString::fromLatin1(name), 20, top, 160, 20);
    box.SetTextSize(kTextSize);
    box.SetTabStop(false);
    box.SetCaption(QString::fromLatin1(caption));
}

void makeHiddenField(TextField& field, Window* window, const char* name, int left)
{
    field.Create(window, QString::fromLatin1(name), left, 143, 80, 22);
    field.SetTextSize(kTextSize);
    field.SetTabStop(false);
    field.SetVisible(false);
}

void makeTimer(Timer& timer, Window* window, const char* name, int period)
{
    timer.Create(window, QString::fromLatin1(name));
    timer.SetMode(Timer::ModeMultiple);
    timer.SetPeriod(period);
}

}

Window1a::Window1a()
{
    SetUpCaptureWindow(*this, 290, 380);
    _CreateControls0();
}

Window1a::~Window1a() = default;

void Window1a::_CreateControls0()
{
    OkayButton1.Create(this, QStringLiteral("OkayButton1"), 107, 340, 76, 20);
    OkayButton1.SetTextSize(kTextSize);
    OkayButton1.SetTabStop(false);
    OkayButton1.SetEnabled(false);
    OkayButton1.SetCaption(QStringLiteral("Start"));
    OkayButton1.Action = [this] { OkayButton1_Action(); };

    makeMarker(ValidLabel1, this, "ValidLabel1", 20);
    ValidLabel1.Open = [this] { ValidLabel1_Open(); };

    makeTimer(Timer1, this, "Timer1", 250);
    Timer1.Action = [this] { Timer1_Action(); };

    GroupBox1.Create(this, QStringLiteral("GroupBox1"), 20, 20, 250, 120);
    GroupBox1.SetTextSize(kTextSize);
    GroupBox1.SetTabStop(false);
    GroupBox1.SetCaption(QStringLiteral("Screenshot format"));

    const CaptureFormatRows& formats = CaptureFormatTable();
    for (int i = 0; i < 9; ++i) {
        const RadioDesign& design = kRadios[i];
        RadioButton& radio = RadioButton1.Append();
        radio.Create(this, QStringLiteral("RadioButton1"), design.left, design.top, design.width, 20);
        radio.SetTextSize(kTextSize);
        radio.SetContainer(&GroupBox1);
        radio.SetTabStop(false);
        radio.SetCaption(formats[size_t(i)].caption);
        if (design.helpTag)
            radio.SetHelpTag(QString::fromLatin1(design.helpTag));
        radio.Action = [this, i] { RadioButton1_Action(i); };
    }

    Label1.Create(this, QStringLiteral("Label1"), 20, 160, 100, 20);
    Label1.SetTextSize(kTextSize);
    Label1.SetTabStop(false);
    Label1.SetUnderline(true);
    Label1.SetText(QStringLiteral("Destination"));

    DestField1.Create(this, QStringLiteral("DestField1"), 20, 185, 170, 22);
    DestField1.SetTextSize(kTextSize);
    DestField1.SetTabStop(false);
    DestField1.SetEnabled(false);

    SelectButton1.Create(this, QStringLiteral("SelectButton1"), 200, 185, 70, 20);
    SelectButton1.SetTextSize(kTextSize);
    SelectButton1.SetCaption(QStringLiteral("Select"));
    SelectButton1.Action = [this] { SelectButton1_Action(); };

    makeHiddenField(FileField1, this, "FileField1", 187);

    makeCheckBox(CheckBox1, this, "CheckBox1", 245, "Show screenshot");
    CheckBox1.Open = [this] { CheckBox1_Open(); };
    makeCheckBox(CheckBox2, this, "CheckBox2", 270, "Play audio when done");
    CheckBox2.Open = [this] { CheckBox2_Open(); };

    makeMarker(ValidLabel2, this, "ValidLabel2", 40);
    ValidLabel2.Open = [this] { ValidLabel2_Open(); };

    makeHiddenField(FileField0, this, "FileField0", 105);

    makeCheckBox(CheckBox3, this, "CheckBox3", 295, "Auto number");

    makeTimer(Timer2, this, "Timer2", 500);
    Timer2.Action = [this] { Timer2_Action(); };
}

void Window1a::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

void Window1a::Event_Open()
{
    OpenCaptureWindow(*this, QStringLiteral("Folder shot"));

    // The stored format; its radio's action records the type option and
    // the extension at once.
    WindowP& settings = WindowP::instance();
    const int row = CaptureFormatIndex(settings.EditFieldB1.Text());
    RadioButton1[row].SetValue(true);

    const FolderItemPtr target = m_form.OpenDestination(settings.DestFieldB1.Text(), settings.PictFieldB1.Text(),
                                                        CaptureFormatTable()[size_t(row)].extension);
    ValidLabel1.SetVisible(!m_form.DestinationFound());
    m_form.SetTarget(target);

    if (settings.EditFieldB2.Text() == QStringLiteral("1"))
        CheckBox1.SetValue(true);
    if (settings.EditFieldB3.Text() == QStringLiteral("1"))
        CheckBox2.SetValue(true);
    if (settings.EditFieldB4.Text() == QStringLiteral("1"))
        CheckBox3.SetValue(true);
}

void Window1a::Event_EnableMenuItems()
{
    EnableCaptureWindowMenuItems(*this);
}

void Window1a::Event_Close()
{
    HandBackAndClose(*this);
}

bool Window1a::_FileClose_Action()
{
    HandBackAndClose(*this);
    return false;
}

bool Window1a::Event_KeyDown(const QString& key)
{
    return PushStartOnReturn(key, OkayButton1);
}

void Window1a::OkayButton1_Action()
{
    // Return pushes Start even while it is disabled, and a capture in
    // progress must not start another.
    CapturePass pass;
    if (!pass.Acquired())
        return;
    const FolderItemPtr target = m_form.Target(CheckBox3.Value());
    if (!target) {
        // No file to write to (the picture name cannot name a file): no
        // capture.
        Beep();
        return;
    }

    // The path goes in as one quoted word; the type option is the
    // table's own text.
    RunCaptureCommand(QStringLiteral("screencapture -i -o -W ") + m_pictFormat + u' ' + target->ShellPath());

    FinishCapture(CheckBox2.Value(), CheckBox1.Value(), m_form.Dest1, target);
}

void Window1a::RadioButton1_Action(int index)
{
    const CaptureFormat& row = CaptureFormatTable()[size_t(index)];
    m_pictFormat = row.typeOption;
    m_form.ChooseFormat(row.extension);
}

void Window1a::SelectButton1_Action()
{
    // The filter of the format that is on (one is, from the opening on).
    int on = kCaptureFormatFallback;
    for (int i = 0; i < RadioButton1.Count(); ++i) {
        if (RadioButton1[i].Value()) {
            on = i;
            break;
        }
    }
    m_form.SelectTarget(CaptureFormatTable()[size_t(on)].filter);
}

void Window1a::Timer1_Action()
{
    const bool destination = m_form.DestinationFound();
    SetMarker(ValidLabel1, destination,
              App::instance().AppTitle + QStringLiteral(" cannot access the destination folder/volume"));
    const bool extension = CheckExtension(m_form, ValidLabel2);
    OkayButton1.SetEnabled(destination && extension);
}

void Window1a::Timer2_Action()
{
    CheckBox3.SetHelpTag(AutoNumberHelpTag(FileField1.Text()));
}

void Window1a::ValidLabel1_Open() { ValidLabel1.SetHelpTag(MarkerOpeningHelpTag()); }
void Window1a::ValidLabel2_Open() { ValidLabel2.SetHelpTag(MarkerOpeningHelpTag()); }
void Window1a::CheckBox1_Open() { CheckBox1.SetHelpTag(ShowScreenshotHelpTag()); }
void Window1a::CheckBox2_Open() { CheckBox2.SetHelpTag(PlayAudioHelpTag()); }
