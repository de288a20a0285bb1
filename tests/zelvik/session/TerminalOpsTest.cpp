// The terminal operations through the dispatcher, over real local shells: a session closed while
// it is still being opened ends cleanly (once), and a second opening with an id in use is refused
// without touching the live session.

#include "zelvik/session/TerminalOps.h"
#include "zelvik/Dispatcher.h"
#include "zelvik/Runtime.h"

#include "tests/support/FrameText.h"

#include "core_api/wire/Reply.h"
#include "core_api/wire/Writer.h"
#include "core_api/wire/ops/TerminalOps.h"
#include "core_api/wire/records/CommonRecords.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvik {
// The runtime is linked without the generated module table: the test installs what it calls.
void registerModules(Dispatcher &) { }
} // namespace zelvik

using namespace zelvik;
namespace ops = wire::ops::terminal;

namespace {

constexpr auto kWait = std::chrono::seconds(60);

// Everything posted to one port, in arrival order: [action byte][payload].
struct Port {
    std::vector<std::vector<uint8_t>> messages;
};

struct Posted {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int64_t, Port> ports;
};
Posted g_posted;
std::atomic<int64_t> g_nextPort{1};

bool post(int64_t port, const uint8_t *data, int32_t length)
{
    {
        std::lock_guard lock(g_posted.mutex);
        g_posted.ports[port].messages.emplace_back(data, data + length);
    }
    g_posted.changed.notify_all();
    return true;
}

ArgBytes argsOf(const wire::Writer &w)
{
    auto *copy = static_cast<uint8_t *>(std::malloc(size_t(std::max(w.size(), 1))));
    std::memcpy(copy, w.data(), size_t(w.size()));
    return {std::shared_ptr<const uint8_t>(copy, [](const uint8_t *p) { std::free(const_cast<uint8_t *>(p)); }),
            size_t(w.size())};
}

template<class... Args> wire::Writer encodeArgs(const Args &...args)
{
    wire::Writer w;
    (wire::encode(w, args), ...);
    return w;
}

// Waits until the port holds a message that `match` accepts; returns it.
template<class Match> std::optional<std::vector<uint8_t>> waitOn(int64_t port, Match match)
{
    std::unique_lock lock(g_posted.mutex);
    std::optional<std::vector<uint8_t>> found;
    g_posted.changed.wait_for(lock, kWait, [&] {
        for (const auto &m : g_posted.ports[port].messages)
            if (match(m)) {
                found = m;
                return true;
            }
        return false;
    });
    return found;
}

std::optional<std::vector<uint8_t>> waitAny(int64_t port)
{
    return waitOn(port, [](const std::vector<uint8_t> &) { return true; });
}

bool isStreamEnd(const std::vector<uint8_t> &m)
{
    return !m.empty() && m[0] == uint8_t(wire::ReplyAction::StreamClosed);
}

using testing_support::terminalEventOf;

bool frameShows(const std::vector<uint8_t> &m, std::string_view text) { return testing_support::messageShows(m, text); }

class TerminalOpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A home and a login shell of the test's own: no start-up files of the machine's user.
        static char home[] = "/tmp/qv-terminal-ops-XXXXXX";
        ASSERT_NE(mkdtemp(home), nullptr);
        _home = home;
        setenv("HOME", home, 1);
        setenv("SHELL", "/bin/sh", 1);
        setenv("PS1", "$ ", 1);
        unsetenv("ENV");
        setRuntimePost(&post);
        session::implementTerminalOperations(Dispatcher::instance());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(_home); }

    static uint64_t newSessionId()
    {
        const auto reply = Dispatcher::instance().dispatchSync(ops::NewSessionId::id, argsOf(wire::Writer()));
        wire::Reader reader(reply.data() + 1, reply.size() - 1);
        uint64_t id = 0;
        wire::decode(reader, id);
        return id;
    }

    struct Opening {
        int64_t setup;
        int64_t stream;
    };
    static Opening openLocal(uint64_t id)
    {
        const Opening ports{g_nextPort++, g_nextPort++};
        Dispatcher::instance().dispatchAsync(
            ops::OpenLocal::id, ports.setup,
            argsOf(encodeArgs(id, uint16_t(80), uint16_t(24), false, std::to_string(ports.stream))));
        return ports;
    }
    static int64_t closeSession(uint64_t id)
    {
        const int64_t port = g_nextPort++;
        Dispatcher::instance().dispatchAsync(ops::TerminalClose::id, port, argsOf(encodeArgs(id)));
        return port;
    }
    static void write(uint64_t id, std::string_view text)
    {
        Dispatcher::instance().dispatchSync(ops::TerminalWrite::id,
                                            argsOf(encodeArgs(id, std::vector<uint8_t>(text.begin(), text.end()))));
    }

    // The stream's messages once it ended.
    static std::vector<std::vector<uint8_t>> streamAfterEnd(int64_t stream)
    {
        EXPECT_TRUE(waitOn(stream, isStreamEnd)) << "the stream did not end";
        std::lock_guard lock(g_posted.mutex);
        return g_posted.ports[stream].messages;
    }

    static inline std::string _home;
};

TEST_F(TerminalOpsTest, ClosingWhileOpeningEndsEachSessionOnce)
{
    constexpr int kThreads = 4;
    constexpr int kSessionsEach = 12;
    std::vector<std::thread> threads;
    std::vector<int64_t> streams[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &streams] {
            for (int i = 0; i < kSessionsEach; ++i) {
                const uint64_t id = newSessionId();
                const Opening opening = openLocal(id);
                // Races the opening on another worker: it may find the session before or after
                // its transport starts, or not yet at all.
                const int64_t early = closeSession(id);
                ASSERT_TRUE(waitAny(opening.setup));
                ASSERT_TRUE(waitAny(early));
                // The session is registered once its opening answered: this close finds it,
                // unless the first one ended it already.
                closeSession(id);
                streams[t].push_back(opening.stream);
            }
        });
    }
    for (auto &thread : threads) thread.join();
    for (const auto &list : streams) {
        for (int64_t stream : list) {
            const auto messages = streamAfterEnd(stream);
            int closed = 0;
            for (const auto &m : messages) {
                ASSERT_NE(m[0], uint8_t(wire::ReplyAction::Error)) << "an error event on stream " << stream;
                const auto event = terminalEventOf(m);
                if (event && std::holds_alternative<wire::TerminalEventClosed>(*event)) ++closed;
            }
            EXPECT_EQ(closed, 1) << "stream " << stream;
            ASSERT_GE(messages.size(), 2u);
            const auto last = terminalEventOf(messages[messages.size() - 2]);
            ASSERT_TRUE(last && std::holds_alternative<wire::TerminalEventClosed>(*last))
                << "the closed event comes last, right before the stream's end";
        }
    }
}

TEST_F(TerminalOpsTest, ASecondOpeningWithALiveIdIsRefused)
{
    const uint64_t id = newSessionId();
    const Opening first = openLocal(id);
    const auto firstSetup = waitAny(first.setup);
    ASSERT_TRUE(firstSetup);
    ASSERT_EQ((*firstSetup)[0], uint8_t(wire::ReplyAction::Success));

    const Opening second = openLocal(id);
    const auto refused = waitAny(second.setup);
    ASSERT_TRUE(refused);
    ASSERT_EQ((*refused)[0], uint8_t(wire::ReplyAction::Error));
    wire::Reader reader(refused->data() + 1, refused->size() - 1);
    std::string message;
    wire::decode(reader, message);
    EXPECT_EQ(message, "session " + std::to_string(id) + " is already open");

    // The live session is untouched: it still runs its shell and shows what it prints.
    write(id, "echo still-$((40+2))\n");
    EXPECT_TRUE(waitOn(first.stream, [](const auto &m) { return frameShows(m, "still-42"); }));
    closeSession(id);
    const auto messages = streamAfterEnd(first.stream);
    const auto last = terminalEventOf(messages[messages.size() - 2]);
    ASSERT_TRUE(last && std::holds_alternative<wire::TerminalEventClosed>(*last));
    EXPECT_FALSE(std::get<wire::TerminalEventClosed>(*last).error) << "a clean end, not an error";
}

} // namespace
