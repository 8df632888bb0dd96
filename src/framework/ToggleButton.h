#pragma once

#include "framework/Control.h"

class QAbstractButton;

// What CheckBox and RadioButton share: a caption and an on/off Value kept by
// the widget, and an Action event (each says when it fires).
class ToggleButton : public RectControl {
public:
    QString Caption() const;
    void SetCaption(const QString& caption);

    bool Value() const;
    void SetValue(bool on);

    std::function<void()> Action;

protected:
    QAbstractButton* button() const;
    void fireAction();
};
