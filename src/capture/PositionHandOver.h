#pragma once

class Window;

// The position hand-over between the main window and a capture window.
//
// Opening: the capture window takes the main window's Top, then its Left
// (the main window is hidden by then, but still stands where it was), and
// is then moved just as far as it takes to stand wholly on the screen.
void TakeMainWindowPosition(Window& captureWindow);
// Closing: the main window takes the capture window's Left, then its Top
// (where it really stands), and is shown again; once shown, it is not
// handed the position again.
void GiveMainWindowPosition(const Window& captureWindow);
