// The C entry points of libzelvik.so: the only symbols the library exports.

#include "core_api/wire/Abi.h"
#include "zelvik/Dispatcher.h"
#include "zelvik/Runtime.h"
#include "zelvik/WorkerPool.h"

#include <openssl/crypto.h>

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

// Takes the argument vector the app filled; the core owns it from here on.
ArgBytes adopt(uint8_t *data, int32_t length)
{
    return {std::shared_ptr<const uint8_t>(data, [](const uint8_t *p) { std::free(const_cast<uint8_t *>(p)); }),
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

ZELVIK_EXPORT uint8_t *zelvik_resize_vec(uint8_t *data, int32_t, int32_t newLength)
{
    if (newLength <= 0) {
        std::free(data);
        return nullptr;
    }
    return static_cast<uint8_t *>(std::realloc(data, size_t(newLength)));
}

ZELVIK_EXPORT void zelvik_dispatch_async(int32_t functionId, int64_t port, uint8_t *data, int32_t, int32_t length)
{
    zelvik::Dispatcher::instance().dispatchAsync(functionId, port, zelvik::adopt(data, length));
}

ZELVIK_EXPORT ZelvikBuffer zelvik_dispatch_sync(int32_t functionId, uint8_t *data, int32_t, int32_t length)
{
    std::vector<uint8_t> reply = zelvik::Dispatcher::instance().dispatchSync(functionId, zelvik::adopt(data, length));
    ZelvikBuffer out{static_cast<uint8_t *>(std::malloc(reply.size() ? reply.size() : 1)), int32_t(reply.size())};
    if (out.data && !reply.empty()) std::memcpy(out.data, reply.data(), reply.size());
    if (!out.data) out.length = 0;
    return out;
}

ZELVIK_EXPORT void zelvik_free_reply(ZelvikBuffer reply) { std::free(reply.data); }
