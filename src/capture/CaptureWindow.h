#pragma once

#include <QString>
#include <array>
#include <initializer_list>
#include <utility>

class CheckBox;
class PushButton;
class TextField;
class Window;

// The frame the capture windows (Folder shot, Partial shot, Quick shot)
// share; each window's own handlers call these.

// Design properties: the program's menu bar, a document frame of that
// content size with only a close box, not resizable, shown once opened.
void SetUpCaptureWindow(Window& window, int width, int height);

// Opening: the title "<program title>: <kind>", then the main window's
// position.
void OpenCaptureWindow(Window& window, const QString& kind);

// The opening's switches, in the order given: each check box whose mirror
// field of the Preferences window holds exactly "1" is switched on, which
// runs its action; any other text leaves the box as it was made, off.
void SwitchOnStoredSwitches(std::initializer_list<std::pair<CheckBox*, const TextField*>> switches);

// The opening of the full-screen capture windows' options (Partial shot,
// Quick shot): "Show pointer" is switched on first as stored (its action sets
// the pointer option), then the other four switches; the delay field gets
// the stored delay, or "5" when none is stored. Returns the pointer option
// for the "Show pointer" box as it now stands.
QString OpenFullScreenOptions(const std::array<std::pair<CheckBox*, const TextField*>, 5>& switches,
                              TextField& delayField, const QString& storedDelay);

// The menu enabling every capture window starts with: Help > Help and
// Preferences and File > New off; File > Close and Quit on.
void EnableCaptureWindowMenuItems(const Window& window);

// Closing (the close box or File > Close): gives the position back to the
// main window, then closes the window.
void HandBackAndClose(Window& window);

// The key handling: Return (chr(13), not the keypad's Enter) pushes Start
// as a click would, enabled or not; Start guards itself. Every key counts
// as not handled (false).
bool PushStartOnReturn(const QString& key, PushButton& start);
