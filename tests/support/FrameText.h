#pragma once

// Whether an encoded screen frame shows a text: each character as a one-byte cell record (width 1,
// length 1, the byte). Enough for ASCII markers a test or benchmark types and waits for.

#include <algorithm>
#include <cstdint>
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

} // namespace testing_support
