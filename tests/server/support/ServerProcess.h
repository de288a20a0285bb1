#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace qvsync::test {

struct Reply {
    int status = 0;
    std::string body;
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
    // The refusal code of an error body, empty for an answer.
    std::string code() const;
    std::string detail() const;
};

// The open-files limit a server process starts with (both 0: the test program's own).
struct OpenFilesLimit {
    unsigned long soft = 0;
    unsigned long hard = 0;
};

// One quorvane-sync process on a loopback port chosen by the system: started with the given
// options, ready once it printed its address, stopped with SIGTERM.
class ServerProcess {
public:
    using OpenFiles = OpenFilesLimit;
    ServerProcess(std::vector<std::string> args, std::map<std::string, std::string> env = {}, OpenFiles openFiles = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    // Later processes run this build of the server instead of the one the program was built with.
    static void useBinary(std::string path);
    int port() const { return _port; }
    int pid() const { return _pid; }
    // The first line the server printed, or what it printed before it gave up.
    const std::string &banner() const { return _banner; }
    // Waits for the process's end; its exit status.
    int wait();

    Reply get(const std::string &target, const std::string &token = {}) const;
    Reply post(const std::string &target, const nlohmann::json &body, const std::string &token = {}) const;
    // The same from another loopback address (127.0.0.2 and so on): another client to the server.
    Reply postFrom(const std::string &source, const std::string &target, const nlohmann::json &body,
                   const std::string &token = {}) const;
    // Sends these bytes as they stand and reads the answer up to the end of the connection.
    Reply raw(const std::string &bytes, const std::string &source = {}) const;
    // Sends the head, waits for the interim answer ("100 Continue" expected in `interim`),
    // then sends the body.
    Reply afterContinue(const std::string &head, const std::string &body, std::string &interim) const;
    // The same over TLS, trusting only the certificate in `caFile`.
    Reply rawTls(const std::string &bytes, const std::string &caFile) const;

private:
    int _pid = -1;
    int _port = 0;
    std::string _banner;
};

} // namespace qvsync::test
