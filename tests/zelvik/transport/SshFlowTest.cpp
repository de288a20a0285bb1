// How an SshSession and the jump relay move bulk data against a real OpenSSH server on loopback:
// output that arrives just before a quiet spell is shown at once, megabytes go both ways without
// a deadlock, close() ends a session whose input the server stopped taking, and a relay whose
// next hop stops reading waits without spinning. The server is its own jump host.

#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"
#include "zelvik/transport/SessionInbox.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/ssh/SshSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace zelvik::ssh;
using namespace zelvik::transport;
using qv::test::TestSshd;

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::seconds;

// Records the output without rescanning it (megabytes arrive in thousands of pieces) and can
// hold the session's thread inside onOutput, as a busy consumer downstream does.
class FlowListener final : public SessionListener {
public:
    void onOutput(std::string_view bytes) override
    {
        std::unique_lock lock(_mutex);
        _output.append(bytes);
        _changed.notify_all();
        if (!_holdArmed) return;
        _held = true;
        _changed.notify_all();
        _changed.wait(lock, [this] { return !_holdArmed; });
        _held = false;
    }

    void onClosed(const SessionEnd &end) override
    {
        std::lock_guard lock(_mutex);
        _end = end;
        _changed.notify_all();
    }

    // Waits until `needle` appears after what earlier waits consumed; consumes up to it.
    bool waitOutput(const std::string &needle, Seconds limit)
    {
        std::unique_lock lock(_mutex);
        size_t from = _consumed;
        const bool found = _changed.wait_for(lock, limit, [&] {
            const size_t at = _output.find(needle, from);
            if (at != std::string::npos) {
                _consumed = at + needle.size();
                return true;
            }
            // The next search starts where a match could still begin.
            if (_output.size() >= needle.size()) from = std::max(from, _output.size() - needle.size() + 1);
            return false;
        });
        return found;
    }

    std::optional<SessionEnd> waitClosed(Seconds limit)
    {
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, limit, [this] { return _end.has_value(); });
        return _end;
    }

    bool closed() const
    {
        std::lock_guard lock(_mutex);
        return _end.has_value();
    }

    // Waits until more than `size` bytes of output have arrived in all.
    bool waitReceivedMoreThan(size_t size, Seconds limit)
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, limit, [&] { return _output.size() > size; });
    }
    size_t received() const
    {
        std::lock_guard lock(_mutex);
        return _output.size();
    }

    // Output after what the waits consumed.
    std::string rest() const
    {
        std::lock_guard lock(_mutex);
        return _output.substr(_consumed);
    }

    // The next onOutput call blocks until release().
    void hold()
    {
        std::lock_guard lock(_mutex);
        _holdArmed = true;
    }

    bool waitHeld(Seconds limit)
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, limit, [this] { return _held; });
    }

    void release()
    {
        std::lock_guard lock(_mutex);
        _holdArmed = false;
        _changed.notify_all();
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::string _output;
    size_t _consumed = 0;
    bool _holdArmed = false;
    bool _held = false;
    std::optional<SessionEnd> _end;
};

// One session with its listener. A session that does not end when closed is a failure, and it
// is then left running rather than joined, so that the test reports instead of hanging.
class LiveSession {
public:
    explicit LiveSession(SshOpenConfig config)
        : _router(std::make_unique<QuestionRouter>()), _listener(std::make_unique<FlowListener>()),
          _session(std::make_unique<SshSession>(std::move(config), *_listener, *_router))
    {
        _session->start();
    }

    ~LiveSession()
    {
        _session->close();
        if (_listener->waitClosed(Seconds(20))) return;
        ADD_FAILURE() << "the session did not end after close(); it is left running";
        _session.release();
        _listener.release();
        _router.release();
    }

    SshSession &session() { return *_session; }
    FlowListener &listener() { return *_listener; }

private:
    std::unique_ptr<QuestionRouter> _router;
    std::unique_ptr<FlowListener> _listener;
    std::unique_ptr<SshSession> _session;
};

// Printable bytes (a terminal in raw mode passes them unchanged), different at every position.
std::string bulkText(size_t size)
{
    std::string text(size, ' ');
    uint32_t state = 0x2545F491u;
    for (char &c : text) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>('!' + (state >> 24) % 94);
    }
    return text;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

enum class Route { direct, throughJump };

const char *routeName(Route route) { return route == Route::direct ? "direct" : "through a jump host"; }

class SshFlowTest : public qv::test::SshdSuite {
protected:
    static SshOpenConfig config(Route route, const std::string &command)
    {
        SshHopConfig hop;
        hop.address = _sshd->address();
        hop.port = _sshd->port();
        hop.username = _sshd->userName();
        hop.auths = {KeyAuth{_sshd->userPrivateKey(), std::nullopt}};
        hop.knownKeys = {{"ssh-ed25519", _sshd->hostPublicKey()}};
        SshOpenConfig config;
        config.hop = hop;
        if (route == Route::throughJump) config.jumps = {hop};
        config.command = command;
        return config;
    }
};

constexpr Route routes[] = {Route::direct, Route::throughJump};
const Seconds shortWait{30};
const Seconds bulkWait{120};

// Each round the server prints one block and a mark in a single write, then waits for a key.
// libssh reads the socket a few KiB per call, so a larger packet is completed by whichever call
// reads last; when that is the read of the other stream, the data waits in libssh's buffers,
// unseen by poll(2). The mark must be shown while the server is quiet, not at the next key.
TEST_F(SshFlowTest, OutputBeforeAQuietSpellIsShownAtOnce)
{
    // Around and well past the sizes of a socket read, a packet and the relay's buffer.
    const size_t sizes[] = {100,   2000,  4000,  5000,  7000,  9000,  11000, 13000,   15000,  17000,
                            20000, 23000, 26000, 30000, 40000, 50000, 60000, 1000000, 3000000};
    std::string list;
    for (size_t size : sizes) list += " " + std::to_string(size);
    const std::string command = "stty raw -echo; for n in" + list +
        "; do { head -c $n /dev/zero | tr '\\0' x; echo end-$n; } | dd bs=4M iflag=fullblock count=1 "
        "2>/dev/null; head -c 1 >/dev/null; done";
    for (Route route : routes) {
        SCOPED_TRACE(routeName(route));
        LiveSession run(config(route, command));
        bool allShown = true;
        for (size_t size : sizes) {
            const std::string mark = "end-" + std::to_string(size) + "\n";
            allShown = run.listener().waitOutput(mark, shortWait);
            EXPECT_TRUE(allShown) << "not shown while the server waits: " << mark;
            if (!allShown) break;
            run.session().write(".");
        }
        if (!allShown) continue;
        auto end = run.listener().waitClosed(shortWait);
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->error) << *end->error;
    }
}

// The server echoes what it is sent while it is still being sent: each side's window fills
// unless the session keeps reading while it writes.
TEST_F(SshFlowTest, MegabytesGoBothWaysAndComeBackWhole)
{
    constexpr size_t size = 8 << 20;
    const std::string data = bulkText(size);
    const std::string command = "stty raw -echo; echo go-$((1+1)); head -c " + std::to_string(size) + " | cat";
    for (Route route : routes) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(routeName(route)) + ", round " + std::to_string(round));
            LiveSession run(config(route, command));
            ASSERT_TRUE(run.listener().waitOutput("go-2\n", shortWait));
            // Pasted in pieces, as a terminal hands over a large paste; a piece that does not fit
            // in what may wait is sent again once the server has read more (its echo shows it).
            for (size_t at = 0; at < size;) {
                const std::string_view piece = std::string_view(data).substr(at, 256 * 1024);
                const size_t seen = run.listener().received();
                if (run.session().write(piece) == Written::Taken) {
                    at += piece.size();
                    continue;
                }
                ASSERT_TRUE(run.listener().waitReceivedMoreThan(seen, shortWait)) << "the server stopped reading";
            }
            auto end = run.listener().waitClosed(bulkWait);
            ASSERT_TRUE(end) << "received " << run.listener().rest().size() << " of " << size;
            EXPECT_FALSE(end->error) << *end->error;
            EXPECT_EQ(end->exitStatus, 0);
            const std::string echoed = run.listener().rest();
            ASSERT_EQ(echoed.size(), size);
            EXPECT_TRUE(echoed == data);
        }
    }
}

// The server takes a little of the input and then none: the rest waits on our side (as much as
// may wait), yet the session still shows output and ends as soon as it is closed.
TEST_F(SshFlowTest, CloseEndsASessionWhoseInputTheServerStoppedTaking)
{
    const std::string command = "stty raw -echo; echo go-$((1+1)); head -c 1000000 >/dev/null; "
                                "echo took-$((2*5)); exec sleep 600";
    for (Route route : routes) {
        SCOPED_TRACE(routeName(route));
        LiveSession run(config(route, command));
        ASSERT_TRUE(run.listener().waitOutput("go-2\n", shortWait));
        ASSERT_EQ(run.session().write(bulkText(SessionInbox::kWaitingLimit)), Written::Taken);
        ASSERT_TRUE(run.listener().waitOutput("took-10\n", shortWait));
        run.session().close();
        auto end = run.listener().waitClosed(shortWait);
        ASSERT_TRUE(end) << "close() did not end the session";
        EXPECT_FALSE(end->error) << *end->error;
    }
}

// While the target's session does not read (its consumer is busy), the relay's buffer fills and
// the jump host keeps sending: the relay must wait for room, not spin on the readable socket.
TEST_F(SshFlowTest, RelayWaitsWithoutSpinningWhileTheNextHopDoesNotRead)
{
    LiveSession run(config(Route::throughJump, "stty raw -echo; echo go-$((1+1)); exec yes"));
    ASSERT_TRUE(run.listener().waitOutput("go-2\n", shortWait));
    run.listener().hold();
    ASSERT_TRUE(run.listener().waitHeld(shortWait));
    // Once the relay's buffers are full, nothing in this process has work until the hold ends; a
    // spinning relay burns about every interval whole. Filling them takes milliseconds on a quick
    // machine, but most of a second under the sanitizers on two cores: the process is measured
    // over intervals in turn until one is quiet, or the last is over.
    const auto interval = std::chrono::milliseconds(500);
    double cpu = 0, wall = 0;
    for (int i = 0; i < 8; ++i) {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = Clock::now();
        std::this_thread::sleep_for(interval);
        cpu = processCpuSeconds() - cpuBefore;
        wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        if (cpu < 0.25 * wall) break;
    }
    run.listener().release();
    EXPECT_LT(cpu, 0.25 * wall) << "the process used " << cpu << " s of CPU in " << wall << " s";
}

} // namespace
