#pragma once

#include "app/sessions/service/KeptText.h"
#include "app/sessions/service/TmuxCore.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace terminal {
class SessionDelegate;
class TerminalSession;
} // namespace terminal
namespace vault {
class Host;
}

namespace app {

class SessionAlerts;
class TmuxLink;

enum class TmuxState { connecting, attached, lost, ended };
enum class TmuxReconnectStop { login, hostKey, sessionGone };

// The automatic reconnection of a kept session; shared by all of its panes.
struct TmuxReconnection {
    int attempts = 0;
    bool attempting = false;
    bool gaveUp = false;
    std::optional<TmuxReconnectStop> stop;
    std::optional<QDateTime> nextAt;
    std::unique_ptr<QTimer> timer;
    void cancel()
    {
        if (timer) timer->stop();
        nextAt.reset();
    }
};

// A tmux window's layout as a split tree: a leaf shows one pane; a branch lays its children
// side by side (or stacked when vertical) with sizes as fractions of the whole.
struct TmuxLayout {
    std::optional<uint32_t> pane;
    bool vertical = false;
    std::vector<double> sizes;
    std::vector<TmuxLayout> children;

    std::vector<uint32_t> leaves() const;
    // Children take their cell's width (height when vertical) plus the one-cell border.
    static TmuxLayout fromCell(const wire::TmuxCell &cell);
};

// One tmux pane shown in the app: its own terminal session, fed from the link's control
// connection whose id it remembers.
struct TmuxPane {
    uint32_t number = 0;
    std::shared_ptr<terminal::TerminalSession> session;
    uint64_t controlId = 0;
    // Shown again in a new session after the connection came back.
    bool reconnected = false;
};

// One tmux window as a tab: its panes in leaf order, the layout and the focused pane. The home
// tab also shows the placeholder session (stages and errors) until the first layout arrives.
struct TmuxTab {
    TmuxLink *link = nullptr;
    std::optional<uint32_t> window;
    QString name;
    TmuxLayout layout;
    std::vector<std::shared_ptr<TmuxPane>> panes;
    int focused = 0;
    std::shared_ptr<terminal::TerminalSession> placeholder;
    // Made for a keep in place: the controller puts it where the kept plain tab was.
    bool adoptsKeptTab = false;
    std::shared_ptr<TmuxPane> focusedPane() const;
};

// A plain tab the user may keep in tmux: its single pane's session and saved server.
struct PlainTab {
    std::shared_ptr<vault::Host> host;
    std::shared_ptr<terminal::TerminalSession> session;
    int paneCount = 1;
    TmuxTab *tmux = nullptr;
};

// The connection history's entry of one connection: marked connected, ended with an error.
struct TmuxTrack {
    std::function<void()> connected;
    std::function<void(std::optional<QString> error)> end;
};

// One tmux session the app is attached to (or attaching to, or keeping a plain pane in).
class TmuxLink final : public QObject {
    Q_OBJECT

public:
    TmuxLink(std::shared_ptr<vault::Host> host, std::optional<QString> resume, uint64_t sessionId);
    ~TmuxLink() override;

    std::shared_ptr<vault::Host> host;
    std::optional<QString> resume;
    uint64_t sessionId = 0;
    TmuxState state = TmuxState::connecting;
    bool resumed = false;
    std::map<uint32_t, TmuxTab *> windows;
    std::vector<uint32_t> windowOrder;
    std::map<uint32_t, std::shared_ptr<TmuxPane>> panes;
    TmuxTab *homeTab = nullptr;
    bool hasMainPane = false;
    std::shared_ptr<TmuxReconnection> reconnection;
    std::set<uint32_t> closedWindows;
    bool showNextWindow = false;
    // While keeping a plain pane in place.
    std::optional<PlainTab> keep;
    std::optional<core::EventStream<wire::TmuxEvent>> subscription;
    std::shared_ptr<terminal::SessionDelegate> delegate;
    // The connection history's entry of the current connection.
    std::optional<TmuxTrack> track;
    std::optional<QString> lastTrackError;

    std::vector<TmuxTab *> allTabs() const;

Q_SIGNALS:
    void changed();
};

// Keeps sessions alive in tmux on the server: one control connection per kept session (the core
// library speaks tmux's control mode), one tab per tmux window, one pane per tmux pane, the same
// reconnection table as plain panes, and re-attaching by session name.
class TmuxService final : public QObject {
    Q_OBJECT

public:
    // What the service needs of the controller: the connection options of a host (hop, jumps,
    // environment, keep-alive, agent; none when no login can be built), new sessions made like
    // every other pane's, the dialog delegate, automatic reconnection, the connection history
    // and the vault an accepted host key of a hop is kept in (empty: every vault). Each may be
    // left empty.
    struct Hooks {
        std::function<std::optional<wire::TmuxOpenOptions>(const vault::Host &)> optionsFor;
        std::function<std::shared_ptr<terminal::TerminalSession>(const vault::Host &)> newSession;
        std::function<std::shared_ptr<terminal::SessionDelegate>()> delegate;
        std::function<std::shared_ptr<terminal::SessionDelegate>(TmuxLink &)> unattendedDelegate;
        std::function<bool()> autoReconnect;
        std::function<std::optional<TmuxTrack>(const vault::Host &)> beginConnection;
        std::function<QString(const vault::Host &, const QString &address, int port)> vaultForHop;
        std::function<void(const vault::Host &)> touched;
        // tmux is missing, or the server runs the user's own tmux: the controller opens the host
        // in an ordinary tab.
        std::function<void(TmuxLink &, std::optional<QString> install, const QString &os)> tmuxMissing;
        std::function<void(TmuxLink &)> ownTmux;
    };

    static constexpr int reconnectDelays[12] = {1, 2, 4, 8, 16, 30, 60, 60, 60, 60, 60, 60};

    explicit TmuxService(Hooks hooks, std::shared_ptr<TmuxCore> core = TmuxCore::zelvik(), QObject *parent = nullptr);
    ~TmuxService() override;

    void setAlerts(SessionAlerts *alerts) { _alerts = alerts; }
    // The core seam, for tests: links opened from now on use it.
    void setCore(std::shared_ptr<TmuxCore> core) { _core = std::move(core); }
    // Whether a session sits at its shell prompt (replaceable for tests).
    std::function<bool(terminal::TerminalSession &)> atPrompt;
    static bool defaultAtPrompt(terminal::TerminalSession &session);

    const std::vector<std::unique_ptr<TmuxLink>> &links() const { return _links; }
    const std::vector<std::unique_ptr<TmuxTab>> &tabs() const { return _tabs; }

    TmuxLink *open(std::shared_ptr<vault::Host> host, std::optional<QString> resume = std::nullopt, int cols = 80,
                   int rows = 24);
    bool keepInPlace(const PlainTab &tab);
    KeepChoice keepChoice(const PlainTab &tab) const;
    TmuxLink *keeping(const terminal::TerminalSession *session) const;
    TmuxLink *attachedTo(const vault::Host &host, const QString &name) const;
    void reconnectNow(TmuxLink *link);
    void stopReconnecting(TmuxLink *link);
    void connectionsMayHaveChanged();
    void detach(TmuxLink *link);
    void killAttached(TmuxLink *link);

    // The user's actions on tmux tabs and panes.
    void split(TmuxTab *tab, bool down);
    void newWindow(TmuxTab *tab);
    void paneClosed(TmuxTab *tab, const std::shared_ptr<TmuxPane> &pane);
    void tabClosed(TmuxTab *tab);
    // A plain pane (or its tab) closed: a keep in place of it is cancelled.
    void plainPaneClosed(const terminal::TerminalSession *session);

    // Whether the old session of a keep may be closed: disposed or not connected, or idle at its
    // prompt with no agent, own tmux or running command.
    bool idle(terminal::TerminalSession &session, const vault::Host *host) const;

Q_SIGNALS:
    void changed();
    // A tab for a window: placed right after `after` (at the end when null) and shown or not.
    void tabAdded(app::TmuxTab *tab, app::TmuxTab *after, bool show);
    // The controller closes the tab; the service forgets it once the signal returns.
    void tabClosing(app::TmuxTab *tab);
    void tabChanged(app::TmuxTab *tab);
    void showTab(app::TmuxTab *tab);
    // A keep in place reached its first window: the plain tab now shows `tab`; the old session
    // closes (`closeOld`) or goes on in a new tab beside, not shown.
    void keptInPlace(app::TmuxTab *tab, std::shared_ptr<terminal::TerminalSession> oldSession, bool closeOld);

private:
    void start(TmuxLink *link, int cols, int rows);
    void onEvent(TmuxLink *link, uint64_t id, const wire::TmuxEvent &event);
    void ended(TmuxLink *link, std::optional<QString> error, bool lost, std::optional<QString> reason);
    void lose(TmuxLink *link);
    void waitForNextAttempt(TmuxLink *link);
    void attempt(TmuxLink *link);
    void missing(TmuxLink *link, std::optional<QString> install, const QString &os);
    void ownTmux(TmuxLink *link);
    std::optional<PlainTab> dropKeep(TmuxLink *link, std::optional<QString> error = std::nullopt);
    void cancelKeep(TmuxLink *link);
    void letGo(TmuxLink *link, TmuxTab *tab, const PlainTab &kept);
    void beginTrack(TmuxLink *link);
    void endTrack(TmuxLink *link, std::optional<QString> error);
    void setStage(TmuxLink *link, const QString &text);
    void askHostKey(TmuxLink *link, const wire::TmuxEventHostKeyRequest &request);
    void askPrompts(TmuxLink *link, const wire::TmuxEventPromptRequest &request);
    void showBanner(TmuxLink *link, const QString &text);

    // Windows and panes.
    TmuxTab *tabFor(TmuxLink *link, uint32_t window);
    void window(TmuxLink *link, const wire::TmuxEventWindow &event);
    void windowClosed(TmuxLink *link, uint32_t window);
    void layout(TmuxLink *link, uint32_t window, const wire::TmuxCell &cell);
    std::shared_ptr<TmuxPane> paneFor(TmuxLink *link, uint32_t number);
    TmuxTab *newTab(TmuxLink *link, const QString &name);
    void closeTab(TmuxTab *tab);
    void removeLink(TmuxLink *link);
    bool linked(TmuxLink *link) const;
    std::shared_ptr<terminal::TerminalSession> makeSession(const vault::Host &host);

    Hooks _hooks;
    std::shared_ptr<TmuxCore> _core;
    SessionAlerts *_alerts = nullptr;
    std::vector<std::unique_ptr<TmuxLink>> _links;
    // Links that left the list but still have tabs open.
    std::vector<std::unique_ptr<TmuxLink>> _endedLinks;
    std::vector<std::unique_ptr<TmuxTab>> _tabs;
};

} // namespace app
