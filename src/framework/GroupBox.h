#pragma once

#include "framework/Control.h"

// A group box: a framed caption. Controls placed in it (SetContainer) are
// shown only while it is shown; radio buttons in it form their own group.
class GroupBox : public RectControl {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    QString Caption() const;
    void SetCaption(const QString& caption);
};
