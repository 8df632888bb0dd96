#pragma once

#include "framework/Control.h"

// A check box. Action fires whenever Value changes, by a click or by code
// (synchronously, before SetValue returns); an unchanged value fires nothing.
class CheckBox : public RectControl {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    QString Caption() const;
    void SetCaption(const QString& caption);

    bool Value() const;
    void SetValue(bool on);

    std::function<void()> Action;
};
