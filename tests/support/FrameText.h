#pragma once

// Whether an encoded screen frame shows a text: each character as a one-byte cell record (width 1,
// length 1, the byte). Enough for ASCII markers a test or benchmark types and waits for.

#include "core_api/wire/Reader.h"
#include "core_api/wire/Reply.h"
#include "core_api/wire/records/CommonRecords.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace testing_support {

inline bool frameShows(const std::vector<uint8_t> &frame, std::string_view text)
{
    std::vector<uint8_t> cells;
    cells.reserve(text.size() * 3);
    for (char c : text) {
        cells.push_back(1);
        cells.push_back(1);
        cells.push_back(static_cast<uint8_t>(c));
    }
    return std::search(frame.begin(), frame.end(), cells.begin(), cells.end()) != frame.end();
}

// The terminal event a core message carries, when it is a decodable success.
inline std::optional<wire::TerminalEvent> terminalEventOf(const std::vector<uint8_t> &message)
{
    if (message.empty() || message[0] != uint8_t(wire::ReplyAction::Success)) return std::nullopt;
    wire::Reader reader(message.data() + 1, message.size() - 1);
    wire::TerminalEvent event;
    wire::decode(reader, event);
    if (!reader.ok()) return std::nullopt;
    return event;
}

// Whether a core message is a frame that shows the text.
inline bool messageShows(const std::vector<uint8_t> &message, std::string_view text)
{
    const auto event = terminalEventOf(message);
    const auto *frame = event ? std::get_if<wire::TerminalEventFrame>(&*event) : nullptr;
    return frame && frameShows(frame->field0, text);
}

} // namespace testing_support
