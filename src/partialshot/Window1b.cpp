#include "partialshot/Window1b.h"

#include "capture/CaptureWindow.h"

Window1b::Window1b()
{
    SetUpCaptureWindow(*this, 290, 670);
}

Window1b::~Window1b() = default;

void Window1b::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return _FileClose_Action(); });
}

void Window1b::Event_Open()
{
    OpenCaptureWindow(*this, QStringLiteral("Partial shot"));
}

void Window1b::Event_EnableMenuItems()
{
    EnableCaptureWindowMenuItems(*this);
}

void Window1b::Event_Close()
{
    HandBackAndClose(*this);
}

bool Window1b::_FileClose_Action()
{
    HandBackAndClose(*this);
    return false;
}
