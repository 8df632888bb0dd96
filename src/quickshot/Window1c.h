#pragma once

#include "framework/Listbox.h"
#include "framework/RadioButton.h"
#include "framework/TextField.h"
#include "framework/Window.h"

class MenuItem;

// The Quick shot window: nine quick-picture slots, one-click desktop picture
// and a full-screen capture over it. The main window's picture button hides
// the main window and shows this one, which opens in the main window's
// place; closing it (its close box or File > Close) gives its position back
// to the main window and shows it again. Every opening builds a new window.
//
// Its menu enabling reads the quick pictures: ListboxC0 holds one row per
// quick picture (row i is slot i), RadioButtonC2 0 to 8 are the slots'
// radios, DateFieldC1/TimeFieldC1 identify the picture of the slot whose
// radio was turned on last ("" for an empty slot).
class Window1c : public ImplicitWindow<Window1c> {
public:
    Window1c();
    ~Window1c() override;

    // Quick-picture controls.
    Listbox ListboxC0;                       // hidden
    TextField DateFieldC1;                   // hidden
    TextField TimeFieldC1;                   // hidden
    ControlArray<RadioButton> RadioButtonC2; // slot radios, index 0 to 8

    // The items of the window's menu bar that its own code uses (beyond
    // those every capture window enables alike).
    MenuItem& FileOpen() const;
    MenuItem& QuickshotOff() const;
    MenuItem& QuickshotAuto() const;
    MenuItem& QuickshotDel() const;
    MenuItem& QuickshotDelAll() const;

    // Window events.
    void Event_Open() override;
    void Event_EnableMenuItems() override;
    void Event_Close() override;

    // File > Close; answers false.
    bool _FileClose_Action();

protected:
    void AddMenuHandlers() override;

private:
    void _CreateControls1();
};
