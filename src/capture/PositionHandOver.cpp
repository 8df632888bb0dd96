#include "capture/PositionHandOver.h"

#include "mainwindow/Window1.h"

void TakeMainWindowPosition(Window& captureWindow)
{
    Window1& main = Window1::instance();
    captureWindow.SetTop(main.Top());
    captureWindow.SetLeft(main.Left());
}

void GiveMainWindowPosition(const Window& captureWindow)
{
    Window1& main = Window1::instance();
    main.SetLeft(captureWindow.Left());
    main.SetTop(captureWindow.Top());
    main.Show();
}
