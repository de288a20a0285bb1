#pragma once

// The user's own login shell, or another program that needs a terminal (LocalShellConfig::program),
// on a pseudo-terminal (posix_openpt(3)): output read on the session's own thread, writes and window-size changes (TIOCSWINSZ) from any thread, and a clean end with the
// shell's exit status when it exits. Reports go to a SessionListener and end with exactly one
// onClosed, also when the shell cannot be started. The terminal's master end is close-on-exec
// from the moment it opens, so a shell that another session starts at the same moment never
// inherits it.

#include "zelvik/transport/EnvVar.h"
#include "zelvik/transport/SessionInbox.h"
#include "zelvik/transport/Transport.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zelvik::transport {
class SessionListener;
struct SessionEnd;
} // namespace zelvik::transport

namespace zelvik::pty {

struct LocalShellConfig {
    uint16_t cols = 80;
    uint16_t rows = 24;
    std::optional<std::string> term;             // "xterm-256color" when absent
    std::vector<transport::EnvVar> env;          // set on top of this process's environment
    std::optional<std::string> shell;            // the user's login shell when absent
    std::optional<std::string> workingDirectory; // the user's home when absent
    // A program to run instead of the login shell: its path (looked up in PATH when it has no
    // slash) and its arguments after it. The login shell when empty.
    std::vector<std::string> program;
    // What the session runs, for the message when it cannot start.
    std::string label = "a local shell";
};

class LocalPtySession final : public transport::Transport {
public:
    LocalPtySession(LocalShellConfig config, transport::SessionListener &listener);
    ~LocalPtySession() override;

    void start() override;
    transport::Written write(std::string_view bytes) override;
    void resize(uint16_t cols, uint16_t rows) override;
    // Hangs up the shell (SIGHUP to its process group, SIGKILL if it lingers) and ends cleanly.
    void close() override;

    // True while the program on the terminal waits for a secret: echo is off while input is still
    // read line by line, as getpass(3), sudo or `read -s` leave it. Line editors such as readline
    // turn both off and echo by themselves, so a shell prompt does not count. Lets the session keep
    // typed secrets out of history. False before the shell starts and after it ends.
    bool asksSecret() const override;
    bool isLocal() const override { return true; }
    pid_t shellPid() const { return _pid.load(); }

    // The login shell of the user running this process: $SHELL, else the password database's, else
    // /bin/sh.
    static std::string userShell();
    // The executable that `name` names: itself when it holds a slash, else the first match in the
    // absolute folders of PATH (or the system's default path). Absent when there is none.
    static std::optional<std::string> findProgram(const std::string &name);

private:
    void run();
    void spawn();
    transport::SessionEnd pump();
    transport::SessionEnd reap(bool hangUp);

    LocalShellConfig _config;
    transport::SessionListener &_listener;
    transport::SessionInbox _inbox;
    std::thread _thread;
    mutable std::mutex _masterMutex;
    int _master = -1;
    // Under _masterMutex: the terminal still takes bytes, and those taken from the inbox that it
    // has not taken yet.
    bool _masterOpen = true;
    std::string _toShell;
    std::atomic<pid_t> _pid{-1};
    int _pidFd = -1;
};

} // namespace zelvik::pty
