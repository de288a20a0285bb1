#pragma once

// A home folder of a test's own, so that the shells a test starts (a local pseudo-terminal, a
// login through the test sshd) read start-up files the test controls instead of the machine
// user's: a slow or noisy ~/.bashrc, a zsh theme or a fish greeting must not change what a test
// sees or how long it waits.
//
// The folder holds empty start-up files for sh, bash, zsh and fish. environment() lists the
// variables that point a shell at it (HOME, ZDOTDIR, XDG_CONFIG_HOME, and SHELL so that "the
// user's shell" is a known one); ENV and BASH_ENV, which name files every sh or bash reads, are
// cleared. Every test executable enters one for its whole run (see PrivateHomeEnvironment.cpp);
// TestSshd gives its logins one through sshd's SetEnv.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

class PrivateHome final {
public:
    using Variables = std::vector<std::pair<std::string, std::string>>;

    // A new folder under $TMPDIR (or /tmp); removed again by the destructor.
    PrivateHome();
    // The files in `folder`, created if needed; the folder is left in place.
    explicit PrivateHome(std::string folder);
    ~PrivateHome();
    PrivateHome(const PrivateHome &) = delete;
    PrivateHome &operator=(const PrivateHome &) = delete;

    const std::string &path() const { return _path; }
    // Variable and value; an empty value means the variable is to be unset.
    Variables environment() const { return environmentFor(_path); }
    static Variables environmentFor(const std::string &home);

    // Sets environment() in this process; the destructor restores the earlier values.
    void enter();

    static constexpr const char *shell = "/bin/sh";

private:
    void writeStartupFiles() const;

    std::string _path;
    bool _owned = false;
    std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

} // namespace qv::test
