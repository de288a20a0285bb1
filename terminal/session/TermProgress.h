#pragma once

#include <algorithm>
#include <optional>

namespace terminal {

enum class ProgressKind { normal, error, busy, paused };

// The progress a terminal program reports (ConEmu's OSC 9;4): the tab bar shows it.
struct TermProgress {
    ProgressKind kind = ProgressKind::normal;
    int value = 0; // as reported (a byte); 0 for busy

    bool operator==(const TermProgress &) const = default;

    // How full the ring is, 0 to 1 (the reported value held to 0-100); none for busy, which spins.
    std::optional<double> fraction() const
    {
        if (kind == ProgressKind::busy) return std::nullopt;
        return std::clamp(value, 0, 100) / 100.0;
    }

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
