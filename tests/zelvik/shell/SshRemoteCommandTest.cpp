// Commands run beside the terminal on an SSH session's own connection, against a real OpenSSH
// server on a loopback port: output, errors and exit status, input through the channel, several
// at once while the terminal keeps working, time-outs and the end of the session.

#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/ssh/QuestionRouter.h"
#include "zelvik/transport/ssh/SshSession.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

using namespace zelvik::ssh;
using namespace zelvik::transport;
using qv::test::TestSshd;

namespace {

constexpr auto kWait = std::chrono::seconds(30);

class TerminalListener final : public SessionListener {
public:
    void onConnected() override
    {
        std::lock_guard lock(_mutex);
        _connected = true;
        _changed.notify_all();
    }
    void onOutput(std::string_view bytes) override
    {
        std::lock_guard lock(_mutex);
        _output.append(bytes);
        _changed.notify_all();
    }
    void onClosed(const SessionEnd &) override
    {
        std::lock_guard lock(_mutex);
        _closed = true;
        _changed.notify_all();
    }
    bool waitConnected()
    {
        return waitFor([&] { return _connected || _closed; }) && _connected;
    }
    bool waitOutput(const std::string &needle)
    {
        return waitFor([&] { return _output.find(needle) != std::string::npos; });
    }
    bool waitClosed()
    {
        return waitFor([&] { return _closed; });
    }

private:
    template<class P> bool waitFor(P done)
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, kWait, done);
    }
    std::mutex _mutex;
    std::condition_variable _changed;
    std::string _output;
    bool _connected = false;
    bool _closed = false;
};

// A command's answer, waited for with a bound.
struct Pending {
    std::shared_ptr<std::promise<RemoteCommandResult>> promise = std::make_shared<std::promise<RemoteCommandResult>>();
    std::future<RemoteCommandResult> future = promise->get_future();
    RemoteCommandDone done()
    {
        return [p = promise](RemoteCommandResult r) { p->set_value(std::move(r)); };
    }
    RemoteCommandResult get()
    {
        if (future.wait_for(kWait) != std::future_status::ready) throw std::runtime_error("no answer");
        return future.get();
    }
};

RemoteCommand command(std::string text, std::string input = {})
{
    RemoteCommand c;
    c.command = std::move(text);
    c.input = std::move(input);
    return c;
}

class SshRemoteCommandTest : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        SshOpenConfig config;
        config.hop.address = _sshd->address();
        config.hop.port = _sshd->port();
        config.hop.username = _sshd->userName();
        config.hop.auths = {KeyAuth{_sshd->userPrivateKey(), std::nullopt}};
        config.hop.knownKeys = {{"ssh-ed25519", _sshd->hostPublicKey()}};
        _session = std::make_unique<SshSession>(config, _listener, _router);
        Pending early;
        EXPECT_EQ(_session->runCommand(command("true"), early.done()), Transport::CommandStart::NotConnected)
            << "not connected yet";
        _session->start();
        ASSERT_TRUE(_listener.waitConnected());
    }

    QuestionRouter _router;
    TerminalListener _listener;
    std::unique_ptr<SshSession> _session;
};

TEST_F(SshRemoteCommandTest, RunsSeveralCommandsBesideABusyTerminal)
{
    // The terminal prints a lot meanwhile; neither side may hold the other up.
    _session->write("head -c 3000000 /dev/zero | od -An -v | tail -n 1; echo terminal-$((40+2))\n");
    std::string big(3 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 4096) big[i] = '\n';
    Pending echo, fail, bulk, silent;
    ASSERT_EQ(_session->runCommand(command("cat", "hello\n"), echo.done()), Transport::CommandStart::Started);
    ASSERT_EQ(_session->runCommand(command("sh -c 'echo out; echo err >&2; exit 7'"), fail.done()),
              Transport::CommandStart::Started);
    ASSERT_EQ(_session->runCommand(command("cat", big), bulk.done()), Transport::CommandStart::Started);
    // Input far beyond the server's window, with nothing coming back but window adjustments.
    ASSERT_EQ(_session->runCommand(command("cat > /dev/null", big + big + big), silent.done()),
              Transport::CommandStart::Started);

    const auto e = echo.get();
    EXPECT_FALSE(e.error) << *e.error;
    EXPECT_EQ(e.exitStatus, 0);
    EXPECT_EQ(e.output, "hello\n");
    EXPECT_TRUE(e.succeeded());

    const auto f = fail.get();
    EXPECT_FALSE(f.error);
    EXPECT_EQ(f.exitStatus, 7);
    EXPECT_EQ(f.output, "out\n");
    EXPECT_EQ(f.errorOutput, "err\n");
    EXPECT_FALSE(f.succeeded());

    const auto b = bulk.get();
    EXPECT_TRUE(b.succeeded()) << b.error.value_or("");
    EXPECT_TRUE(b.output == big) << "bulk output of " << b.output.size() << " bytes differs";
    const auto s = silent.get();
    EXPECT_TRUE(s.succeeded()) << s.error.value_or("");

    EXPECT_TRUE(_listener.waitOutput("terminal-42"));
    _session->write("echo after-$((6*7))\n");
    EXPECT_TRUE(_listener.waitOutput("after-42"));
}

TEST_F(SshRemoteCommandTest, ReportsSignalsTimeOutsAndTooMuchOutput)
{
    Pending killed, slow, loud;
    ASSERT_EQ(_session->runCommand(command("sh -c 'kill -9 $$'"), killed.done()), Transport::CommandStart::Started);
    auto slowCommand = command("sleep 30");
    slowCommand.timeout = std::chrono::milliseconds(300);
    ASSERT_EQ(_session->runCommand(slowCommand, slow.done()), Transport::CommandStart::Started);
    auto loudCommand = command("head -c 3000000 /dev/zero");
    loudCommand.outputLimit = 1 << 20;
    ASSERT_EQ(_session->runCommand(loudCommand, loud.done()), Transport::CommandStart::Started);

    const auto k = killed.get();
    EXPECT_FALSE(k.error);
    EXPECT_FALSE(k.exitStatus);
    EXPECT_EQ(k.exitSignal, "KILL");

    const auto s = slow.get();
    ASSERT_TRUE(s.error);
    EXPECT_NE(s.error->find("did not finish"), std::string::npos) << *s.error;

    const auto l = loud.get();
    ASSERT_TRUE(l.error);
    EXPECT_NE(l.error->find("more than 1 MiB"), std::string::npos) << *l.error;

    // The connection is as good as before.
    Pending after;
    ASSERT_EQ(_session->runCommand(command("echo fine"), after.done()), Transport::CommandStart::Started);
    EXPECT_EQ(after.get().output, "fine\n");
}

TEST_F(SshRemoteCommandTest, CommandsStillRunningFailWhenTheSessionEnds)
{
    Pending running;
    ASSERT_EQ(_session->runCommand(command("sleep 30"), running.done()), Transport::CommandStart::Started);
    _session->close();
    const auto r = running.get();
    ASSERT_TRUE(r.error);
    EXPECT_EQ(*r.error, "the session ended");
    ASSERT_TRUE(_listener.waitClosed());
    Pending late;
    EXPECT_EQ(_session->runCommand(command("true"), late.done()), Transport::CommandStart::NotConnected);
}

} // namespace
