#include "core_api/ZelvikLibrary.h"

#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>

namespace core {

ZelvikLibrary::Candidates ZelvikLibrary::defaultCandidates()
{
    Candidates c;
    if (const char *dir = std::getenv("QUORVANE_ZELVIK_DIR"); dir && *dir)
        c.developmentPath = std::string(dir) + "/libzelvik.so";
#ifdef QV_ZELVIK_BUILD_DIR
    else c.developmentPath = std::string(QV_ZELVIK_BUILD_DIR) + "/libzelvik.so";
#endif
    return c;
}

ZelvikLibrary ZelvikLibrary::open(const Candidates &candidates)
{
    ZelvikLibrary lib;
    std::string notes;
    auto tryOpen = [&](const std::string &name) -> bool {
        dlerror();
        lib._handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib._handle) {
            lib._description = "opened " + name + notes;
            return true;
        }
        const char *err = dlerror();
        notes += "; tried " + name + ": " + (err ? err : "unknown error");
        return false;
    };

    bool opened = false;
    if (candidates.developmentPath) {
        std::error_code ec;
        if (std::filesystem::exists(*candidates.developmentPath, ec)) opened = tryOpen(*candidates.developmentPath);
        else notes += "; tried " + *candidates.developmentPath + ": does not exist";
    }
    if (!opened) opened = tryOpen(candidates.builderName);
    if (!opened) opened = tryOpen(candidates.releaseName);
    if (!opened) throw std::runtime_error("could not open the core library" + notes);

    lib.interfaceHash = reinterpret_cast<ZelvikInterfaceHashFn>(lib.symbol(ZELVIK_SYM_INTERFACE_HASH));
    return lib;
}

void ZelvikLibrary::resolveEntryPoints()
{
    ZelvikLibrary &lib = *this;
    lib.storePost = reinterpret_cast<ZelvikStorePostFn>(lib.symbol(ZELVIK_SYM_STORE_POST));
    lib.initRuntime = reinterpret_cast<ZelvikInitRuntimeFn>(lib.symbol(ZELVIK_SYM_INIT_RUNTIME));
    lib.shutdownCallback = reinterpret_cast<ZelvikShutdownCallbackFn>(lib.symbol(ZELVIK_SYM_SHUTDOWN_CALLBACK));
    lib.newVec = reinterpret_cast<ZelvikNewVecFn>(lib.symbol(ZELVIK_SYM_NEW_VEC));
    lib.resizeVec = reinterpret_cast<ZelvikResizeVecFn>(lib.symbol(ZELVIK_SYM_RESIZE_VEC));
    lib.dispatchAsync = reinterpret_cast<ZelvikDispatchAsyncFn>(lib.symbol(ZELVIK_SYM_DISPATCH_ASYNC));
    lib.dispatchSync = reinterpret_cast<ZelvikDispatchSyncFn>(lib.symbol(ZELVIK_SYM_DISPATCH_SYNC));
    lib.freeReply = reinterpret_cast<ZelvikFreeReplyFn>(lib.symbol(ZELVIK_SYM_FREE_REPLY));
}

void *ZelvikLibrary::symbol(const char *name) const
{
    dlerror();
    void *sym = dlsym(_handle, name);
    if (!sym) {
        const char *err = dlerror();
        throw std::runtime_error(std::string("missing entry point ") + name + " (" + (err ? err : "not found") + "); " +
                                 _description + ". The core library was not loaded correctly.");
    }
    return sym;
}

} // namespace core
