// CoreSession with a real local shell: what the shell writes just before it exits reaches the
// app in the last frame, and that frame comes before the end of the stream, even when the
// emulator is still behind the transport.

#include "zelvik/session/CoreSession.h"
#include "tests/support/FrameText.h"
#include "zelvik/Reply.h"
#include "zelvik/Runtime.h"
#include "zelvik/transport/pty/LocalPtySession.h"

#include "core_api/wire/records/CommonRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zelvik {
class Dispatcher;
// The runtime is linked without the operation modules: nothing is dispatched here.
void registerModules(Dispatcher &) { }
} // namespace zelvik

using namespace zelvik;

namespace {

constexpr int64_t kPort = 7301;

// Events posted by the session, decoded in arrival order.
struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<wire::TerminalEvent> list;
    bool closed = false;
};
Events g_events;

bool post(int64_t port, const uint8_t *data, int32_t length)
{
    if (port != kPort || length < 1) return false;
    std::lock_guard lock(g_events.mutex);
    if (data[0] == 0) {
        wire::Reader reader(data + 1, static_cast<size_t>(length - 1));
        wire::TerminalEvent event;
        wire::decode(reader, event);
        if (reader.ok()) g_events.list.push_back(std::move(event));
    } else {
        g_events.closed = true; // the stream's end
    }
    g_events.changed.notify_all();
    return true;
}

using testing_support::frameShows;

TEST(CoreSession, OutputRightBeforeTheShellExitsIsInTheLastFrame)
{
    setRuntimePost(&post);
    {
        pty::LocalShellConfig config;
        config.shell = "/bin/sh";
        config.env = {{"PS1", "$ "}};
        auto session = std::make_shared<session::CoreSession>(
            1, 80, 24, 1000, false, session::CoreSession::Sink(EventSink(kPort)),
            [&](transport::SessionListener &listener) {
                return std::make_unique<pty::LocalPtySession>(config, listener);
            });
        session->start();
        session->write("i=0; while [ $i -lt 2000 ]; do echo \"line $i of the flood\"; i=$((i+1)); done;"
                       " echo LAST-$((40+2)); exit\n");
        // Holding the emulator keeps the feed thread waiting until the shell has written
        // everything and exited and the transport reports its end, so the output is still to be
        // fed when the transport ends.
        bool transportEnded = false;
        session->withEmulator([&](term::Emulator &) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!(transportEnded = !session->isOpen()) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the pace of looking, not an order
        });
        ASSERT_TRUE(transportEnded);
        std::unique_lock lock(g_events.mutex);
        ASSERT_TRUE(g_events.changed.wait_for(lock, std::chrono::seconds(30), [] { return g_events.closed; }));
    }
    std::lock_guard lock(g_events.mutex);
    ASSERT_FALSE(g_events.list.empty());
    EXPECT_TRUE(std::holds_alternative<wire::TerminalEventClosed>(g_events.list.back()));
    const wire::TerminalEventFrame *last = nullptr;
    for (const auto &event : g_events.list)
        if (const auto *frame = std::get_if<wire::TerminalEventFrame>(&event)) last = frame;
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(frameShows(last->field0, "LAST-42"));
}

} // namespace
