#pragma once

#include <QString>

// Help tags the capture windows (and the Preferences window's tabs for
// them) share. Texts that name the program read App.AppTitle at each call.

// "If this checkbox is enabled, <title> will locate the file after a
// screenshot is taken" ("Show screenshot").
QString ShowScreenshotHelpTag();
// "... will make a short sound after a screenshot is taken" ("Play audio
// when done").
QString PlayAudioHelpTag();
// "If this checkbox is enabled, <title> will number every screenshot you
// take instead of overwriting to " followed by what ("Auto number").
QString AutoNumberHelpTag(const QString& what);
// "Show pointer" and "Delay".
QString ShowPointerHelpTag();
QString DelayHelpTag();

// A red X marker's help tag from when it opens: "<title> cannot locate the
// destination folder/volume", whatever the marker guards.
QString MarkerOpeningHelpTag();
// The extension marker's help tag while it shows.
QString WrongExtensionHelpTag();
