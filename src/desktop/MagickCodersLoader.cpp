#include "desktop/MagickCoders.h"

#include <dlfcn.h>
#include <mutex>

// Loaded once, on first use, and kept. The module is found through the
// program's library path (the bundle's own "lib" folder).
const MagickCoderApi* MagickCoders()
{
    static const MagickCoderApi* coders = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        void* module = dlopen("libquorvane_magick.so", RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return;
        using Entry = const MagickCoderApi* (*)();
        if (auto entry = reinterpret_cast<Entry>(dlsym(module, QUORVANE_MAGICK_ENTRY)))
            coders = entry();
    });
    return coders;
}
