#pragma once

#include <QPoint>

class Window;

// The position hand-over between the main window and a capture window.
//
// Opening: the capture window takes the main window's Top, then its Left
// (the main window is hidden by then, but still stands where it was), and
// is then moved just as far as it takes to stand wholly on the screen.
// Closing: the main window takes the capture window's Left, then its Top
// (where it really stands), and is shown again; once shown, it is not
// handed the position again. A capture window that only the program moved
// (to stand wholly on a monitor) hands back the main window's own place.
//
// What is handed over is the place on the display: on monitors of one scale
// Top and Left themselves; where the two windows' middles lie over monitors
// of different scales, the numbers that put the window's top-left corner at
// the same pixel of the display.
void TakeMainWindowPosition(Window& captureWindow);
void GiveMainWindowPosition(const Window& captureWindow);
// The place the closing of captureWindow gives the main window (its Left
// and Top).
QPoint MainWindowPlaceAfter(const Window& captureWindow);
