#pragma once

#include "desktop/PictureSource.h"

// The scans of a JPEG file, counted from its markers before any is decoded.
//
// A progressive JPEG is decoded scan by scan, and every scan visits every
// 8x8 block of the components it names, however few bytes it takes in the
// file: a scan of a few dozen bytes repeated thousands of times would hold
// the decoder for minutes on a picture well within PictureLimits (libjpeg
// decodes each one, and only warns). No encoder writes more than a couple
// dozen scans, so a file whose scans would take more work than
// PictureLimits::MaxJpegScans and MaxJpegScanBlocks allow is refused.
namespace JpegScans {

// True when the scans of the JPEG file (a file beginning with SOI) keep
// within the limits, or when its markers are not understood here (then
// the decoder decides: it stops at what it cannot read itself).
bool WithinLimits(const PictureSource& file);

}
