// Drives libzelvik.so through its C entry points alone, with a posting function of the test's
// own: the core's side of every call, without the app's runtime (and so also under sanitizers),
// and the core's own panic reports.

#include "core_api/wire/Abi.h"
#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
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

namespace {

std::vector<uint8_t> optionalFolder(const std::optional<std::string> &folder)
{
    wire::Writer w;
    w.u8(folder ? 1 : 0);
    if (folder) w.string(*folder);
    return {w.data(), w.data() + w.size()};
}

std::vector<std::filesystem::path> reportsIn(const std::string &folder)
{
    std::vector<std::filesystem::path> out;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path());
    return out;
}

} // namespace

// A panic reply leaves one report in the folder the app gave, with the version it told, and none
// once the folder is taken back.
TEST(CoreEntryPoints, APanicLeavesAReportWhileTheAppAsksForThem)
{
    char templ[] = "/tmp/qv-panics-XXXXXX";
    const std::string folder = mkdtemp(templ);
    wire::Writer info;
    info.string("1.4.2+57");
    info.string("Debian 12");
    core().callSync(46, {info.data(), info.data() + info.size()});
    EXPECT_EQ(core().callSync(98, optionalFolder(folder)), (std::vector<uint8_t>{0}));

    // An operation that cannot fail, called with arguments it cannot read, answers a panic.
    const auto panicked = core().callSync(98, {1, 0xff});
    ASSERT_FALSE(panicked.empty());
    EXPECT_EQ(panicked[0], uint8_t(wire::ReplyAction::Panic));
    const auto files = reportsIn(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".json");
    EXPECT_EQ(std::filesystem::status(files[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ifstream in(files[0]);
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report["t"], "panic");
    EXPECT_EQ(report["v"], "1.4.2+57");
    EXPECT_EQ(report["loc"], "zelvik function 98");
    EXPECT_NE(report["msg"].get<std::string>().find("malformed arguments"), std::string::npos);
    EXPECT_TRUE(report["at"].is_number_integer());

    EXPECT_EQ(core().callSync(98, optionalFolder(std::nullopt)), (std::vector<uint8_t>{0}));
    core().callSync(98, {1, 0xff});
    EXPECT_EQ(reportsIn(folder).size(), 1u);
    std::filesystem::remove_all(folder);
}
