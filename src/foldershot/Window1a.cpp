#include "foldershot/Window1a.h"

#include "capture/CaptureWindow.h"

Window1a::Window1a()
{
    SetUpCaptureWindow(*this, 290, 380);
}

Window1a::~Window1a() = default;

void Window1a::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

void Window1a::Event_Open()
{
    OpenCaptureWindow(*this, QStringLiteral("Folder shot"));
}

void Window1a::Event_EnableMenuItems()
{
    EnableCaptureWindowMenuItems(*this);
}

void Window1a::Event_Close()
{
    HandBackAndClose(*this);
}

bool Window1a::_FileClose_Action()
{
    HandBackAndClose(*this);
    return false;
}
