#pragma once

#include "data/vault/Host.h"
#include "data/vault/SplitTree.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace terminal {
class TerminalSession;
}

namespace app {

class TerminalPane;
class TerminalTab;

// Why automatic reconnection stopped for good: a login or password is needed (or the error
// needs a person), the server's key is not the accepted one, or the kept tmux session ended.
enum class ReconnectStop { login, hostKey, sessionGone };

// The automatic reconnection of one pane while it is under way. The controller drives it; the
// pane only holds it.
struct Reconnection {
    bool keepRecording = false;
    int attempts = 0;
    bool attempting = false;
    std::optional<int64_t> nextAtMs; // on the controller's clock
    int timer = 0;                   // the clock's timer handle, 0 for none
    QPointer<terminal::TerminalSession> attemptSession;
    bool gaveUp = false;
    std::optional<ReconnectStop> stop;
    // When a network change last started the delay table over.
    std::optional<int64_t> lastResetMs;

    bool running() const { return !gaveUp && !stop; }
    // Whole seconds until the next try, rounded up; 0 without one or once it is due.
    int secondsLeft(int64_t nowMs) const
    {
        if (!nextAtMs) return 0;
        const int64_t left = *nextAtMs - nowMs;
        return left > 0 ? int((left + 999) / 1000) : 0;
    }
};

// Who types together: an on flag and the panes left out. Every tab has one scope in force.
struct BroadcastScope {
    bool on = false;
    QSet<const TerminalPane *> leftOut;
};

// What the tabs of one open workgroup share, held by the workgroup service: the scope they type
// under and the workgroup's label (empty until it is saved under one), which its tabs are shown
// under while the user has not named them.
struct WorkgroupScope : BroadcastScope {
    QString label;
};

// One terminal in a tab: it owns its session (disposed and deleted with the pane) and carries the
// host it was opened for (none for a local shell).
class TerminalPane final : public std::enable_shared_from_this<TerminalPane> {
public:
    TerminalPane(terminal::TerminalSession *session, std::shared_ptr<vault::Host> host);
    // A session shared with a service that also holds it (a tmux pane): the last holder deletes it.
    TerminalPane(std::shared_ptr<terminal::TerminalSession> session, std::shared_ptr<vault::Host> host);
    ~TerminalPane();
    TerminalPane(const TerminalPane &) = delete;
    TerminalPane &operator=(const TerminalPane &) = delete;

    terminal::TerminalSession &session() const { return *_session; }
    const std::shared_ptr<vault::Host> &host() const { return host_; }

    // Renewed when the pane moves to another tab or window, so that its view is built anew.
    int viewKey = 0;
    std::unique_ptr<Reconnection> reconnection;
    // Set by the tmux service for a pane that shows a tmux pane.
    std::optional<uint32_t> tmuxPane;
    bool hasTmuxLink = false;
    // The session was replaced by a reconnection: the workspace tells the user.
    bool reconnected = false;
    // A command entered in the pane signed in to another machine: the server's saved passwords are
    // no longer offered at the pane's prompts. Once set it stays set.
    bool reachesAnotherHost = false;
    void ran(const QString &command);
    // The pane's typing hook: a Return in a pane with a host hands the entered line to ran().
    void typed(const QByteArray &bytes);

    // Disposes the session (idempotent); the pane is then only a shell.
    void dispose();
    bool disposed() const { return _disposed; }

private:
    friend class AppController;
    terminal::TerminalSession *_session;
    std::shared_ptr<terminal::TerminalSession> _shared;
    std::shared_ptr<vault::Host> host_;
    bool _disposed = false;
};

using PaneTree = vault::SplitTree<TerminalPane *>;

// One tab of a window: its panes laid out in a split tree, its name, its side panel and its
// broadcast scope.
class TerminalTab final {
public:
    TerminalTab(std::vector<std::shared_ptr<TerminalPane>> panes, QString name,
                std::shared_ptr<vault::Host> host = nullptr);

    QString name;
    QString openedName;
    bool namedByUser = false;
    std::vector<std::shared_ptr<TerminalPane>> panes;
    std::shared_ptr<vault::Host> host;
    bool splitDown = false;
    int focus = 0;
    bool sidePanel = false;
    int sidePage = 5;
    bool sideMounted = false;
    std::optional<QString> sideFolder;
    int sideRound = 0;
    bool findOpen = false;
    bool zoomed = false;
    // Set by the tmux service for a tab that shows a tmux window.
    bool hasTmuxLink = false;
    std::optional<QString> keptSession; // the tmux session's name to resume, when it has one
    BroadcastScope ownScope;
    BroadcastScope *sharedScope = nullptr;
    // Set by the workgroup service: what the tab's workgroup shares.
    WorkgroupScope *workgroupScope = nullptr;
    TerminalPane *splitFrom = nullptr;

    // The focused pane; the tab must hold one.
    TerminalPane &pane() const;
    int paneIndex(const TerminalPane *pane) const;
    bool holds(const TerminalPane *pane) const { return paneIndex(pane) >= 0; }
    // The split layout kept in step with the pane list (leaves of gone panes dropped, new panes
    // placed beside the pane the last split was made from). The tab must hold a pane.
    const PaneTree &layout();
    void setLayout(PaneTree tree) { _layout = std::move(tree); }
    BroadcastScope &scope() { return sharedScope ? *sharedScope : workgroupScope ? *workgroupScope : ownScope; }
    // Control characters become spaces, the ends are trimmed, at most 80 characters as the user
    // sees them are kept; nothing left gives back the name the tab was opened with.
    void rename(const QString &text);
    void openedAs(const QString &text)
    {
        name = text;
        openedName = text;
    }
    void clampFocus();

private:
    std::optional<PaneTree> _layout;
};

// A closed tab remembered for reopening: its layout as host ids (empty text for a local shell).
struct ClosedTab {
    vault::SplitTree<QString> layout = vault::SplitTree<QString>::leaf(QString());
    QString name;
    bool namedByUser = false;
};

// The main window's pages other than a tab.
enum Page { pageFiles = -1, pageVault = -2, pageNewTab = -3, pageAgents = -4 };

// The section the vault page shows: the six vault sections, the activity pages and the others.
enum class VaultSection {
    hosts,
    keychain,
    portForwarding,
    snippets,
    knownHosts,
    logs,
    team,
    workgroups,
    recordings,
    trash,
    recent
};

} // namespace app
