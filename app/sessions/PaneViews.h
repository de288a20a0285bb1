#pragma once

#include "app/kit/ExtensionPoint.h"

class QWidget;

namespace terminal {
class TerminalView;
}

namespace app {

class TerminalPane;

// The terminal views of the panes on screen, by pane, whichever shell shows them: how keys, menus
// and searches find a pane's terminal. A view that went is forgotten.
terminal::TerminalView *terminalViewOf(const TerminalPane *pane);
void registerTerminalView(const TerminalPane *pane, terminal::TerminalView *view);

// The layer over a pane's terminal that shows the guests' pointers of a shared session and
// reports the host's; it follows the share and hides itself. Both shells lay it over their view.
class SharedPaneOverlay {
public:
    virtual ~SharedPaneOverlay() = default;
    virtual QWidget *make(TerminalPane &pane, terminal::TerminalView &view) = 0;
};
kit::ExtensionPoint<SharedPaneOverlay> &sharedPaneOverlay();

} // namespace app
