// Automatic reconnection of a pane whose connection was lost: waits by the delay table, opens a
// fresh session in the background and, once it connects, puts it in the old pane's place.
#include "app/sessions/AppController.h"

#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/TmuxTabs.h"
#include "data/DevicePrefs.h"
#include "data/diagnostics/Nudges.h"
#include "data/diagnostics/Product.h"
#include "data/vault/AppData.h"
#include "terminal/session/TerminalSession.h"

#include <QTimer>

namespace app {

const std::vector<int> &AppController::reconnectDelays()
{
    static const std::vector<int> delays{1, 2, 4, 8, 16, 30, 60, 60, 60, 60, 60, 60};
    return delays;
}

namespace {
// Disposed after the current notification has finished.
void disposeLater(terminal::TerminalSession *session)
{
    if (!session) return;
    QPointer<terminal::TerminalSession> target(session);
    QTimer::singleShot(0, [target] {
        if (!target) return;
        target->dispose();
        target->deleteLater();
    });
}
} // namespace

void AppController::cancelReconnection(TerminalPane &pane)
{
    Reconnection *r = pane.reconnection.get();
    if (!r) return;
    if (r->timer) _clock->cancel(r->timer);
    r->timer = 0;
    r->nextAtMs.reset();
    r->attempting = false;
    if (terminal::TerminalSession *attempt = r->attemptSession.data()) {
        // Disposed at once, so that it reports nothing more to a pane that may be going.
        attempt->dispose();
        attempt->deleteLater();
    }
    r->attemptSession = nullptr;
}

void AppController::watchForDrop(TerminalPane *pane)
{
    auto wasConnected = std::make_shared<bool>(pane->session().state() == terminal::SessionState::connected);
    auto connection = std::make_shared<QMetaObject::Connection>();
    QPointer<AppController> self(this);
    terminal::TerminalSession *session = &pane->session();
    *connection = QObject::connect(session, &terminal::TerminalSession::changed, this, [=] {
        if (session->disposed()) {
            QObject::disconnect(*connection);
            return;
        }
        if (session->state() == terminal::SessionState::connected && !*wasConnected) {
            *wasConnected = true;
            // A connection that worked brings the quick survey nearer, once the version is known.
            if (self && product::AppInfo::loaded()) self->_nudges->connectionWorked();
        }
        if (session->state() != terminal::SessionState::closed) return;
        QObject::disconnect(*connection);
        if (self && session->error() && !session->lost()) self->_nudges->connectionFailed();
        if (*wasConnected && session->lost() && self) self->connectionDropped(pane);
    });
}

void AppController::connectionDropped(TerminalPane *pane)
{
    if (!appdata::DevicePrefs::shared().autoReconnect || !pane->host() || pane->reconnection || pane->hasTmuxLink ||
        !tabOf(pane))
        return;
    pane->reconnection = std::make_unique<Reconnection>();
    pane->reconnection->keepRecording = pane->session().recording();
    waitForNextAttempt(pane);
    notify(Aspect::tabs);
}

void AppController::waitForNextAttempt(TerminalPane *pane)
{
    Reconnection *r = pane->reconnection.get();
    if (!r) return;
    const auto &delays = reconnectDelays();
    if (r->attempts >= int(delays.size())) {
        cancelReconnection(*pane);
        r->gaveUp = true;
        notify(Aspect::tabs);
        return;
    }
    const int64_t delay = int64_t(delays[size_t(r->attempts)]) * 1000;
    ++r->attempts;
    r->nextAtMs = _clock->nowMs() + delay;
    QPointer<AppController> self(this);
    std::weak_ptr<TerminalPane> weak = pane->weak_from_this();
    r->timer = _clock->start(delay, [self, weak] {
        const auto pane = weak.lock();
        if (!self || !pane || !pane->reconnection) return;
        pane->reconnection->timer = 0;
        self->attemptReconnect(pane.get());
    });
}

void AppController::attemptReconnect(TerminalPane *pane)
{
    Reconnection *r = pane->reconnection.get();
    if (!r || !pane->host()) return;
    if (r->timer) _clock->cancel(r->timer);
    r->timer = 0;
    r->nextAtMs.reset();
    const std::shared_ptr<vault::Host> host = pane->host();
    std::optional<wire::SshHop> hop;
    if (host->isSsh()) {
        hop = _hops.hopFor(*host);
        if (!hop) {
            // Nobody to sign in as (no user name, or locked without a held login): waiting would
            // only fail again.
            cancelReconnection(*pane);
            r->stop = ReconnectStop::login;
            notify(Aspect::tabs);
            return;
        }
    }
    _track = Track::whenConnected;
    terminal::TerminalSession *session = newSession(pane->session().name(), host);
    _track = Track::now;
    session->resize(pane->session().cols(), pane->session().rows(), 0, 0);
    session->settings().startCommand = pane->session().settings().startCommand;
    session->setHideSensitive(pane->session().hideSensitive());
    QPointer<terminal::TerminalSession> attempt(session);
    std::weak_ptr<TerminalPane> weak = pane->weak_from_this();
    session->hooks().delegate = std::make_shared<UnattendedDelegate>(_data, [weak, attempt](ReconnectStop stop) {
        const auto pane = weak.lock();
        Reconnection *now = pane ? pane->reconnection.get() : nullptr;
        if (now && attempt && now->attemptSession == attempt && !now->stop) now->stop = stop;
    });
    r->attemptSession = session;
    r->attempting = true;

    auto connection = std::make_shared<QMetaObject::Connection>();
    QPointer<AppController> self(this);
    *connection = QObject::connect(session, &terminal::TerminalSession::changed, this, [=] {
        const auto held = weak.lock();
        Reconnection *now = held ? held->reconnection.get() : nullptr;
        if (!self || !now || now->attemptSession != attempt || !attempt) {
            QObject::disconnect(*connection);
            return;
        }
        if (attempt->state() == terminal::SessionState::connected) {
            QObject::disconnect(*connection);
            self->reconnected(pane, attempt.data());
        } else if (attempt->state() == terminal::SessionState::closed) {
            QObject::disconnect(*connection);
            now->attempting = false;
            now->attemptSession = nullptr;
            const QString error = attempt->error().value_or(QString());
            disposeLater(attempt.data());
            if (!now->stop && terminal::errorNeedsPerson(error)) now->stop = ReconnectStop::login;
            if (!now->stop) self->waitForNextAttempt(pane);
            self->notify(Aspect::tabs);
        }
    });
    notify(Aspect::tabs);
    if (host->isSsh()) openSsh(session, host, std::move(*hop), std::nullopt, false);
    else openWithoutSsh(session, host, false);
}

void AppController::reconnected(TerminalPane *pane, terminal::TerminalSession *session)
{
    TerminalTab *tab = tabOf(pane);
    if (pane->reconnection) {
        pane->reconnection->attemptSession = nullptr;
        pane->reconnection->attempting = false;
    }
    if (!tab) {
        disposeLater(session);
        return;
    }
    const bool hadFocus = &tab->pane() == pane;
    auto replacement = paneOf(session, pane->host());
    replacePane(tab, pane, replacement);
    replacement->reconnected = true;
    notify(Aspect::tabs);
    if (hadFocus) Q_EMIT focusRequested(replacement.get());
}

void AppController::replacePane(TerminalTab *tab, TerminalPane *old, std::shared_ptr<TerminalPane> replacement)
{
    const int index = tab->paneIndex(old);
    if (index < 0) return;
    std::shared_ptr<TerminalPane> keep = tab->panes[size_t(index)];
    tab->setLayout(vault::split_tree::replaceLeaf(tab->layout(), old, replacement.get()));
    tab->panes[size_t(index)] = replacement;
    if (tab->splitFrom == old) tab->splitFrom = replacement.get();
    BroadcastScope &scope = tab->scope();
    if (scope.leftOut.remove(old)) scope.leftOut.insert(replacement.get());
    refreshBroadcast(scope);
    cancelReconnection(*old);
    old->reconnection.reset();
    old->dispose();
}

void AppController::reconnect(TerminalTab *tab, TerminalPane *pane)
{
    if (!tab || !tab->holds(pane)) return;
    // A kept session reconnects as a whole, by its tmux session's name.
    if (pane->hasTmuxLink) {
        _tmuxTabs->reconnectNow(pane);
        return;
    }
    terminal::TerminalSession *session = newSession(pane->session().name(), pane->host());
    session->settings().startCommand = pane->session().settings().startCommand;
    session->setHideSensitive(pane->session().hideSensitive());
    auto replacement = paneOf(session, pane->host());
    replacePane(tab, pane, replacement);
    const std::shared_ptr<vault::Host> &host = replacement->host();
    if (!host) {
        session->openLocal();
    } else if (host->isSsh()) {
        if (auto hop = _hops.hopFor(*host)) openSsh(session, host, std::move(*hop));
        else session->setStage(QStringLiteral("Login needed"));
    } else {
        openWithoutSsh(session, host);
    }
    notify(Aspect::tabs);
    Q_EMIT focusRequested(replacement.get());
}

void AppController::reconnectNow(TerminalPane *pane)
{
    if (pane && pane->hasTmuxLink) {
        _tmuxTabs->reconnectNow(pane);
        return;
    }
    if (!pane || !pane->reconnection || pane->reconnection->attempting) return;
    attemptReconnect(pane);
}

void AppController::stopReconnecting(TerminalPane *pane)
{
    if (pane && pane->hasTmuxLink) {
        _tmuxTabs->stopReconnecting(pane);
        return;
    }
    if (!pane || !pane->reconnection) return;
    cancelReconnection(*pane);
    pane->reconnection.reset();
    notify(Aspect::tabs);
}

} // namespace app
