#include "capture/CaptureDesign.h"

#include <QColor>
#include <QString>

#include "framework/CheckBox.h"
#include "framework/GroupBox.h"
#include "framework/Label.h"
#include "framework/PushButton.h"
#include "framework/RadioButton.h"
#include "framework/TextField.h"
#include "framework/Timer.h"

namespace {

const int kTextSize = 12;
const int kMarkerTextSize = 10;

template <class C>
void place(C& control, Window* window, const char* name, int left, int top, int width, int height, int textSize)
{
    control.Create(window, QString::fromLatin1(name), left, top, width, height);
    control.SetTextSize(textSize);
    control.SetTabStop(false);
}

} // namespace

void MakeStartButton(PushButton& start, Window* window, int top)
{
    place(start, window, "OkayButton1", 107, top, 76, 20, kTextSize);
    start.SetEnabled(false);
    start.SetCaption(QStringLiteral("Start"));
}

void MakeFormatGroup(GroupBox& group, Window* window)
{
    place(group, window, "GroupBox1", 20, 20, 250, 120, kTextSize);
    group.SetCaption(QStringLiteral("Screenshot format"));
}

void MakeDestinationField(TextField& field, Window* window, int top)
{
    place(field, window, "DestField1", 20, top, 170, 22, kTextSize);
    field.SetEnabled(false);
}

void MakeSelectButton(PushButton& select, Window* window, int top)
{
    place(select, window, "SelectButton1", 200, top, 70, 20, kTextSize);
    select.SetTabStop(true);
    select.SetCaption(QStringLiteral("Select"));
}

void MakeMarker(Label& marker, Window* window, const char* name, int left, int top)
{
    place(marker, window, name, left, top, 20, 22, kMarkerTextSize);
    marker.SetVisible(false);
    marker.SetText(QStringLiteral("X"));
    marker.SetAlignment(Label::Align::Center);
    marker.SetTextColor(QColor(0xcc, 0x00, 0x00));
}

void MakeHeading(Label& label, Window* window, const char* name, int left, int top, const char* text)
{
    place(label, window, name, left, top, 100, 20, kTextSize);
    label.SetUnderline(true);
    label.SetText(QString::fromLatin1(text));
}

void MakeCheckBox(CheckBox& box, Window* window, const char* name, int left, int top, int width,
                  const char* caption)
{
    place(box, window, name, left, top, width, 20, kTextSize);
    box.SetCaption(QString::fromLatin1(caption));
}

void MakeFormatRadio(RadioButton& radio, Window* window, GroupBox& group, int left, int top, int width,
                     const QString& caption, const char* helpTag)
{
    place(radio, window, "RadioButton1", left, top, width, 20, kTextSize);
    radio.SetContainer(&group);
    radio.SetCaption(caption);
    if (helpTag)
        radio.SetHelpTag(QString::fromLatin1(helpTag));
}

void MakeHiddenField(TextField& field, Window* window, const char* name, int left, int top)
{
    place(field, window, name, left, top, 80, 22, kTextSize);
    field.SetVisible(false);
}

void MakeTimer(Timer& timer, Window* window, const char* name, int period)
{
    timer.Create(window, QString::fromLatin1(name));
    timer.SetMode(Timer::ModeMultiple);
    timer.SetPeriod(period);
}
