#include "capture/PositionHandOver.h"

#include "mainwindow/Window1.h"

void TakeMainWindowPosition(Window& captureWindow)
{
    Window1& main = Window1::instance();
    // The main window's place on the display. A capture window is taller
    // than the main window: in the main window's place its lower part,
    // Start with it, could lie below the screen. Near the boundary of two
    // monitors it would stand across both.
    captureWindow.OpenAtPlaceOf(main, main.Left(), main.Top());
}

QPoint MainWindowPlaceAfter(const Window& captureWindow)
{
    Window1& main = Window1::instance();
    // Where only the program moved the capture window (onto the screen, onto
    // one monitor), the main window stood where the user put it: it comes
    // back there, at the scale it had, not where the fitting put the other.
    if (captureWindow.StandsWhereFitted())
        return QPoint(main.Left(), main.Top());
    // Moved since: where the capture window now stands, at the scale
    // the main window has, where the place lets it keep that.
    return main.PlaceOnDisplayOf(captureWindow, main);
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
    const QPoint place = MainWindowPlaceAfter(captureWindow);
    main.SetLeft(place.x());
    main.SetTop(place.y());
    main.Show();
}
