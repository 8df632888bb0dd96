#pragma once

#include <QKeySequence>

#include "framework/MenuItem.h"

class Window;

// A menu bar: the root of a menu model; its children are the menus.
//
// Update() runs before a menu opens and before a shortcut is dispatched:
// every menu is enabled; every other item is reset to its default (enabled
// when AutoEnable is on and the front window or the application has a
// handler for its Name, or when it is the Quit item); the standard Edit
// items are enabled besides as the front window's focused text field allows
// them (below); then the front window's Event_EnableMenuItems runs, which
// has the last word.
//
// Choose(item) runs a command: the front window's handler for the item's
// Name, then the application's; when none handled it (answered true), the
// framework's own handling follows: the Quit item quits, and a standard
// Edit item acts on the front window's focused text field.
//
// The standard Edit items are the framework's text editing, known by their
// Names: "EditUndo", "EditRedo", "EditCut", "EditCopy", "EditPaste",
// "EditClear" and "EditSelectAll" (TextField::EditCommand). While a text
// field has the focus, their shortcuts belong to the menu: a disabled one
// leaves the key unused rather than passing it on to the field.
class MenuBar : public MenuItem {
public:
    MenuBar();
    ~MenuBar() override;

    void Update();
    // Runs item's command as the user's choice would (no Update first, no
    // check of Enabled: the caller has done both).
    void Choose(MenuItem& item);
    // A shortcut typed while front is in front: updates the menus, then
    // runs the enabled item with that shortcut. False when no item has the
    // shortcut or it is disabled (the key then does nothing as a command and
    // goes on to the focused control), except for a disabled standard Edit
    // item while a text field has the focus: true, the key is used up.
    bool DispatchShortcut(const QKeySequence& keys);
    // The item with that shortcut (nullptr when none).
    MenuItem* ItemForShortcut(const QKeySequence& keys);
};
