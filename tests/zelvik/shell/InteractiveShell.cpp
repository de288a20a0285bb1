#include "tests/zelvik/shell/InteractiveShell.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace qv::test {

namespace {
size_t occurrences(const std::string &text, const std::string &needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}
} // namespace

InteractiveShell::InteractiveShell(const std::vector<std::string> &argv, const std::vector<std::string> &environment)
{
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char *> env;
    for (const auto &e : environment) env.push_back(const_cast<char *>(e.c_str()));
    env.push_back(nullptr);
    _pid = forkpty(&_fd, nullptr, nullptr, &size);
    if (_pid < 0) throw std::runtime_error("forkpty failed");
    if (_pid == 0) {
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
}

InteractiveShell::~InteractiveShell()
{
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
    if (_fd >= 0) close(_fd);
}

bool InteractiveShell::readSome(int timeoutMs)
{
    pollfd p{_fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(_fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    _output.append(buffer, static_cast<size_t>(n));
    return true;
}

bool InteractiveShell::waitFor(const std::string &needle, size_t count, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (occurrences(_output, needle) < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !readSome(static_cast<int>(left))) return false;
    }
    return true;
}

void InteractiveShell::type(const std::string &line)
{
    const std::string bytes = line + "\r";
    [[maybe_unused]] auto n = write(_fd, bytes.data(), bytes.size());
}

} // namespace qv::test
