#include "desktop/MagickCoders.h"

#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

const char* const kModule = "libquorvane_magick.so";

// The module by the program's own library path (the bundle's "lib" folder).
// A dlopen that a sanitizer stands in for searches its own path instead, so
// the program's is then searched here.
void* openModule()
{
    if (void* module = dlopen(kModule, RTLD_NOW | RTLD_LOCAL))
        return module;
    void* program = dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size;
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return nullptr;
    std::vector<char> buffer(size.dls_size);
    auto* paths = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *paths = size;
    if (dlinfo(program, RTLD_DI_SERINFO, paths) != 0)
        return nullptr;
    for (unsigned int i = 0; i < paths->dls_cnt; ++i) {
        const std::string path = std::string(paths->dls_serpath[i].dls_name) + '/' + kModule;
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
    }
    return nullptr;
}

}

// Loaded once, on first use, and kept.
const MagickCoderApi* MagickCoders()
{
    static const MagickCoderApi* coders = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        void* module = openModule();
        if (!module)
            return;
        using Entry = const MagickCoderApi* (*)();
        if (auto entry = reinterpret_cast<Entry>(dlsym(module, QUORVANE_MAGICK_ENTRY)))
            coders = entry();
    });
    return coders;
}
