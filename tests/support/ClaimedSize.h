#pragma once

#include <QByteArray>

#include "desktop/ImageEncoder.h"

// Rewrites the size fields of a picture file of that format, as the
// program's encoder writes it, so that its header claims width x height.
// False when the fields are not found. (No test framework here: the bench
// uses it too.)
bool RewriteClaimedSize(QByteArray& bytes, ImageEncoder::Format format, quint32 width, quint32 height);
