#pragma once

#include <QColor>

namespace agents {
struct AgentMarkColors;
}

namespace mobile {

// The colours the session dock, the overview and its tiles, and the closed banner share, made by
// the terminal page from its own colour set.
struct DockColors {
    QColor text;     // normal text and icons
    QColor muted;    // secondary text, inactive icons
    QColor key;      // face of a button or title pill
    QColor keyDown;  // face of a pressed button
    QColor hairline; // thin borders and dividers
    QColor good;     // connected
    QColor warning;  // connecting, reconnection running
    QColor danger;   // failed or closed, production
    QColor accent;   // selection, highlights
    QColor background;
    bool dark = true;

    // The agent marks' colours on a surface of the colour `ring`.
    ::agents::AgentMarkColors marks(QColor ring) const;
    // The set made from a terminal background alone, as the page makes its own: text and its
    // shades over the background, the app palette's state colours.
    static DockColors of(QColor background, bool dark);
    bool operator==(const DockColors &) const = default;
};

} // namespace mobile
