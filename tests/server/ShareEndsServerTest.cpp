// How a share ends at the relay, over its real sockets: by the host's op, over HTTP, by its time
// or data limit, or because its host stayed away; each frees the terminal at once. A device that
// shares its terminal again ends its own share of before; another device is refused. The sockets
// are the core's relay sockets.
#include "support/AccountClient.h"
#include "support/ServerFixture.h"

#include "zelvik/share/RelaySocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;
using zelvik::share::RelaySocket;

namespace {

constexpr auto kWait = std::chrono::seconds(20);

// One socket of a share and the relay's events it heard.
class SeatSocket {
public:
    SeatSocket(const ServerProcess &server, const std::string &path, const std::string &secret)
    {
        RelaySocket::Handlers handlers;
        handlers.opened = [this] { note([this] { ++_opened; }); };
        handlers.message = [this](std::string message, bool binary) {
            if (!binary) note([&] { _events.push_back(json::parse(message, nullptr, false)); });
        };
        handlers.closed = [this](bool gone) { note([&] { _gone = _gone || gone; }); };
        _socket = std::make_unique<RelaySocket>("http://127.0.0.1:" + std::to_string(server.port()), path, secret,
                                                std::move(handlers));
    }
    ~SeatSocket() { _socket->stop(); }

    bool send(const std::string &message, bool binary) { return _socket->send(message, binary); }
    bool stop() { return _socket->stop(); }
    bool waitOpen()
    {
        return waitUntil([this] { return _opened > 0; });
    }
    // The reason of the relay's `ended`, once it came.
    std::string ended()
    {
        std::string reason;
        waitUntil([&] {
            for (const auto &e : _events)
                if (e.is_object() && e.value("event", "") == "ended") reason = e.value("reason", "");
            return !reason.empty();
        });
        return reason;
    }
    bool heard(const std::function<bool(const json &)> &match)
    {
        return waitUntil([&] { return std::any_of(_events.begin(), _events.end(), match); });
    }

private:
    template<class F> void note(F &&change)
    {
        {
            std::lock_guard lock(_mutex);
            change();
        }
        _changed.notify_all();
    }
    template<class P> bool waitUntil(P &&done)
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, kWait, done);
    }

    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<json> _events;
    int _opened = 0;
    bool _gone = false;
    std::unique_ptr<RelaySocket> _socket;
};

constexpr int64_t kHour = 3600 * 1000;

class ShareEndsServerTest : public ServerFixture {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << whyNot;
        _server = startServer({"--test-mode", "--share-data-limit", "4" /* KiB */});
        ASSERT_NE(_server->port(), 0) << _server->banner();
        Client client{*_server};
        ASSERT_NO_FATAL_FAILURE(twoDevices(client, "host@example.com", _devices));
    }

    struct Shared {
        json answer;
        std::string path(const std::string &seat) const
        {
            return "/api/v1/shares/" + answer["share"].get<std::string>() + "/" + seat;
        }
        std::unique_ptr<SeatSocket> host;
        std::unique_ptr<SeatSocket> guest;
    };
    Reply share(const std::string &token, const std::string &terminal) const
    {
        return _server->post("/api/v1/shares", {{"terminal", terminal}}, token);
    }
    // A share of the laptop with its host's socket open and one guest's socket open.
    void shareWithGuest(const std::string &terminal, Shared &out, bool hostSocket = true) const
    {
        const Reply made = share(_devices.laptop, terminal);
        ASSERT_EQ(made.status, 200) << made.body;
        out.answer = made.json();
        if (hostSocket) {
            out.host = std::make_unique<SeatSocket>(*_server, out.path("host"), out.answer["secret"]);
            ASSERT_TRUE(out.host->waitOpen());
        }
        const Reply joined = _server->post("/api/v1/shares/join", {{"invite", out.answer["invite"]}});
        ASSERT_EQ(joined.status, 200) << joined.body;
        out.guest = std::make_unique<SeatSocket>(
            *_server, out.path("guests/" + joined.json()["guest"].get<std::string>()), joined.json()["secret"]);
        ASSERT_TRUE(out.guest->waitOpen());
        if (hostSocket) {
            ASSERT_TRUE(out.host->heard([](const json &e) { return e.value("online", false); }));
        }
    }
    void moveClock(int64_t byMs)
    {
        _clockMs += byMs;
        ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", _clockMs}}).status, 200);
    }

    TwoDevices _devices;
    int64_t _clockMs = 0;
};

TEST_P(ShareEndsServerTest, EveryEndFreesTheTerminalAtOnce)
{
    struct Case {
        const char *what;
        std::function<void(Shared &)> end;
        const char *reason;
        // The end is the relay's own answer to a request: the other device shares the terminal
        // right after it, before the guest heard anything.
        bool atOnce;
    };
    const Case cases[] = {
        {"the host's end op",
         [](Shared &s) { ASSERT_TRUE(s.host->send(R"({"op":"end","reason":"session_closed"})", false)); },
         "session_closed", false},
        {"an end over HTTP",
         [this](Shared &s) {
             ASSERT_EQ(_server->post(s.path("end"), {{"secret", s.answer["secret"]}, {"reason", "host_locked"}}).status,
                       200);
         },
         "host_locked", true},
        {"the time limit", [this](Shared &) { moveClock(8 * kHour); }, "time_limit", true},
        {"the data limit",
         [](Shared &s) {
             // To every guest: no flags, a zero guest id, then the payload.
             ASSERT_TRUE(s.host->send(std::string(17, '\0') + std::string(5000, 'x'), true));
         },
         "data_limit", false},
        {"the host's socket closed for longer than the away limit",
         [this](Shared &s) {
             ASSERT_TRUE(s.host->stop());
             ASSERT_TRUE(s.guest->heard(
                 [](const json &e) { return e.value("event", "") == "host" && !e.value("online", true); }));
             moveClock(2 * 60 * 1000 + 1500);
         },
         "host_left", true},
    };
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string terminal = "t" + std::to_string(++round);
        Shared s;
        ASSERT_NO_FATAL_FAILURE(shareWithGuest(terminal, s));
        EXPECT_EQ(share(_devices.desktop, terminal).code(), "share_active") << "another device while it runs";
        ASSERT_NO_FATAL_FAILURE(c.end(s));
        if (c.atOnce) {
            EXPECT_EQ(share(_devices.desktop, terminal).status, 200);
        }
        EXPECT_EQ(s.guest->ended(), c.reason);
        if (!c.atOnce) {
            EXPECT_EQ(s.host->ended(), c.reason);
            EXPECT_EQ(share(_devices.desktop, terminal).status, 200);
        }
        EXPECT_EQ(_server->post("/api/v1/shares/join", {{"code", s.answer["code"]}}).code(), "code_gone");
    }
}

TEST_P(ShareEndsServerTest, ADeviceSharingItsTerminalAgainEndsItsShareOfBefore)
{
    struct Case {
        const char *what;
        bool hostSocket;
        const char *reason;
    };
    // With its socket open, the host's own end may still be on its way: the old share stopped. A
    // host without a socket has started over: it left.
    const Case cases[] = {{"its socket open", true, "stopped"}, {"no socket", false, "host_left"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string terminal = std::string("again-") + (c.hostSocket ? "open" : "none");
        Shared old;
        ASSERT_NO_FATAL_FAILURE(shareWithGuest(terminal, old, c.hostSocket));
        const Reply again = share(_devices.laptop, terminal);
        ASSERT_EQ(again.status, 200) << again.body;
        EXPECT_EQ(old.guest->ended(), c.reason);
        if (old.host) {
            EXPECT_EQ(old.host->ended(), c.reason);
        }
        EXPECT_EQ(_server->post("/api/v1/shares/join", {{"invite", old.answer["invite"]}}).code(), "invite_gone");
        EXPECT_EQ(share(_devices.desktop, terminal).code(), "share_active") << "the new share runs";
        EXPECT_EQ(_server->post("/api/v1/shares/join", {{"invite", again.json()["invite"]}}).status, 200);
    }
}

// The shares live in the server process; one store engine tells enough.
INSTANTIATE_TEST_SUITE_P(Engines, ShareEndsServerTest, ::testing::Values(Engine::Sqlite), engineName);

} // namespace
