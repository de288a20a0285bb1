#pragma once

// The C entry points of the core library, shared by the loader in the app and the exports of
// libzelvik.so so the two cannot drift. All integers are native little-endian.

#include <cstdint>

extern "C" {

// The interface hash the app's bindings were generated for.
inline constexpr int32_t kZelvikInterfaceHash = static_cast<int32_t>(0xECF9EFFAu);

// Posts one message (copied by the runtime before it returns) to a reply port. Returns false when
// the port is closed or unknown; the core then drops the message.
typedef bool (*ZelvikPostFn)(int64_t port, const uint8_t *data, int32_t length);

// What the runtime hands the core when it initialises the core's access to it.
struct ZelvikRuntimeApi {
    int32_t version;
    ZelvikPostFn post;
};
inline constexpr int32_t kZelvikRuntimeApiVersion = 1;

typedef void (*ZelvikShutdownFn)(void);

// A synchronous reply, allocated by the core and given back to it with zelvik_free_reply.
struct ZelvikBuffer {
    uint8_t *data;
    int32_t length;
};

typedef int32_t (*ZelvikInterfaceHashFn)(void);
typedef void (*ZelvikStorePostFn)(ZelvikPostFn post);
typedef int32_t (*ZelvikInitRuntimeFn)(const ZelvikRuntimeApi *api);
typedef ZelvikShutdownFn (*ZelvikShutdownCallbackFn)(void);
typedef uint8_t *(*ZelvikNewVecFn)(int32_t length);
typedef uint8_t *(*ZelvikResizeVecFn)(uint8_t *data, int32_t oldLength, int32_t newLength);
typedef void (*ZelvikDispatchAsyncFn)(int32_t functionId, int64_t port, uint8_t *data, int32_t capacity,
                                      int32_t length);
typedef ZelvikBuffer (*ZelvikDispatchSyncFn)(int32_t functionId, uint8_t *data, int32_t capacity, int32_t length);
typedef void (*ZelvikFreeReplyFn)(ZelvikBuffer reply);

} // extern "C"

// Entry-point names, looked up by the loader.
#define ZELVIK_SYM_INTERFACE_HASH "zelvik_interface_hash"
#define ZELVIK_SYM_STORE_POST "zelvik_store_post"
#define ZELVIK_SYM_INIT_RUNTIME "zelvik_init_runtime"
#define ZELVIK_SYM_SHUTDOWN_CALLBACK "zelvik_shutdown_callback"
#define ZELVIK_SYM_NEW_VEC "zelvik_new_vec"
#define ZELVIK_SYM_RESIZE_VEC "zelvik_resize_vec"
#define ZELVIK_SYM_DISPATCH_ASYNC "zelvik_dispatch_async"
#define ZELVIK_SYM_DISPATCH_SYNC "zelvik_dispatch_sync"
#define ZELVIK_SYM_FREE_REPLY "zelvik_free_reply"
