#include "framework/CheckBox.h"

#include <QCheckBox>

void CheckBox::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* box = new QCheckBox;
    // toggled: a click and a change made by code alike.
    QObject::connect(box, &QCheckBox::toggled, box, [this](bool) { fireAction(); });
    attach(window, name, box, left, top, width, height);
}
