#include "tests/zelvik/transport/TestProxy.h"

#include "zelvik/transport/ssh/Base64.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace qv::test {
namespace {

bool readExact(int fd, char *into, size_t count)
{
    while (count > 0) {
        const ssize_t n = recv(fd, into, count, 0);
        if (n <= 0) return false;
        into += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool sendAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Connects only within loopback, whatever name or address the client gave.
int connectLoopback(const std::string &host, uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &result) != 0) return -1;
    int fd = -1;
    for (addrinfo *ai = result; ai; ai = ai->ai_next) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(ai->ai_addr);
        if ((ntohl(v4->sin_addr.s_addr) >> 24) != 127) continue;
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) break;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(result);
    return fd;
}

void relay(int a, int b)
{
    char buffer[16384];
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    while (poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents) continue;
            const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0 || !sendAll(fds[1 - i].fd, std::string(buffer, static_cast<size_t>(n)))) return;
        }
    }
}

} // namespace

TestProxy::TestProxy(Kind kind, std::optional<std::pair<std::string, std::string>> credentials)
    : _kind(kind), _credentials(std::move(credentials))
{
    _listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(_listenFd, 16) != 0) {
        throw std::runtime_error("test proxy cannot listen");
    }
    socklen_t length = sizeof addr;
    getsockname(_listenFd, reinterpret_cast<sockaddr *>(&addr), &length);
    _port = ntohs(addr.sin_port);
    _acceptThread = std::thread([this] { acceptLoop(); });
}

TestProxy::~TestProxy()
{
    _stopping.store(true);
    shutdown(_listenFd, SHUT_RDWR);
    _acceptThread.join();
    close(_listenFd);
    {
        std::lock_guard lock(_mutex);
        for (int fd : _clients) shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &worker : _workers) worker.join();
    for (int fd : _clients) close(fd);
}

std::vector<std::string> TestProxy::targets() const
{
    std::lock_guard lock(_mutex);
    return _targets;
}

void TestProxy::acceptLoop()
{
    while (!_stopping.load()) {
        const int client = accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::lock_guard lock(_mutex);
        _clients.push_back(client);
        _workers.emplace_back([this, client] { serve(client); });
    }
}

void TestProxy::serve(int client)
{
    // Each handshake relays the connection once it is through; the client closes in the destructor.
    std::string host;
    uint16_t port = 0;
    if (_kind == Kind::http) {
        handshakeHttp(client, host, port);
    } else {
        handshakeSocks5(client, host, port);
    }
    shutdown(client, SHUT_RDWR);
}

bool TestProxy::handshakeHttp(int client, std::string &host, uint16_t &port)
{
    std::string header;
    char c = 0;
    while (header.size() < 8192 && (header.size() < 4 || header.compare(header.size() - 4, 4, "\r\n\r\n") != 0)) {
        if (!readExact(client, &c, 1)) return false;
        header += c;
    }
    // "CONNECT host:port HTTP/1.1"
    const auto space = header.find(' ');
    const auto space2 = header.find(' ', space + 1);
    if (header.compare(0, 8, "CONNECT ") != 0 || space2 == std::string::npos) return false;
    const std::string authority = header.substr(space + 1, space2 - space - 1);
    const auto colon = authority.rfind(':');
    host = authority.substr(0, colon);
    if (!host.empty() && host.front() == '[') host = host.substr(1, host.size() - 2);
    port = static_cast<uint16_t>(std::stoi(authority.substr(colon + 1)));
    {
        std::lock_guard lock(_mutex);
        _targets.push_back(authority);
    }
    if (_credentials) {
        const std::string expected = "Proxy-Authorization: Basic " +
            zelvik::ssh::Base64::encode(_credentials->first + ":" + _credentials->second);
        if (header.find(expected) == std::string::npos) {
            sendAll(client, "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
            return false;
        }
    }
    const int upstream = connectLoopback(host, port);
    if (upstream < 0) {
        sendAll(client, "HTTP/1.1 502 Bad Gateway\r\n\r\n");
        return false;
    }
    sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n");
    relay(client, upstream);
    close(upstream);
    return true;
}

bool TestProxy::handshakeSocks5(int client, std::string &host, uint16_t &port)
{
    char head[2];
    if (!readExact(client, head, 2) || head[0] != 5) return false;
    std::string methods(static_cast<size_t>(static_cast<uint8_t>(head[1])), '\0');
    if (!readExact(client, methods.data(), methods.size())) return false;
    const char wanted = _credentials ? 2 : 0;
    if (methods.find(wanted) == std::string::npos) {
        sendAll(client, std::string("\x05\xff", 2));
        return false;
    }
    sendAll(client, std::string("\x05", 1) + wanted);
    if (_credentials) {
        char version = 0, length = 0;
        if (!readExact(client, &version, 1) || !readExact(client, &length, 1)) return false;
        std::string user(static_cast<uint8_t>(length), '\0');
        if (!readExact(client, user.data(), user.size()) || !readExact(client, &length, 1)) return false;
        std::string password(static_cast<uint8_t>(length), '\0');
        if (!readExact(client, password.data(), password.size())) return false;
        const bool good = user == _credentials->first && password == _credentials->second;
        sendAll(client, std::string("\x01", 1) + (good ? '\0' : '\x01'));
        if (!good) return false;
    }
    char request[4];
    if (!readExact(client, request, 4) || request[1] != 1) return false;
    if (request[3] == 1) {
        unsigned char v4[4];
        if (!readExact(client, reinterpret_cast<char *>(v4), 4)) return false;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, v4, text, sizeof text);
        host = text;
    } else if (request[3] == 3) {
        char length = 0;
        if (!readExact(client, &length, 1)) return false;
        host.assign(static_cast<uint8_t>(length), '\0');
        if (!readExact(client, host.data(), host.size())) return false;
    } else {
        return false;
    }
    unsigned char portBytes[2];
    if (!readExact(client, reinterpret_cast<char *>(portBytes), 2)) return false;
    port = static_cast<uint16_t>((portBytes[0] << 8) | portBytes[1]);
    {
        std::lock_guard lock(_mutex);
        _targets.push_back(host + ":" + std::to_string(port));
    }
    const int upstream = connectLoopback(host, port);
    if (upstream < 0) {
        sendAll(client, std::string("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10)); // connection refused
        return false;
    }
    sendAll(client, std::string("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x00", 10));
    relay(client, upstream);
    close(upstream);
    return true;
}

} // namespace qv::test
