/*
 * Creates a QGroupBox that takes no keyboard focus and attaches it to a window. Its title is read
 * and set through Widget(); when that is no QGroupBox, Caption gives an empty string and
 * SetCaption does nothing.
 */
#include "framework/GroupBox.h"

#include <QGroupBox>

void GroupBox::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* box = new QGroupBox;
    box->setFocusPolicy(Qt::NoFocus);
    attach(window, name, box, left, top, width, height);
}

QString GroupBox::Caption() const
{
    auto* box = qobject_cast<QGroupBox*>(Widget());
    return box ? box->title() : QString();
}

void GroupBox::SetCaption(const QString& caption)
{
    if (auto* box = qobject_cast<QGroupBox*>(Widget()))
        box->setTitle(caption);
}
