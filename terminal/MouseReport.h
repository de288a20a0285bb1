#pragma once

#include <QByteArray>

#include <cstdint>

// Mouse reports for programs that asked for them (xterm ctlseqs, "Mouse Tracking"): the SGR form
// CSI < b ; x ; y M/m when mode 1006 is on, otherwise the normal form CSI M b x y with each value
// offset by 32. The view sends them through the session's silent write.
namespace terminal::mouse {

enum Button : int { primary = 0, middle = 1, secondary = 2, none = 3, wheelUp = 64, wheelDown = 65 };

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// The report of one press, release or motion at a 0-based cell. A release keeps its modifier
// bits in both forms; in the normal form its button is 3, as xterm has no release button there.
QByteArray encodeReport(int button, int column, int row, bool press, const Modifiers &modifiers, uint32_t modes,
                        bool motion = false);

} // namespace terminal::mouse
