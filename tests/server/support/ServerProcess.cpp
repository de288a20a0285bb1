#include "support/ServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <cstring>
#include <regex>
#include <stdexcept>

namespace qvsync::test {

std::string Reply::code() const
{
    const auto j = json();
    if (j.is_object() && j.contains("error")) return j["error"].value("code", "");
    return {};
}

std::string Reply::detail() const
{
    const auto j = json();
    if (j.is_object() && j.contains("error")) return j["error"].value("detail", "");
    return {};
}

namespace {
std::string &binary()
{
    static std::string path = QV_SYNC_SERVER_BINARY;
    return path;
}
} // namespace

void ServerProcess::useBinary(std::string path) { binary() = std::move(path); }

ServerProcess::ServerProcess(std::vector<std::string> args, std::map<std::string, std::string> env, OpenFiles openFiles)
{
    const std::string program = binary();
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t parent = getpid();
    _pid = fork();
    if (_pid == 0) {
        // The server ends with the test program, even one that crashed: a server left behind would
        // keep the test's output open, and its runner would wait for it until the time limit.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(125);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        for (const auto &[k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        if (openFiles.soft || openFiles.hard) {
            const rlimit limit{rlim_t(openFiles.soft), rlim_t(openFiles.hard)};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
        }
        std::vector<char *> argv{const_cast<char *>(program.c_str())};
        for (auto &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    // The first line is printed once the socket listens (or the output ends when it fails).
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') _banner.push_back(c);
    close(out[0]);
    std::smatch m;
    if (std::regex_search(_banner, m, std::regex(R"(listening on https?://[^ ]*:(\d+) )")))
        _port = std::stoi(m[1].str());
}

ServerProcess::~ServerProcess()
{
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        wait();
    }
}

int ServerProcess::wait()
{
    int status = 0;
    if (_pid > 0) waitpid(_pid, &status, 0);
    _pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

int connectTo(int port, const std::string &source = {})
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (!source.empty()) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0) {
            close(fd);
            throw std::runtime_error("cannot bind to " + source);
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        throw std::runtime_error("cannot connect to the server");
    }
    return fd;
}

Reply parse(const std::string &in)
{
    Reply reply;
    if (in.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::stoi(in.substr(9, 3));
    const auto end = in.find("\r\n\r\n");
    if (end != std::string::npos) reply.body = in.substr(end + 4);
    return reply;
}

} // namespace

Reply ServerProcess::rawTls(const std::string &bytes, const std::string &caFile) const
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_load_verify_locations(ctx, caFile.c_str(), nullptr);
    const int fd = connectTo(_port);
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    SSL_set1_host(ssl, "localhost");
    std::string in;
    if (SSL_connect(ssl) == 1 && SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0) {
        char buf[16384];
        for (int n; (n = SSL_read(ssl, buf, sizeof buf)) > 0;) in.append(buf, static_cast<size_t>(n));
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    close(fd);
    return parse(in);
}

Reply ServerProcess::afterContinue(const std::string &head, const std::string &body, std::string &interim) const
{
    const int fd = connectTo(_port);
    std::string in;
    char buf[16384];
    if (send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
        while (in.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
        }
        interim = in.substr(0, in.find("\r\n"));
        in.erase(0, in.find("\r\n\r\n") + 4);
        send(fd, body.data(), body.size(), MSG_NOSIGNAL);
        for (;;) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    return parse(in);
}

Reply ServerProcess::raw(const std::string &bytes, const std::string &source) const
{
    const int fd = connectTo(_port, source);
    // The server may answer (and close) before it has read everything, as for a body that is
    // too large: a failed write is not an error here, the answer is.
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    std::string in;
    char buf[16384];
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return parse(in);
}

namespace {
std::string request(const std::string &method, const std::string &target, const std::string &body,
                    const std::string &token)
{
    std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.empty()) r += "Authorization: Bearer " + token + "\r\n";
    if (method != "GET")
        r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}
} // namespace

Reply ServerProcess::get(const std::string &target, const std::string &token) const
{
    return raw(request("GET", target, {}, token));
}

Reply ServerProcess::post(const std::string &target, const nlohmann::json &body, const std::string &token) const
{
    return raw(request("POST", target, body.dump(), token));
}

Reply ServerProcess::postFrom(const std::string &source, const std::string &target, const nlohmann::json &body,
                              const std::string &token) const
{
    return raw(request("POST", target, body.dump(), token), source);
}

} // namespace qvsync::test
