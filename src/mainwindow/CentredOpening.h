#pragma once

class Window;

// The centred opening: a secondary window opening over a parent window takes
// the parent's Top and is centred horizontally on it. Left is the parent's
// Left plus half the difference of the widths, computed as a real number and
// converted to an integer once, at the end, by the framework's one
// real-to-integer conversion. Nothing is clamped to the screen.
void PlaceCentredOver(Window& window, const Window& parent);

// The Left that rule gives (parentLeft + (parentWidth - width) / 2.0).
int CentredLeft(int parentLeft, int parentWidth, int width);
