#pragma once

// Reads what `mosh-server new` prints on start: the line "MOSH CONNECT <port> <key>" that names the
// UDP port it listens on and the session key (16 bytes, 22 characters of base64 without padding).
// The server's output passes through the user's shell start-up on the server, so everything in it
// is untrusted: a line is taken only when it is exactly that form, the port lies in the range the
// server was told to use and the key has exactly its length and alphabet.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::mosh {

struct MoshPortRange {
    uint16_t low = 60000;
    uint16_t high = 61000;
};

struct MoshConnect {
    uint16_t port = 0;
    std::string key; // secret: only ever handed to mosh-client through its environment

    bool operator==(const MoshConnect &) const = default;
};

enum class MoshConnectStatus {
    Found,     // one well-formed line
    Missing,   // no line starts with "MOSH CONNECT"
    Malformed, // a line starts with "MOSH CONNECT" but is not exactly of its form
    Conflict,  // more than one line, naming different sessions
};

struct MoshConnectResult {
    MoshConnectStatus status = MoshConnectStatus::Missing;
    std::optional<MoshConnect> connect;
};

// One line without its line end; absent unless it is exactly of the form.
std::optional<MoshConnect> parseMoshConnectLine(std::string_view line, MoshPortRange range);

// Looks through everything the server printed (CR LF or LF line ends).
MoshConnectResult findMoshConnect(std::string_view output, MoshPortRange range);

} // namespace zelvik::mosh
