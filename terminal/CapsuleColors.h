#pragma once

#include <QColor>

namespace terminal {

class TerminalTheme;

// Fill, border and ink of the capsule over a covered value: amber for a secret, blue for
// personal data, tuned to the theme's background so the dots read at 4.5:1.
struct CapsuleColors {
    QColor fill;
    QColor border;
    QColor ink;

    static CapsuleColors of(const TerminalTheme &theme, bool personal);
};

} // namespace terminal
