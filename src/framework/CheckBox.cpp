#include "framework/CheckBox.h"

#include <QCheckBox>

#include "framework/Application.h"

void CheckBox::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* box = new QCheckBox;
    // toggled: a click and a change made by code alike.
    QObject::connect(box, &QCheckBox::toggled, box, [this](bool) {
        if (Action)
            Application::Guard(std::function<void()>(Action));
    });
    attach(window, name, box, left, top, width, height);
}

QString CheckBox::Caption() const
{
    auto* box = qobject_cast<QCheckBox*>(Widget());
    return box ? box->text() : QString();
}

void CheckBox::SetCaption(const QString& caption)
{
    if (auto* box = qobject_cast<QCheckBox*>(Widget()))
        box->setText(caption);
}

bool CheckBox::Value() const
{
    auto* box = qobject_cast<QCheckBox*>(Widget());
    return box && box->isChecked();
}

void CheckBox::SetValue(bool on)
{
    if (auto* box = qobject_cast<QCheckBox*>(Widget()))
        box->setChecked(on);
}
