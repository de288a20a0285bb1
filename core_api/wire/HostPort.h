#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

// A server and its port as people and ssh(1) write them, the one reading for the app and the
// core: "host", "host:port", "[v6]", "[v6]:port" (RFC 3986 section 3.2.2), and a bare IPv6
// address, whose colons leave no room for a port.
struct HostPort {
    std::string host; // without brackets
    std::optional<uint16_t> port;
    bool bracketed = false; // the host was written in brackets

    bool operator==(const HostPort &) const = default;
};

// A port as text: one to five digits giving 1 to 65535.
std::optional<uint16_t> portNumber(std::string_view digits);

// An IPv6 address (RFC 4291 section 2.2), with a zone after "%" for a link-local one.
bool isIpv6Address(std::string_view text);

// The host and port the text names; none for an empty host, an empty or out-of-range port,
// text after "]" other than ":port", brackets around anything but an IPv6 address, several
// colons outside brackets that are no IPv6 address, or any blank, "@", "/" or control.
std::optional<HostPort> splitHostPort(std::string_view text);

// "host:port", with an IPv6 address in brackets ("[2001:db8::1]:2222"); a host already written
// in brackets keeps its own.
std::string joinHostPort(std::string_view host, uint16_t port);

} // namespace wire
