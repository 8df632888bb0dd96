/*
 * Reads and writes caption and checked state directly on the QAbstractButton held by Widget(),
 * storing nothing itself. Before a widget exists, the getters give empty text and false and the
 * setters do nothing.
 */
#include "framework/ToggleButton.h"

#include <QAbstractButton>

#include "framework/Application.h"

QAbstractButton* ToggleButton::button() const { return qobject_cast<QAbstractButton*>(Widget()); }

QString ToggleButton::Caption() const
{
    QAbstractButton* box = button();
    return box ? box->text() : QString();
}

void ToggleButton::SetCaption(const QString& caption)
{
    if (QAbstractButton* box = button())
        box->setText(caption);
}

bool ToggleButton::Value() const
{
    QAbstractButton* box = button();
    return box && box->isChecked();
}

void ToggleButton::SetValue(bool on)
{
    if (QAbstractButton* box = button())
        box->setChecked(on);
}

void ToggleButton::fireAction()
{
    if (Action)
        Application::Guard(std::function<void()>(Action));
}
