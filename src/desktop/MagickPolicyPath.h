#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The program's own ImageMagick policy file: the resource limits within
// which every use of ImageMagick in the program stays (see MagickCoders.h),
// written when the program is built into the folder "ImageMagick" of the
// bundle's Resources.
//
// ImageMagick reads its configuration path from the environment
// (MAGICK_CONFIGURE_PATH) once, when it starts; a policy file first on that
// path decides every limit it names. Changing the environment is not safe
// while other threads may read it, so the path is set only in a program's
// main(), before any thread is started (before the QApplication is made),
// and left as it is from then on. Programs the program starts inherit it; a
// tool that is not to keep to the program's limits takes the folder off the
// path again in its own main().
namespace MagickPolicyPath {

// The policy file's text.
QByteArray PolicyText();

// The folder of the policy file in a bundle whose Resources folder is
// resources.
QString InResources(const QString& resources);
// The folder of the policy file in the bundle of the running program, when
// it is one of the bundle's tools (in Resources/Tools).
QString OfTool();

// Puts folder first on ImageMagick's configuration path, the rest of the
// path kept after it (an entry of folder further on is taken off). Also
// sets the most scans libtiff decodes in a TIFF file's JPEG strip
// (LIBTIFF_JPEG_MAX_ALLOWED_SCAN_NUMBER, which it reads from the
// environment) to PictureLimits::MaxTiffJpegScans, since ImageMagick's
// TIFF coder decodes them through libtiff. Call in main() only, before any
// thread is started.
void PutFirst(const QString& folder);
// Takes folder off ImageMagick's configuration path, the rest kept as it
// is (the variable unset when nothing is left). Call in main() only,
// before any thread is started.
void TakeOff(const QString& folder);

}
