#pragma once

// Ends the tmux server that logins of a test started with TMUX_TMPDIR set to a folder of the
// test's own. Kept sessions outlive the connections that made them by design, so without this
// every run would leave a server behind.

#include "tests/support/sshd/TestSshd.h"

#include <cstdlib>
#include <string>

namespace qv::test {

class TmuxServerGuard final {
public:
    explicit TmuxServerGuard(std::string tmuxDir) : _dir(std::move(tmuxDir)) { }
    TmuxServerGuard(const TmuxServerGuard &) = delete;
    TmuxServerGuard &operator=(const TmuxServerGuard &) = delete;
    ~TmuxServerGuard()
    {
        if (_dir.empty()) return;
        const char *before = std::getenv("TMUX_TMPDIR");
        const std::string saved = before ? before : "";
        ::setenv("TMUX_TMPDIR", _dir.c_str(), 1);
        TestSshd::runProgram({"/usr/bin/tmux", "kill-server"});
        if (before) ::setenv("TMUX_TMPDIR", saved.c_str(), 1);
        else ::unsetenv("TMUX_TMPDIR");
    }

private:
    std::string _dir;
};

} // namespace qv::test
