#pragma once

#include "framework/Control.h"

// A push button. Action runs on a click and on Push().
class PushButton : public RectControl {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    QString Caption() const;
    void SetCaption(const QString& caption);

    // Return pushes the default button and Escape the cancel button, when
    // the window's Event_KeyDown did not handle the key and the button is
    // enabled and visible.
    bool Default() const { return m_default; }
    void SetDefault(bool on);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool on);

    // Runs Action at once, as a click would, whether the button is enabled,
    // disabled or hidden.
    void Push();

    std::function<void()> Action;

private:
    bool m_default = false;
    bool m_cancel = false;
};
