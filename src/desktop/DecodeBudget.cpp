#include "desktop/DecodeBudget.h"

#include "desktop/PictureLimits.h"
#include "desktop/SanitizedBuild.h"
#include "framework/Seam.h"

namespace {

// A build with AddressSanitizer runs the decoders a few times slower and
// holds their allocations in more memory: its budget is larger by as much,
// so that the same pictures are read.
#ifdef QUORVANE_ADDRESS_SANITIZER
constexpr qint64 kSanitizedBuild = 3;
#else
constexpr qint64 kSanitizedBuild = 1;
#endif

class RealDecodeBudget : public DecodeBudget {
public:
    qint64 MemoryBytes() override { return PictureLimits::DecodeMemory * kSanitizedBuild; }
    qint64 AnswerMs(qint64 pixels) override { return PictureLimits::DecodeMilliseconds(pixels) * kSanitizedBuild; }
};

}

template <>
DecodeBudget& Seam<DecodeBudget>::real()
{
    static RealDecodeBudget budget;
    return budget;
}

DecodeBudget& CurrentDecodeBudget()
{
    return Seam<DecodeBudget>::get();
}
