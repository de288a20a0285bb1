#include "tests/zelvik/tunnels/LoopbackHttp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qv::test {

LoopbackHttp::LoopbackHttp(const std::string &address, std::string body) : _body(std::move(body))
{
    const bool v6 = address.find(':') != std::string::npos;
    _listener = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (v6) {
        auto &a = reinterpret_cast<sockaddr_in6 &>(storage);
        a.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, address.c_str(), &a.sin6_addr);
        length = sizeof a;
    } else {
        auto &a = reinterpret_cast<sockaddr_in &>(storage);
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        length = sizeof a;
    }
    if (::bind(_listener, reinterpret_cast<sockaddr *>(&storage), length) != 0 || ::listen(_listener, 16) != 0) {
        throw std::runtime_error("cannot listen on " + address + ": " + std::strerror(errno));
    }
    ::getsockname(_listener, reinterpret_cast<sockaddr *>(&storage), &length);
    _port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 &>(storage).sin6_port
                     : reinterpret_cast<sockaddr_in &>(storage).sin_port);
    if (::pipe2(_stop, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    _thread = std::thread([this] { serve(); });
}

LoopbackHttp::~LoopbackHttp()
{
    (void)!::write(_stop[1], "x", 1);
    _thread.join();
    ::close(_listener);
    ::close(_stop[0]);
    ::close(_stop[1]);
}

void LoopbackHttp::serve()
{
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(_body.size()) +
        "\r\nConnection: close\r\n\r\n" + _body;
    while (true) {
        pollfd fds[2] = {{_listener, POLLIN, 0}, {_stop[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd in[2] = {{fd, POLLIN, 0}, {_stop[0], POLLIN, 0}};
            if (::poll(in, 2, 30000) <= 0 || in[1].revents) break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        size_t sent = 0;
        while (request.find("\r\n\r\n") != std::string::npos && sent < answer.size()) {
            pollfd out[2] = {{fd, POLLOUT, 0}, {_stop[0], POLLIN, 0}};
            if (::poll(out, 2, 60000) <= 0 || out[1].revents) break;
            const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EAGAIN) continue;
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::close(fd);
    }
}

uint16_t freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), length);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

std::string listenersOf(uint16_t port)
{
    std::string found;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state != "0A") continue; // TCP_LISTEN
            const size_t colon = local.find(':');
            if (colon == std::string::npos || std::stoul(local.substr(colon + 1), nullptr, 16) != port) continue;
            const std::string hex = local.substr(0, colon);
            char text[INET6_ADDRSTRLEN] = {};
            if (hex.size() == 8) {
                in_addr a{};
                a.s_addr = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
                ::inet_ntop(AF_INET, &a, text, sizeof text);
            } else {
                in6_addr a{};
                for (int word = 0; word < 4; ++word) {
                    const uint32_t value = static_cast<uint32_t>(std::stoul(hex.substr(word * 8, 8), nullptr, 16));
                    std::memcpy(a.s6_addr + word * 4, &value, 4);
                }
                ::inet_ntop(AF_INET6, &a, text, sizeof text);
            }
            found += std::string(found.empty() ? "" : " ") + text;
        }
    }
    return found;
}

} // namespace qv::test
