#pragma once

#include "mobile/agents/AgentsMobile.h"
#include "mobile/terminal/DockColors.h"

#include <QColor>

namespace mobile::term {

// The phone terminal page's palette, made anew on every build from the background of the app's
// terminal theme (not a host's own theme): dark when that background's relative luminance is
// below 0.4. Every bar, banner, card and chip of the page takes its colours from it.
class PageChrome final {
public:
    explicit PageChrome(QColor background);

    QColor background() const { return _background; }
    bool dark() const { return _dark; }

    QColor text() const;
    QColor muted() const;
    QColor hairline() const;
    QColor key() const;
    QColor keyDown() const;
    QColor glass() const;
    QColor accent() const;
    QColor onAccent() const;
    QColor good() const;
    QColor warning() const;
    QColor danger() const;

    // The colours the page hands to the dock, the overview and the closed banner: each of the
    // nine takes the getter of its name; and those of the agents strip.
    DockColors dockColors() const;
    agents::DockColors agentColors() const;

private:
    QColor _background;
    bool _dark;
};

} // namespace mobile::term
