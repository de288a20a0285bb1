#include "core_api/Refusal.h"
#include "core_api/ShownText.h"
#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

core::ZelvikLibrary::Candidates coreIn(const std::string &folder)
{
    core::ZelvikLibrary::Candidates c;
    c.developmentPath = folder + "/libzelvik.so";
    c.builderName = folder + "/no-builder-here.so";
    c.releaseName = folder + "/no-release-here.so";
    return c;
}

template<class F> std::string failureOf(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(no failure)";
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// One binding to the test core for the whole suite; the library stays loaded for the process.
core::Zelvik &testCore()
{
    static core::Zelvik *zelvik = [] {
        auto *z = new core::Zelvik(coreIn(QV_TEST_CORES "/testcore"));
        awaitTask(z->init());
        return z;
    }();
    return *zelvik;
}

std::vector<uint8_t> reply(std::initializer_list<uint8_t> head, const std::string &text = {})
{
    std::vector<uint8_t> bytes(head);
    if (!text.empty() || head.size() == 1) {
        wire::Writer w;
        w.string(text);
        bytes.insert(bytes.end(), w.data(), w.data() + w.size());
    }
    return bytes;
}

TEST(BridgeReplies, DecodesEveryAction)
{
    using core::ErrorKind;
    EXPECT_EQ(core::decodeReply<uint32_t>(std::vector<uint8_t>{0, 7, 0, 0, 0}, ErrorKind::Message), 7u);
    EXPECT_EQ(failureOf([] { core::decodeReply<void>(reply({1}, "refused"), ErrorKind::Message); }), "refused");
    EXPECT_EQ(failureOf([] { core::decodeReply<void>(reply({1}, "gone"), ErrorKind::Object); }), "gone");
    const auto noDecoder = failureOf([] { core::decodeReply<void>(reply({1}, "oops"), ErrorKind::None); });
    EXPECT_TRUE(contains(noDecoder, "no error decoder")) << noDecoder;
    EXPECT_TRUE(contains(noDecoder, "01 04 00 00 00 6f 6f 70 73")) << noDecoder;
    EXPECT_EQ(failureOf([] { core::decodeReply<void>(reply({3}, "index out of range"), ErrorKind::Message); }),
              "CorePanic(index out of range)");
    EXPECT_TRUE(contains(failureOf([] { core::decodeReply<void>(std::vector<uint8_t>{7}, ErrorKind::Message); }),
                         "unknown reply action 7"));
    EXPECT_TRUE(contains(failureOf([] {
                             core::decodeReply<uint64_t>(std::vector<uint8_t>{0, 1, 2}, ErrorKind::Message);
                         }),
                         "too short"));
    EXPECT_TRUE(
        contains(failureOf([] { core::decodeReply<void>(std::vector<uint8_t>{}, ErrorKind::Message); }), "empty"));
    try {
        core::decodeReply<void>(reply({1}, "gone"), ErrorKind::Object);
    } catch (const core::CoreError &e) {
        EXPECT_EQ(core::shownError(e), QStringLiteral("gone"));
    }
}

TEST(BridgeErrors, ShownErrorIsTheMessageOfAnyKindCleanedOfHiddenControls)
{
    const struct {
        const char *name;
        std::exception_ptr error;
        const char *all, *first;
    } cases[] = {
        {"core error", std::make_exception_ptr(core::CoreError("key rejected (publickey)")), "key rejected (publickey)",
         "key rejected (publickey)"},
        {"core message", std::make_exception_ptr(core::CoreMessage("no such file")), "no such file", "no such file"},
        {"panic without its kind", std::make_exception_ptr(core::CorePanic("worker stopped")), "worker stopped",
         "worker stopped"},
        {"vault refusal", std::make_exception_ptr(core::Refusal(0, "locked", "the vault is locked")),
         "the vault is locked", "the vault is locked"},
        {"sync refusal", std::make_exception_ptr(core::Refusal(409, "conflict", "changed elsewhere\nretry")),
         "changed elsewhere\nretry", "changed elsewhere"},
        {"refusal with a reference", std::make_exception_ptr(core::Refusal(0, "internal", "no switch", "QV-4001")),
         "no switch", "no switch"},
        {"refusal text that is no refusal", std::make_exception_ptr(std::runtime_error("0|locked|the vault is locked")),
         "0|locked|the vault is locked", "0|locked|the vault is locked"},
        {"a bar that is no code", std::make_exception_ptr(std::runtime_error("a|b|c")), "a|b|c", "a|b|c"},
        {"lines", std::make_exception_ptr(core::CoreError("first line\nsecond line")), "first line\nsecond line",
         "first line"},
        {"escape sequences and controls", std::make_exception_ptr(core::CoreError("\x1b[31mdenied\x1b[0m\r\x07 now")),
         "denied now", "denied now"},
        {"bidi controls", std::make_exception_ptr(core::CoreError("file \xe2\x80\xaetxt.exe\xe2\x81\xa9 refused")),
         "file txt.exe refused", "file txt.exe refused"},
        {"state error", std::make_exception_ptr(core::StateError("not initialised")), "not initialised",
         "not initialised"},
        {"empty", std::make_exception_ptr(core::CoreError("")), "", ""},
    };
    for (const auto &c : cases) {
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception &e) {
            EXPECT_EQ(core::shownError(e), QString::fromUtf8(c.all)) << c.name;
            EXPECT_EQ(core::shownError(e, core::ShownLines::first), QString::fromUtf8(c.first)) << c.name;
        }
    }
    // The type keeps the kind; what() is already the text a user reads.
    EXPECT_STREQ(core::CoreError("gone").what(), "gone");
    EXPECT_STREQ(core::CorePanic("boom").what(), "CorePanic(boom)");
}

// An error reply that carries a refusal arrives as a Refusal with its fields, whatever the
// operation's error kind; any other text arrives as before.
TEST(BridgeErrors, ARefusalArrivesWithItsFields)
{
    const struct {
        const char *name, *text;
        bool refusal;
        int status;
        const char *code, *detail, *ref, *subject = "";
    } cases[] = {
        {"device refusal", "0|read_only|This vault can only be viewed, not changed", true, 0, "read_only",
         "This vault can only be viewed, not changed", ""},
        {"server refusal with a reference", "409|team_owner_required|Only the owner|ref=QV-2041", true, 409,
         "team_owner_required", "Only the owner", "QV-2041"},
        {"a bar in the detail", "429|rate_limited|wait 30 seconds | then retry", true, 429, "rate_limited",
         "wait 30 seconds | then retry", ""},
        {"empty detail", "401|wrong_login|", true, 401, "wrong_login", "", ""},
        {"about a member", "0|member_key_unverified|Compare the key of ana first|subject=u-ana|ref=QV-1234", true, 0,
         "member_key_unverified", "Compare the key of ana first", "QV-1234", "u-ana"},
        {"two fields", "QV-2|member_key_changed", false, 0, "", "", ""},
        {"no status", "a|b|c", false, 0, "", "", ""},
        {"no code", "0||detail", false, 0, "", "", ""},
        {"plain message", "no such file", false, 0, "", "", ""},
    };
    for (const auto kind : {core::ErrorKind::Message, core::ErrorKind::Object}) {
        for (const auto &c : cases) {
            try {
                core::decodeReply<void>(reply({1}, c.text), kind);
                ADD_FAILURE() << c.name << ": no failure";
            } catch (const core::Refusal &r) {
                EXPECT_TRUE(c.refusal) << c.name;
                EXPECT_EQ(r.status(), c.status) << c.name;
                EXPECT_EQ(r.code(), c.code) << c.name;
                EXPECT_EQ(r.detail(), c.detail) << c.name;
                EXPECT_EQ(r.ref(), c.ref) << c.name;
                EXPECT_EQ(r.subject(), c.subject) << c.name;
                EXPECT_STREQ(r.what(), c.text) << c.name << ": the text as it came, for logs";
            } catch (const std::exception &e) {
                EXPECT_FALSE(c.refusal) << c.name;
                EXPECT_STREQ(e.what(), c.text) << c.name;
                EXPECT_EQ(core::refusalOf(e), nullptr) << c.name;
            }
        }
    }
}

TEST(BridgeLoading, RefusesWhatIsNotTheCoreAndStaysUninitialised)
{
    struct Case {
        const char *what;
        std::string folder;
        const char *errorParts[2];
    };
    const Case cases[] = {
        {"missing library", QV_TEST_CORES "/nowhere", {"does not exist", "no-release-here.so"}},
        {"other interface hash", QV_TEST_CORES "/badhash", {"0x12345678", "0xECF9EFFA"}},
        {"missing entry point", QV_TEST_CORES "/noentry", {"zelvik_store_post", "not loaded correctly"}},
    };
    for (const auto &c : cases) {
        core::Zelvik zelvik(coreIn(c.folder));
        const std::string error = failureOf([&] { awaitTask(zelvik.init()); });
        for (const char *part : c.errorParts) EXPECT_TRUE(contains(error, part)) << c.what << ": " << error;
        EXPECT_FALSE(zelvik.isInitialised()) << c.what;
        EXPECT_THROW(zelvik.api(), core::StateError) << c.what;
    }
}

TEST(BridgeLoading, RefusesASecondInitAndCallsBeforeInit)
{
    core::Zelvik &zelvik = testCore();
    EXPECT_THROW(awaitTask(zelvik.init()), core::StateError);
    EXPECT_TRUE(zelvik.isInitialised());
    EXPECT_EQ(zelvik.api().callSync<std::string>(1, core::ErrorKind::Message, std::string("still works")),
              "still works");

    core::Zelvik fresh(coreIn(QV_TEST_CORES "/testcore"));
    const std::string error = failureOf([&] { fresh.api(); });
    EXPECT_TRUE(contains(error, "have not been initialised")) << error;
}

TEST(BridgeLoading, AFailedStartUpLeavesItUninitialisedAndCanBeRetried)
{
    core::Zelvik zelvik(coreIn(QV_TEST_CORES "/initfailsonce"));
    const std::string error = failureOf([&] { awaitTask(zelvik.init()); });
    EXPECT_TRUE(contains(error, "the first start-up fails")) << error;
    EXPECT_FALSE(zelvik.isInitialised());
    EXPECT_THROW(zelvik.api(), core::StateError);

    awaitTask(zelvik.init());
    EXPECT_TRUE(zelvik.isInitialised());
    EXPECT_THROW(awaitTask(zelvik.init()), core::StateError);
}

TEST(BridgeCalls, RoundTripsSyncAndAsyncCalls)
{
    const auto &api = testCore().api();
    EXPECT_EQ(api.callSync<std::string>(1, core::ErrorKind::Message, std::string("h\xC3\xA9llo")), "h\xC3\xA9llo");
    EXPECT_EQ(failureOf([&] { api.callSync<std::string>(1, core::ErrorKind::Message, std::string("fail")); }),
              "asked to fail");
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    EXPECT_EQ(awaitTask(api.callAsync<uint64_t>(2, core::ErrorKind::Message, max)), max);
}

TEST(BridgeCalls, SurfacesRawRepliesOfTheCore)
{
    const auto &api = testCore().api();
    auto rawAsync = [&](std::vector<uint8_t> bytes) {
        return failureOf([&] { awaitTask(api.callAsync<void>(3, core::ErrorKind::None, bytes)); });
    };
    EXPECT_EQ(rawAsync(reply({3}, "core fell over")), "CorePanic(core fell over)");
    EXPECT_TRUE(contains(rawAsync({7}), "unknown reply action 7"));
    EXPECT_TRUE(contains(rawAsync(reply({1}, "x")), "no error decoder"));
    // The synchronous reply buffer is given back to the core also when decoding fails.
    EXPECT_TRUE(contains(
        failureOf([&] {
            api.callSync<std::string>(4, core::ErrorKind::None, std::vector<uint8_t>{0, 2, 0, 0, 0, 0xC0, 0x80});
        }),
        "UTF-8"));
    EXPECT_EQ(failureOf([&] { awaitTask(api.callAsync<void>(7, core::ErrorKind::Message)); }),
              "CorePanic(test.throws: boom)");
    const std::string missing = failureOf([&] { awaitTask(api.callAsync<void>(8, core::ErrorKind::Message)); });
    EXPECT_EQ(missing, "test.unimplemented (function 8) is not available in this build");
}

// What a call that nobody awaits got, as the app's closing calls are, once its coroutine ended.
struct Outcome {
    std::optional<uint64_t> value;
    std::string ended;
    bool done = false;
};

QCoro::Task<void> keep(QCoro::Task<uint64_t> call, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->value = co_await call;
    } catch (const core::CallEnded &e) {
        outcome->ended = e.what();
    }
    outcome->done = true;
}

// Two unanswered calls one after the other, as a queue of writes makes them.
QCoro::Task<void> unansweredTwice(std::shared_ptr<Outcome> first, std::shared_ptr<Outcome> second)
{
    const auto &api = testCore().api();
    co_await keep(api.callAsync<uint64_t>(11, core::ErrorKind::Message), first);
    co_await keep(api.callAsync<uint64_t>(11, core::ErrorKind::Message), second);
}

TEST(BridgeCalls, TheAppsEndHandlesTheAnswersOnTheirWayAndEndsTheCallsLeft)
{
    const auto &api = testCore().api();
    core::ReplyPorts &ports = core::ReplyPorts::instance();
    const size_t portsBefore = ports.openCount();

    // An answer from a core thread is handled before the end returns.
    auto answered = std::make_shared<Outcome>();
    keep(api.callAsync<uint64_t>(2, core::ErrorKind::Message, uint64_t(7)), answered);
    ASSERT_FALSE(answered->done);
    ports.finishCalls(std::chrono::seconds(60));
    EXPECT_TRUE(answered->done);
    EXPECT_EQ(answered->value, 7u);
    EXPECT_EQ(ports.awaitedCount(), 0u);

    // Calls the core never answers end with a clear failure, and so does the one the first
    // one's end starts: no coroutine stays suspended, no port stays open.
    auto first = std::make_shared<Outcome>(), second = std::make_shared<Outcome>();
    unansweredTwice(first, second);
    ASSERT_EQ(ports.awaitedCount(), 1u);
    ports.finishCalls(std::chrono::milliseconds(0));
    for (const auto &outcome : {first, second}) {
        EXPECT_TRUE(outcome->done);
        EXPECT_FALSE(outcome->value);
        EXPECT_TRUE(contains(outcome->ended, "the app ended before the core library answered")) << outcome->ended;
    }
    EXPECT_EQ(ports.awaitedCount(), 0u);
    EXPECT_EQ(ports.openCount(), portsBefore);

    // Calls made afterwards are awaited as before.
    EXPECT_EQ(awaitTask(api.callAsync<uint64_t>(2, core::ErrorKind::Message, uint64_t(8))), 8u);
}

struct Collected {
    std::vector<uint32_t> events;
    std::string error;
    bool done = false;
};

Collected collect(const core::EventStream<uint32_t> &stream, QObject *context)
{
    Collected out;
    bool ended = false;
    stream.listen(
        context, [&](const uint32_t &e) { out.events.push_back(e); },
        [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                out.error = e.what();
            }
            ended = true;
        },
        [&] {
            out.done = true;
            ended = true;
        });
    EXPECT_TRUE(spinUntil([&] { return ended; }));
    return out;
}

TEST(BridgeStreams, HoldsEventsUntilTheFirstListenerAndEndsOnError)
{
    const auto &api = testCore().api();
    QObject context;

    auto stream = api.callStream<uint32_t>(5, core::ErrorKind::Message, uint32_t(3), false);
    // Every event, and the end, arrive before anybody listens.
    ASSERT_TRUE(spinUntil([&] { return stream.isDone(); }));
    Collected closed = collect(stream, &context);
    EXPECT_EQ(closed.events, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_TRUE(closed.done);

    Collected failed = collect(api.callStream<uint32_t>(5, core::ErrorKind::Message, uint32_t(2), true), &context);
    EXPECT_EQ(failed.events, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(failed.error, "stream broke");
    EXPECT_FALSE(failed.done);

    // A refused set-up reaches the listener and ends the stream instead of leaving it open.
    Collected refused = collect(api.callStream<uint32_t>(6, core::ErrorKind::Message), &context);
    EXPECT_TRUE(refused.events.empty());
    EXPECT_EQ(refused.error, "no such session");
}

TEST(BridgeStreams, CancellingClosesThePort)
{
    const auto &api = testCore().api();
    QObject context;
    const size_t portsBefore = core::ReplyPorts::instance().openCount();
    auto heldSend = [&](uint32_t value) { return api.callSync<bool>(10, core::ErrorKind::Message, value); };

    auto stream = api.callStream<uint32_t>(9, core::ErrorKind::Message);
    std::vector<uint32_t> events;
    stream.listen(&context, [&](const uint32_t &e) { events.push_back(e); });
    // The core takes the sink on a worker thread; once it has it, the app listens.
    ASSERT_TRUE(spinUntil([&] { return heldSend(1); }));
    ASSERT_TRUE(spinUntil([&] { return !events.empty(); }));
    // Only the stream's port stays open once the set-up reply is in.
    EXPECT_TRUE(spinUntil([&] { return core::ReplyPorts::instance().openCount() == portsBefore + 1; }));

    stream.cancel();
    // Nothing is posted, so nothing is decoded on the main thread any more.
    EXPECT_FALSE(heldSend(2));
    EXPECT_EQ(core::ReplyPorts::instance().openCount(), portsBefore);
}

TEST(BridgeStreams, ArgumentsThatDoNotEncodeLeaveNoPortOpen)
{
    const auto &api = testCore().api();
    const size_t portsBefore = core::ReplyPorts::instance().openCount();
    // Longer than a call's arguments can be (2 GiB): the writer gives up before reading it.
    static const char byte = 'x';
    const std::string_view tooLong(&byte, size_t(3) << 30);
    EXPECT_THROW(api.callStream<uint32_t>(5, core::ErrorKind::Message, tooLong, false), core::BridgeFailure);
    EXPECT_THROW(api.callAsync<void>(3, core::ErrorKind::None, tooLong), core::BridgeFailure);
    EXPECT_EQ(core::ReplyPorts::instance().openCount(), portsBefore);
}

TEST(BridgePorts, StreamMessagesShareTheHandler)
{
    // A handler that counts its copies: a stream's messages must not copy it each time.
    struct Counting {
        std::shared_ptr<int> copies;
        std::shared_ptr<int> calls;
        Counting(std::shared_ptr<int> c, std::shared_ptr<int> n) : copies(std::move(c)), calls(std::move(n)) { }
        Counting(const Counting &other) : copies(other.copies), calls(other.calls) { ++*copies; }
        Counting(Counting &&) = default;
        void operator()(const QByteArray &) const { ++*calls; }
    };
    auto copies = std::make_shared<int>(0), calls = std::make_shared<int>(0);
    core::ReplyPorts &ports = core::ReplyPorts::instance();
    const int64_t port = ports.open(core::ReplyPorts::Use::Stream, Counting(copies, calls));
    const int copiesAtOpen = *copies;
    const uint8_t event[] = {0, 1, 0, 0, 0};
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(core::ReplyPorts::post(port, event, sizeof event));
    ASSERT_TRUE(spinUntil([&] { return *calls == 100; }));
    EXPECT_EQ(*copies, copiesAtOpen);
    ports.close(port);
}

TEST(BridgeRealCore, InitialisesAndNamesWhatItCannotDoYet)
{
    core::Zelvik zelvik(coreIn(QV_REAL_CORE_DIR));
    awaitTask(zelvik.init());
    ASSERT_TRUE(zelvik.isInitialised());
    EXPECT_TRUE(contains(zelvik.description(), QV_REAL_CORE_DIR));
    const std::string error = failureOf([&] {
        awaitTask(zelvik.api().callAsync<void>(12, core::ErrorKind::Message,
                                               std::string("x"))); // an id the interface leaves unused
    });
    EXPECT_TRUE(contains(error, "function 12 is not available in this build")) << error;
    // The HTTP client's library (and its TLS, LDAP and Kerberos stack) is opened when the account
    // first talks to its server, never by loading the core.
    EXPECT_EQ(dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

} // namespace
