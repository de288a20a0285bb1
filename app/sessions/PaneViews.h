#pragma once

#include "app/kit/ExtensionPoint.h"

#include <optional>

class QWidget;

namespace terminal {
class TerminalView;
}

namespace app {

class OpenVault;
class SessionTabs;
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

// What the session menus of both shells do with a pane through other areas: each entry shows only
// while its point is filled.

// Starts (true) or stops recording the pane's session (the recordings area's).
class PaneRecording {
public:
    virtual ~PaneRecording() = default;
    virtual void record(SessionTabs &tabs, TerminalPane &pane, bool on) = 0;
};
kit::ExtensionPoint<PaneRecording> &paneRecording();

// "Always for this server" of hiding sensitive data: whether it is on for the pane's server (none
// for a pane without one), and turning it on or off (the sensitive-values area's).
class HideAlwaysForServer {
public:
    virtual ~HideAlwaysForServer() = default;
    virtual std::optional<bool> isOn(TerminalPane &pane) = 0;
    virtual void set(TerminalPane &pane, bool on) = 0;
};
kit::ExtensionPoint<HideAlwaysForServer> &hideAlwaysForServer();

// "Connection details" of a pane with an SSH host (the connection history's).
class PaneConnectionDetails {
public:
    virtual ~PaneConnectionDetails() = default;
    virtual void show(QWidget *context, OpenVault &vault, TerminalPane &pane) = 0;
    // The same lines as the phone's alert.
    virtual void showOnPhone(QWidget *context, OpenVault &vault, TerminalPane &pane) = 0;
};
kit::ExtensionPoint<PaneConnectionDetails> &paneConnectionDetails();

} // namespace app
