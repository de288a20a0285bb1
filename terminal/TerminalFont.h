#pragma once

#include <QFont>
#include <QString>

namespace terminal {

// The terminal font: a family and a size in logical pixels. Every open session's renderer gets
// the same one from the controller.
struct TerminalFont {
    QString family = QStringLiteral("JetBrains Mono");
    double size = 14;

    bool operator==(const TerminalFont &) const = default;

    // The Qt font for text of this family, with the fallbacks for symbols, emoji and CJK that
    // the monospace family lacks. emoji puts the colour emoji font first (text with U+FE0F).
    QFont qfont(bool bold, bool italic, bool emoji = false) const;
};

} // namespace terminal
