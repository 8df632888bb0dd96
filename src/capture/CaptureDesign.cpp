/*
 * Builds the controls that capture windows share. Each Make function creates a control on the
 * given window at fixed coordinates through place, which creates it and then sets its text size
 * and tab stop, and then sets the control's caption, alignment, visibility or enabled state. The
 * callers own the control objects; these functions only create and configure them. Format radios
 * take their captions from CaptureFormatTable and are laid out in a three-column grid inside the
 * format group.
 */
#include "capture/CaptureDesign.h"

#include <QColor>
#include <QString>

#include "capture/CaptureFormatTable.h"
#include "framework/CheckBox.h"
#include "framework/GroupBox.h"
#include "framework/PushButton.h"
#include "framework/RadioButton.h"
#include "framework/Timer.h"

namespace {

// Point size for ordinary controls; markers use the smaller kMarkerTextSize.
const int kTextSize = 12;
const int kMarkerTextSize = 10;

// Create must come before the setters because they act on the created control. tabStop defaults to
// off, so a control takes keyboard focus only when its caller asks for it.
template <class C>
void place(C& control, Window* window, const char* name, int left, int top, int width, int height, int textSize,
           bool tabStop = false)
{
    control.Create(window, QString::fromLatin1(name), left, top, width, height);
    control.SetTextSize(textSize);
    control.SetTabStop(tabStop);
}

} // namespace

void MakeButton(PushButton& button, Window* window, const char* name, int left, int top, int width,
                const char* caption, bool tabStop)
{
    // Every button is 20 high; only its position and width vary.
    place(button, window, name, left, top, width, 20, kTextSize, tabStop);
    button.SetCaption(QString::fromLatin1(caption));
}

void MakeStartButton(PushButton& start, Window* window, int top)
{
    MakeButton(start, window, "OkayButton1", 107, top, 76, "Start");
    // Start is created disabled, so it cannot be pushed until something enables it.
    start.SetEnabled(false);
}

void MakeFormatGroup(GroupBox& group, Window* window, bool tabStop)
{
    place(group, window, "GroupBox1", 20, 20, 250, 120, kTextSize, tabStop);
    group.SetCaption(QStringLiteral("Screenshot format"));
}

void MakeDestinationField(TextField& field, Window* window, int top, TextField::Align align)
{
    place(field, window, "DestField1", 20, top, 170, 22, kTextSize);
    field.SetAlignment(align);
    // The destination field is created disabled, so its text cannot be typed over.
    field.SetEnabled(false);
}

void MakeSelectButton(PushButton& select, Window* window, int top, const char* name, bool tabStop)
{
    MakeButton(select, window, name, 200, top, 70, "Select", tabStop);
}

void MakeMarker(Label& marker, Window* window, const char* name, int left, int top, bool tabStop, bool visible)
{
    // A marker is a 20x22 red "X" centred in 10-point text; visible decides whether it shows at
    // once.
    place(marker, window, name, left, top, 20, 22, kMarkerTextSize, tabStop);
    marker.SetVisible(visible);
    marker.SetText(QStringLiteral("X"));
    marker.SetAlignment(Label::Align::Center);
    marker.SetTextColor(QColor(0xcc, 0x00, 0x00));
}

void MakeLabel(Label& label, Window* window, const char* name, int left, int top, int width, int height,
               const char* text, Label::Align align, bool tabStop)
{
    place(label, window, name, left, top, width, height, kTextSize, tabStop);
    label.SetText(QString::fromLatin1(text));
    label.SetAlignment(align);
}

void MakeHeading(Label& label, Window* window, const char* name, int left, int top, const char* text,
                 Label::Align align, bool tabStop)
{
    // Every heading is 100x20 and underlined.
    MakeLabel(label, window, name, left, top, 100, 20, text, align, tabStop);
    label.SetUnderline(true);
}

void MakeCheckBox(CheckBox& box, Window* window, const char* name, int left, int top, int width,
                  const char* caption, bool tabStop)
{
    place(box, window, name, left, top, width, 20, kTextSize, tabStop);
    box.SetCaption(QString::fromLatin1(caption));
}

void MakeFormatRadio(RadioButton& radio, Window* window, GroupBox& group, int left, int top, int width,
                     const QString& caption, const char* helpTag)
{
    place(radio, window, "RadioButton1", left, top, width, 20, kTextSize);
    radio.SetContainer(&group);
    radio.SetCaption(caption);
    // helpTag may be null, and then no help tag is set.
    if (helpTag)
        radio.SetHelpTag(QString::fromLatin1(helpTag));
}

void MakeCaptureFormatRadio(RadioButton& radio, Window* window, GroupBox& group, int index, const char* helpTag)
{
    // index must be 0 to 8. Index / 3 picks the column and index % 3 the row, at top 50 + 25 *
    // row; index 4 gives column 1 at left 100, width 90, top 75.
    static const int columnLeft[] = { 40, 100, 200 };
    static const int columnWidth[] = { 55, 90, 55 };
    const int column = index / 3;
    MakeFormatRadio(radio, window, group, columnLeft[column], 50 + 25 * (index % 3), columnWidth[column],
                    CaptureFormatTable()[size_t(index)].caption, helpTag);
}

void MakeNumberField(TextField& field, Window* window, const char* name, int left, int top, int width)
{
    // Number fields are always tab stops with centred text.
    place(field, window, name, left, top, width, 22, kTextSize, true);
    field.SetAlignment(TextField::Align::Center);
}

void MakeHiddenField(TextField& field, Window* window, const char* name, int left, int top, int width)
{
    // The field is created but never shown.
    place(field, window, name, left, top, width, 22, kTextSize);
    field.SetVisible(false);
}

void MakeTimer(Timer& timer, Window* window, const char* name, int period)
{
    timer.Create(window, QString::fromLatin1(name));
    timer.SetMode(Timer::ModeMultiple);
    timer.SetPeriod(period);
}
