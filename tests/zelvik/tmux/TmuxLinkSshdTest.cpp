// tmux links through the real libzelvik.so, as the app calls them, against a throw-away sshd on
// loopback and the machine's real tmux: a control session with two windows and split panes,
// output in each pane's own emulator, resizing, killing a pane; a kept session that outlives its
// dropped connection and comes back with its panes' layouts and screens; the server's own tmux.
// tmux runs with a socket folder and a ~/.tmux.conf of the test's own.

#include "tests/support/RealCore.h"
#include "tests/support/sshd/TestSshd.h"

#include "core_api/wire/Codec.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/TmuxRecords.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace {

using qv::test::TestSshd;

// Operation ids (core_api/wire/ops).
enum : int32_t {
    kAnswerHostKey = 44,
    kNewSessionId = 175,
    kTerminalSelectAll = 340,
    kTerminalSelectionText = 345,
    kTerminalWrite = 354,
    kTmuxCheck = 356,
    kTmuxDetach = 357,
    kTmuxKill = 358,
    kTmuxKillPane = 359,
    kTmuxKillSessionCommand = 360,
    kTmuxListSessionsCommand = 362,
    kTmuxNewWindow = 363,
    kTmuxOpen = 364,
    kTmuxPaneCommands = 365,
    kTmuxPaneOpen = 366,
    kTmuxPaneRoom = 367,
    kTmuxParseSessions = 369,
    kTmuxSplit = 372,
};

using qv::test::RealCore;
using qv::test::StreamLog;

RealCore &core() { return RealCore::instance(); }

// The whole text of a pane's emulator (history and screen).
std::string screenText(uint64_t session)
{
    core().sync<std::monostate>(kTerminalSelectAll, session);
    return core().sync<std::optional<std::string>>(kTerminalSelectionText, session).value_or("");
}

template<class V, class E> const V *lastOf(const std::vector<E> &events)
{
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (auto *v = std::get_if<V>(&*it)) return v;
    return nullptr;
}

template<class V, class E> std::vector<V> allOf(const std::vector<E> &events)
{
    std::vector<V> out;
    for (const auto &e : events)
        if (auto *v = std::get_if<V>(&e)) out.push_back(*v);
    return out;
}

std::vector<uint32_t> panesOf(const wire::TmuxCell &cell)
{
    std::vector<uint32_t> out;
    if (cell.pane) out.push_back(*cell.pane);
    for (const auto &child : cell.children) {
        auto more = panesOf(child);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

using Events = StreamLog<wire::TmuxEvent>;
using PaneEvents = StreamLog<wire::TerminalEvent>;

// The latest layout of each window, as the events tell it.
std::map<uint32_t, wire::TmuxCell> layouts(const Events &log)
{
    std::map<uint32_t, wire::TmuxCell> out;
    for (const auto &e : log.events) {
        if (auto *l = std::get_if<wire::TmuxEventLayout>(&e)) out[l->window] = l->layout;
        if (auto *c = std::get_if<wire::TmuxEventWindowClosed>(&e)) out.erase(c->window);
    }
    return out;
}

class TmuxLinkSshd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core().loaded()) << core().loadError();
        TestSshd::Options options;
        options.passwordUser = false;
        options.extraConfig = {"AcceptEnv TMUX_TMPDIR TMUX"};
        _sshd = std::make_unique<TestSshd>(options);
        _sshd->start();
        // A socket folder of the test's own (tmux insists on owner-only rights) and a start-up
        // file of its own: panes run /bin/sh with a prompt the test knows.
        _tmuxDir = _sshd->folder() + "/tmux";
        ::mkdir(_tmuxDir.c_str(), 0700);
        std::ofstream(_sshd->home() + "/.tmux.conf") << "set -g default-shell /bin/sh\n"
                                                        "set -g default-command /bin/sh\n"
                                                        "set -g history-limit 500\n";
    }
    void TearDown() override
    {
        if (!_tmuxDir.empty()) {
            ::setenv("TMUX_TMPDIR", _tmuxDir.c_str(), 1);
            TestSshd::runProgram({"/usr/bin/tmux", "kill-server"});
            ::unsetenv("TMUX_TMPDIR");
        }
        _sshd.reset();
    }

    wire::TmuxOpenOptions options(std::optional<std::string> resume = {}, bool reconnecting = false)
    {
        wire::TmuxOpenOptions o;
        o.hop.address = _sshd->address();
        o.hop.port = _sshd->port();
        o.hop.username = _sshd->userName();
        o.hop.auths.push_back(wire::SshAuthKey{_sshd->userPrivateKey(), std::nullopt});
        o.env.push_back({"TMUX_TMPDIR", _tmuxDir});
        o.resume = std::move(resume);
        o.reconnecting = reconnecting;
        o.cols = 100;
        o.rows = 30;
        return o;
    }

    // Opens a link and answers its host-key question; returns the link's id and event port.
    std::pair<uint64_t, int64_t> open(const wire::TmuxOpenOptions &o)
    {
        const auto id = core().sync<uint64_t>(kNewSessionId);
        const int64_t port = core().stream(kTmuxOpen, id, o);
        const auto asked = core().waitForLog<wire::TmuxEvent>(port, [](const Events &log) {
            return log.closed || lastOf<wire::TmuxEventHostKeyRequest>(log.events) != nullptr;
        });
        if (auto *question = lastOf<wire::TmuxEventHostKeyRequest>(asked.events))
            core().async(kAnswerHostKey, question->requestId, true);
        return {id, port};
    }

    // Opens a pane's terminal session and waits until it shows the pane.
    std::pair<uint64_t, int64_t> openPane(uint64_t link, uint32_t pane)
    {
        const auto id = core().sync<uint64_t>(kNewSessionId);
        const int64_t port = core().stream(kTmuxPaneOpen, id, link, pane);
        const auto log = core().waitForLog<wire::TerminalEvent>(port, [](const PaneEvents &l) {
            return l.closed || lastOf<wire::TerminalEventConnected>(l.events) != nullptr;
        });
        EXPECT_TRUE(lastOf<wire::TerminalEventConnected>(log.events)) << "pane " << pane << " did not connect";
        return {id, port};
    }

    // Waits, by the pane's own events, until its emulator holds `text`.
    bool paneShows(uint64_t session, int64_t port, const std::string &text)
    {
        bool found = false;
        core().waitForLog<wire::TerminalEvent>(port, [&](const PaneEvents &log) {
            found = screenText(session).find(text) != std::string::npos;
            return found || log.closed;
        });
        return found;
    }

    // Runs one of the core's commands here, where the server's tmux is too (same machine, same
    // socket folder), as the app runs it on the server.
    std::string runHere(const std::string &command)
    {
        const std::string output = _sshd->folder() + "/command-output";
        std::filesystem::remove(output);
        ::setenv("TMUX_TMPDIR", _tmuxDir.c_str(), 1);
        TestSshd::runProgram({"/bin/sh", "-c", command}, output);
        ::unsetenv("TMUX_TMPDIR");
        std::ifstream in(output);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::unique_ptr<TestSshd> _sshd;
    std::string _tmuxDir;
};

TEST_F(TmuxLinkSshd, WindowsPanesAndAKeptSessionThatOutlivesItsConnection)
{
    auto [link, events] = open(options());
    auto log = core().waitForLog<wire::TmuxEvent>(events,
                                                  [](const Events &l) { return l.closed || !layouts(l).empty(); });
    const auto *attached = lastOf<wire::TmuxEventAttached>(log.events);
    ASSERT_TRUE(attached) << "no attached event";
    EXPECT_EQ(attached->session, "qv1");
    EXPECT_FALSE(attached->resumed);
    const std::string name = attached->session;
    // attached comes before the windows and layouts of its session.
    size_t attachedAt = 0;
    while (!std::holds_alternative<wire::TmuxEventAttached>(log.events[attachedAt])) ++attachedAt;
    for (size_t i = 0; i < attachedAt; ++i) EXPECT_FALSE(std::holds_alternative<wire::TmuxEventLayout>(log.events[i]));
    ASSERT_EQ(layouts(log).size(), 1u);
    const uint32_t firstWindow = layouts(log).begin()->first;
    const uint32_t first = *layouts(log).begin()->second.pane;

    // Output reaches the pane's own emulator; typing goes back as keys.
    auto [firstSession, firstPort] = openPane(link, first);
    core().sync<std::monostate>(kTerminalWrite, firstSession,
                                std::vector<uint8_t>{'e', 'c', 'h', 'o', ' ', 'o', 'n', 'e', '-', '$', '(', '(', '4',
                                                     '0', '+', '2', ')', ')', '\r'});
    EXPECT_TRUE(paneShows(firstSession, firstPort, "one-42")) << screenText(firstSession);

    // A split beside the pane: the new layout holds both, side by side.
    core().sync<std::monostate>(kTmuxSplit, link, first, false);
    log = core().waitForLog<wire::TmuxEvent>(events, [&](const Events &l) {
        auto all = layouts(l);
        return l.closed || (all.count(firstWindow) && panesOf(all[firstWindow]).size() == 2);
    });
    const wire::TmuxCell split = layouts(log)[firstWindow];
    ASSERT_EQ(panesOf(split).size(), 2u);
    EXPECT_FALSE(split.vertical);
    EXPECT_EQ(split.children[0].cols + split.children[1].cols + 1, split.cols);
    const uint32_t second = panesOf(split)[1];
    auto [secondSession, secondPort] = openPane(link, second);
    const std::string typed = "echo two-$((6*7))\r";
    core().sync<std::monostate>(kTerminalWrite, secondSession, std::vector<uint8_t>(typed.begin(), typed.end()));
    EXPECT_TRUE(paneShows(secondSession, secondPort, "two-42"));
    EXPECT_EQ(screenText(firstSession).find("two-42"), std::string::npos);

    // A second window, then room for its one pane: the window takes that size.
    core().sync<std::monostate>(kTmuxNewWindow, link, std::optional<uint32_t>(first));
    log = core().waitForLog<wire::TmuxEvent>(events,
                                             [](const Events &l) { return l.closed || layouts(l).size() == 2; });
    ASSERT_EQ(layouts(log).size(), 2u);
    uint32_t secondWindow = 0;
    for (const auto &[window, cell] : layouts(log))
        if (window != firstWindow) secondWindow = window;
    EXPECT_EQ(allOf<wire::TmuxEventWindow>(log.events).back().window, secondWindow);
    const uint32_t third = *layouts(log)[secondWindow].pane;
    core().sync<std::monostate>(kTmuxPaneRoom, link, third, uint16_t(90), uint16_t(20));
    log = core().waitForLog<wire::TmuxEvent>(events, [&](const Events &l) {
        auto all = layouts(l);
        return l.closed || (all[secondWindow].cols == 90 && all[secondWindow].rows == 20);
    });
    EXPECT_EQ(layouts(log)[secondWindow].cols, 90);
    EXPECT_EQ(layouts(log)[secondWindow].rows, 20);

    // Killing the second pane: the first window's layout holds one pane again and the pane's
    // stream ends.
    core().sync<std::monostate>(kTmuxKillPane, link, second);
    log = core().waitForLog<wire::TmuxEvent>(events, [&](const Events &l) {
        auto all = layouts(l);
        return l.closed || panesOf(all[firstWindow]) == std::vector<uint32_t>{first};
    });
    EXPECT_EQ(panesOf(layouts(log)[firstWindow]), std::vector<uint32_t>{first});
    EXPECT_TRUE(
        core().waitForLog<wire::TerminalEvent>(secondPort, [](const PaneEvents &l) { return l.closed; }).closed);

    // The connection drops: the link ends as lost, its pane streams close, tmux keeps the
    // session on the server.
    _sshd->killSessions();
    log = core().waitForLog<wire::TmuxEvent>(events, [](const Events &l) { return l.closed; });
    const auto *ended = lastOf<wire::TmuxEventEnded>(log.events);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->lost);
    EXPECT_TRUE(core().waitForLog<wire::TerminalEvent>(firstPort, [](const PaneEvents &l) { return l.closed; }).closed);

    // Reconnecting by name attaches to the same session: both windows, their layouts, and the
    // pane's screen come back.
    auto [again, againEvents] = open(options(name, true));
    log = core().waitForLog<wire::TmuxEvent>(againEvents,
                                             [](const Events &l) { return l.closed || layouts(l).size() == 2; });
    attached = lastOf<wire::TmuxEventAttached>(log.events);
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->session, name);
    EXPECT_TRUE(attached->resumed);
    ASSERT_EQ(layouts(log).size(), 2u);
    EXPECT_EQ(panesOf(layouts(log)[firstWindow]), std::vector<uint32_t>{first});
    EXPECT_EQ(panesOf(layouts(log)[secondWindow]), std::vector<uint32_t>{third});
    auto [backSession, backPort] = openPane(again, first);
    EXPECT_TRUE(paneShows(backSession, backPort, "one-42"));

    // The pane's shell sits at its prompt; the link answers a check.
    const auto commands = core().async(kTmuxPaneCommands, again);
    ASSERT_FALSE(commands.empty());
    wire::Reader reader(commands.data() + 1, commands.size() - 1);
    std::vector<wire::TmuxPaneCommand> panes;
    wire::decode(reader, panes);
    auto it = std::find_if(panes.begin(), panes.end(), [&](const auto &p) { return p.pane == first; });
    ASSERT_NE(it, panes.end());
    EXPECT_TRUE(it->done) << it->command;
    const auto check = core().async(kTmuxCheck, again, uint64_t(5000));
    ASSERT_EQ(check.size(), 2u);
    EXPECT_EQ(check[1], 1);

    // Ending the session on the server: the link ends, and a later attach-only reconnection
    // finds it gone.
    core().async(kTmuxKill, again);
    log = core().waitForLog<wire::TmuxEvent>(againEvents, [](const Events &l) { return l.closed; });
    ended = lastOf<wire::TmuxEventEnded>(log.events);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->lost);
    EXPECT_FALSE(ended->error);
    auto [late, lateEvents] = open(options(name, true));
    log = core().waitForLog<wire::TmuxEvent>(lateEvents, [](const Events &l) { return l.closed; });
    ended = lastOf<wire::TmuxEventEnded>(log.events);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->reason, "session gone");
    EXPECT_FALSE(lastOf<wire::TmuxEventAttached>(log.events));
}

TEST_F(TmuxLinkSshd, ADetachedSessionIsListedAsTheAppsAndEndedByItsCommand)
{
    auto [link, events] = open(options());
    auto log = core().waitForLog<wire::TmuxEvent>(events,
                                                  [](const Events &l) { return l.closed || !layouts(l).empty(); });
    ASSERT_TRUE(lastOf<wire::TmuxEventAttached>(log.events));
    const std::string name = lastOf<wire::TmuxEventAttached>(log.events)->session;
    core().async(kTmuxDetach, link);
    log = core().waitForLog<wire::TmuxEvent>(events, [](const Events &l) { return l.closed; });
    const auto *ended = lastOf<wire::TmuxEventEnded>(log.events);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(ended->lost);
    EXPECT_FALSE(ended->error);
    EXPECT_FALSE(ended->reason);

    const auto list = core().sync<wire::TmuxSessionList>(
        kTmuxParseSessions, runHere(core().sync<std::string>(kTmuxListSessionsCommand)) + "\nQV-NOW 1\n");
    EXPECT_FALSE(list.missing);
    ASSERT_EQ(list.sessions.size(), 1u);
    EXPECT_EQ(list.sessions[0].name, name);
    EXPECT_EQ(list.sessions[0].origin, "app");
    EXPECT_EQ(list.sessions[0].windows, 1u);
    EXPECT_EQ(list.sessions[0].attached, 0u);
    EXPECT_GT(list.sessions[0].lastUsed, 0u);

    runHere(core().sync<std::string>(kTmuxKillSessionCommand, name));
    const auto after = core().sync<wire::TmuxSessionList>(kTmuxParseSessions,
                                                          runHere(core().sync<std::string>(kTmuxListSessionsCommand)));
    EXPECT_TRUE(after.sessions.empty());
    EXPECT_FALSE(after.missing);
}

TEST_F(TmuxLinkSshd, ALinkNobodyListensToAnyMoreDetaches)
{
    auto [link, events] = open(options());
    auto log = core().waitForLog<wire::TmuxEvent>(events,
                                                  [](const Events &l) { return l.closed || !layouts(l).empty(); });
    ASSERT_EQ(layouts(log).size(), 1u);
    const uint32_t pane = *layouts(log).begin()->second.pane;
    auto [paneSession, panePort] = openPane(link, pane);
    core().deafen(events);
    // The next event finds no listener: the link lets go, its pane's stream ends without an
    // error, and tmux keeps the session, detached.
    core().sync<std::monostate>(kTmuxNewWindow, link, std::optional<uint32_t>(pane));
    const auto paneLog = core().waitForLog<wire::TerminalEvent>(panePort, [](const PaneEvents &l) { return l.closed; });
    ASSERT_TRUE(paneLog.closed);
    const auto *closed = lastOf<wire::TerminalEventClosed>(paneLog.events);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->error);
    const auto list = core().sync<wire::TmuxSessionList>(kTmuxParseSessions,
                                                         runHere(core().sync<std::string>(kTmuxListSessionsCommand)));
    ASSERT_EQ(list.sessions.size(), 1u);
    EXPECT_EQ(list.sessions[0].attached, 0u);
}

TEST_F(TmuxLinkSshd, AServerWithoutTmuxIsReportedWithItsSystem)
{
    const passwd *user = ::getpwuid(::getuid());
    if (!user || std::string_view(user->pw_shell).find("bash") == std::string_view::npos)
        GTEST_SKIP() << "the login shell is not bash, which this test's ~/.bashrc needs";
    // A PATH with the shell and the probe's tools but no tmux.
    const std::string bin = _sshd->folder() + "/no-tmux-bin";
    std::filesystem::create_directories(bin);
    for (const char *tool : {"sh", "uname", "tr", "id"})
        std::filesystem::create_symlink(std::filesystem::canonical(std::filesystem::path("/usr/bin") / tool),
                                        bin + "/" + tool);
    // sshd sets PATH itself; bash, run by sshd for a command, reads ~/.bashrc, which sets it
    // for this test's logins.
    std::ofstream(_sshd->home() + "/.bashrc") << "PATH=" << bin << "; export PATH\n";
    auto [link, events] = open(options());
    const auto log = core().waitForLog<wire::TmuxEvent>(events, [](const Events &l) { return l.closed; });
    const auto *missing = lastOf<wire::TmuxEventMissing>(log.events);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->os.empty());
    const auto *ended = lastOf<wire::TmuxEventEnded>(log.events);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->reason, "tmux missing");
    EXPECT_EQ(ended->error, "tmux is not installed on this server");
}

TEST_F(TmuxLinkSshd, AShellInsideItsOwnTmuxIsLeftAlone)
{
    auto o = options();
    o.env.push_back({"TMUX", "/tmp/elsewhere,1,0"});
    auto [link, events] = open(o);
    const auto log = core().waitForLog<wire::TmuxEvent>(events, [](const Events &l) { return l.closed; });
    EXPECT_TRUE(lastOf<wire::TmuxEventOwnTmux>(log.events));
    const auto *ended = lastOf<wire::TmuxEventEnded>(log.events);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->reason, "own tmux");
    EXPECT_FALSE(ended->error);
    EXPECT_FALSE(lastOf<wire::TmuxEventAttached>(log.events));
}

} // namespace

// Eight panes printing at once: each pane's output arrives whole, however far the link falls
// behind tmux while it carries the others.
TEST_F(TmuxLinkSshd, EightPanesPrintingAtOnceAllFinish)
{
    auto wide = options();
    wide.cols = 240;
    wide.rows = 64;
    auto [link, events] = open(wide);
    auto log = core().waitForLog<wire::TmuxEvent>(events,
                                                  [](const Events &l) { return l.closed || !layouts(l).empty(); });
    ASSERT_EQ(layouts(log).size(), 1u);
    const uint32_t window = layouts(log).begin()->first;
    // Side by side, then each half over and under, then each quarter side by side again.
    for (const bool vertical : {false, true, false}) {
        const std::vector<uint32_t> before = panesOf(layouts(log)[window]);
        for (uint32_t pane : before) {
            const size_t count = panesOf(layouts(log)[window]).size();
            core().sync<std::monostate>(kTmuxSplit, link, pane, vertical);
            log = core().waitForLog<wire::TmuxEvent>(events, [&](const Events &l) {
                auto all = layouts(l);
                return l.closed || panesOf(all[window]).size() > count;
            });
        }
    }
    const std::vector<uint32_t> panes = panesOf(layouts(log)[window]);
    ASSERT_EQ(panes.size(), 8u);

    std::vector<std::pair<uint64_t, int64_t>> sessions;
    for (uint32_t pane : panes) {
        sessions.push_back(openPane(link, pane));
        core().sync<std::monostate>(kTmuxPaneRoom, link, pane, uint16_t(80), uint16_t(24));
    }
    for (size_t i = 0; i < sessions.size(); ++i) {
        // The marker is computed by the shell, so the echoed command line does not hold it.
        const std::string typed = "seq 1 2000; echo done-$((" + std::to_string(100 + i) + "*1))\r";
        core().sync<std::monostate>(kTerminalWrite, sessions[i].first,
                                    std::vector<uint8_t>(typed.begin(), typed.end()));
    }
    for (size_t i = 0; i < sessions.size(); ++i) {
        const std::string marker = "done-" + std::to_string(100 + i);
        EXPECT_TRUE(paneShows(sessions[i].first, sessions[i].second, marker)) << "pane " << panes[i] << ":\n"
                                                                              << screenText(sessions[i].first);
    }
    // The link ends before its server does: left open, its connection saw sshd stop while the
    // process exited and used OpenSSL after OpenSSL's own exit handler had torn it down.
    core().async(kTmuxDetach, link);
    EXPECT_TRUE(core().waitForLog<wire::TmuxEvent>(events, [](const Events &l) { return l.closed; }).closed);
}
