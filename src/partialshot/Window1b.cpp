#include "partialshot/Window1b.h"

#include "core/App.h"
#include "core/MenuBar1.h"
#include "foldershot/PositionHandOver.h"
#include "framework/MenuItem.h"

Window1b::Window1b()
{
    SetMenuBar(&MenuBar1::instance());
    SetSize(290, 670);
    SetFrame(Frame::Document);
    SetCloseBox(true);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetVisible(true);
}

Window1b::~Window1b() = default;

void Window1b::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

MenuItem& Window1b::HelpMenu() const { return MenuItemNamed(QStringLiteral("HelpMenu")); }
MenuItem& Window1b::HelpPrefs() const { return MenuItemNamed(QStringLiteral("HelpPrefs")); }
MenuItem& Window1b::FileNew() const { return MenuItemNamed(QStringLiteral("FileNew")); }
MenuItem& Window1b::FileClose() const { return MenuItemNamed(QStringLiteral("FileClose")); }
MenuItem& Window1b::FileQuit() const { return MenuItemNamed(QStringLiteral("FileQuit")); }

void Window1b::Event_Open()
{
    SetTitle(App::instance().AppTitle + QStringLiteral(": Partial shot"));
    TakeMainWindowPosition(*this);
}

void Window1b::Event_EnableMenuItems()
{
    HelpMenu().SetEnabled(false);
    HelpPrefs().SetEnabled(false);
    FileNew().SetEnabled(false);
    FileClose().SetEnabled(true);
    FileQuit().SetEnabled(true);
}

void Window1b::Event_Close()
{
    GiveMainWindowPosition(*this);
    // Already closing: this request adds nothing.
    Close();
}

bool Window1b::_FileClose_Action()
{
    GiveMainWindowPosition(*this);
    // Closing runs Event_Close, which hands the same position over once more.
    Close();
    return false;
}
