// The Telnet and serial operations through the real libzelvik.so, by its C entry points, as the
// app calls them: an opening, what the session shows in its frames, typing, and its end.

#include "tests/zelvik/transport/LineFixtures.h"

#include "tests/support/FrameText.h"

#include "core_api/wire/Abi.h"
#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/Writer.h"
#include "core_api/wire/ops/ProtocolsOps.h"
#include "core_api/wire/ops/SerialOps.h"
#include "core_api/wire/ops/TerminalOps.h"
#include "core_api/wire/records/CommonRecords.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct Mailbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::map<int64_t, std::vector<std::vector<uint8_t>>> messages;
};
Mailbox mailbox;

bool post(int64_t port, const uint8_t *data, int32_t length)
{
    std::lock_guard lock(mailbox.mutex);
    mailbox.messages[port].emplace_back(data, data + length);
    mailbox.arrived.notify_all();
    return true;
}

using testing_support::terminalEventOf;

bool frameShows(const std::vector<uint8_t> &m, std::string_view text) { return testing_support::messageShows(m, text); }

std::optional<wire::TerminalEventClosed> closedOf(const std::vector<uint8_t> &m)
{
    const auto event = terminalEventOf(m);
    if (event && std::holds_alternative<wire::TerminalEventClosed>(*event))
        return std::get<wire::TerminalEventClosed>(*event);
    return std::nullopt;
}

class RealCore {
public:
    RealCore()
    {
        _handle = dlopen(QV_CORE_LIB, RTLD_NOW | RTLD_LOCAL);
        if (!_handle) return;
        const ZelvikRuntimeApi api{kZelvikRuntimeApiVersion, &post};
        sym<ZelvikInitRuntimeFn>(ZELVIK_SYM_INIT_RUNTIME)(&api);
    }
    bool loaded() const { return _handle != nullptr; }

    std::vector<uint8_t> callSync(int32_t id, const wire::Writer &args)
    {
        const ZelvikBuffer reply = sym<ZelvikDispatchSyncFn>(ZELVIK_SYM_DISPATCH_SYNC)(id, copy(args), args.size(),
                                                                                       args.size());
        std::vector<uint8_t> out(reply.data, reply.data + reply.length);
        sym<ZelvikFreeReplyFn>(ZELVIK_SYM_FREE_REPLY)(reply);
        return out;
    }
    int64_t callAsync(int32_t id, const wire::Writer &args)
    {
        const int64_t port = ++_nextPort;
        sym<ZelvikDispatchAsyncFn>(ZELVIK_SYM_DISPATCH_ASYNC)(id, port, copy(args), args.size(), args.size());
        return port;
    }

    uint64_t newSessionId()
    {
        const auto reply = callSync(wire::ops::terminal::NewSessionId::id, wire::Writer());
        wire::Reader reader(reply.data() + 1, reply.size() - 1);
        uint64_t id = 0;
        wire::decode(reader, id);
        return id;
    }
    // Opens a session by `Op`; returns its stream's port once the opening answered.
    template<class Op, class Options> int64_t open(uint64_t id, const Options &options)
    {
        const int64_t stream = ++_nextPort;
        wire::Writer args;
        wire::encode(args, id);
        wire::encode(args, options);
        wire::encode(args, std::to_string(stream));
        const int64_t setup = callAsync(Op::id, args);
        const auto reply = waitOn(setup, [](const auto &) { return true; });
        EXPECT_TRUE(reply && (*reply)[0] == uint8_t(wire::ReplyAction::Success)) << "the opening was refused";
        return stream;
    }
    void type(uint64_t id, std::string_view text)
    {
        wire::Writer args;
        wire::encode(args, id);
        wire::encode(args, std::vector<uint8_t>(text.begin(), text.end()));
        callSync(wire::ops::terminal::TerminalWrite::id, args);
    }
    void close(uint64_t id)
    {
        wire::Writer args;
        wire::encode(args, id);
        callAsync(wire::ops::terminal::TerminalClose::id, args);
    }

    template<class Match> std::optional<std::vector<uint8_t>> waitOn(int64_t port, Match match)
    {
        std::unique_lock lock(mailbox.mutex);
        std::optional<std::vector<uint8_t>> found;
        mailbox.arrived.wait_for(lock, std::chrono::seconds(30), [&] {
            for (const auto &m : mailbox.messages[port])
                if (match(m)) {
                    found = m;
                    return true;
                }
            return false;
        });
        return found;
    }

private:
    uint8_t *copy(const wire::Writer &args)
    {
        uint8_t *data = sym<ZelvikNewVecFn>(ZELVIK_SYM_NEW_VEC)(std::max(args.size(), 1));
        std::memcpy(data, args.data(), size_t(args.size()));
        return data;
    }
    template<class F> F sym(const char *name) { return reinterpret_cast<F>(dlsym(_handle, name)); }
    void *_handle = nullptr;
    int64_t _nextPort = 9100;
};

RealCore &realCore()
{
    static RealCore core;
    return core;
}

TEST(LinesThroughTheCore, ATelnetSessionLogsInShowsItsOutputAndEnds)
{
    auto &core = realCore();
    ASSERT_TRUE(core.loaded()) << dlerror();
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
    ASSERT_TRUE(core.loaded()) << dlerror();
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
    ASSERT_TRUE(core.loaded()) << dlerror();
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
    ASSERT_TRUE(core.loaded()) << dlerror();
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
