#pragma once

#include <QString>

#include "framework/Label.h"
#include "framework/TextField.h"

class CheckBox;
class GroupBox;
class PushButton;
class RadioButton;
class Timer;
class Window;

// Making the controls the capture windows' layouts share, each with its
// design values applied and no handler hooked yet: text size 12 (10 for
// the red X markers), and no tab stop but "Select" and the number fields
// (the windows make their other few tab stops themselves). Positions are
// content-area coordinates.
//
// Where a window's design differs, the maker takes it as a parameter whose
// default is the common value. The Quick shot window, for one, leaves its
// labels, markers and format group tab stops, as the framework makes them
// (they never take the focus).

// A push button, 20 high, neither the default nor the cancel button.
void MakeButton(PushButton& button, Window* window, const char* name, int left, int top, int width,
                const char* caption, bool tabStop = false);

// "Start": 76 x 20 at the bottom, centred, disabled until the window's
// check enables it.
void MakeStartButton(PushButton& start, Window* window, int top);

// The "Screenshot format" group box of the format radio buttons, 250 x 120
// at the window's top left.
void MakeFormatGroup(GroupBox& group, Window* window, bool tabStop = false);

// The destination: the disabled field showing the chosen file's path
// (170 x 22) and the "Select" button beside it (70 x 20, a tab stop
// unless the window says otherwise), at the same top.
void MakeDestinationField(TextField& field, Window* window, int top,
                          TextField::Align align = TextField::Align::Default);
void MakeSelectButton(PushButton& select, Window* window, int top, const char* name = "SelectButton1",
                      bool tabStop = true);

// A red X marker: "X" centred in #cc0000, 20 x 22, hidden unless visible.
void MakeMarker(Label& marker, Window* window, const char* name, int left, int top, bool tabStop = false,
                bool visible = false);

// A one-line label.
void MakeLabel(Label& label, Window* window, const char* name, int left, int top, int width, int height,
               const char* text, Label::Align align, bool tabStop = false);

// An underlined heading label, 100 x 20.
void MakeHeading(Label& label, Window* window, const char* name, int left, int top, const char* text,
                 Label::Align align = Label::Align::Default, bool tabStop = false);

// A check box, 20 high, off.
void MakeCheckBox(CheckBox& box, Window* window, const char* name, int left, int top, int width,
                  const char* caption, bool tabStop = false);

// A format radio button, 20 high, off, inside the window's format group box;
// helpTag may be null.
void MakeFormatRadio(RadioButton& radio, Window* window, GroupBox& group, int left, int top, int width,
                     const QString& caption, const char* helpTag);

// The format radio of row index of the nine capture formats (Folder shot,
// Quick shot), captioned from CaptureFormatTable: three columns of three,
// row i in column i / 3 (left 40, 100, 200; 55, 90, 55 wide) and line
// i % 3 (top 50, 75, 100).
void MakeCaptureFormatRadio(RadioButton& radio, Window* window, GroupBox& group, int index, const char* helpTag);

// A text field for a number the user types, 22 high: centred, a tab stop.
void MakeNumberField(TextField& field, Window* window, const char* name, int left, int top, int width);

// A hidden text field, 22 high (80 wide unless given), that carries a
// name for the window's code.
void MakeHiddenField(TextField& field, Window* window, const char* name, int left, int top, int width = 80);

// A repeating timer of the given period.
void MakeTimer(Timer& timer, Window* window, const char* name, int period);
