// run.runCommand and run.runCancel through the real libzelvik.so, as the app calls them, against a
// throw-away sshd on loopback: both output streams, each marked, exit status and signal,
// input through "cat", the time limit, cancelling, output far past what callers collect and a refused sign-in.

#include "tests/support/RealCore.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/RunRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace run_core_test {

using qv::test::RealCore;
using qv::test::TestSshd;

enum : int32_t { kAnswerHostKey = 44, kRunCancel = 211, kRunCommand = 212 };

struct RunLog : qv::test::StreamLog<wire::RunEvent> {
    template<class V> const V *last() const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (auto *v = std::get_if<V>(&*it)) return v;
        return nullptr;
    }
    size_t ends() const
    {
        size_t n = 0;
        for (const auto &e : events)
            n += std::holds_alternative<wire::RunEventFinished>(e) || std::holds_alternative<wire::RunEventFailed>(e);
        return n;
    }
    // The bytes of one stream as they arrived.
    std::string output(bool errorStream = false) const
    {
        std::string out;
        for (const auto &e : events) {
            if (auto *o = std::get_if<wire::RunEventOutput>(&e); o && o->stderr == errorStream)
                out.append(o->data.begin(), o->data.end());
        }
        return out;
    }
    size_t outputBytes() const
    {
        size_t n = 0;
        for (const auto &e : events)
            if (auto *o = std::get_if<wire::RunEventOutput>(&e)) n += o->data.size();
        return n;
    }
};

RealCore &core() { return RealCore::instance(); }

// Waits by the run's own events until `done` holds; answers the server-key question on the way.
RunLog waitFor(int64_t port, const std::function<bool(const RunLog &)> &done)
{
    size_t answered = 0;
    RunLog log;
    core().waitFor(port, [&](const std::vector<RealCore::Message> &messages) {
        static_cast<qv::test::StreamLog<wire::RunEvent> &>(log) = RealCore::logOf<wire::RunEvent>(messages);
        size_t asked = 0;
        for (const auto &e : log.events) {
            if (auto *q = std::get_if<wire::RunEventHostKeyRequest>(&e); q && asked++ >= answered) {
                core().async(kAnswerHostKey, q->requestId, true);
                ++answered;
            }
        }
        return done(log);
    });
    return log;
}

class RunCommandCore : public qv::test::SshdSuite {
protected:
    void SetUp() override { ASSERT_TRUE(core().loaded()) << core().loadError(); }

    static wire::RunOptions options(std::string command, std::optional<uint64_t> timeout = 20,
                                    std::optional<std::string> input = std::nullopt)
    {
        wire::RunOptions o;
        o.hop.address = _sshd->address();
        o.hop.port = _sshd->port();
        o.hop.username = _sshd->userName();
        o.hop.auths.push_back(wire::SshAuthKey{_sshd->userPrivateKey(), std::nullopt});
        o.command = std::move(command);
        o.timeout = timeout;
        if (input) o.stdin = std::vector<uint8_t>(input->begin(), input->end());
        return o;
    }

    static bool ended(const RunLog &log) { return log.closed; }

    RunLog run(const wire::RunOptions &o)
    {
        const uint64_t id = ++_nextRun;
        return waitFor(core().stream(kRunCommand, id, o), ended);
    }

    static inline uint64_t _nextRun = 9100;
};

// Commands that end by themselves: what came out, in order, and how they ended.
TEST_F(RunCommandCore, CommandsReportOutputStatusAndSignal)
{
    struct Case {
        const char *command;
        std::optional<std::string> input;
        std::string output;
        std::string errors;
        std::optional<uint32_t> exitCode;
        std::optional<std::string> signal;
    };
    const Case cases[] = {
        {"echo hello", std::nullopt, "hello\n", "", 0, std::nullopt},
        {"echo out; echo err >&2; echo back; exit 3", std::nullopt, "out\nback\n", "err\n", 3, std::nullopt},
        {"exit 7", std::nullopt, "", "", 7, std::nullopt},
        {"cat; echo done", std::string("line one\nline two\n"), "line one\nline two\ndone\n", "", 0, std::nullopt},
        {"cat >&2", std::string("to errors"), "", "to errors", 0, std::nullopt},
        {"kill -TERM $$", std::nullopt, "", "", std::nullopt, std::string("TERM")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const RunLog log = run(options(c.command, 20, c.input));
        ASSERT_EQ(log.ends(), 1u);
        EXPECT_TRUE(log.error.empty()) << log.error;
        const auto *stage = log.last<wire::RunEventStage>();
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->field0, "Running");
        const auto *finished = log.last<wire::RunEventFinished>();
        ASSERT_NE(finished, nullptr) << (log.last<wire::RunEventFailed>() ? log.last<wire::RunEventFailed>()->error
                                                                          : "");
        EXPECT_EQ(log.output(), c.output);
        EXPECT_EQ(log.output(true), c.errors);
        EXPECT_EQ(finished->exitCode, c.exitCode);
        EXPECT_EQ(finished->signal, c.signal);
        EXPECT_FALSE(finished->timedOut);
        EXPECT_FALSE(finished->cancelled);
    }
}

// A limit of 0 (under a second) is one second: the command starts and prints before it ends.
TEST_F(RunCommandCore, TimeLimitEndsTheCommand)
{
    for (const uint64_t limit : {uint64_t{1}, uint64_t{0}}) {
        SCOPED_TRACE(limit);
        const RunLog log = run(options("echo started; exec sleep 60", limit));
        ASSERT_EQ(log.ends(), 1u);
        const auto *finished = log.last<wire::RunEventFinished>();
        ASSERT_NE(finished, nullptr);
        EXPECT_TRUE(finished->timedOut);
        EXPECT_FALSE(finished->exitCode.has_value());
        EXPECT_GE(finished->elapsedMs, 1000u);
        EXPECT_EQ(log.output(), "started\n");
    }
}

TEST_F(RunCommandCore, CancelEndsTheRunOfThatId)
{
    const uint64_t id = ++_nextRun;
    const int64_t port = core().stream(kRunCommand, id, options("echo started; exec sleep 60", std::nullopt));
    waitFor(port, [](const RunLog &log) { return log.output() == "started\n" || log.closed; });
    const auto reply = core().async(kRunCancel, id);
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[0], uint8_t(wire::ReplyAction::Success));
    const RunLog log = waitFor(port, ended);
    ASSERT_EQ(log.ends(), 1u);
    const auto *finished = log.last<wire::RunEventFinished>();
    ASSERT_NE(finished, nullptr);
    EXPECT_TRUE(finished->cancelled);
    EXPECT_FALSE(finished->timedOut);
    // An unknown id is no error.
    EXPECT_EQ(core().async(kRunCancel, uint64_t{77})[0], uint8_t(wire::ReplyAction::Success));
}

// The core's calls run on a pool of workers, so a cancel may arrive before the start of its run:
// that run ends at once, cancelled, and its command never runs on the server.
TEST_F(RunCommandCore, ACancelBeforeItsStartStopsTheRun)
{
    const uint64_t id = ++_nextRun;
    ASSERT_EQ(core().async(kRunCancel, id)[0], uint8_t(wire::ReplyAction::Success));
    const std::string mark = "/tmp/qv-run-cancelled-early-" + std::to_string(::getpid());
    std::remove(mark.c_str());
    const RunLog log = waitFor(
        core().stream(kRunCommand, id, options("touch " + mark + "; exec sleep 60", std::nullopt)), ended);
    const auto *finished = log.last<wire::RunEventFinished>();
    ASSERT_NE(finished, nullptr);
    EXPECT_TRUE(finished->cancelled);
    EXPECT_NE(::access(mark.c_str(), F_OK), 0) << "the command ran";
    // The id is used up: a later run of another id runs as ever.
    const RunLog next = run(options("echo fine"));
    EXPECT_EQ(next.output(), "fine\n");
}

// Output is streamed, not kept: a run that prints past what a caller would collect (8 MiB) goes on
// to its end with every byte delivered, as a followed log must.
TEST_F(RunCommandCore, OutputPastWhatCallersCollectStreamsWhole)
{
    constexpr size_t printed = 10000000;
    const RunLog log = run(options("head -c " + std::to_string(printed) + " /dev/zero; echo done >&2", 60));
    ASSERT_EQ(log.ends(), 1u);
    const auto *finished = log.last<wire::RunEventFinished>();
    ASSERT_NE(finished, nullptr) << "the run was cut short";
    EXPECT_EQ(finished->exitCode, std::optional<uint32_t>(0));
    EXPECT_EQ(log.outputBytes(), printed + 5);
    EXPECT_EQ(log.output(true), "done\n");
}

TEST_F(RunCommandCore, WrongPasswordIsRefused)
{
    wire::RunOptions o = options("echo never");
    o.hop.auths = {wire::SshAuthPassword{"not-the-password"}};
    const RunLog log = run(o);
    ASSERT_EQ(log.ends(), 1u);
    const auto *failed = log.last<wire::RunEventFailed>();
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(failed->error.empty());
    EXPECT_EQ(log.output(), "");
    for (const auto &e : log.events)
        if (auto *s = std::get_if<wire::RunEventStage>(&e)) {
            EXPECT_NE(s->field0, "Running");
        }
}

} // namespace run_core_test
