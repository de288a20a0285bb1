#pragma once

#include <vector>

namespace terminal {

class TerminalTheme;

// Which colours of a theme are hard to read on its background (WCAG 2 contrast): text below
// 4.5, text on the selection below 3, the cursor below 1.6, the input colour below 4.5, and
// palette colours 1-6 and 9-14 below 2.5 (the black and white shades are never checked).
class ContrastReport final {
public:
    explicit ContrastReport(const TerminalTheme &theme);

    bool lowText = false;
    bool lowSelection = false;
    bool lowCursor = false;
    bool lowInput = false;
    std::vector<int> lowColours;

    bool ok() const { return !lowText && !lowSelection && !lowCursor && !lowInput && lowColours.empty(); }
};

} // namespace terminal
