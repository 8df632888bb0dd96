#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include "desktop/ImageEncoder.h"
#include "support/EnvGuard.h"

// Picture files whose header claims a size of the test's choosing: a small
// picture of the format, as the program's encoder writes it, with its size
// fields rewritten. To a reader that trusts the header this is a picture of
// that size, whose pixels cost next to nothing to store: a decompression
// bomb. Targa and SGI hold at most 65535 a side, Photoshop 30000.
QByteArray ClaimingSize(ImageEncoder::Format format, quint32 width, quint32 height);

// The same rewriting on a file's bytes; the bytes unchanged when the format's
// size fields are not found (the test then fails).
QByteArray WithClaimedSize(QByteArray bytes, ImageEncoder::Format format, quint32 width, quint32 height);

// An ImageMagick policy of the test's own, on ImageMagick's configuration
// path while the object lives (set before ImageMagick starts in the test's
// process), as a user's or a system's policy is: after the program's own
// policy, as the program's main puts that first, or alone (as the
// screen-capture tool leaves the path). resources: the resource limits, as
// name/value pairs of the policy file ("memory", "16GiB").
class MagickPolicy {
public:
    enum class Place { AfterTheProgramsPolicy, Alone };

    explicit MagickPolicy(std::initializer_list<std::pair<const char*, const char*>> resources,
                          Place place = Place::AfterTheProgramsPolicy);

    // Limits far above any picture's: ImageMagick alone would read anything.
    static MagickPolicy Permissive();
    // Limits far below the program's.
    static MagickPolicy Strict();

private:
    EnvGuard m_guard { "MAGICK_CONFIGURE_PATH" };
    QTemporaryDir m_folder;
};
