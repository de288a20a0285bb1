#include "core_api/wire/HostPort.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace wire {

std::optional<uint16_t> portNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    unsigned value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value < 1 || value > 65535) return std::nullopt;
    return uint16_t(value);
}

bool isIpv6Address(std::string_view text)
{
    std::string_view address = text;
    if (const size_t percent = text.find('%'); percent != std::string_view::npos) {
        // The zone names an interface: letters, digits, '_', '.' and '-'.
        const std::string_view zone = text.substr(percent + 1);
        const auto zoneChar = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                c == '-';
        };
        if (zone.empty() || !std::all_of(zone.begin(), zone.end(), zoneChar)) return false;
        address = text.substr(0, percent);
    }
    if (address.empty() || address.size() > 45) return false;
    const std::string terminated(address);
    in6_addr parsed{};
    return inet_pton(AF_INET6, terminated.c_str(), &parsed) == 1;
}

std::optional<HostPort> splitHostPort(std::string_view text)
{
    const auto refused = [](unsigned char c) { return c <= ' ' || c == 0x7f || c == '@' || c == '/'; };
    if (text.empty() || std::any_of(text.begin(), text.end(), refused)) return std::nullopt;
    HostPort out;
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view after = text.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            out.port = portNumber(after.substr(1));
            if (!out.port) return std::nullopt;
        }
        out.host = std::string(text.substr(1, close - 1));
        if (!isIpv6Address(out.host)) return std::nullopt;
        out.bracketed = true;
        return out;
    }
    if (text.find('[') != std::string_view::npos || text.find(']') != std::string_view::npos) return std::nullopt;
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos) {
        // Several colons: an IPv6 address without brackets, which cannot carry a port.
        if (!isIpv6Address(text)) return std::nullopt;
        out.host = std::string(text);
        return out;
    }
    if (colon != std::string_view::npos) {
        out.port = portNumber(text.substr(colon + 1));
        if (!out.port) return std::nullopt;
        text = text.substr(0, colon);
    }
    if (text.empty()) return std::nullopt;
    out.host = std::string(text);
    return out;
}

std::string joinHostPort(std::string_view host, uint16_t port)
{
    const bool bracketed = !host.empty() && host.front() == '[' && host.back() == ']';
    const bool v6 = !bracketed && host.find(':') != std::string_view::npos;
    return (v6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
}

} // namespace wire
