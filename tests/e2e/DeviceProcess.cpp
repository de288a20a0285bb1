#include "DeviceProcess.h"

#include "tests/support/home/PrivateHome.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace qv::e2e {

namespace {

// Argon2 at the vault's full cost, a keyring and a server round trip fit well within this; a
// device that takes longer has hung.
constexpr int kAnswerMs = 120'000;

std::string randomToken()
{
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

} // namespace

DeviceProcess::DeviceProcess(const std::filesystem::path &root, std::string name, int serverPort)
    : _name(std::move(name)), _data(root / _name / "data")
{
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    const std::filesystem::path home = root / _name / "home";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(_data);
    qv::test::PrivateHome files(home.string());
    const auto environment = files.environment();
    const std::string token = randomToken();
    const std::string port = std::to_string(serverPort);

    int toDevice[2], fromDevice[2];
    if (pipe2(toDevice, O_CLOEXEC) != 0 || pipe2(fromDevice, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    _pid = fork();
    if (_pid == 0) {
        // A process group of its own, so that the bus and keyring daemons go with the device.
        setpgid(0, 0);
        dup2(toDevice[0], STDIN_FILENO);
        dup2(fromDevice[1], STDOUT_FILENO);
        for (const auto &[variable, value] : environment) {
            if (value.empty()) unsetenv(variable.c_str());
            else setenv(variable.c_str(), value.c_str(), 1);
        }
        setenv("QUORVANE_APP_SUPPORT", _data.c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
        execl(QV_WITH_KEYRING, QV_WITH_KEYRING, QV_E2E_DEVICE_BINARY, _data.c_str(), token.c_str(), port.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    ::close(toDevice[0]);
    ::close(fromDevice[1]);
    _in = toDevice[1];
    _out = fromDevice[0];
    const std::string ready = readLine(kAnswerMs);
    const auto answer = nlohmann::json::parse(ready, nullptr, false);
    _started = answer.is_object() && answer.value("ready", false);
    if (!_started) ADD_FAILURE() << "device " << _name << " did not start: " << ready;
}

DeviceProcess::~DeviceProcess() { stop(); }

void DeviceProcess::stop()
{
    if (_in >= 0) ::close(_in);
    _in = -1;
    if (_pid > 0) {
        // The device ends when its input does; the launcher then ends the bus and the keyring.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (waitpid(_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(-_pid, SIGKILL);
                waitpid(_pid, &status, 0);
                break;
            }
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 20);
        }
        // Whatever the group left behind (a keyring daemon that outlived its bus).
        kill(-_pid, SIGTERM);
        _pid = -1;
    }
    if (_out >= 0) ::close(_out);
    _out = -1;
}

std::string DeviceProcess::readLine(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t end = _pending.find('\n');
        if (end != std::string::npos) {
            std::string line = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || _out < 0) return {};
        pollfd p{_out, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) continue;
        char buffer[65536];
        const ssize_t n = ::read(_out, buffer, sizeof buffer);
        if (n <= 0) return {};
        _pending.append(buffer, size_t(n));
    }
}

nlohmann::json DeviceProcess::call(const nlohmann::json &command)
{
    if (_in < 0 || !_started) return {{"ok", false}, {"error", "device " + _name + " is not running"}};
    const std::string line = command.dump() + "\n";
    if (::write(_in, line.data(), line.size()) != ssize_t(line.size()))
        return {{"ok", false}, {"error", "device " + _name + " took no command"}};
    const std::string answer = readLine(kAnswerMs);
    auto reply = nlohmann::json::parse(answer, nullptr, false);
    if (!reply.is_object()) {
        stop();
        return {{"ok", false}, {"error", "device " + _name + " gave no answer to " + command.dump()}};
    }
    return reply;
}

nlohmann::json DeviceProcess::ok(const nlohmann::json &command)
{
    auto reply = call(command);
    EXPECT_TRUE(reply.value("ok", false)) << _name << " " << command.dump() << ": " << reply.value("error", "");
    return reply;
}

std::string DeviceProcess::failure(const nlohmann::json &command)
{
    const auto reply = call(command);
    return reply.value("ok", false) ? std::string() : reply.value("error", std::string("?"));
}

} // namespace qv::e2e
