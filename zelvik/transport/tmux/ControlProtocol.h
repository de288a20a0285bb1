#pragma once

// tmux's control mode (tmux(1), CONTROL MODE): the client sends one command per line; the server
// answers each with a block between "%begin TIME NUMBER FLAGS" and "%end …" or "%error …", and
// reports everything else as notifications, one line each beginning with '%'. Pane output comes
// as "%output %PANE DATA", with bytes below 32 and the backslash written as \ooo (octal).
//
// Everything here reads what a server sends: malformed lines are skipped, lines are bounded, and
// a layout that does not parse gives nothing rather than a partial tree.

#include "core_api/wire/records/TmuxRecords.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::tmux {

// Decodes the \ooo escapes of %output data. A backslash not followed by three octal digits is
// kept as it stands.
std::string decodeOctal(std::string_view data);

// Parses a window layout ("b25d,80x24,0,0{40x24,0,0,0,39x24,41,0,1}"): a checksum, then cells
// of "WxH,X,Y" followed by ",PANE" (a leaf), "{…}" (side by side) or "[…]" (top to bottom).
// The checksum is tmux's own (a 16-bit rotate-and-add over the rest) and must match.
std::optional<wire::TmuxCell> parseLayout(std::string_view layout);
// The panes of a layout, leaves in order.
std::vector<uint32_t> layoutPanes(const wire::TmuxCell &cell);

// One thing the server said.
struct ControlMessage {
    enum class Kind {
        Line,         // a line before control mode began (or between blocks, not a notification)
        Reply,        // a %begin … %end/%error block
        Output,       // %output: `pane`, `data` decoded
        Notification, // any other %name: `name` without the '%', `args` the rest of the line
    };
    Kind kind = Kind::Line;
    // Reply: whether the block ended with %end, and whether this client sent the command (flag
    // bit 1; the command given on tmux's command line answers with 0).
    bool ok = false;
    bool fromClient = false;
    uint32_t pane = 0;
    std::string name;
    std::string args;
    std::string data; // Line: the line; Reply: the block's lines joined by '\n'; Output: the bytes
};

// Splits what the server sends into messages. Lines end with "\n" (a "\r" before it is dropped).
// A line longer than `maxLine` is dropped whole; a reply larger than `maxReply` is cut short.
class ControlReader final {
public:
    static constexpr size_t maxLine = 4u << 20;
    static constexpr size_t maxReply = 16u << 20;

    std::vector<ControlMessage> feed(std::string_view bytes);

private:
    void takeLine(std::string_view line, std::vector<ControlMessage> &out);

    std::string _partial;
    bool _skipping = false; // inside a line that grew past maxLine
    bool _inBlock = false;
    bool _blockFromClient = false;
    std::string _block;
    size_t _blockLines = 0;
};

// Removes what must not reach a screen from a name a server sent: C0 and C1 controls, DEL,
// bidirectional controls and invalid UTF-8.
std::string cleanName(std::string_view text);

} // namespace zelvik::tmux
