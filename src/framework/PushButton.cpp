/*
 * Wraps a QPushButton. Clicks go through Push, which runs Action under Application::Guard. The
 * default and cancel flags are kept here and also registered with the parent window.
 */
#include "framework/PushButton.h"

#include <QPushButton>

#include "framework/Application.h"
#include "framework/Window.h"

void PushButton::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* button = new QPushButton;
    // Qt would otherwise make a focused button the default on its own; only SetDefault decides
    // that here.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] { Push(); });
    attach(window, name, button, left, top, width, height);
}

QString PushButton::Caption() const
{
    auto* button = qobject_cast<QPushButton*>(Widget());
    return button ? button->text() : QString();
}

void PushButton::SetCaption(const QString& caption)
{
    if (auto* button = qobject_cast<QPushButton*>(Widget()))
        button->setText(caption);
}

void PushButton::SetDefault(bool on)
{
    // Stored even without a widget or window, so Default() still reports what was set.
    m_default = on;
    if (auto* button = qobject_cast<QPushButton*>(Widget()))
        button->setDefault(on);
    if (ParentWindow())
        ParentWindow()->setDefaultButton(this, on);
}

void PushButton::SetCancel(bool on)
{
    m_cancel = on;
    if (ParentWindow())
        ParentWindow()->setCancelButton(this, on);
}

void PushButton::Push()
{
    if (Action)
        Application::Guard(std::function<void()>(Action));
}
