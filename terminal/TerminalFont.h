#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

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

// The terminal font families the app offers, the default ("JetBrains Mono") first.
const QStringList &terminalFontFamilies();
// Those of them this machine can draw (installed, or shipped and registered with the app); the
// default family always, as the app depends on it.
QStringList offeredTerminalFontFamilies();
// The family a picker marks for a stored one: itself while it is offered, else the default.
QString shownTerminalFontFamily(const QString &family);

} // namespace terminal
