#pragma once

#include "core_api/wire/Abi.h"

#include <optional>
#include <string>

namespace core {

// The opened core library and its entry points. Candidates are tried in order, first success
// wins; the description of how it was opened (and why earlier candidates failed) goes into
// every failure message.
class ZelvikLibrary final {
public:
    struct Candidates {
        // The development library, tried only if the file exists.
        std::optional<std::string> developmentPath;
        // Then these names by the system's library search.
        std::string builderName = "libzelvik_builder.so";
        std::string releaseName = "libzelvik.so";
    };

    // The default candidates: libzelvik.so in the folder QUORVANE_ZELVIK_DIR names, else in the
    // build folder; then the builder and the release library by the system's search.
    static Candidates defaultCandidates();

    // Opens the first candidate that opens and looks up its interface hash. Throws
    // std::runtime_error with the system's error and the notes when nothing opens.
    static ZelvikLibrary open(const Candidates &candidates);
    // Looks up every other entry point once the hash has been checked; throws when one is missing.
    void resolveEntryPoints();

    const std::string &description() const { return _description; }

    ZelvikInterfaceHashFn interfaceHash = nullptr;
    ZelvikStorePostFn storePost = nullptr;
    ZelvikInitRuntimeFn initRuntime = nullptr;
    ZelvikShutdownCallbackFn shutdownCallback = nullptr;
    ZelvikNewVecFn newVec = nullptr;
    ZelvikResizeVecFn resizeVec = nullptr;
    ZelvikDispatchAsyncFn dispatchAsync = nullptr;
    ZelvikDispatchSyncFn dispatchSync = nullptr;
    ZelvikFreeReplyFn freeReply = nullptr;

private:
    void *symbol(const char *name) const;
    void *_handle = nullptr;
    std::string _description;
};

} // namespace core
