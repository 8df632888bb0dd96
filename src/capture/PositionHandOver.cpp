#include "capture/PositionHandOver.h"

#include "mainwindow/Window1.h"

void TakeMainWindowPosition(Window& captureWindow)
{
    Window1& main = Window1::instance();
    captureWindow.SetTop(main.Top());
    captureWindow.SetLeft(main.Left());
    // A capture window is taller than the main window: in the main window's
    // place its lower part, Start with it, could lie below the screen.
    captureWindow.FitOnScreen();
}

void GiveMainWindowPosition(const Window& captureWindow)
{
    Window1& main = Window1::instance();
    // File > Close hands the position over, and the closing it then runs
    // hands it over again: by then the main window is shown, perhaps fitted
    // onto a monitor where the capture window's place no longer lay, and it
    // is not moved back there.
    if (main.Visible())
        return;
    main.SetLeft(captureWindow.Left());
    main.SetTop(captureWindow.Top());
    main.Show();
}
