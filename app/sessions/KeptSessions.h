#pragma once

class QObject;

namespace app {

class SessionAlerts;
class TmuxService;
class TmuxTabs;

// Keeping sessions on their servers as the pane notices see the open vault's controller (which
// implements it): the tmux service with its links, the tabs it shows for them, and the session
// alerts that offer keeping and tell how it went. It has no signal of its own: the alerts and
// the tmux service tell their changes themselves.
class KeptSessions {
public:
    // Lives as long as the open vault: the context of connections and what awaits check (Guarded).
    virtual QObject &lifetime() = 0;
    virtual SessionAlerts &alerts() const = 0;
    virtual TmuxService &tmux() const = 0;
    // Keep, split and new window of a tab, the tmux side of each tab.
    virtual TmuxTabs &tmuxTabs() const = 0;

protected:
    KeptSessions() = default;
    ~KeptSessions() = default;
    KeptSessions(const KeptSessions &) = delete;
    KeptSessions &operator=(const KeptSessions &) = delete;
};

} // namespace app
