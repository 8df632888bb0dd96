/*
 * Decides which menu items are enabled and runs the chosen ones. Update resets each item by
 * whether a handler exists, enables the Edit items the focused text field can perform, then lets
 * the front window's Event_EnableMenuItems override. Choose tries the window's handler, then the
 * application's, then falls back to quitting or to a TextField edit command. Shortcuts are matched
 * against the key sequences of leaf items.
 */
#include "framework/MenuBar.h"

#include "framework/Application.h"
#include "framework/TextField.h"
#include "framework/Window.h"

#include <optional>

namespace {

// The Edit items that the framework's text editing serves.
std::optional<TextField::EditCommand> editCommandNamed(const QString& name)
{
    using Command = TextField::EditCommand;
    // Maps item Names to edit commands; a name not listed yields nullopt.
    static const std::pair<const char*, Command> kItems[] = {
        { "EditUndo", Command::Undo }, { "EditRedo", Command::Redo }, { "EditCut", Command::Cut },
        { "EditCopy", Command::Copy }, { "EditPaste", Command::Paste }, { "EditClear", Command::Clear },
        { "EditSelectAll", Command::SelectAll },
    };
    for (const auto& [itemName, command] : kItems) {
        if (name == QLatin1String(itemName))
            return command;
    }
    return std::nullopt;
}

TextField* focusedField()
{
    Window* front = Window::Front();
    return front ? front->FocusedTextField() : nullptr;
}

}

MenuBar::MenuBar() = default;
MenuBar::~MenuBar() = default;

void MenuBar::Update()
{
    Window* front = Window::Front();
    Application* app = Application::Instance();
    forEach([&](MenuItem& item) {
        // Items with children are enabled here; only Event_EnableMenuItems may disable a menu
        // afterwards.
        if (item.Count() > 0) {
            item.SetEnabled(true);
        } else if (item.ItemKind() == Kind::Quit) {
            item.SetEnabled(true);
        } else {
            const bool handled = (front && front->HasMenuHandler(item.Name()))
                || (app && app->HasMenuHandler(item.Name()));
            item.SetEnabled(item.AutoEnable() && handled);
        }
    });
    // This pass only turns items on, so an item the handlers left disabled becomes enabled when
    // the field can perform its command.
    if (TextField* field = focusedField()) {
        forEach([field](MenuItem& item) {
            const std::optional<TextField::EditCommand> command = editCommandNamed(item.Name());
            if (command && item.Count() == 0 && field->CanPerform(*command))
                item.SetEnabled(true);
        });
    }
    if (front)
        Application::Guard([front] { front->Event_EnableMenuItems(); });
}

void MenuBar::Choose(MenuItem& item)
{
    const QString name = item.Name();
    const bool quitItem = item.ItemKind() == Kind::Quit;
    Window* front = Window::Front();
    bool handled = false;
    // The window's handler gets the first try; the application's runs only when the window has
    // none or its handler answered false.
    if (front && front->HasMenuHandler(name))
        handled = front->RunMenuHandler(name);
    Application* app = Application::Instance();
    if (!handled && app && app->HasMenuHandler(name))
        handled = app->RunMenuHandler(name);
    if (handled)
        return;
    if (quitItem) {
        if (app)
            app->Quit();
        return;
    }
    // A handler may have closed the window or moved the focus: the field is
    // the one focused now.
    const std::optional<TextField::EditCommand> command = editCommandNamed(name);
    if (TextField* field = command ? focusedField() : nullptr)
        field->Perform(*command);
}

MenuItem* MenuBar::ItemForShortcut(const QKeySequence& keys)
{
    if (keys.isEmpty())
        return nullptr;
    MenuItem* found = nullptr;
    forEach([&](MenuItem& item) {
        if (!found && item.Count() == 0 && !item.IsSeparator() && item.KeySequence() == keys)
            found = &item;
    });
    return found;
}

bool MenuBar::DispatchShortcut(const QKeySequence& keys)
{
    // A first lookup skips Update for keys that no item uses; after Update the item is looked up
    // again, since Update runs the window's Event_EnableMenuItems.
    if (!ItemForShortcut(keys))
        return false;
    Update();
    MenuItem* item = ItemForShortcut(keys);
    if (!item)
        return false;
    // A disabled Edit item with a focused field still answers true, so the key is used up instead
    // of reaching the field.
    if (!item->EffectivelyEnabled())
        return editCommandNamed(item->Name()) && focusedField();
    Choose(*item);
    return true;
}
