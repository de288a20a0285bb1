#pragma once

// Reads the history files of bash, zsh and fish into commands with their times, in file order.
// - bash: one command a line; with HISTTIMEFORMAT set, a "#<epoch seconds>" line before each
//   command, and every line up to the next time line belongs to that command (multi-line
//   commands saved with lithist).
// - zsh: plain lines or EXTENDED_HISTORY's ": <epoch>:<duration>;<command>"; a line ending in a
//   backslash goes on on the next line; bytes are "metafied" (0x83 followed by the byte XOR 32).
// - fish: "- cmd: <command>" entries with "  when: <epoch>", the command with \n for a newline
//   and \\ for a backslash.
// Blank commands are dropped. Times are milliseconds since the epoch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::shell {

struct HistoryEntry {
    std::string text;
    std::optional<int64_t> timeMs;

    bool operator==(const HistoryEntry &) const = default;
};

enum class HistoryFormat { Bash, Zsh, Fish };

class ShellHistoryParser final {
public:
    static std::vector<HistoryEntry> parse(HistoryFormat format, std::string_view text);
    static std::vector<HistoryEntry> parseBash(std::string_view text);
    static std::vector<HistoryEntry> parseZsh(std::string_view text);
    static std::vector<HistoryEntry> parseFish(std::string_view text);
};

} // namespace zelvik::shell
