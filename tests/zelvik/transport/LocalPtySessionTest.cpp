// LocalPtySession with a real shell on a real pseudo-terminal.

#include "zelvik/transport/pty/LocalPtySession.h"
#include "tests/zelvik/transport/RecordingListener.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace zelvik::pty;
using namespace zelvik::ssh;
using namespace zelvik::transport;
using qv::test::RecordingListener;

namespace {

class LocalPtySessionTest : public ::testing::Test {
protected:
    // A plain POSIX shell keeps the output free of the user's prompt settings.
    static LocalShellConfig shellConfig()
    {
        LocalShellConfig config;
        config.shell = "/bin/sh";
        config.env = {{"PS1", "$ "}, {"QV_MARK", "pty-ok"}};
        return config;
    }

    QuestionRouter _router;
    RecordingListener _listener{_router};
};

TEST_F(LocalPtySessionTest, EchoesTypedInputAndEndsWithTheShellsExitStatus)
{
    LocalPtySession session(shellConfig(), _listener);
    session.start();
    ASSERT_TRUE(_listener.waitConnected());
    session.write("echo \"$QV_MARK $TERM\"\n");
    // The terminal echoes the typed line, then the shell prints the expansion.
    EXPECT_TRUE(_listener.waitOutput("echo \"$QV_MARK $TERM\""));
    EXPECT_TRUE(_listener.waitOutput("pty-ok xterm-256color"));
    session.write("exit 5\n");
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error);
    EXPECT_EQ(end->exitStatus, 5);
    EXPECT_EQ(_listener.closedCount(), 1);
    EXPECT_FALSE(session.asksSecret());
}

// Short writes may go to the terminal at once; none overtakes bytes written before it that the
// terminal takes only in pieces.
TEST_F(LocalPtySessionTest, TypingKeepsItsOrderBehindAWriteTakenInPieces)
{
    LocalPtySession session(shellConfig(), _listener);
    session.start();
    ASSERT_TRUE(_listener.waitConnected());
    session.write("stty raw -echo; f=$(mktemp); echo go-$((1+1)); head -c 200008 > $f; tail -c 12 $f; rm $f\n");
    ASSERT_TRUE(_listener.waitOutput("go-2"));
    EXPECT_EQ(session.write(std::string(200000, 'a')), Written::Taken);
    for (const char *typed : {"X1", "Y2", "Z3", "EN"}) EXPECT_EQ(session.write(typed), Written::Taken);
    EXPECT_TRUE(_listener.waitOutput("aaaaX1Y2Z3EN"));
    session.close();
    EXPECT_TRUE(_listener.waitClosed());
}

TEST_F(LocalPtySessionTest, SizeFollowsResize)
{
    LocalShellConfig config = shellConfig();
    config.cols = 100;
    config.rows = 30;
    LocalPtySession session(config, _listener);
    session.start();
    ASSERT_TRUE(_listener.waitConnected());
    session.write("stty size\n");
    EXPECT_TRUE(_listener.waitOutput("30 100"));
    session.resize(57, 19);
    session.write("stty size\n");
    EXPECT_TRUE(_listener.waitOutput("19 57"));
}

// The terminal has its new size once resize returns, before anything typed after it: a short
// write goes to the terminal at once, and a size left for the session's thread came after it.
TEST_F(LocalPtySessionTest, AResizeTakesEffectBeforeWhatIsTypedAfterIt)
{
    LocalPtySession session(shellConfig(), _listener);
    session.start();
    ASSERT_TRUE(_listener.waitConnected());
    const std::string terminal = "/proc/" + std::to_string(session.shellPid()) + "/fd/0";
    const int fd = ::open(terminal.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << terminal;
    for (uint16_t cols = 60; cols < 90; ++cols) {
        session.resize(cols, 20);
        winsize size{};
        ASSERT_EQ(ioctl(fd, TIOCGWINSZ, &size), 0);
        EXPECT_EQ(size.ws_col, cols);
        EXPECT_EQ(size.ws_row, 20);
    }
    ::close(fd);
    session.close();
    EXPECT_TRUE(_listener.waitClosed());
}

TEST_F(LocalPtySessionTest, TellsWhenAProgramWaitsForASecret)
{
    LocalPtySession session(shellConfig(), _listener);
    session.start();
    ASSERT_TRUE(_listener.waitConnected());
    EXPECT_FALSE(session.asksSecret());
    // As a password prompt leaves the terminal: echo off, lines still read whole. The markers are
    // computed so that the echoed command line cannot match them.
    session.write("stty -echo; echo hidden-$((1+1))\n");
    ASSERT_TRUE(_listener.waitOutput("hidden-2"));
    EXPECT_TRUE(session.asksSecret());
    session.write("stty echo; echo shown-$((2+2))\n");
    ASSERT_TRUE(_listener.waitOutput("shown-4"));
    EXPECT_FALSE(session.asksSecret());
}

TEST_F(LocalPtySessionTest, ALineEditorsPromptIsNoSecretQuestion)
{
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "bash is not installed";
    LocalShellConfig config = shellConfig();
    config.shell = "/bin/bash";
    LocalPtySession session(config, _listener);
    session.start();
    ASSERT_TRUE(_listener.waitConnected());
    session.write("echo ready-$((3+3))\n");
    ASSERT_TRUE(_listener.waitOutput("ready-6"));
    // readline turns echo off at its prompt but edits the line itself; the prompt shows once
    // readline has set the terminal up.
    session.write("PS1='<ps-$((5+5))>'\n");
    ASSERT_TRUE(_listener.waitOutput("<ps-10>"));
    EXPECT_FALSE(session.asksSecret());
}

TEST_F(LocalPtySessionTest, CloseHangsUpTheShellAndEndsCleanly)
{
    LocalPtySession session(shellConfig(), _listener);
    session.start();
    ASSERT_TRUE(_listener.waitConnected());
    session.write("echo up\n");
    ASSERT_TRUE(_listener.waitOutput("up"));
    const pid_t shell = session.shellPid();
    ASSERT_GT(shell, 0);
    session.close();
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->error);
    EXPECT_EQ(_listener.closedCount(), 1);
    EXPECT_NE(kill(shell, 0), 0); // reaped: the process is gone
}

TEST_F(LocalPtySessionTest, AShellThatCannotStartStillEndsTheSession)
{
    LocalShellConfig config = shellConfig();
    config.shell = "/nonexistent/shell";
    LocalPtySession session(config, _listener);
    session.start();
    auto end = _listener.waitClosed();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitStatus, 127); // exec failed in the child
    EXPECT_EQ(_listener.closedCount(), 1);
}

// Where each open descriptor of a process points.
std::vector<std::string> descriptorTargets(pid_t pid)
{
    std::vector<std::string> targets;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            char target[PATH_MAX];
            const ssize_t n = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
            if (n > 0) targets.emplace_back(target, size_t(n));
        }
        closedir(dir);
    }
    return targets;
}

// Whether the process leads a session of its own whose controlling terminal is set
// (proc(5): the fields after the command are state, ppid, pgrp, session, tty_nr).
bool leadsASessionOnATerminal(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    long ppid = 0, group = 0, session = 0, tty = 0;
    fields >> state >> ppid >> group >> session >> tty;
    return session == pid && tty != 0;
}

TEST_F(LocalPtySessionTest, ShellsStartedTogetherHoldNoOtherSessionsTerminal)
{
    // Started at once, each on its own thread, so that the forks interleave with the openings of
    // the others' terminals.
    constexpr int kShells = 24;
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    std::vector<std::unique_ptr<LocalPtySession>> sessions;
    for (int i = 0; i < kShells; ++i) {
        listeners.push_back(std::make_unique<RecordingListener>(_router));
        sessions.push_back(std::make_unique<LocalPtySession>(shellConfig(), *listeners.back()));
    }
    for (auto &session : sessions) session->start();

    std::set<std::string> terminals;
    for (int i = 0; i < kShells; ++i) {
        ASSERT_TRUE(listeners[i]->waitConnected());
        sessions[i]->write("echo up-$((1+1))\n");
        ASSERT_TRUE(listeners[i]->waitOutput("up-2")); // the shell runs: exec is behind it
        EXPECT_TRUE(leadsASessionOnATerminal(sessions[i]->shellPid()))
            << "shell " << i << " has no terminal of its own";
        std::set<std::string> own;
        for (const std::string &target : descriptorTargets(sessions[i]->shellPid())) {
            EXPECT_NE(target, "/dev/ptmx") << "shell " << i << " holds a terminal's master end";
            if (target.rfind("/dev/pts/", 0) == 0) own.insert(target);
        }
        EXPECT_EQ(own.size(), 1u) << "shell " << i << " holds another session's terminal";
        if (!own.empty()) {
            EXPECT_TRUE(terminals.insert(*own.begin()).second);
        }
    }
    for (auto &session : sessions) session->close();
    for (auto &listener : listeners) EXPECT_TRUE(listener->waitClosed());
}

} // namespace
