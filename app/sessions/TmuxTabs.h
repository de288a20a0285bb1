#pragma once

#include "app/sessions/Tabs.h"
#include "app/sessions/service/KeptText.h"

#include <QObject>

#include <map>
#include <memory>

namespace terminal {
class TerminalSession;
}

namespace app {

class AppController;
class TmuxLink;
class TmuxService;
struct TmuxPane;
struct TmuxTab;

// Shows the tmux service's windows and panes as the controller's tabs and panes: one
// `TerminalTab` per tmux window (the home tab's placeholder pane until the first layout), one
// `TerminalPane` per tmux pane sharing its session, the split tree rebuilt from tmux's layout.
// The controller's own actions on such tabs (close, close a pane, split, keep) come here first
// and go on to tmux.
class TmuxTabs final : public QObject {
    Q_OBJECT

public:
    TmuxTabs(AppController &controller, TmuxService &tmux);
    ~TmuxTabs() override;

    TmuxTab *tmuxTabOf(const TerminalTab *tab) const;
    TerminalTab *tabOf(const TmuxTab *tab) const;
    TmuxLink *linkOf(const TerminalTab *tab) const;
    // The tmux pane a pane shows; none for a plain pane or the placeholder.
    std::shared_ptr<TmuxPane> tmuxPaneOf(const TerminalPane *pane) const;

    // What the keep menus offer for a tab, and keeping its one pane in place.
    KeepChoice keepChoice(const TerminalTab *tab) const;
    bool keepInPlace(TerminalTab *tab);
    // The tab whose only pane shows this session, kept in place; false when none or no keep
    // started (the alerts' re-keep of panes that waited for tmux).
    bool keepSessionTab(uint64_t sessionId);

    // Called by the controller before it disposes a tab's or a pane's sessions.
    void tabClosing(TerminalTab *tab);
    void paneClosing(TerminalTab *tab, TerminalPane *pane);
    // A split of a tmux tab goes to tmux; false for a plain tab.
    bool split(TerminalTab *tab, bool down);
    // A new tmux window beside this tab's; false for a plain tab.
    bool newWindow(TerminalTab *tab);
    // The kept session's reconnection: now, or stop.
    bool reconnectNow(TerminalPane *pane);
    bool stopReconnecting(TerminalPane *pane);

private:
    void added(TmuxTab *tmuxTab, TmuxTab *after, bool show);
    void sync(TmuxTab *tmuxTab);
    void closing(TmuxTab *tmuxTab);
    void show(TmuxTab *tmuxTab);
    void keptInPlace(TmuxTab *tmuxTab, std::shared_ptr<terminal::TerminalSession> oldSession, bool closeOld);
    void namesChanged();
    std::shared_ptr<TerminalPane> paneFor(const std::shared_ptr<TmuxPane> &pane, const TmuxTab &tmuxTab);
    std::shared_ptr<TerminalPane> placeholderFor(const TmuxTab &tmuxTab);
    std::shared_ptr<TerminalPane> wrap(std::shared_ptr<terminal::TerminalSession> session,
                                       std::shared_ptr<vault::Host> host);
    TerminalTab *plainTabOf(const terminal::TerminalSession *session) const;
    void forget(const TmuxTab *tmuxTab);

    AppController &_c;
    TmuxService &_tmux;
    std::map<const TmuxTab *, std::shared_ptr<TerminalTab>> _tabs;
    std::map<const TerminalTab *, TmuxTab *> _byTab;
    // Panes by the tmux pane (or placeholder session) they show; weak, the tabs own them.
    std::map<const void *, std::weak_ptr<TerminalPane>> _panes;
    std::map<const TerminalPane *, std::weak_ptr<TmuxPane>> _tmuxPanes;
    const TmuxTab *_closingFromService = nullptr;
};

} // namespace app
