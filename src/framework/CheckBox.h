#pragma once

#include "framework/ToggleButton.h"

// A check box. Action fires whenever Value changes, by a click or by code
// (synchronously, before SetValue returns); an unchanged value fires nothing.
class CheckBox : public ToggleButton {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);
};
