#include "tests/zelvik/protect/FakeSshServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace qv::test {
namespace {

uint16_t boundPort(int fd)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) throw std::runtime_error("bind failed");
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length);
    return ntohs(addr.sin_port);
}

} // namespace

FakeSshServer::FakeSshServer(std::string script, AfterScript after) : _script(std::move(script)), _after(after)
{
    _listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    _port = boundPort(_listener);
    if (listen(_listener, 4) != 0 || pipe2(_wake, O_CLOEXEC) != 0) throw std::runtime_error("listen failed");
    _thread = std::thread([this] { serve(); });
}

FakeSshServer::~FakeSshServer()
{
    [[maybe_unused]] auto n = write(_wake[1], "x", 1);
    _thread.join();
    close(_listener);
    close(_wake[0]);
    close(_wake[1]);
}

std::string FakeSshServer::received() const
{
    std::unique_lock lock(_mutex);
    _clientGone.wait_for(lock, std::chrono::seconds(10), [this] { return _done; });
    return _received;
}

void FakeSshServer::serve()
{
    pollfd waitAccept[2] = {{_listener, POLLIN, 0}, {_wake[0], POLLIN, 0}};
    if (poll(waitAccept, 2, -1) <= 0 || (waitAccept[1].revents & POLLIN)) {
        finish();
        return;
    }
    const int client = accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        finish();
        return;
    }
    for (size_t sent = 0; sent < _script.size();) {
        const ssize_t n = send(client, _script.data() + sent, _script.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    if (_after == AfterScript::close) shutdown(client, SHUT_WR);
    char chunk[4096];
    while (true) {
        pollfd waitData[2] = {{client, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        if (poll(waitData, 2, -1) <= 0 || (waitData[1].revents & POLLIN)) break;
        const ssize_t n = recv(client, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        std::lock_guard lock(_mutex);
        _received.append(chunk, static_cast<size_t>(n));
    }
    close(client);
    finish();
}

void FakeSshServer::finish()
{
    std::lock_guard lock(_mutex);
    _done = true;
    _clientGone.notify_all();
}

ClosedPort::ClosedPort()
{
    _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    _port = boundPort(_fd);
}

ClosedPort::~ClosedPort() { close(_fd); }

namespace ssh_bytes {

std::string uint32(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string string(const std::string &value) { return uint32(static_cast<uint32_t>(value.size())) + value; }

std::string packet(const std::string &payload)
{
    size_t padding = 8 - (payload.size() + 5) % 8;
    if (padding < 4) padding += 8;
    const auto length = static_cast<uint32_t>(1 + payload.size() + padding);
    return uint32(length) + static_cast<char>(padding) + payload + std::string(padding, '\0');
}

std::string kexInitPayload(const Offer &offer)
{
    std::string payload(1, '\x14');
    payload += std::string(16, '\x5a'); // cookie
    payload += string(offer.kex) + string(offer.hostKeys);
    payload += string(offer.ciphers) + string(offer.ciphers);
    payload += string(offer.macs) + string(offer.macs);
    payload += string(offer.compression) + string(offer.compression);
    payload += string("") + string("");
    payload += std::string(1, '\0') + uint32(0);
    return payload;
}

} // namespace ssh_bytes

} // namespace qv::test
