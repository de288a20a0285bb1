// CoreSession with a real local shell: what the shell writes just before it exits reaches the
// app in the last frame, and that frame comes before the end of the stream, even when the
// emulator is still behind the transport. A watcher of the screen is told after output is on the
// screen, after a resize and at the end, until it stops watching. Over a transport that stands in
// for a program asking for a secret, the answer never reaches the typed input a recording keeps.

#include "zelvik/session/CoreSession.h"
#include "tests/support/FrameText.h"
#include "zelvik/Reply.h"
#include "zelvik/Runtime.h"
#include "zelvik/session/SessionTaps.h"
#include "zelvik/transport/pty/LocalPtySession.h"

#include "core_api/wire/records/CommonRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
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

// A transport whose program asks for a secret until it has read one line, as `read -s` does: the
// answer is taken at the write, and the program's echo is back on by the time the write returns.
class AnswerReader final : public transport::Transport {
public:
    void start() override { }
    transport::Written write(std::string_view bytes) override
    {
        if (bytes.find('\r') != std::string_view::npos) _asking = false;
        return transport::Written::Taken;
    }
    void resize(uint16_t, uint16_t) override { }
    void close() override { }
    bool asksSecret() const override { return _asking; }
    // The program prints its prompt and turns its echo off.
    void ask() { _asking = true; }

private:
    std::atomic<bool> _asking{false};
};

// Typed bytes as a recording's tap receives them.
class TypedTap final : public session::SessionTap {
public:
    void output(std::string_view) override { }
    bool wantsInput() const override { return true; }
    void input(std::string_view bytes) override
    {
        std::lock_guard lock(mutex);
        typed.append(bytes);
    }
    void resized(uint16_t, uint16_t) override { }
    void ended() override { }
    std::mutex mutex;
    std::string typed;
};

TEST(CoreSession, AnAnswerToASecretPromptNeverReachesTheTypedInput)
{
    setRuntimePost(&post);
    constexpr uint64_t kId = 3;
    auto tap = std::make_shared<TypedTap>();
    session::SessionTaps::shared().attach(kId, tap);
    AnswerReader *reader = nullptr;
    {
        auto session = std::make_shared<session::CoreSession>(
            kId, 80, 24, 1000, false, session::CoreSession::Sink(EventSink(kPort)), [&](transport::SessionListener &) {
                auto made = std::make_unique<AnswerReader>();
                reader = made.get();
                return made;
            });
        ASSERT_NE(reader, nullptr);
        session->write("sudo true\r");
        reader->ask();
        session->write("Typed-Secret-77\r");
        session->write("echo done\r");
    }
    session::SessionTaps::shared().detach(kId);
    std::lock_guard lock(tap->mutex);
    EXPECT_EQ(tap->typed, "sudo true\recho done\r");
}

// How often a screen watcher was told, and whether the session had ended when it last was.
struct Told {
    std::mutex mutex;
    std::condition_variable changed;
    int times = 0;
    bool ended = false;
};

int timesOf(Told &told)
{
    std::lock_guard lock(told.mutex);
    return told.times;
}

// Waits for tells after the first `since`, looking after each; true once `done` holds when it
// looks, false when 20 s pass without a tell.
template<class F> bool toldUntil(Told &told, int since, F &&done)
{
    for (int seen = since;;) {
        {
            std::unique_lock lock(told.mutex);
            if (!told.changed.wait_for(lock, std::chrono::seconds(20), [&] { return told.times != seen; }))
                return false;
            seen = told.times;
        }
        if (done()) return true;
    }
}

TEST(CoreSession, AScreenWatcherIsToldOfOutputResizesAndTheEndUntilItStops)
{
    setRuntimePost(&post);
    {
        std::lock_guard lock(g_events.mutex);
        g_events.list.clear();
        g_events.closed = false;
    }
    // Before the session: its threads may tell them until it is gone.
    Told stays;
    Told leaves;
    pty::LocalShellConfig config;
    config.shell = "/bin/sh";
    config.env = {{"PS1", "$ "}};
    auto session = std::make_shared<session::CoreSession>(
        2, 80, 24, 1000, false, session::CoreSession::Sink(EventSink(kPort)),
        [&](transport::SessionListener &listener) { return std::make_unique<pty::LocalPtySession>(config, listener); });
    const auto watcher = [&session](Told &told) {
        return [&told, raw = session.get()] {
            std::lock_guard lock(told.mutex);
            ++told.times;
            told.ended = !raw->isOpen();
            told.changed.notify_all();
        };
    };
    session->watchScreen(watcher(stays));
    const uint64_t leaving = session->watchScreen(watcher(leaves));
    session->start();
    const auto shows = [&](const char *text) {
        return session->withEmulator([&](term::Emulator &e) {
            std::vector<uint8_t> frame;
            e.fullFrame(frame);
            return frameShows(frame, text);
        });
    };
    const int first = timesOf(stays);
    const int firstLeaving = timesOf(leaves);
    session->write("echo WATCHED-$((6*7))\n");
    EXPECT_TRUE(toldUntil(stays, first, [&] { return shows("WATCHED-42"); }));
    EXPECT_TRUE(toldUntil(leaves, firstLeaving, [&] { return shows("WATCHED-42"); }));

    const int resized = timesOf(stays);
    session->resize(100, 30);
    EXPECT_TRUE(toldUntil(stays, resized, [] { return true; }));

    session->unwatchScreen(leaving);
    const int leftAt = timesOf(leaves);
    const int beforeExit = timesOf(stays);
    session->write("echo AFTER-$((5*5)); exit\n");
    EXPECT_TRUE(toldUntil(stays, beforeExit, [&] {
        std::lock_guard lock(stays.mutex);
        return stays.ended;
    })) << "told of the end";
    EXPECT_EQ(timesOf(leaves), leftAt) << "no longer watching";
}

} // namespace
