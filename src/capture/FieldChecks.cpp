/*
 * Computes the checks and command-line pieces the capture windows' check and Start use. Each
 * marker's visibility is the inverse of its check's result.
 */
#include "capture/FieldChecks.h"

#include <algorithm>

#include "capture/CaptureForm.h"
#include "capture/HelpTags.h"
#include "framework/Label.h"
#include "framework/Screen.h"
#include "framework/Text.h"

void SetMarker(Label& marker, bool valid)
{
    marker.SetVisible(!valid);
}

void SetMarker(Label& marker, bool valid, const QString& tagWhileShown)
{
    marker.SetVisible(!valid);
    marker.SetHelpTag(valid ? QString() : tagWhileShown);
}

bool CheckExtension(const CaptureForm& form, Label& marker)
{
    const bool valid = form.ExtensionMatches();
    SetMarker(marker, valid, WrongExtensionHelpTag());
    return valid;
}

bool DelayValid(bool delayOn, const QString& delayText)
{
    // Only the first character is tested, so "5x" passes here and DelaySeconds then reads 5 from
    // it.
    return !delayOn || (!delayText.isEmpty() && !delayText.startsWith(u'0'));
}

QString DelaySeconds(const QString& delayText)
{
    // The leading number is read as a real, made whole and held to 0..120, so "-3" gives "0".
    return Str(std::clamp(RealToInteger(Val(delayText)), 0, 120));
}

bool DimensionsValid(const QString& widthText, const QString& heightText)
{
    const Screen screen(0);
    // The leading-"0" test rejects "0" and "08". The limits use the numeric value, so "1920"
    // passes on a screen 1920 pixels wide.
    return !widthText.isEmpty() && !heightText.isEmpty() && !widthText.startsWith(u'0')
        && !heightText.startsWith(u'0') && Val(widthText) <= screen.PixelWidth() && Val(heightText) <= screen.PixelHeight();
}

QString PointerOption(bool showPointer)
{
    return showPointer ? QStringLiteral(" -C") : QStringLiteral(" ");
}
