/*
 * Puts a window at its parent's Top, centred horizontally on the parent: for a parent at Left 100
 * and 600 wide, a window 456 wide gets Left 100 + 144 / 2 = 172.
 */
#include "mainwindow/CentredOpening.h"

#include "framework/Text.h"
#include "framework/Window.h"

int CentredLeft(int parentLeft, int parentWidth, int width)
{
    const int d = parentWidth - width;
    return RealToInteger(double(parentLeft) + double(d) / 2.0);
}

void PlaceCentredOver(Window& window, const Window& parent)
{
    window.SetTop(parent.Top());
    window.SetLeft(CentredLeft(parent.Left(), parent.Width(), window.Width()));
}
