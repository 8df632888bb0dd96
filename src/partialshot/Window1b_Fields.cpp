// Window1b: the Start check, the delay, dimension, corner and pointer
// controls, and the help tags.
#include "partialshot/Window1b.h"

#include "capture/FieldChecks.h"
#include "capture/HelpTags.h"
#include "core/BundleResources.h"
#include "preferences/DelayField.h"
#include "preferences/DimensionField.h"

void Window1b::Timer1_Action()
{
    // Every check sets its own marker on every tick; the corner has none.
    const bool destination = form.DestinationFound();
    SetMarker(ValidLabel1, destination);
    const bool delay = DelayValid(CheckBox2.Value(), EditField2a.Text());
    SetMarker(ValidLabel3, delay);
    const bool corner = PopupMenu1.ListIndex() >= 1;
    const bool dimensions = DimensionsValid(DimField1a.Text(), DimField1b.Text());
    SetMarker(ValidLabel2, dimensions);
    const bool extension = CheckExtension(form, ValidLabel5);
    OkayButton1.SetEnabled(destination && delay && corner && dimensions && extension);
}

void Window1b::Timer2_Action() { DelayField::Clamp(EditField2a); }

void Window1b::Timer3_Action() { CheckBox5.SetHelpTag(AutoNumberHelpTag(FileField1.Text())); }

void Window1b::EditField2a_SelChange() { DelayField::SelChange(EditField2a); }
void Window1b::UpDownArrows1_Up() { DelayField::Up(EditField2a); }
void Window1b::UpDownArrows1_Down() { DelayField::Down(EditField2a); }
void Window1b::DimField1a_SelChange() { DimensionField::SelChange(DimField1a); }
void Window1b::DimField1b_SelChange() { DimensionField::SelChange(DimField1b); }

void Window1b::PopupMenu1_Change()
{
    // No corner chosen, then the four corners in the pop-up's order; any
    // other index leaves the picture as it is.
    static PicturePtr (*const pictures[])() = { NoPosition, TopLeft, TopRight, BottomLeft, BottomRight };
    const int index = PopupMenu1.ListIndex();
    if (index >= 0 && index < int(std::size(pictures)))
        Canvas1.SetBackdrop(pictures[index]());
}

void Window1b::CheckBox1_Action() { TheCursor = PointerOption(CheckBox1.Value()); }

void Window1b::CheckBox1_Open() { CheckBox1.SetHelpTag(ShowPointerHelpTag()); }
void Window1b::CheckBox2_Open() { CheckBox2.SetHelpTag(DelayHelpTag()); }
void Window1b::CheckBox3_Open() { CheckBox3.SetHelpTag(ShowScreenshotHelpTag()); }
void Window1b::CheckBox4_Open() { CheckBox4.SetHelpTag(PlayAudioHelpTag()); }
// Every marker opens with the same tag; only the extension marker's is
// replaced later, by the Start check.
void Window1b::ValidLabel1_Open() { ValidLabel1.SetHelpTag(MarkerOpeningHelpTag()); }
void Window1b::ValidLabel2_Open() { ValidLabel2.SetHelpTag(MarkerOpeningHelpTag()); }
void Window1b::ValidLabel3_Open() { ValidLabel3.SetHelpTag(MarkerOpeningHelpTag()); }
void Window1b::ValidLabel5_Open() { ValidLabel5.SetHelpTag(MarkerOpeningHelpTag()); }
