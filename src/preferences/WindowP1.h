#pragma once

#include "framework/Label.h"
#include "framework/PushButton.h"
#include "framework/Window.h"

// The log-out prompt, shown in front of the Preferences window after the
// system's screen-capture defaults have been changed. "Log out" stores the
// settings, asks the session to log out and quits; "Close" goes back to
// Preferences. Escape and Return act as the two buttons. It is the only
// window without the menu bar: a modal dialog, titled with the program's
// name, without close box.
class WindowP1 : public ImplicitWindow<WindowP1> {
public:
    WindowP1();
    ~WindowP1() override;

    Label Label1;
    PushButton LogoutButton1;
    PushButton CloseButton1;

    void LogoutButton1_Action();
    void CloseButton1_Action();

    void Event_Open() override;
    bool Event_KeyDown(const QString& key) override;

private:
    void _CreateControls0();
};
