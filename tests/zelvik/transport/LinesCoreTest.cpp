// The Telnet and serial operations through the real libzelvik.so, by its C entry points, as the
// app calls them: an opening, what the session shows in its frames, typing, and its end.

#include "tests/zelvik/transport/LineFixtures.h"

#include "tests/support/FrameText.h"
#include "tests/support/RealCore.h"

#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/Writer.h"
#include "core_api/wire/ops/ProtocolsOps.h"
#include "core_api/wire/ops/SerialOps.h"
#include "core_api/wire/ops/TerminalOps.h"
#include "core_api/wire/records/CommonRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace {

using testing_support::terminalEventOf;

bool frameShows(const std::vector<uint8_t> &m, std::string_view text) { return testing_support::messageShows(m, text); }

std::optional<wire::TerminalEventClosed> closedOf(const std::vector<uint8_t> &m)
{
    const auto event = terminalEventOf(m);
    if (event && std::holds_alternative<wire::TerminalEventClosed>(*event))
        return std::get<wire::TerminalEventClosed>(*event);
    return std::nullopt;
}

// The session calls these tests make, over the shared loader of the real core.
class LineCore {
public:
    using Message = qv::test::RealCore::Message;

    bool loaded() const { return core().loaded(); }
    const std::string &loadError() const { return core().loadError(); }
    Message callSync(int32_t id, const wire::Writer &args) { return core().callSync(id, args); }
    int64_t callAsync(int32_t id, const wire::Writer &args) { return core().callAsync(id, args); }

    uint64_t newSessionId() { return core().sync<uint64_t>(wire::ops::terminal::NewSessionId::id); }
    // Opens a session by `Op`; returns its stream's port once the opening answered.
    template<class Op, class Options> int64_t open(uint64_t id, const Options &options)
    {
        return core().stream(Op::id, id, options);
    }
    void type(uint64_t id, std::string_view text)
    {
        core().sync<std::monostate>(wire::ops::terminal::TerminalWrite::id, id,
                                    std::vector<uint8_t>(text.begin(), text.end()));
    }
    void close(uint64_t id)
    {
        wire::Writer args;
        wire::encode(args, id);
        core().callAsync(wire::ops::terminal::TerminalClose::id, args);
    }

    // The first message of the port that `match` accepts, waiting for it.
    template<class Match> std::optional<Message> waitOn(int64_t port, Match match)
    {
        std::optional<Message> found;
        core().waitFor(port, [&](const std::vector<Message> &messages) {
            for (const auto &m : messages)
                if (match(m)) {
                    found = m;
                    return true;
                }
            return false;
        });
        return found;
    }

private:
    static qv::test::RealCore &core() { return qv::test::RealCore::instance(); }
};

LineCore &realCore()
{
    static LineCore core;
    return core;
}

TEST(LinesThroughTheCore, ATelnetSessionLogsInShowsItsOutputAndEnds)
{
    auto &core = realCore();
    ASSERT_TRUE(core.loaded()) << core.loadError();
    qv::test::TelnetDaemon daemon;
    wire::TelnetOpenOptions options;
    options.host = "127.0.0.1";
    options.port = daemon.port();
    options.cols = 80;
    options.rows = 24;
    options.username = qv::test::TelnetDaemon::user;
    options.password = qv::test::TelnetDaemon::password;
    options.loginScript = "echo core-$((6*7))";
    const uint64_t id = core.newSessionId();
    const int64_t stream = core.open<wire::ops::protocols::OpenTelnet>(id, options);
    ASSERT_TRUE(core.waitOn(stream, [](const auto &m) { return frameShows(m, "core-42"); }));
    core.type(id, "echo typed-$((50+5))\r");
    ASSERT_TRUE(core.waitOn(stream, [](const auto &m) { return frameShows(m, "typed-55"); }));
    core.close(id);
    const auto closed = core.waitOn(stream, [](const auto &m) { return closedOf(m).has_value(); });
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closedOf(*closed)->error);
}

TEST(LinesThroughTheCore, ASerialSessionCarriesBytesBothWays)
{
    auto &core = realCore();
    ASSERT_TRUE(core.loaded()) << core.loadError();
    qv::test::SerialPair pair;
    wire::SerialOpenOptions options;
    options.path = pair.nearPath();
    options.baudRate = 115200;
    options.dataBits = 8;
    options.parity = "none";
    options.stopBits = 1;
    options.flowControl = "none";
    options.lineEnding = "crlf";
    options.cols = 80;
    options.rows = 24;
    const uint64_t id = core.newSessionId();
    const int64_t stream = core.open<wire::ops::serial::OpenSerial>(id, options);
    ASSERT_TRUE(core.waitOn(stream, [](const auto &m) {
        const auto event = terminalEventOf(m);
        return event && std::holds_alternative<wire::TerminalEventConnected>(*event);
    }));
    pair.writeFar("Switch-login: ");
    ASSERT_TRUE(core.waitOn(stream, [](const auto &m) { return frameShows(m, "Switch-login:"); }));
    core.type(id, "admin\r");
    EXPECT_EQ(pair.readFarUntil("admin\r\n"), "admin\r\n");
    core.close(id);
    const auto closed = core.waitOn(stream, [](const auto &m) { return closedOf(m).has_value(); });
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closedOf(*closed)->error);
}

TEST(LinesThroughTheCore, ASerialOpeningOnAMissingPortEndsWithItsMessage)
{
    auto &core = realCore();
    ASSERT_TRUE(core.loaded()) << core.loadError();
    wire::SerialOpenOptions options;
    options.path = "/dev/qv-missing-adapter";
    options.baudRate = 9600;
    options.dataBits = 8;
    options.parity = "even";
    options.stopBits = 1;
    options.flowControl = "hardware";
    options.lineEnding = "cr";
    const uint64_t id = core.newSessionId();
    const int64_t stream = core.open<wire::ops::serial::OpenSerial>(id, options);
    const auto closed = core.waitOn(stream, [](const auto &m) { return closedOf(m).has_value(); });
    ASSERT_TRUE(closed);
    EXPECT_EQ(closedOf(*closed)->error,
              "The serial port /dev/qv-missing-adapter is not there. Plug in the adapter, or choose another port.");
}

TEST(LinesThroughTheCore, SerialQueriesAnswer)
{
    auto &core = realCore();
    ASSERT_TRUE(core.loaded()) << core.loadError();
    const auto supported = core.callSync(wire::ops::serial::SerialSupported::id, wire::Writer());
    ASSERT_EQ(supported.size(), 2u);
    EXPECT_EQ(supported[0], uint8_t(wire::ReplyAction::Success));
    EXPECT_EQ(supported[1], 1);

    const auto ratesReply = core.callSync(wire::ops::serial::SerialBaudRates::id, wire::Writer());
    ASSERT_EQ(ratesReply[0], uint8_t(wire::ReplyAction::Success));
    wire::Reader rates(ratesReply.data() + 1, ratesReply.size() - 1);
    std::vector<uint32_t> list;
    wire::decode(rates, list);
    ASSERT_TRUE(rates.ok());
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_NE(std::find(list.begin(), list.end(), 9600u), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), 115200u), list.end());

    const int64_t port = core.callAsync(wire::ops::serial::SerialPorts::id, wire::Writer());
    const auto ports = core.waitOn(port, [](const auto &) { return true; });
    ASSERT_TRUE(ports);
    ASSERT_EQ((*ports)[0], uint8_t(wire::ReplyAction::Success));
    wire::Reader reader(ports->data() + 1, ports->size() - 1);
    std::vector<wire::SerialPortItem> items;
    wire::decode(reader, items);
    EXPECT_TRUE(reader.ok());
}

} // namespace
