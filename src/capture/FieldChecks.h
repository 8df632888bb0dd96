#pragma once

#include <QString>

class CaptureForm;
class Label;

// The red X markers of the capture windows: a marker shows while the value
// it guards is invalid. Every tick of a window's check sets every marker
// anew.

// Shows the marker when invalid, hides it when valid; its help tag stays.
void SetMarker(Label& marker, bool valid);
// The same, and the help tag becomes tagWhileShown while it shows and ""
// while it is hidden.
void SetMarker(Label& marker, bool valid, const QString& tagWhileShown);

// The extension check: the chosen name's extension is the selected
// format's. Sets the marker (with the wrong-extension help tag) and answers
// whether the check passed.
bool CheckExtension(const CaptureForm& form, Label& marker);

// The delay check of the windows with a "Delay" box: valid while the box is
// off; while it is on, when the text is not empty and does not begin with
// "0" ("5" and "120" pass; "", "0" and "05" do not). The clamp to 120 is
// DelayField's.
bool DelayValid(bool delayOn, const QString& delayText);

// The delay as it goes on a capture command line: the decimal of the whole
// number the text begins with, held to the delay's range 0 to 120 ("5"
// stays "5", "999" gives "120"; nothing but digits can reach the shell).
QString DelaySeconds(const QString& delayText);

// The dimension check of the Partial shot crop: both texts filled in,
// neither beginning with "0", the width at most the main screen's width and
// the height at most its height, in the pixels of a capture of it (the
// screen is read at each call).
bool DimensionsValid(const QString& widthText, const QString& heightText);

// The pointer option: " -C" when "Show pointer" is on, else one blank.
QString PointerOption(bool showPointer);
