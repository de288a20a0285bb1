#include "zelvik/transport/mosh/MoshConnectLine.h"

namespace zelvik::mosh {

namespace {

constexpr std::string_view kPrefix = "MOSH CONNECT ";
constexpr size_t kKeyLength = 22;

bool isBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::optional<uint16_t> parsePort(std::string_view text)
{
    if (text.empty() || text.size() > 5 || text.front() == '0') return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint32_t(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return uint16_t(value);
}

} // namespace

std::optional<MoshConnect> parseMoshConnectLine(std::string_view line, MoshPortRange range)
{
    if (line.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const std::string_view rest = line.substr(kPrefix.size());
    const size_t space = rest.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto port = parsePort(rest.substr(0, space));
    if (!port || *port < range.low || *port > range.high) return std::nullopt;
    const std::string_view key = rest.substr(space + 1);
    if (key.size() != kKeyLength) return std::nullopt;
    for (char c : key) {
        if (!isBase64Char(c)) return std::nullopt;
    }
    // 16 bytes leave 4 bits over in the last character, which a real key keeps at zero.
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if ((alphabet.find(key.back()) & 0x0f) != 0) return std::nullopt;
    return MoshConnect{*port, std::string(key)};
}

MoshConnectResult findMoshConnect(std::string_view output, MoshPortRange range)
{
    MoshConnectResult result;
    size_t begin = 0;
    while (begin < output.size()) {
        size_t end = output.find('\n', begin);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(begin, end - begin);
        begin = end + 1;
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        while (!line.empty() && line.front() == '\r') line.remove_prefix(1);
        if (line.substr(0, kPrefix.size() - 1) != kPrefix.substr(0, kPrefix.size() - 1)) continue;
        auto connect = parseMoshConnectLine(line, range);
        if (!connect) return {MoshConnectStatus::Malformed, std::nullopt};
        if (result.connect && *result.connect != *connect) return {MoshConnectStatus::Conflict, std::nullopt};
        result = {MoshConnectStatus::Found, std::move(connect)};
    }
    return result;
}

} // namespace zelvik::mosh
