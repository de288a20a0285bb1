#pragma once

#include <optional>

namespace terminal {

enum class ProgressKind { normal, error, busy, paused };

// The progress a terminal program reports (ConEmu's OSC 9;4): the tab bar shows it.
struct TermProgress {
    ProgressKind kind = ProgressKind::normal;
    int value = 0; // 0-100 as reported; none for busy

    bool operator==(const TermProgress &) const = default;

    // State 1 normal, 2 error, 3 busy (value 0), 4 paused; any other state clears the progress.
    static std::optional<TermProgress> of(int state, int value)
    {
        switch (state) {
        case 1:
            return TermProgress{ProgressKind::normal, value};
        case 2:
            return TermProgress{ProgressKind::error, value};
        case 3:
            return TermProgress{ProgressKind::busy, 0};
        case 4:
            return TermProgress{ProgressKind::paused, value};
        default:
            return std::nullopt;
        }
    }
};

} // namespace terminal
