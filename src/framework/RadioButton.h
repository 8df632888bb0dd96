#pragma once

#include "framework/ToggleButton.h"

// A radio button. The radio buttons of one container (a group box, or the
// window itself for radios in no group box) form one exclusive group:
// turning one on, by a click or by code, turns the one that was on off.
// Action fires when a button goes from off to on (click or code), never
// when it was on already, and never for going off. SetValue(false) turns a
// button off, so a group can be all off; all are off when created.
class RadioButton : public ToggleButton {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

private:
    friend class RadioWidget;
    void turnedOn();
};

// The index of the member of a radio button array that is on; -1 while
// none is.
int IndexOfOn(const ControlArray<RadioButton>& radios);
