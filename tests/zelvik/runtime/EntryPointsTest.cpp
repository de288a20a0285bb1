// Drives libzelvik.so through its C entry points alone, with a posting function of the test's
// own: the core's side of every call, without the app's runtime (and so also under sanitizers).

#include "core_api/wire/Abi.h"
#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <thread>

namespace {

struct Mailbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::map<int64_t, std::vector<std::vector<uint8_t>>> messages;

    std::vector<uint8_t> waitFor(int64_t port)
    {
        std::unique_lock lock(mutex);
        const bool got = arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !messages[port].empty(); });
        if (!got) return {};
        auto first = messages[port].front();
        messages[port].erase(messages[port].begin());
        return first;
    }
};
Mailbox mailbox;

bool post(int64_t port, const uint8_t *data, int32_t length)
{
    std::lock_guard lock(mailbox.mutex);
    mailbox.messages[port].emplace_back(data, data + length);
    mailbox.arrived.notify_all();
    return true;
}

struct Core {
    void *handle = dlopen(QV_CORE_LIB, RTLD_NOW | RTLD_LOCAL);
    template<class F> F sym(const char *name) { return reinterpret_cast<F>(dlsym(handle, name)); }
    ZelvikNewVecFn newVec = sym<ZelvikNewVecFn>(ZELVIK_SYM_NEW_VEC);
    ZelvikResizeVecFn resizeVec = sym<ZelvikResizeVecFn>(ZELVIK_SYM_RESIZE_VEC);
    ZelvikDispatchAsyncFn dispatchAsync = sym<ZelvikDispatchAsyncFn>(ZELVIK_SYM_DISPATCH_ASYNC);
    ZelvikDispatchSyncFn dispatchSync = sym<ZelvikDispatchSyncFn>(ZELVIK_SYM_DISPATCH_SYNC);
    ZelvikFreeReplyFn freeReply = sym<ZelvikFreeReplyFn>(ZELVIK_SYM_FREE_REPLY);

    Core()
    {
        const ZelvikRuntimeApi api{kZelvikRuntimeApiVersion, &post};
        sym<ZelvikInitRuntimeFn>(ZELVIK_SYM_INIT_RUNTIME)(&api);
    }

    // Copies the bytes into a vector the core allocated, as the app does.
    std::pair<uint8_t *, int32_t> args(const std::vector<uint8_t> &bytes)
    {
        uint8_t *data = newVec(int32_t(bytes.size()));
        if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
        return {data, int32_t(bytes.size())};
    }
    std::vector<uint8_t> callAsync(int32_t id, const std::vector<uint8_t> &bytes, int64_t port)
    {
        auto [data, size] = args(bytes);
        dispatchAsync(id, port, data, size, size);
        return mailbox.waitFor(port);
    }
    std::vector<uint8_t> callSync(int32_t id, const std::vector<uint8_t> &bytes)
    {
        auto [data, size] = args(bytes);
        ZelvikBuffer reply = dispatchSync(id, data, size, size);
        std::vector<uint8_t> out(reply.data, reply.data + reply.length);
        freeReply(reply);
        return out;
    }
};

Core &core()
{
    static Core c;
    return c;
}

std::string errorTextOf(const std::vector<uint8_t> &reply)
{
    if (reply.empty()) return "(no reply)";
    wire::Reader r(reply.data() + 1, reply.size() - 1);
    return r.string();
}

TEST(CoreEntryPoints, ReportTheInterfaceAndInitialise)
{
    ASSERT_NE(core().handle, nullptr) << dlerror();
    EXPECT_EQ(core().sym<ZelvikInterfaceHashFn>(ZELVIK_SYM_INTERFACE_HASH)(), int32_t(0xECF9EFFAu));
    EXPECT_EQ(core().callAsync(160, {}, 1001), (std::vector<uint8_t>{0}));
}

TEST(CoreEntryPoints, AnswerEveryUnknownOrUnbuiltFunctionClearly)
{
    for (int32_t id : {0, -5, 423, 100000}) {
        const auto reply = core().callSync(id, {1, 2, 3});
        ASSERT_FALSE(reply.empty());
        EXPECT_EQ(reply[0], uint8_t(wire::ReplyAction::Error)) << id;
        EXPECT_EQ(errorTextOf(reply), "function " + std::to_string(id) + " is not available in this build");
    }
    // 12 is an id the interface leaves unused.
    const auto reply = core().callAsync(12, {}, 1002);
    ASSERT_FALSE(reply.empty());
    EXPECT_NE(errorTextOf(reply).find("is not available in this build"), std::string::npos);
}

TEST(CoreEntryPoints, GrowAndFreeArgumentVectors)
{
    uint8_t *v = core().newVec(4);
    ASSERT_NE(v, nullptr);
    v = core().resizeVec(v, 4, 1 << 20);
    ASSERT_NE(v, nullptr);
    v[(1 << 20) - 1] = 7;
    EXPECT_EQ(core().resizeVec(v, 1 << 20, 0), nullptr);
    EXPECT_EQ(core().newVec(-1), nullptr);
}

} // namespace

// A thread still drawing random bytes from OpenSSL while the process exits, as a session thread
// closing its connection does when the app quits: loading the core keeps OpenSSL whole until the
// end. Without that, about two exits in three crashed.
TEST(CoreEntryPoints, AThreadStillUsingOpenSslDoesNotCrashTheExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EXIT(
            {
                if (!dlopen(QV_CORE_LIB, RTLD_NOW | RTLD_LOCAL)) std::_Exit(3);
                static std::atomic<bool> drawing{false};
                std::thread([] {
                    unsigned char bytes[32];
                    for (;;) {
                        RAND_bytes(bytes, sizeof bytes);
                        drawing = true;
                    }
                }).detach();
                while (!drawing) std::this_thread::yield();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}
