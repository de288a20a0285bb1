#pragma once

// Asks a proxy, over an open connection to it, for a tunnel to the SSH server: HTTP CONNECT
// (RFC 9110 section 9.3.6, Basic credentials of RFC 7617) or SOCKS5 (RFC 1928, user name and
// password of RFC 1929). On return the connection carries the server's bytes; nothing past the
// proxy's reply has been read from it.

#include "zelvik/transport/ssh/SshOpenConfig.h"

#include <cstdint>
#include <string>

namespace zelvik::transport {
class SocketIo;
}

namespace zelvik::ssh {

class ProxyClient final {
public:
    ProxyClient(const ProxyConfig &proxy, transport::SocketIo &io) : _proxy(proxy), _io(io) { }

    // `target` is a host name or a numeric address, as the proxy should see it.
    void open(const std::string &target, uint16_t port);

private:
    void openHttp(const std::string &target, uint16_t port);
    void openSocks5(const std::string &target, uint16_t port);

    const ProxyConfig &_proxy;
    transport::SocketIo &_io;
};

} // namespace zelvik::ssh
