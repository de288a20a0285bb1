#include "zelvik/transport/ssh/ProxyClient.h"

#include "core_api/wire/HostPort.h"
#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SocketIo.h"
#include "zelvik/transport/ssh/Base64.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>

namespace zelvik::ssh {

using transport::ConnectError;

namespace {

// A text that holds a secret while a request is built; wiped when it goes.
struct WipedText {
    std::string text;
    ~WipedText() { transport::wipeText(text); }
};

std::string hostPort(const std::string &host, uint16_t port) { return wire::joinHostPort(host, port); }

// RFC 1928 section 6.
const char *socksReplyText(uint8_t code)
{
    switch (code) {
    case 1:
        return "general failure";
    case 2:
        return "connection not allowed by its rules";
    case 3:
        return "Network is unreachable";
    case 4:
        return "No route to host";
    case 5:
        return "Connection refused";
    case 6:
        return "timed out";
    case 7:
        return "command not supported";
    case 8:
        return "address type not supported";
    default:
        return "unknown failure";
    }
}

} // namespace

void ProxyClient::open(const std::string &target, uint16_t port)
{
    if (_proxy.kind == ProxyKind::http) {
        openHttp(target, port);
    } else {
        openSocks5(target, port);
    }
}

void ProxyClient::openHttp(const std::string &target, uint16_t port)
{
    const std::string authority = hostPort(target, port);
    // The request carries the password (Base64 is no protection): every text that holds it is
    // sized up front, so that no reallocation leaves a copy behind, and wiped when it goes.
    const std::string_view password = _proxy.password ? _proxy.password->view() : std::string_view();
    WipedText credentials;
    WipedText encoded;
    if (_proxy.username) {
        credentials.text.reserve(_proxy.username->size() + 1 + password.size());
        credentials.text.append(*_proxy.username).append(":").append(password);
        encoded.text = Base64::encode(credentials.text);
    }
    WipedText request;
    request.text.reserve(64 + 2 * authority.size() + encoded.text.size());
    request.text.append("CONNECT ").append(authority).append(" HTTP/1.1\r\nHost: ").append(authority).append("\r\n");
    if (_proxy.username) request.text.append("Proxy-Authorization: Basic ").append(encoded.text).append("\r\n");
    request.text.append("\r\n");
    const std::string what = "HTTP proxy " + _proxy.host;
    _io.writeAll(request.text, what);

    // One byte at a time, so the SSH server's first bytes stay unread behind the header.
    std::string header;
    while (header.size() < 4 || header.compare(header.size() - 4, 4, "\r\n\r\n") != 0) {
        if (header.size() > 16384) throw ConnectError(what + " sent an overlong reply");
        char c = 0;
        _io.readExact(&c, 1, what);
        header += c;
    }
    const std::string statusLine = header.substr(0, header.find("\r\n"));
    // "HTTP/1.x NNN reason"
    if (statusLine.size() < 12 || statusLine.compare(0, 5, "HTTP/") != 0) {
        throw ConnectError(what + " sent a reply that is not HTTP");
    }
    const std::string code = statusLine.substr(9, 3);
    if (code == "200") return;
    if (code == "407") {
        throw ConnectError(what + ": proxy authentication failed (" + statusLine + ")");
    }
    throw ConnectError(what + " refused the tunnel to " + authority + " (" + statusLine + ")");
}

void ProxyClient::openSocks5(const std::string &target, uint16_t port)
{
    const std::string what = "SOCKS5 proxy " + _proxy.host;
    const bool withPassword = _proxy.username.has_value();
    std::string greeting = withPassword ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
    _io.writeAll(greeting, what);
    char reply[2];
    _io.readExact(reply, 2, what);
    if (reply[0] != 5) throw ConnectError(what + " does not speak SOCKS5");
    const auto method = uint8_t(reply[1]);
    if (method == 0x02 && withPassword) {
        const std::string &user = *_proxy.username;
        const std::string_view password = _proxy.password ? _proxy.password->view() : std::string_view();
        if (user.size() > 255 || password.size() > 255) throw ConnectError(what + ": user name or password too long");
        WipedText auth;
        auth.text.reserve(3 + user.size() + password.size());
        auth.text += '\x01';
        auth.text += char(user.size());
        auth.text += user;
        auth.text += char(password.size());
        auth.text += password;
        _io.writeAll(auth.text, what);
        char status[2];
        _io.readExact(status, 2, what);
        if (status[1] != 0) throw ConnectError(what + ": proxy authentication failed");
    } else if (method != 0x00) {
        throw ConnectError(what + " accepted none of the offered sign-in methods");
    }

    std::string request("\x05\x01\x00", 3);
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, target.c_str(), &v4) == 1) {
        request += '\x01';
        request.append(reinterpret_cast<const char *>(&v4), 4);
    } else if (inet_pton(AF_INET6, target.c_str(), &v6) == 1) {
        request += '\x04';
        request.append(reinterpret_cast<const char *>(&v6), 16);
    } else {
        if (target.size() > 255) throw ConnectError(what + ": host name too long");
        request += '\x03';
        request += char(target.size());
        request += target;
    }
    request += char(port >> 8);
    request += char(port & 0xff);
    _io.writeAll(request, what);

    char head[4];
    _io.readExact(head, 4, what);
    if (head[0] != 5) throw ConnectError(what + " sent a malformed reply");
    if (head[1] != 0) {
        throw ConnectError(what + " could not reach " + hostPort(target, port) + ": " +
                           socksReplyText(uint8_t(head[1])));
    }
    // Skip the bound address the proxy reports.
    size_t rest = 0;
    switch (head[3]) {
    case 0x01:
        rest = 4;
        break;
    case 0x04:
        rest = 16;
        break;
    case 0x03: {
        char length = 0;
        _io.readExact(&length, 1, what);
        rest = uint8_t(length);
        break;
    }
    default:
        throw ConnectError(what + " sent a malformed reply");
    }
    std::array<char, 258> skip{};
    _io.readExact(skip.data(), rest + 2, what);
}

} // namespace zelvik::ssh
