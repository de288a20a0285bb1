// The C entry points of libzelvik.so: the only symbols the library exports.

#include "core_api/wire/Abi.h"
#include "zelvik/Dispatcher.h"
#include "zelvik/Runtime.h"
#include "zelvik/WorkerPool.h"

#include <openssl/crypto.h>
#include <sodium.h>

#include <algorithm>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#define ZELVIK_EXPORT extern "C" __attribute__((visibility("default")))

namespace zelvik {
namespace {
std::atomic<ZelvikPostFn> g_post{nullptr};

void shutdownCore() { WorkerPool::shared().shutdown(); }

// OpenSSL frees its locks and random generators in an exit handler, while a session thread can
// still be closing its connection as the process exits; that thread then crashed on freed locks.
// Asked for before OpenSSL's first use (libssh uses it only once a session starts), the handler is
// never installed and the system takes the memory back instead.
__attribute__((constructor)) void keepOpenSslUntilExit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

// Argument vectors and replies carry passwords, passphrases and entities in the clear, so every
// one is wiped before its memory goes back to the allocator (sodium_memzero is not optimised away).
void wipeAndFree(uint8_t *data, size_t size)
{
    if (!data) return;
    sodium_memzero(data, size);
    std::free(data);
}

// Takes the argument vector the app filled; the core owns it from here on.
ArgBytes adopt(uint8_t *data, int32_t capacity, int32_t length)
{
    const size_t wiped = size_t(std::max({capacity, length, 0}));
    return {std::shared_ptr<const uint8_t>(data,
                                           [wiped](const uint8_t *p) { wipeAndFree(const_cast<uint8_t *>(p), wiped); }),
            data && length > 0 ? size_t(length) : 0};
}
} // namespace

ZelvikPostFn runtimePost() { return g_post.load(std::memory_order_acquire); }
void setRuntimePost(ZelvikPostFn post) { g_post.store(post, std::memory_order_release); }

} // namespace zelvik

ZELVIK_EXPORT int32_t zelvik_interface_hash(void) { return kZelvikInterfaceHash; }

ZELVIK_EXPORT void zelvik_store_post(ZelvikPostFn post) { zelvik::setRuntimePost(post); }

ZELVIK_EXPORT int32_t zelvik_init_runtime(const ZelvikRuntimeApi *api)
{
    if (!api || api->version != kZelvikRuntimeApiVersion || !api->post) return -1;
    zelvik::setRuntimePost(api->post);
    return 0;
}

ZELVIK_EXPORT ZelvikShutdownFn zelvik_shutdown_callback(void) { return &zelvik::shutdownCore; }

ZELVIK_EXPORT uint8_t *zelvik_new_vec(int32_t length)
{
    if (length < 0) return nullptr;
    return static_cast<uint8_t *>(std::malloc(size_t(length ? length : 1)));
}

// Moves to a new block rather than realloc, which would free the old one as it was.
ZELVIK_EXPORT uint8_t *zelvik_resize_vec(uint8_t *data, int32_t oldLength, int32_t newLength)
{
    const size_t old = data && oldLength > 0 ? size_t(oldLength) : 0;
    if (newLength <= 0) {
        zelvik::wipeAndFree(data, old);
        return nullptr;
    }
    auto *grown = static_cast<uint8_t *>(std::malloc(size_t(newLength)));
    if (!grown) return nullptr; // the old block stays the caller's
    if (old) std::memcpy(grown, data, std::min(old, size_t(newLength)));
    zelvik::wipeAndFree(data, old);
    return grown;
}

ZELVIK_EXPORT void zelvik_dispatch_async(int32_t functionId, int64_t port, uint8_t *data, int32_t capacity,
                                         int32_t length)
{
    zelvik::Dispatcher::instance().dispatchAsync(functionId, port, zelvik::adopt(data, capacity, length));
}

ZELVIK_EXPORT ZelvikBuffer zelvik_dispatch_sync(int32_t functionId, uint8_t *data, int32_t capacity, int32_t length)
{
    std::vector<uint8_t> reply = zelvik::Dispatcher::instance().dispatchSync(functionId,
                                                                             zelvik::adopt(data, capacity, length));
    ZelvikBuffer out{static_cast<uint8_t *>(std::malloc(reply.size() ? reply.size() : 1)), int32_t(reply.size())};
    if (out.data && !reply.empty()) std::memcpy(out.data, reply.data(), reply.size());
    if (!out.data) out.length = 0;
    if (!reply.empty()) sodium_memzero(reply.data(), reply.size());
    return out;
}

ZELVIK_EXPORT void zelvik_free_reply(ZelvikBuffer reply)
{
    zelvik::wipeAndFree(reply.data, reply.data && reply.length > 0 ? size_t(reply.length) : 0);
}
