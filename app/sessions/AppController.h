#pragma once

#include "app/lock/service/AppLock.h"
#include "app/sessions/ExtraWindows.h"
#include "app/sessions/KeptSessions.h"
#include "app/sessions/LockState.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/ServerWatch.h"
#include "app/sessions/SessionMade.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/SshHops.h"
#include "app/sessions/TabGroups.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/TerminalLook.h"
#include "app/sessions/ToolConnections.h"
#include "app/sessions/VaultEnding.h"
#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/ProtectRecords.h"
#include "core_api/wire/records/ProtocolsRecords.h"
#include "data/vault/SplitTreeOps.h"
#include "terminal/TerminalFont.h"
#include "terminal/TerminalTheme.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace appdata {
class ConnectionHistory;
}
namespace product {
class Nudges;
class ProductService;
class QuickSurvey;
} // namespace product
namespace vault {
class AppData;
class Host;
class SyncCore;
class SyncService;
} // namespace vault

namespace themes {
class MyThemes;
}

namespace terminal {
class SessionCore;
class SessionDelegate;
class TerminalSession;
} // namespace terminal

namespace teams {
class TeamService;
}

namespace app {

class SessionAlerts;
class TmuxService;
class TmuxTabs;
class ConnectAsker;
class ConnectDelegate;
class ControllerCore;
class SessionClock;

// The application controller of one open vault: made by the root with the vault's model, it owns
// the services that live as long as the vault is open, the main window's tabs with their panes
// and sessions, and the page shown; it ends them when the vault is left. Screens see it through
// the narrow services it implements (OpenVault, SessionTabs, TabLayouts, Openers, TerminalLook,
// ServerWatch, VaultEnding, LockState, ToolConnections, KeptSessions), whose own signals reach
// only the users of that aspect; every change also ends in changed().
//
// Services are members, made in the constructor in a fixed order and ended by endEverything()
// in the reverse one; further services hook in there the same way. The operations are grouped
// by file: tabs, panes, layouts and broadcast (AppControllerTabs.cpp), opening sessions by
// protocol and what follows a connection (AppControllerOpen.cpp), reconnection
// (AppControllerReconnect.cpp), the terminal look (AppControllerLook.cpp).
class AppController final : public QObject,
                            public OpenVault,
                            public SessionTabs,
                            public TabLayouts,
                            public Openers,
                            public TerminalLook,
                            public ServerWatch,
                            public VaultEnding,
                            public virtual LockState,
                            public ToolConnections,
                            public KeptSessions {
    Q_OBJECT

public:
    using HeldLogin = app::HeldLogin;

    // `syncCore` defaults to the loaded core library's account and sync operations.
    explicit AppController(vault::AppData &data, std::shared_ptr<vault::SyncCore> syncCore = nullptr,
                           QObject *parent = nullptr);
    ~AppController() override;

    // --- what the controller works with ---
    vault::AppData &data() const override { return _data; }
    QObject &lifetime() override { return *this; }
    vault::SyncService &sync() const override { return *_sync; }
    // What paces the quick survey, and the survey of this vault's life.
    product::Nudges &nudges() const { return *_nudges; }
    product::QuickSurvey &quickSurvey() const { return *_survey; }
    // When a pane last sent the user's typing (milliseconds since 1970); 0 before any.
    qint64 lastTypedMs() const { return _lastTypedMs; }
    TmuxService &tmux() const override { return *_tmux; }
    // Kept sessions as tabs: keep, split and new window of a tab, the tmux side of each tab.
    TmuxTabs &tmuxTabs() const override { return *_tmuxTabs; }
    SessionAlerts &alerts() const override { return *_alerts; }
    // The device's log of connections, for the life of the open vault.
    appdata::ConnectionHistory &connectionHistory() const override { return *_connectionHistory; }
    // The history's server key and label of a host: a saved host's id and title, else its typed
    // target (user@address:port) and its label.
    std::pair<QString, QString> connectionServerOf(const vault::Host &host) const override;
    SessionClock &clock() const override { return *_clock; }
    const SshHops &hops() const { return _hops; }
    std::vector<wire::KnownSecret> knownSecretsFor(const vault::Host &host,
                                                   const std::optional<QString> &password = {}) const override
    {
        return _hops.knownSecretsFor(host, password);
    }
    // Seams: the loaded core library, the system clock and no dialogs by default. The shell sets
    // the dialogs of the window in front; tests put their own in place.
    void setSessionCore(std::shared_ptr<terminal::SessionCore> core) { _sessionCore = std::move(core); }
    void setControllerCore(std::shared_ptr<ControllerCore> core) { _core = std::move(core); }
    void setClock(std::shared_ptr<SessionClock> clock) { _clock = std::move(clock); }
    void setAsker(std::shared_ptr<ConnectAsker> asker) { _asker = std::move(asker); }
    const std::shared_ptr<ConnectAsker> &asker() const override { return _asker; }

    // The user's language ("en", "es", "fr" or "it"), set by the shell.
    const QString &language() const override { return _language; }
    void setLanguage(const QString &code);

    // Set once the vault is being left; closed tabs are no longer remembered then.
    bool ending() const override { return _ending; }
    // Ends every session and service of the vault. May fail.
    QCoro::Task<void> endEverything() override;
    // The app quits with its sessions open: their connection log entries end now and are written.
    QCoro::Task<void> endHistoryAtQuit();
    // Tells every listener of every aspect (a screen changed a tab or pane in place).
    void refresh() override
    {
        followFronts();
        Q_EMIT _tabsNotifier.changed();
        Q_EMIT _lookNotifier.changed();
        Q_EMIT _auditsNotifier.changed();
        Q_EMIT changed();
    }

    // --- tabs and pages ---
    const std::vector<std::shared_ptr<TerminalTab>> &tabs() const override { return _tabs; }
    // The main window's tabs, then those of detached windows (none until windows exist).
    std::vector<std::shared_ptr<TerminalTab>> allTabs() const override;
    // 0 or more: the shown tab; else a Page.
    int active() const override { return _active; }
    // How many times the new-tab page was asked for; each request resets the page, also while it
    // is in front.
    int newTabRequests() const override { return _newTabRequests; }
    TerminalTab *currentTab() const override;
    // The current tab of the extra window in front, else the main window's shown tab.
    TerminalTab *frontTab() const override;
    ExtraWindows *windows() const override { return _windows; }
    void setWindows(ExtraWindows *windows) override { _windows = windows; }
    TerminalTab *tabOf(const TerminalPane *pane) const override;
    // Whether a tab in front of a window shows the session while the app is in front.
    bool sessionInFront(const terminal::TerminalSession &session) const;
    // Shows the first tab with a pane of the session, in the main window or a detached one.
    void showSession(terminal::TerminalSession &session);
    // Whether the app is in front (a seam for tests; the application's state by default).
    static std::function<bool()> &appInFront();
    void addTab(std::shared_ptr<TerminalTab> tab, std::optional<int> at = std::nullopt, bool show = true) override;
    void nameApart(TerminalTab &tab) const;
    void showTab(int index) override;
    // Without a section the vault page keeps the one it showed last.
    void showVault(std::optional<VaultSection> section = std::nullopt) override;
    VaultSection section() const override { return _section; }
    // The shell's rail, shown or hidden by the user.
    bool railHidden() const override { return _railHidden; }
    void toggleRail() override;
    void showSftp() override;
    using FilesRequest = Openers::FilesRequest;
    const std::optional<FilesRequest> &filesRequest() const override { return _filesRequest; }
    void setFilesRequest(std::optional<FilesRequest> request) override;
    void showFilesAt(std::shared_ptr<vault::Host> host, const QString &folder) override;
    QCoro::Task<void> openFileLink(std::shared_ptr<vault::Host> host, uint64_t session, QString path) override;
    void showFilesOf(std::shared_ptr<vault::Host> host) override;
    void showNewTab() override;
    void showAgents() override;
    void closeTab(TerminalTab *tab) override;
    void renameTab(TerminalTab &tab, const QString &text) override;
    void closePane(TerminalTab *tab, TerminalPane *pane) override;
    const std::vector<ClosedTab> &closedTabs() const override { return _closedTabs; }
    void reopenClosedTab() override;

    // --- layouts (16 panes a tab at most) ---
    void split(TerminalTab *tab, bool down) override;
    void unsplit(TerminalTab *tab) override;
    bool mergeTab(TerminalTab *source, TerminalTab *target, TerminalPane *anchor, vault::DropZone zone) override;
    bool applyLayout(TerminalTab *tab, vault::LayoutPreset preset) override;
    void evenLayout(TerminalTab *tab) override;
    void moveTabTo(TerminalTab *tab, TerminalTab *target) override;
    void moveTabToSlot(TerminalTab *tab, int slot) override;
    std::shared_ptr<TerminalTab> releaseTab(TerminalTab *tab) override;

    // --- broadcast and tiles ---
    std::vector<TerminalPane *> panesHearing(const BroadcastScope &scope) const override;
    void refreshBroadcast(BroadcastScope &scope) override;
    void setBroadcast(BroadcastScope &scope, bool on) override;
    void typeTogether(const std::vector<TerminalTab *> &tabs) override;
    void stopTypingTogether(bool notify = true) override;
    void excludeFromBroadcast(TerminalTab *tab, TerminalPane *pane, bool out) override;
    bool isProductionPane(const TerminalPane &pane) const override;
    BroadcastScope &togetherScope() override { return _togetherScope; }
    bool tiled() const override { return _tiled; }
    bool tileWriting() const override { return _tileWriting; }
    const QSet<const TerminalTab *> &tileLeftOut() const override { return _tileLeftOut; }
    void setTiled(bool on) override;
    void setTileWriting(bool on) override;
    void toggleTileLeftOut(TerminalTab *tab) override;
    std::vector<TerminalPane *> tileHearing() const override;
    void writeToTiles(const QByteArray &bytes) override;
    QCoro::Task<bool> confirmInput(QString title, QString text, QStringList lines, QString confirm) override;
    // A script the app types on a production host (a start-up text) that the command check
    // warned of: "Run this on production?" with the warning's line, in the user's language.
    QCoro::Task<bool> confirmProductionRun(QString script, wire::Warning warning);
    // A program on the server asks to put text on the clipboard: the user sees its start, who
    // asks (`server`, the pane's label; empty for none), its length and the check's findings.
    QCoro::Task<bool> confirmClipboard(QString text, wire::PasteCheck check, QString server);

    // --- opening sessions ---
    TerminalTab *openServer(std::shared_ptr<vault::Host> host) override;
    TerminalTab *connectingTabOf(const vault::Host &host) const override;
    void connect(std::shared_ptr<vault::Host> host, const std::optional<QString> &username = {},
                 const std::optional<QString> &password = {}, TerminalTab *intoTab = nullptr) override;
    std::shared_ptr<TerminalPane> openPane(std::shared_ptr<vault::Host> host,
                                           const std::optional<QString> &username = {},
                                           const std::optional<QString> &password = {},
                                           const std::optional<QString> &command = {},
                                           const std::optional<QString> &label = {}) override;
    void openLocal() override;
    std::shared_ptr<TerminalPane> openLocalPane() override;
    void connectPlain(std::shared_ptr<vault::Host> host, const std::optional<QString> &thenRun = {}) override;
    TerminalTab *connectCommand(std::shared_ptr<vault::Host> host, const QString &command,
                                const QString &label) override;
    TerminalTab *openTerminalIn(std::shared_ptr<vault::Host> host, const QString &folder) override;
    TerminalTab *editInTerminal(std::shared_ptr<vault::Host> host, const QString &path, const QString &editor) override;
    std::shared_ptr<vault::Host> quickConnectHost(const QString &text) override;
    void requestFocus(TerminalPane *pane) override { Q_EMIT focusRequested(pane); }
    QCoro::Task<ServerRun> runOnServer(std::shared_ptr<vault::Host> host, QString script,
                                       std::chrono::seconds timeout = std::chrono::seconds(40)) override;
    ActiveSessionsModel *activeSessionsModel(std::shared_ptr<vault::Host> host, QObject *parent = nullptr) override;
    QCoro::Task<void> showActiveSessions(QWidget *context, std::shared_ptr<vault::Host> host) override;
    QCoro::Task<void> showShellIntegration(QWidget *context, TerminalPane &pane) override;
    QCoro::Task<void> importPaneHistory(QWidget *context, TerminalPane &pane, HistoryImportLook look,
                                        HistoryAdd add) override;
    void showPaneMarkMenu(QWidget *context, TerminalPane &pane, int row, const QPoint &global,
                          std::function<void(const QString &)> say) override;
    KeepChoice keepChoice(const TerminalTab *tab) const override;
    bool keepSessionAsking(TerminalTab *tab) override;
    bool newTmuxWindow(TerminalTab *tab) override;
    // A session made with the device's terminal settings for a host (none: a local shell).
    terminal::TerminalSession *newSessionFor(const QString &label, const std::shared_ptr<vault::Host> &host);
    // With a host, a login password the user typed and asked to remember is kept for it.
    std::shared_ptr<ConnectDelegate> delegateFor(std::shared_ptr<vault::Host> host = nullptr) override;
    using SessionMade = app::SessionMade;

    // --- SSH hops (see SshHops) ---
    std::optional<wire::SshHop> hopFor(const vault::Host &host, const std::optional<QString> &username = {},
                                       const std::optional<QString> &password = {}) const override
    {
        return _hops.hopFor(host, username, password);
    }
    std::vector<wire::SshHop> jumpsFor(const vault::Host &host) const override { return _hops.jumpsFor(host); }
    std::optional<uint64_t> keepaliveFor(const vault::Host &host) const;

    // --- after connecting ---
    const QHash<QString, HeldLogin> &heldLogins() const override { return _heldHops; }
    QSet<QString> hostsInUse() const override;
    // On lock, before the model forgets its secrets: holds the hops of the hosts in use and asks
    // the core to keep their secret references readable.
    QCoro::Task<void> holdLoginsInUse();
    // Forgets the held logins and asks the core to release the secrets it kept readable for
    // them; the core's answer is not awaited and its failure is ignored.
    void releaseHeldLogins() override;
    // After a network change or a resume: probes live sessions and revives waiting
    // reconnections, at most once a second.
    void connectionsMayHaveChanged() override;
    // Listens to the forwarded agents' sign requests (once); asks the user where a key wants
    // confirmation, and without a window to ask in the request is refused.
    void listenToAgent();
    bool listeningToAgent() const { return bool(_stopAgentRequests); }
    // Audits the host's server (address and port); the newest audit per host id is kept.
    QCoro::Task<void> checkServer(std::shared_ptr<vault::Host> host) override;
    const QHash<QString, HostAudit> &audits() const override { return _audits; }

    // --- the app lock (the root's) ---
    // Stops listening to the previous lock, listens to this one and reacts to it at once.
    void setAppLock(AppLock *lock);
    AppLock *appLock() const override { return _appLock; }
    // The lock state last acted upon.
    bool locked() const override { return _locked; }

    // --- reconnection ---
    static const std::vector<int> &reconnectDelays();
    void reconnect(TerminalTab *tab, TerminalPane *pane) override;
    void reconnectNow(TerminalPane *pane) override;
    void stopReconnecting(TerminalPane *pane) override;

    // --- terminal look ---
    std::vector<terminal::TerminalTheme> themes() const override;
    void setBuiltInThemes(std::vector<terminal::TerminalTheme> themes);
    const terminal::TerminalTheme &theme() const override { return _theme; }
    const terminal::TerminalFont &font() const override { return _font; }
    terminal::TerminalTheme themeFor(const vault::Host *host) const override;
    void setTheme(const terminal::TerminalTheme &theme) override;
    // The app's terminal theme is the user's themes' (the owner): from then on the controller
    // follows its changes, and setTheme() and themes() go through it. Null stops following.
    void followThemes(themes::MyThemes *myThemes);
    void wantTheme(const QString &name) override;
    void setFont(const terminal::TerminalFont &font) override;
    void changeFontSize(double delta) override;
    void applyBoldSetting() override;
    void applyBellSetting() override;
    void applyHistorySetting() override;
    void applyScrollbackSetting() override;
    void applyKeyboardSettings() override;

Q_SIGNALS:
    void changed();
    // A pane asks for keyboard focus once its view exists.
    void focusRequested(app::TerminalPane *pane);

private:
    friend class TabRestore;
    friend class TmuxTabs;
    void joinTmux();
    void joinAlerts();
    // Which narrow signal a change reaches besides changed(); `all` for one the controller
    // cannot narrow down.
    enum class Aspect { tabs, look, audits, all };
    void notify(Aspect aspect)
    {
        if (_disposed) return;
        if (aspect == Aspect::all) return refresh();
        followFronts();
        if (aspect == Aspect::tabs) Q_EMIT _tabsNotifier.changed();
        if (aspect == Aspect::look) Q_EMIT _lookNotifier.changed();
        if (aspect == Aspect::audits) Q_EMIT _auditsNotifier.changed();
        Q_EMIT changed();
    }
    // The side panel follows the front tab of each window: a tab that leaves the front gets a
    // fresh side panel at the statistics page when it comes back.
    void followFronts();
    void tilesLost(const TerminalTab *tab);
    void dropFromLists(TerminalTab *tab);
    void broadcastFrom(TerminalPane *pane, const QByteArray &bytes);
    std::shared_ptr<TerminalPane> paneOf(terminal::TerminalSession *session, std::shared_ptr<vault::Host> host);
    std::shared_ptr<TerminalPane> paneLike(TerminalPane &pane);
    terminal::TerminalSession *newSession(const QString &label, const std::shared_ptr<vault::Host> &host);
    // Follows a session of a host (not serial) into the connection history.
    void trackTerminal(terminal::TerminalSession *session, const std::shared_ptr<vault::Host> &host);
    void startPane(TerminalPane &pane, bool startup);
    void openSsh(terminal::TerminalSession *session, const std::shared_ptr<vault::Host> &host, wire::SshHop hop,
                 const std::optional<QString> &password = {}, bool startup = true);
    void openWithoutSsh(terminal::TerminalSession *session, const std::shared_ptr<vault::Host> &host,
                        bool startup = true);
    QCoro::Task<void> openTelnet(QPointer<terminal::TerminalSession> session, std::shared_ptr<vault::Host> host,
                                 bool startup);
    void openSerial(terminal::TerminalSession *session, const std::shared_ptr<vault::Host> &host);
    void runStartupWhenConnected(terminal::TerminalSession *session, const std::shared_ptr<vault::Host> &host);
    void detectOsWhenConnected(terminal::TerminalSession *session, const std::shared_ptr<vault::Host> &host);
    // Types a line once the session connects, after `delayMs`; nothing when it closes first.
    void typeWhenConnected(terminal::TerminalSession *session, QString text, int delayMs);
    TerminalTab *runInNewTab(std::shared_ptr<vault::Host> host, const QString &line);
    void setLastConnected(vault::Host &host);

    void watchForDrop(TerminalPane *pane);
    void connectionDropped(TerminalPane *pane);
    void waitForNextAttempt(TerminalPane *pane);
    void attemptReconnect(TerminalPane *pane);
    void reconnected(TerminalPane *pane, terminal::TerminalSession *session);
    void replacePane(TerminalTab *tab, TerminalPane *old, std::shared_ptr<TerminalPane> replacement);
    void cancelReconnection(TerminalPane &pane);
    void retheme(TerminalPane &pane, bool theme, bool font);
    void applyTheme(const terminal::TerminalTheme &theme);
    void lockChanged();
    void agentRequest(const wire::AgentSignEvent &event);

    vault::AppData &_data;
    vault::SyncService *_sync;
    teams::TeamService *_team;
    product::ProductService *_product = nullptr;
    product::Nudges *_nudges = nullptr;
    product::QuickSurvey *_survey = nullptr;
    qint64 _lastTypedMs = 0;
    std::shared_ptr<terminal::SessionCore> _sessionCore;
    std::shared_ptr<ControllerCore> _core;
    std::shared_ptr<SessionClock> _clock;
    std::shared_ptr<ConnectAsker> _asker;
    QString _language = QStringLiteral("en");
    bool _ending = false;
    bool _disposed = false;
    QHash<QString, HeldLogin> _heldHops;
    SessionAlerts *_alerts = nullptr;
    // The handling of the session notices' buttons, ended with the controller.
    int _alertActions = 0;
    appdata::ConnectionHistory *_connectionHistory = nullptr;
    // The vault's workgroups (a part the teams area makes), told of each layout change.
    void layoutTouched(TerminalTab *tab);
    // How the session being made enters the connection history: at once, once it connects (an
    // automatic reconnection), or not (a tmux pane of a link).
    enum class Track { now, whenConnected, never } _track = Track::now;
    TmuxService *_tmux = nullptr;
    TmuxTabs *_tmuxTabs = nullptr;
    SshHops _hops{_data, _heldHops};

    std::vector<std::shared_ptr<TerminalTab>> _tabs;
    int _active = pageVault;
    int _newTabRequests = 0;
    VaultSection _section = VaultSection::hosts;
    bool _railHidden = false;
    std::vector<ClosedTab> _closedTabs;
    // The front tab of each window as last seen; the main window's is kept while a page is shown.
    std::weak_ptr<TerminalTab> _mainFront;
    std::vector<std::weak_ptr<TerminalTab>> _fronts;
    BroadcastScope _togetherScope;
    bool _tiled = false;
    bool _tileWriting = false;
    QSet<const TerminalTab *> _tileLeftOut;
    int64_t _lastNetworkCheck = INT64_MIN / 2;
    QPointer<AppLock> _appLock;
    bool _locked = false;
    ExtraWindows *_windows = nullptr;
    std::function<void()> _stopAgentRequests;
    QHash<QString, HostAudit> _audits;
    std::optional<FilesRequest> _filesRequest;

    terminal::TerminalTheme _theme;
    terminal::TerminalFont _font;
    std::vector<terminal::TerminalTheme> _builtInThemes;
    themes::MyThemes *_myThemes = nullptr;
    QMetaObject::Connection _followingThemes, _themesGone;
};

// The shell line that opens a path in a terminal editor ("vi", "nano" or "$EDITOR"); none for
// another editor or a path with a line break or NUL.
std::optional<QString> editCommand(const QString &editor, const QString &path);

} // namespace app
