#pragma once

#include <QPoint>

class Window;

// The default main-window position: the main window centred in the main
// screen's available area, or (480, 360) when the main window itself stands
// left of or above that area at this moment. Everything is read when it is
// computed: the main screen's available area and the window's size and
// current position. The halves are real divisions; the sums become integers
// by the framework's one real-to-integer conversion.
QPoint DefaultMainWindowPosition(const Window& mainWindow);
