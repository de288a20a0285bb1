// Kept (tmux) sessions in the controller's tabs: the tmux service's hooks and its tabs joined to
// the main window's.
#include "app/sessions/AppController.h"

#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/TmuxTabs.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sessions/service/TmuxService.h"
#include "data/DevicePrefs.h"
#include "data/connections/ConnectionHistory.h"
#include "data/vault/AppData.h"
#include "terminal/session/TerminalSession.h"

namespace app {

void AppController::joinTmux()
{
    TmuxService::Hooks hooks;
    hooks.optionsFor = [this](const vault::Host &host) -> std::optional<wire::TmuxOpenOptions> {
        const auto hop = hopFor(host);
        if (!hop) return std::nullopt;
        wire::TmuxOpenOptions options;
        options.hop = *hop;
        options.jumps = jumpsFor(host);
        options.env = _hops.envFor(host);
        options.keepaliveSecs = keepaliveFor(host);
        options.agent = _hops.agentFor(host);
        return options;
    };
    // Pane sessions are made like every other pane's and shared with the panes that show them.
    hooks.newSession = [this](const vault::Host &host) {
        std::shared_ptr<vault::Host> shared;
        for (const auto &h : _data.hosts)
            if (h->id == host.id) shared = h;
        if (!shared) shared = std::make_shared<vault::Host>(host);
        _track = Track::never;
        terminal::TerminalSession *session = newSession(host.title(), shared);
        _track = Track::now;
        return std::shared_ptr<terminal::TerminalSession>(session,
                                                          [](terminal::TerminalSession *s) { s->deleteLater(); });
    };
    hooks.delegate = [this] { return delegateFor(); };
    hooks.unattendedDelegate = [this](TmuxLink &link) -> std::shared_ptr<terminal::SessionDelegate> {
        QPointer<TmuxLink> guard(&link);
        return std::make_shared<UnattendedDelegate>(_data, [guard](ReconnectStop stop) {
            if (!guard || !guard->reconnection || guard->reconnection->stop) return;
            guard->reconnection->stop = stop == ReconnectStop::hostKey ? TmuxReconnectStop::hostKey
                                                                       : TmuxReconnectStop::login;
        });
    };
    hooks.autoReconnect = [] { return appdata::DevicePrefs::shared().autoReconnect; };
    // The link's connection is the history's entry; its pane sessions (made above) track none.
    hooks.beginConnection = [this](const vault::Host &host) -> std::optional<TmuxTrack> {
        const auto [key, label] = connectionServerOf(host);
        const auto track = _connectionHistory->begin(appdata::ConnectionKind::ssh, key, label);
        if (!track) return std::nullopt;
        return TmuxTrack{[track] { track->connected(); }, [track](std::optional<QString> error) { track->end(error); }};
    };
    hooks.vaultForHop = [this](const vault::Host &host, const QString &address, int port) {
        return _data.vaultForHop(host, address, port).value_or(QString());
    };
    hooks.touched = [this](const vault::Host &host) {
        if (_data.host(host.id)) _data.changed();
    };
    // Without tmux, or with the user's own tmux on the server, the host opens in an ordinary tab;
    // the service has closed the link's tabs and told the alerts already.
    hooks.tmuxMissing = [this](TmuxLink &link, std::optional<QString>, const QString &) { connectPlain(link.host); };
    hooks.ownTmux = [this](TmuxLink &link) { connectPlain(link.host); };
    _tmux = new TmuxService(std::move(hooks), TmuxCore::zelvik(), this);
    _tmux->setAlerts(_alerts);
    _alerts->setTmux(_tmux);
    _tmuxTabs = new TmuxTabs(*this, *_tmux);
    _alerts->keepTabOf = [this](uint64_t sessionId) { return _tmuxTabs->keepSessionTab(sessionId); };
}

} // namespace app
