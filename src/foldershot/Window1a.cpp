/*
 * Builds the Folder shot window's controls, wires each control's event to its member handler, and
 * on opening fills them from the WindowP settings. A format radio's action hands its row to
 * ChooseCaptureFormat together with m_pictFormat and m_form. Start then takes the target file from
 * m_form and runs screencapture with m_pictFormat and that path. Timer1 and Timer2 keep the red X
 * markers, Start's enabled state and the Auto number help tag current. The Open handlers only set
 * help tags.
 */
#include "foldershot/Window1a.h"

#include "capture/CaptureDesign.h"
#include "capture/CaptureFormatChoice.h"
#include "capture/CaptureFormatTable.h"
#include "capture/CaptureRun.h"
#include "capture/CaptureWindow.h"
#include "capture/FieldChecks.h"
#include "capture/HelpTags.h"
#include "core/App.h"
#include "framework/Dialogs.h"
#include "preferences/WindowP.h"

namespace {

// The format radio buttons' help tags, by row.
const char* const kRadioHelpTags[9] = {
    "Microsoft BMP", nullptr, nullptr,
    nullptr, "OpenEXR is an open graphic format that supports both lossless and lossy compression", nullptr,
    nullptr, "It's the standard graphic format for Adobe Photoshop", nullptr,
};

}

Window1a::Window1a()
{
    SetUpCaptureWindow(*this, 290, 380);
    _CreateControls0();
}

Window1a::~Window1a() = default;

void Window1a::_CreateControls0()
{
    MakeStartButton(OkayButton1, this, 340);
    OkayButton1.Action = [this] { OkayButton1_Action(); };

    MakeMarker(ValidLabel1, this, "ValidLabel1", 20, 210);
    ValidLabel1.Open = [this] { ValidLabel1_Open(); };

    MakeTimer(Timer1, this, "Timer1", 250);
    Timer1.Action = [this] { Timer1_Action(); };

    MakeFormatGroup(GroupBox1, this);

    // The loop count must match kRadioHelpTags' nine entries, since i indexes that array and names
    // the format row. Each lambda captures i by value, so every radio reports its own row.
    for (int i = 0; i < 9; ++i) {
        RadioButton& radio = RadioButton1.Append();
        MakeCaptureFormatRadio(radio, this, GroupBox1, i, kRadioHelpTags[i]);
        radio.Action = [this, i] { RadioButton1_Action(i); };
    }

    MakeHeading(Label1, this, "Label1", 20, 160, "Destination");

    MakeDestinationField(DestField1, this, 185);
    MakeSelectButton(SelectButton1, this, 185);
    SelectButton1.Action = [this] { SelectButton1_Action(); };

    MakeHiddenField(FileField1, this, "FileField1", 187, 143);

    MakeCheckBox(CheckBox1, this, "CheckBox1", 20, 245, 160, "Show screenshot");
    CheckBox1.Open = [this] { CheckBox1_Open(); };
    MakeCheckBox(CheckBox2, this, "CheckBox2", 20, 270, 160, "Play audio when done");
    CheckBox2.Open = [this] { CheckBox2_Open(); };

    MakeMarker(ValidLabel2, this, "ValidLabel2", 40, 210);
    ValidLabel2.Open = [this] { ValidLabel2_Open(); };

    MakeHiddenField(FileField0, this, "FileField0", 105, 143);

    MakeCheckBox(CheckBox3, this, "CheckBox3", 20, 295, 160, "Auto number");

    MakeTimer(Timer2, this, "Timer2", 500);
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
    // The row indexes both RadioButton1 and CaptureFormatTable, so this relies on
    // CaptureFormatIndex answering a row from 0 to 8 for any stored text.
    const int row = CaptureFormatIndex(settings.EditFieldB1.Text());
    RadioButton1[row].SetValue(true);

    const FolderItemPtr target = m_form.OpenDestination(settings.DestFieldB1.Text(), settings.PictFieldB1.Text(),
                                                        CaptureFormatTable()[size_t(row)].extension);
    // The marker is set here rather than left for Timer1, whose first check comes up to 250 ms
    // later.
    ValidLabel1.SetVisible(!m_form.DestinationFound());
    m_form.SetTarget(target);

    SwitchOnStoredSwitches({
        { &CheckBox1, &settings.EditFieldB2 },
        { &CheckBox2, &settings.EditFieldB3 },
        { &CheckBox3, &settings.EditFieldB4 },
    });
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
    // Auto number is read at the moment Start is pressed, so toggling it needs no other update
    // before a capture.
    const FolderItemPtr target = m_form.Target(CheckBox3.Value());
    if (!target) {
        // No file to write to (the picture name cannot name a file): no
        // capture.
        Beep();
        return;
    }

    // The path goes in as one quoted word; the type option is the
    // table's own text.
    const CaptureResult result =
        RunCaptureCommand(QStringLiteral("screencapture -i -o -W ") + m_pictFormat + u' ' + target->ShellPath());
    // A cancelled or failed capture is not passed off as done: no sound, no
    // reveal of an older file of that name.
    if (!CaptureWritten(result, target))
        return;

    // Audio and display options come first, then the destination folder and the file just written.
    FinishCapture(CheckBox2.Value(), CheckBox1.Value(), m_form.Dest1, target);
}

void Window1a::RadioButton1_Action(int index) { ChooseCaptureFormat(index, m_pictFormat, m_form); }

void Window1a::SelectButton1_Action() { SelectCaptureTarget(RadioButton1, m_form); }

void Window1a::Timer1_Action()
{
    const bool destination = m_form.DestinationFound();
    SetMarker(ValidLabel1, destination,
              App::instance().AppTitle + QStringLiteral(" cannot access the destination folder/volume"));
    // The extension check runs in its own statement, so ValidLabel2 is updated even while the
    // destination check fails; a combined && would skip it.
    const bool extension = CheckExtension(m_form, ValidLabel2);
    // For example, a found folder with a mismatched extension gives true && false, and Start stays
    // disabled.
    OkayButton1.SetEnabled(destination && extension);
}

void Window1a::Timer2_Action()
{
    // The tag is rebuilt from the hidden file name on each tick, so it follows a new choice from
    // the save dialog within 500 ms.
    CheckBox3.SetHelpTag(AutoNumberHelpTag(FileField1.Text()));
}

void Window1a::ValidLabel1_Open() { ValidLabel1.SetHelpTag(MarkerOpeningHelpTag()); }
void Window1a::ValidLabel2_Open() { ValidLabel2.SetHelpTag(MarkerOpeningHelpTag()); }
void Window1a::CheckBox1_Open() { CheckBox1.SetHelpTag(ShowScreenshotHelpTag()); }
void Window1a::CheckBox2_Open() { CheckBox2.SetHelpTag(PlayAudioHelpTag()); }
