#pragma once

// Peers for the Telnet and serial tests: a real telnet daemon (inetutils telnetd, one per
// connection as inetd would start it) on a free loopback port with a login program of the test's
// own, and a pair of pseudo-terminals joined by socat that stand in for a serial cable.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

class TelnetDaemon final {
public:
    static constexpr const char *user = "alice";
    static constexpr const char *password = "s3cret pass";

    // Logins run a small program that asks "login:" and "Password:" and, for `user` with
    // `password`, starts /bin/sh with the prompt "$ " in a home folder of its own.
    TelnetDaemon();
    ~TelnetDaemon();
    TelnetDaemon(const TelnetDaemon &) = delete;
    TelnetDaemon &operator=(const TelnetDaemon &) = delete;

    uint16_t port() const { return _port; }

private:
    void acceptLoop();

    std::string _folder;
    std::string _loginProgram;
    int _listenFd = -1;
    uint16_t _port = 0;
    std::thread _acceptThread;
    std::mutex _mutex;
    std::vector<pid_t> _children;
};

// Two linked pseudo-terminals made by socat: what is written to one end is read at the other.
class SerialPair final {
public:
    SerialPair();
    ~SerialPair();
    SerialPair(const SerialPair &) = delete;
    SerialPair &operator=(const SerialPair &) = delete;

    // The end the session opens, and the far end the test talks through.
    const std::string &nearPath() const { return _near; }
    const std::string &farPath() const { return _far; }

    // The far end, opened by the test on first use.
    void writeFar(const std::string &bytes);
    // Reads from the far end until `needle` has arrived (or `limit` passes); returns what came.
    std::string readFarUntil(const std::string &needle, std::chrono::seconds limit = std::chrono::seconds(20));
    // Ends socat: both terminals go away.
    void stop();

private:
    int farFd();

    std::string _folder;
    std::string _near;
    std::string _far;
    pid_t _pid = -1;
    int _farFd = -1;
};

} // namespace qv::test
