#include "framework/MenuBar.h"

#include "framework/Application.h"
#include "framework/Window.h"

MenuBar::MenuBar() = default;
MenuBar::~MenuBar() = default;

void MenuBar::Update()
{
    Window* front = Window::Front();
    Application* app = Application::Instance();
    forEach([&](MenuItem& item) {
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
    if (front)
        Application::Guard([front] { front->Event_EnableMenuItems(); });
}

void MenuBar::Choose(MenuItem& item)
{
    const QString name = item.Name();
    const bool quitItem = item.ItemKind() == Kind::Quit;
    Window* front = Window::Front();
    bool handled = false;
    if (front && front->HasMenuHandler(name))
        handled = front->RunMenuHandler(name);
    Application* app = Application::Instance();
    if (!handled && app && app->HasMenuHandler(name))
        handled = app->RunMenuHandler(name);
    if (!handled && quitItem && app)
        app->Quit();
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
    if (!ItemForShortcut(keys))
        return false;
    Update();
    MenuItem* item = ItemForShortcut(keys);
    if (!item || !item->EffectivelyEnabled())
        return false;
    Choose(*item);
    return true;
}
