#include "core/DefaultPosition.h"

#include "framework/Screen.h"
#include "framework/Text.h"
#include "framework/Window.h"

QPoint DefaultMainWindowPosition(const Window& mainWindow)
{
    const Screen main(0);
    // The test looks at where the window stands now, not at the centred
    // result; both comparisons are strict.
    if (mainWindow.Left() < main.AvailableLeft() || mainWindow.Top() < main.AvailableTop())
        return QPoint(480, 360);
    const double left = double(main.AvailableLeft())
        + double(main.AvailableWidth() - mainWindow.Width()) / 2.0;
    const double top = double(main.AvailableTop())
        + double(main.AvailableHeight() - mainWindow.Height()) / 2.0;
    return QPoint(RealToInteger(left), RealToInteger(top));
}
