#include "zelvik/transport/TcpConnector.h"

#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SessionInbox.h"
#include "zelvik/transport/SocketIo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace zelvik::transport {
namespace {

struct AddrInfoFree {
    void operator()(addrinfo *info) const { freeaddrinfo(info); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoFree>;

AddrInfoPtr lookUp(const std::string &host, uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *result = nullptr;
    const std::string service = std::to_string(port);
    const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
    if (rc != 0) {
        const char *reason = rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc);
        throw ConnectError("Could not resolve " + host + ": " + reason);
    }
    return AddrInfoPtr(result);
}

void setBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

} // namespace

std::string TcpConnector::resolveNumeric(const std::string &host)
{
    _stage("Looking up " + host);
    AddrInfoPtr info = lookUp(host, 0);
    char text[INET6_ADDRSTRLEN] = {};
    if (getnameinfo(info->ai_addr, info->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) {
        throw ConnectError("Could not resolve " + host + ": no usable address");
    }
    return text;
}

int TcpConnector::connect(const std::string &host, uint16_t port, const std::string &label)
{
    const std::string who = label.empty() ? host : label + " " + host;
    _stage("Looking up " + who);
    AddrInfoPtr info = lookUp(host, port);
    if (_inbox.closeRequested()) throw SessionCancelled{};
    _stage("Connecting to " + who + " port " + std::to_string(port));

    std::string lastReason = "no address to connect to";
    for (addrinfo *ai = info.get(); ai != nullptr; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) {
            lastReason = std::strerror(errno);
            continue;
        }
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc < 0 && errno == EINPROGRESS) {
            SocketIo io(fd, _deadline, _inbox);
            bool ready = false;
            try {
                ready = io.waitFor(POLLOUT);
            } catch (...) {
                ::close(fd);
                throw;
            }
            if (!ready) {
                ::close(fd);
                throw ConnectError("Connecting to " + who + " port " + std::to_string(port) + " timed out");
            }
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            rc = error == 0 ? 0 : -1;
            errno = error;
        }
        if (rc == 0) {
            setBlocking(fd);
            return fd;
        }
        lastReason = std::strerror(errno);
        ::close(fd);
    }
    throw ConnectError("Could not connect to " + who + " port " + std::to_string(port) + ": " + lastReason);
}

} // namespace zelvik::transport
