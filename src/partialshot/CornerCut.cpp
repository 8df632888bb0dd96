/*
 * Computes the rectangle kept from a full-screen capture: it is anchored at the chosen corner and
 * clipped to the capture's size.
 */
#include "partialshot/CornerCut.h"

#include <algorithm>

QRect CornerCut(int corner, int captureWidth, int captureHeight, int width, int height)
{
    if (corner < 1 || corner > 4 || width < 1 || height < 1 || captureWidth < 1 || captureHeight < 1)
        return QRect();
    const int w = std::min(width, captureWidth);
    const int h = std::min(height, captureHeight);
    const bool right = corner == 2 || corner == 4;
    const bool bottom = corner == 3 || corner == 4;
    // Example: corner 4 with a 1920x1080 capture and 300x200 gives (1620, 880, 300, 200); a
    // request of 2500x200 is cut to 1920 wide with x 0.
    return QRect(right ? captureWidth - w : 0, bottom ? captureHeight - h : 0, w, h);
}
