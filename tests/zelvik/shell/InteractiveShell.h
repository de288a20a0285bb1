#pragma once

// Runs a shell interactively on a pseudo-terminal for tests: input is typed line by line, each
// line once the shell has shown enough prompts, and everything it printed is kept. Every wait
// is bounded.

#include <string>
#include <sys/types.h>
#include <vector>

namespace qv::test {

class InteractiveShell final {
public:
    InteractiveShell(const std::vector<std::string> &argv, const std::vector<std::string> &environment);
    ~InteractiveShell();
    InteractiveShell(const InteractiveShell &) = delete;
    InteractiveShell &operator=(const InteractiveShell &) = delete;

    // Reads until `needle` has appeared `count` times in the output; false on time-out or exit.
    bool waitFor(const std::string &needle, size_t count, int timeoutMs = 15000);
    void type(const std::string &line);
    const std::string &output() const { return _output; }

private:
    bool readSome(int timeoutMs);

    pid_t _pid = -1;
    int _fd = -1;
    std::string _output;
};

} // namespace qv::test
