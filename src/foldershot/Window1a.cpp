#include "foldershot/Window1a.h"

#include "core/App.h"
#include "core/MenuBar1.h"
#include "foldershot/PositionHandOver.h"
#include "framework/MenuItem.h"

Window1a::Window1a()
{
    SetMenuBar(&MenuBar1::instance());
    SetSize(290, 380);
    SetFrame(Frame::Document);
    SetCloseBox(true);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetVisible(true);
}

Window1a::~Window1a() = default;

void Window1a::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

MenuItem& Window1a::HelpMenu() const { return MenuItemNamed(QStringLiteral("HelpMenu")); }
MenuItem& Window1a::HelpPrefs() const { return MenuItemNamed(QStringLiteral("HelpPrefs")); }
MenuItem& Window1a::FileNew() const { return MenuItemNamed(QStringLiteral("FileNew")); }
MenuItem& Window1a::FileClose() const { return MenuItemNamed(QStringLiteral("FileClose")); }
MenuItem& Window1a::FileQuit() const { return MenuItemNamed(QStringLiteral("FileQuit")); }

void Window1a::Event_Open()
{
    SetTitle(App::instance().AppTitle + QStringLiteral(": Folder shot"));
    TakeMainWindowPosition(*this);
}

void Window1a::Event_EnableMenuItems()
{
    HelpMenu().SetEnabled(false);
    HelpPrefs().SetEnabled(false);
    FileNew().SetEnabled(false);
    FileClose().SetEnabled(true);
    FileQuit().SetEnabled(true);
}

void Window1a::Event_Close()
{
    GiveMainWindowPosition(*this);
    // Already closing: this request adds nothing.
    Close();
}

bool Window1a::_FileClose_Action()
{
    GiveMainWindowPosition(*this);
    // Closing runs Event_Close, which hands the same position over once more.
    Close();
    return false;
}
