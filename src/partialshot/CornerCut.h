#pragma once

#include <QRect>

// The rectangle of a full-screen capture that the Partial shot window keeps.
//
// corner is the Position pop-up's list index: 1 top-left, 2 top-right,
// 3 bottom-left, 4 bottom-right. The rectangle of width x height lies with
// that corner on the same corner of the capture (captureWidth x
// captureHeight). One larger than the capture is cut to it: it keeps its
// corner and is at most as wide and as high as the capture, so that every
// pixel kept is a pixel of the capture. An empty rectangle for any other
// corner, or a width or height below 1.
QRect CornerCut(int corner, int captureWidth, int captureHeight, int width, int height);
