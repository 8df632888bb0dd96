#pragma once

#include <QString>

class CheckBox;
class GroupBox;
class Label;
class PushButton;
class RadioButton;
class TextField;
class Timer;
class Window;

// Making the controls the capture windows' layouts share, each with its
// design values applied and no handler hooked yet: text size 12 (10 for
// the red X markers), and no tab stop but "Select" (the windows make their
// other few tab stops themselves). Positions are content-area coordinates.

// "Start": 76 x 20 at the bottom, centred, disabled until the window's
// check enables it.
void MakeStartButton(PushButton& start, Window* window, int top);

// The "Screenshot format" group box of the format radio buttons, 250 x 120
// at the window's top left.
void MakeFormatGroup(GroupBox& group, Window* window);

// The destination: the disabled field showing the chosen file's path
// (170 x 22) and the "Select" button beside it (70 x 20, a tab stop), at
// the same top.
void MakeDestinationField(TextField& field, Window* window, int top);
void MakeSelectButton(PushButton& select, Window* window, int top);

// A red X marker: "X" centred in #cc0000, 20 x 22, hidden.
void MakeMarker(Label& marker, Window* window, const char* name, int left, int top);

// An underlined heading label, 100 x 20.
void MakeHeading(Label& label, Window* window, const char* name, int left, int top, const char* text);

// A check box, 20 high, off.
void MakeCheckBox(CheckBox& box, Window* window, const char* name, int left, int top, int width,
                  const char* caption);

// A format radio button, 20 high, off, inside the window's format group box;
// helpTag may be null.
void MakeFormatRadio(RadioButton& radio, Window* window, GroupBox& group, int left, int top, int width,
                     const QString& caption, const char* helpTag);

// A hidden text field, 80 x 22, that carries a name for the window's code.
void MakeHiddenField(TextField& field, Window* window, const char* name, int left, int top);

// A repeating timer of the given period.
void MakeTimer(Timer& timer, Window* window, const char* name, int period);
