#pragma once

#include "framework/Window.h"

// The Partial shot window. The main window's picture button hides the main window
// and shows this one, which opens in the main window's place; closing it (its
// close box or File > Close) gives its position back to the main window and
// shows it again. Every opening builds a new window.
class Window1b : public ImplicitWindow<Window1b> {
public:
    Window1b();
    ~Window1b() override;

    // Window events.
    void Event_Open() override;
    void Event_EnableMenuItems() override;
    void Event_Close() override;

    // File > Close; answers false.
    bool _FileClose_Action();

protected:
    void AddMenuHandlers() override;
};
