// WindowP: the field checks, the delay and dimension fields, the "Max"
// button and the run-time help tags.
#include "preferences/WindowP.h"

#include "framework/Screen.h"
#include "framework/Text.h"

#include "capture/FieldChecks.h"
#include "capture/HelpTags.h"
#include "core/App.h"
#include "preferences/DelayField.h"
#include "preferences/DimensionField.h"

// Static and shared by the three tab timers, so each tick applies it again: "shot.png" is emptied
// to "", while "shot" stays as typed.
void WindowP::ApplyPictureNameRule(TextField& field)
{
    // The capture windows add the extension themselves: a name holding "."
    // goes as a whole.
    if (field.Text().contains(u'.'))
        field.SetText(QString());
}

void WindowP::TimerB1_Action()
{
    ApplyPictureNameRule(PictFieldB1);
}

// Runs on each tick of the tab C timer, so a name, dimension or delay typed or pasted between
// ticks is checked again within one tick.
void WindowP::TimerC1_Action()
{
    ApplyPictureNameRule(PictFieldC1);

    // The warning label shows whenever DimensionsValid rejects the current width and height pair
    // and hides once it accepts them; below, a delay such as "05" or "0" becomes "1".
    ValidLabel1.SetVisible(!DimensionsValid(DimField1a.Text(), DimField1b.Text()));

    // The leading-zero correction of the delay.
    if (EditFieldC3a.Text().startsWith(u'0'))
        EditFieldC3a.SetText(QStringLiteral("1"));
}

void WindowP::TimerD1_Action()
{
    ApplyPictureNameRule(PictFieldD1);
}

// These handlers only route to the shared DimensionField and DelayField helpers; the tab C arrows
// drive EditFieldC3a and the tab D arrows EditFieldD3a, so swapping the field arguments would move
// the other tab's delay.
void WindowP::DimField1a_SelChange() { DimensionField::SelChange(DimField1a); }
void WindowP::DimField1b_SelChange() { DimensionField::SelChange(DimField1b); }
void WindowP::EditFieldC3a_SelChange() { DelayField::SelChange(EditFieldC3a); }
void WindowP::EditFieldD3a_SelChange() { DelayField::SelChange(EditFieldD3a); }
void WindowP::UpDownArrows1_Down() { DelayField::Down(EditFieldC3a); }
void WindowP::UpDownArrows1_Up() { DelayField::Up(EditFieldC3a); }
void WindowP::UpDownArrowsD1_Down() { DelayField::Down(EditFieldD3a); }
void WindowP::UpDownArrowsD1_Up() { DelayField::Up(EditFieldD3a); }

void WindowP::ValidLabel1_Open()
{
    ValidLabel1.SetHelpTag(QStringLiteral(
        "Both dimensions must be filled in, must not exceed the screen's width and height, and must not begin"
        " with 0"));
}

// Fills both dimension fields with the pixel size of screen 0 as decimal text, the same values
// CloseButton1_Action gives fields left empty.
void WindowP::MaxButtonC1_Action()
{
    const Screen screen(0);
    DimField1a.SetText(Str(screen.PixelWidth()));
    DimField1b.SetText(Str(screen.PixelHeight()));
}

void WindowP::MaxButtonC1_Open()
{
    MaxButtonC1.SetHelpTag(QStringLiteral("Click to set the maximal screen dimensions"));
}

// Help tags of the check boxes, given once when the window is built.
namespace {

// Built on each call from App::instance().AppTitle, unlike the fixed confirmation text below.
QString relaunchText()
{
    return QStringLiteral("If this checkbox is enabled, closing Preferences will automatically relaunch ")
        + App::instance().AppTitle + QStringLiteral(" to make sure that all new settings will reflected");
}

const QString kConfirmText = QStringLiteral(
    "If this checkbox is enabled, you will be prompted for confirmation before removing a desktop picture");

}

void WindowP::CheckBoxA2_Open() { CheckBoxA2.SetHelpTag(relaunchText()); }
void WindowP::CheckBoxB2_Open() { CheckBoxB2.SetHelpTag(PlayAudioHelpTag()); }
void WindowP::CheckBoxB1_Open() { CheckBoxB1.SetHelpTag(ShowScreenshotHelpTag()); }
void WindowP::CheckBoxC2_Open() { CheckBoxC2.SetHelpTag(DelayHelpTag()); }
void WindowP::CheckBoxC1_Open() { CheckBoxC1.SetHelpTag(ShowPointerHelpTag()); }
void WindowP::CheckBoxC3_Open() { CheckBoxC3.SetHelpTag(ShowScreenshotHelpTag()); }
void WindowP::CheckBoxC4_Open() { CheckBoxC4.SetHelpTag(PlayAudioHelpTag()); }
void WindowP::CheckBoxD4_Open() { CheckBoxD4.SetHelpTag(PlayAudioHelpTag()); }
void WindowP::CheckBoxD1_Open() { CheckBoxD1.SetHelpTag(ShowPointerHelpTag()); }
void WindowP::CheckBoxD2_Open() { CheckBoxD2.SetHelpTag(DelayHelpTag()); }
void WindowP::CheckBoxD3_Open() { CheckBoxD3.SetHelpTag(ShowScreenshotHelpTag()); }
void WindowP::CheckBoxA3_Open() { CheckBoxA3.SetHelpTag(kConfirmText); }

// Quotes the name before handing it to AutoNumberHelpTag: "shot" is passed as "'shot'", and an
// empty field as "''".
QString WindowP::AutoNumberHelpText(const QString& pictureName)
{
    return AutoNumberHelpTag(u'\'' + pictureName + u'\'');
}

// Runs on each tick of Timer1, so the three tags follow the names as they are typed instead of
// keeping the text they had when the window was built.
void WindowP::Timer1_Action()
{
    // The "Auto number" tags name the picture name now typed on their tab.
    CheckBoxB4.SetHelpTag(AutoNumberHelpText(PictFieldB1.Text()));
    CheckBoxC6.SetHelpTag(AutoNumberHelpText(PictFieldC1.Text()));
    CheckBoxD6.SetHelpTag(AutoNumberHelpText(PictFieldD1.Text()));
}
