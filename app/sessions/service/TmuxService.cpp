#include "app/sessions/service/TmuxService.h"

#include "app/sessions/service/SessionAlerts.h"
#include "core_api/ShownText.h"
#include "data/vault/Host.h"
#include "terminal/session/SessionDelegate.h"
#include "terminal/session/TerminalSession.h"

#include "core_api/modules/Terminal.h"

#include <QPointer>
#include <QVariant>

#include <algorithm>

namespace app {

namespace {

const QString lostText = QStringLiteral("the connection was lost");
const QString missingText = QStringLiteral("tmux is not installed on this server");

template<class... Ts> struct Overload : Ts... {
    using Ts::operator()...;
};
template<class... Ts> Overload(Ts...) -> Overload<Ts...>;

bool liveSession(const std::shared_ptr<terminal::TerminalSession> &s)
{
    return s && !s->disposed() && s->state() != terminal::SessionState::closed;
}

} // namespace

// --- layout ---

std::vector<uint32_t> TmuxLayout::leaves() const
{
    if (pane) return {*pane};
    std::vector<uint32_t> out;
    for (const TmuxLayout &child : children) {
        const auto more = child.leaves();
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

TmuxLayout TmuxLayout::fromCell(const wire::TmuxCell &cell)
{
    TmuxLayout layout;
    if (cell.pane) {
        layout.pane = cell.pane;
        return layout;
    }
    layout.vertical = cell.vertical;
    double sum = 0;
    for (const wire::TmuxCell &child : cell.children) {
        layout.children.push_back(fromCell(child));
        const double size = double(cell.vertical ? child.rows : child.cols) + 1;
        layout.sizes.push_back(size);
        sum += size;
    }
    for (double &size : layout.sizes) size = sum > 0 ? size / sum : 1.0 / double(layout.sizes.size());
    return layout;
}

std::shared_ptr<TmuxPane> TmuxTab::focusedPane() const
{
    if (focused < 0 || focused >= int(panes.size())) return nullptr;
    return panes[size_t(focused)];
}

// --- link ---

TmuxLink::TmuxLink(std::shared_ptr<vault::Host> host, std::optional<QString> resume, uint64_t sessionId)
    : host(std::move(host)), resume(std::move(resume)), sessionId(sessionId)
{ }

TmuxLink::~TmuxLink()
{
    if (subscription) subscription->cancel();
    if (reconnection) reconnection->cancel();
}

std::vector<TmuxTab *> TmuxLink::allTabs() const
{
    std::vector<TmuxTab *> out;
    for (const uint32_t w : windowOrder) {
        const auto it = windows.find(w);
        if (it != windows.end() && std::find(out.begin(), out.end(), it->second) == out.end())
            out.push_back(it->second);
    }
    if (homeTab && std::find(out.begin(), out.end(), homeTab) == out.end()) out.push_back(homeTab);
    return out;
}

// --- service ---

TmuxService::TmuxService(Hooks hooks, std::shared_ptr<TmuxCore> core, QObject *parent)
    : QObject(parent), atPrompt(&TmuxService::defaultAtPrompt), _hooks(std::move(hooks)), _core(std::move(core))
{ }

TmuxService::~TmuxService()
{
    for (const auto &link : _links)
        if (link->reconnection) link->reconnection->cancel();
}

bool TmuxService::defaultAtPrompt(terminal::TerminalSession &session)
{
    if (session.disposed() || session.state() != terminal::SessionState::connected) return false;
    try {
        if (session.typedCommand()) return true;
        const auto line = session.core().inputLine(session.id());
        if (!line) return false;
        if (line->exact) return true;
        return kept::looksLikeShellPrompt(QString::fromStdString(line->text));
    } catch (const std::exception &) {
        return false;
    }
}

bool TmuxService::linked(TmuxLink *link) const
{
    return std::any_of(_links.begin(), _links.end(), [&](const auto &l) { return l.get() == link; });
}

std::shared_ptr<terminal::TerminalSession> TmuxService::makeSession(const vault::Host &host)
{
    if (_hooks.newSession) return _hooks.newSession(host);
    return std::make_shared<terminal::TerminalSession>(host.title());
}

TmuxTab *TmuxService::newTab(TmuxLink *link, const QString &name)
{
    auto tab = std::make_unique<TmuxTab>();
    tab->link = link;
    tab->name = name;
    _tabs.push_back(std::move(tab));
    return _tabs.back().get();
}

TmuxLink *TmuxService::open(std::shared_ptr<vault::Host> host, std::optional<QString> resume, int cols, int rows)
{
    _links.push_back(std::make_unique<TmuxLink>(host, std::move(resume), 0));
    TmuxLink *link = _links.back().get();
    TmuxTab *tab = newTab(link, host->title());
    tab->placeholder = makeSession(*host);
    link->homeTab = tab;
    link->hasMainPane = true;
    Q_EMIT tabAdded(tab, nullptr, true);
    beginTrack(link);
    host->lastConnected = QDateTime::currentDateTimeUtc();
    if (_hooks.touched) _hooks.touched(*host);
    if (_hooks.delegate) link->delegate = _hooks.delegate();
    start(link, cols, rows);
    return link;
}

void TmuxService::start(TmuxLink *link, int cols, int rows)
{
    std::optional<wire::TmuxOpenOptions> options;
    if (_hooks.optionsFor) options = _hooks.optionsFor(*link->host);
    if (!options) {
        if (link->homeTab && link->homeTab->placeholder) setStage(link, QStringLiteral("Login needed"));
        return;
    }
    link->state = TmuxState::connecting;
    link->sessionId = _core->newSessionId();
    options->resume = link->resume ? std::optional(link->resume->toStdString()) : std::nullopt;
    options->reconnecting = link->reconnection && link->resume;
    options->cols = uint16_t(cols >= 10 ? cols : 80);
    options->rows = uint16_t(rows >= 4 ? rows : 24);
    if (link->subscription) link->subscription->cancel();
    const uint64_t id = link->sessionId;
    link->subscription = _core->open(id, *options);
    QPointer<TmuxLink> guard(link);
    link->subscription->listen(
        link, [this, link, id](const wire::TmuxEvent &event) { onEvent(link, id, event); },
        [this, guard, id](std::exception_ptr error) {
            if (!guard || guard->sessionId != id) return;
            QString text;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                text = core::shownError(e);
            } catch (...) {
                text = QStringLiteral("the tmux connection failed");
            }
            ended(guard, text, false, std::nullopt);
        },
        [this, guard, id] {
            if (guard && guard->sessionId == id && guard->state == TmuxState::connecting)
                ended(guard, std::nullopt, false, std::nullopt);
        });
}

void TmuxService::setStage(TmuxLink *link, const QString &text)
{
    if (link->homeTab && link->homeTab->placeholder && !link->homeTab->placeholder->disposed())
        link->homeTab->placeholder->setStage(text);
    Q_EMIT link->changed();
}

void TmuxService::onEvent(TmuxLink *link, uint64_t id, const wire::TmuxEvent &event)
{
    if (id != link->sessionId) return;
    std::visit(Overload{
                   [&](const wire::TmuxEventStage &e) { setStage(link, QString::fromStdString(e.field0)); },
                   [&](const wire::TmuxEventHostKeyRequest &e) { askHostKey(link, e); },
                   [&](const wire::TmuxEventPromptRequest &e) { askPrompts(link, e); },
                   [&](const wire::TmuxEventBanner &e) { showBanner(link, QString::fromStdString(e.text)); },
                   // No device key is offered to a kept session's sign-in yet: the core waits
                   // for an answer, and none lets it try the next way at once.
                   [&](const wire::TmuxEventDeviceSignRequest &e) { _core->answerDeviceSign(e.requestId, {}); },
                   [&](const wire::TmuxEventMissing &e) {
                       missing(link, e.install ? std::optional(QString::fromStdString(*e.install)) : std::nullopt,
                               QString::fromStdString(e.os));
                   },
                   [&](const wire::TmuxEventOwnTmux &) { ownTmux(link); },
                   [&](const wire::TmuxEventAttached &e) {
                       link->resume = QString::fromStdString(e.session);
                       link->resumed = e.resumed;
                       link->state = TmuxState::attached;
                       if (!link->track) beginTrack(link);
                       if (link->track && link->track->connected) link->track->connected();
                       if (link->reconnection) {
                           link->reconnection->cancel();
                           link->reconnection.reset();
                       }
                   },
                   [&](const wire::TmuxEventWindow &e) { window(link, e); },
                   [&](const wire::TmuxEventWindowClosed &e) { windowClosed(link, e.window); },
                   [&](const wire::TmuxEventLayout &e) { layout(link, e.window, e.layout); },
                   [&](const wire::TmuxEventActivePane &e) {
                       const auto w = link->windows.find(e.window);
                       const auto p = link->panes.find(e.pane);
                       if (w == link->windows.end() || p == link->panes.end()) return;
                       TmuxTab *tab = w->second;
                       const auto at = std::find(tab->panes.begin(), tab->panes.end(), p->second);
                       if (at == tab->panes.end()) return;
                       tab->focused = int(at - tab->panes.begin());
                       Q_EMIT tabChanged(tab);
                   },
                   [&](const wire::TmuxEventEnded &e) {
                       ended(link, e.error ? std::optional(QString::fromStdString(*e.error)) : std::nullopt, e.lost,
                             e.reason ? std::optional(QString::fromStdString(*e.reason)) : std::nullopt);
                   },
               },
               event);
    Q_EMIT link->changed();
    Q_EMIT changed();
}

void TmuxService::askHostKey(TmuxLink *link, const wire::TmuxEventHostKeyRequest &request)
{
    const auto delegate = link->delegate;
    const auto core = _core;
    terminal::HostKeyQuestion question{
        QString::fromStdString(request.host),
        request.port,
        QString::fromStdString(request.algorithm),
        QString::fromStdString(request.fingerprint),
        QString::fromStdString(request.openssh),
        _hooks.vaultForHop ? _hooks.vaultForHop(*link->host, QString::fromStdString(request.host), request.port)
                           : QString()};
    [](std::shared_ptr<terminal::SessionDelegate> d, std::shared_ptr<TmuxCore> c, uint64_t requestId,
       terminal::HostKeyQuestion q) -> QCoro::Task<void> {
        bool accept = false;
        if (d) {
            try {
                accept = (co_await d->trustHostKey(std::move(q))).value_or(false);
            } catch (const std::exception &) {
                accept = false;
            }
        }
        c->answerHostKey(requestId, accept);
    }(delegate, core, request.requestId, std::move(question));
}

void TmuxService::showBanner(TmuxLink *link, const QString &text)
{
    if (link->homeTab && link->hasMainPane && link->homeTab->placeholder && !link->homeTab->placeholder->disposed())
        link->homeTab->placeholder->showBanner(text);
}

void TmuxService::askPrompts(TmuxLink *link, const wire::TmuxEventPromptRequest &request)
{
    terminal::PromptQuestion question{QString::fromStdString(request.name),
                                      QString::fromStdString(request.instructions), request.prompts,
                                      QString::fromStdString(request.origin), request.viaJump};
    [](std::shared_ptr<terminal::SessionDelegate> d, std::shared_ptr<TmuxCore> c, uint64_t requestId,
       terminal::PromptQuestion q) -> QCoro::Task<void> {
        std::optional<std::vector<std::string>> answers;
        if (d) {
            try {
                if (const auto given = co_await d->answerPrompts(std::move(q))) {
                    answers.emplace();
                    for (const QString &a : *given) answers->push_back(a.toStdString());
                }
            } catch (const std::exception &) {
                answers.reset();
            }
        }
        c->answerPrompts(requestId, std::move(answers));
    }(link->delegate, _core, request.requestId, std::move(question));
}

KeepChoice TmuxService::keepChoice(const PlainTab &tab) const
{
    if (tab.tmux) return KeepChoice::kept;
    if (tab.paneCount != 1) return KeepChoice::none;
    if (!tab.host || !tab.host->isSsh()) return KeepChoice::none;
    if (!tab.session || tab.session->disposed()) return KeepChoice::none;
    if (_alerts && _alerts->runsOwnTmux(*tab.session, tab.host.get())) return KeepChoice::ownTmux;
    if (keeping(tab.session.get())) return KeepChoice::moving;
    if (tab.session->state() == terminal::SessionState::connected) return KeepChoice::offer;
    return KeepChoice::none;
}

TmuxLink *TmuxService::keeping(const terminal::TerminalSession *session) const
{
    for (const auto &link : _links)
        if (link->keep && link->keep->session.get() == session) return link.get();
    return nullptr;
}

TmuxLink *TmuxService::attachedTo(const vault::Host &host, const QString &name) const
{
    for (const auto &link : _links)
        if (link->host->id == host.id && link->resume == name) return link.get();
    return nullptr;
}

bool TmuxService::keepInPlace(const PlainTab &tab)
{
    if (keepChoice(tab) != KeepChoice::offer) return false;
    if (_alerts) _alerts->keepStarted(*tab.session);
    if (!_hooks.optionsFor || !_hooks.optionsFor(*tab.host)) {
        if (_alerts) _alerts->keepFailed(*tab.session);
        return false;
    }
    _links.push_back(std::make_unique<TmuxLink>(tab.host, std::nullopt, 0));
    TmuxLink *link = _links.back().get();
    link->keep = tab;
    beginTrack(link);
    if (_hooks.delegate) link->delegate = _hooks.delegate();
    start(link, tab.session->cols(), tab.session->rows());
    Q_EMIT changed();
    return true;
}

void TmuxService::letGo(TmuxLink *link, TmuxTab *tab, const PlainTab &kept)
{
    link->keep.reset();
    if (_alerts) {
        _alerts->keptNow(tab);
        if (const auto pane = tab->focusedPane()) _alerts->keptStart(*kept.session, *pane->session);
    }
    const bool closeOld = idle(*kept.session, kept.host.get());
    Q_EMIT keptInPlace(tab, kept.session, closeOld);
    // The notice belongs where the user looks: the kept tab, not the old session's tab beside.
    if (!closeOld && _alerts)
        if (const auto pane = tab->focusedPane()) _alerts->keptBeside(*pane->session);
}

bool TmuxService::idle(terminal::TerminalSession &session, const vault::Host *host) const
{
    if (session.disposed() || session.state() != terminal::SessionState::connected) return true;
    if (session.agentState().isValid()) return false;
    if (_alerts && (_alerts->runsOwnTmux(session, host) || _alerts->commandRuns(session))) return false;
    return atPrompt && atPrompt(session);
}

void TmuxService::beginTrack(TmuxLink *link)
{
    if (_hooks.beginConnection) link->track = _hooks.beginConnection(*link->host);
}

void TmuxService::endTrack(TmuxLink *link, std::optional<QString> error)
{
    link->lastTrackError = error;
    auto track = std::exchange(link->track, std::nullopt);
    if (track && track->end) track->end(std::move(error));
}

void TmuxService::ended(TmuxLink *link, std::optional<QString> error, bool lost, std::optional<QString> reason)
{
    if (!linked(link)) return;
    if (link->keep) {
        const auto kept = dropKeep(link, error ? error : (lost ? std::optional(lostText) : std::nullopt));
        if (kept && _alerts && !kept->session->disposed()) _alerts->keepFailed(*kept->session);
        return;
    }
    endTrack(link, error ? error : (lost ? std::optional(lostText) : std::nullopt));
    if (reason == QLatin1String("session gone") && link->reconnection) {
        link->reconnection->attempting = false;
        link->reconnection->stop = TmuxReconnectStop::sessionGone;
        link->reconnection->cancel();
        link->state = TmuxState::lost;
        link->resume.reset();
        Q_EMIT changed();
        return;
    }
    const bool tabsOpen = !link->allTabs().empty();
    if (lost && (!_hooks.autoReconnect || _hooks.autoReconnect()) && link->resume && tabsOpen) {
        link->state = TmuxState::lost;
        lose(link);
        return;
    }
    link->state = TmuxState::ended;
    if (link->homeTab && link->hasMainPane && liveSession(link->homeTab->placeholder) && error)
        link->homeTab->placeholder->endBeforeStart(*error);
    if (link->reconnection && error) {
        link->reconnection->attempting = false;
        if (!link->reconnection->stop && terminal::errorNeedsPerson(*error))
            link->reconnection->stop = TmuxReconnectStop::login;
        if (!link->reconnection->stop) {
            link->state = TmuxState::lost;
            waitForNextAttempt(link);
        }
        return;
    }
    if (!lost && !error && reason != QLatin1String("tmux missing") && reason != QLatin1String("own tmux")) {
        for (TmuxTab *tab : link->allTabs()) {
            const bool allClosed = std::all_of(tab->panes.begin(), tab->panes.end(),
                                               [](const auto &p) { return !liveSession(p->session); });
            if (allClosed) closeTab(tab);
        }
        removeLink(link);
    }
}

void TmuxService::lose(TmuxLink *link)
{
    if (!link->reconnection) {
        if (_alerts)
            for (const auto &[number, pane] : link->panes) _alerts->keptLost(*pane->session);
        link->reconnection = std::make_shared<TmuxReconnection>();
    }
    waitForNextAttempt(link);
}

void TmuxService::waitForNextAttempt(TmuxLink *link)
{
    auto &r = *link->reconnection;
    if (r.attempts >= 12) {
        r.cancel();
        r.gaveUp = true;
    } else {
        const int delay = reconnectDelays[r.attempts];
        r.attempts += 1;
        r.nextAt = QDateTime::currentDateTimeUtc().addSecs(delay);
        if (!r.timer) {
            r.timer = std::make_unique<QTimer>();
            r.timer->setSingleShot(true);
            QObject::connect(r.timer.get(), &QTimer::timeout, link, [this, link] { attempt(link); });
        }
        r.timer->start(delay * 1000);
    }
    Q_EMIT changed();
}

void TmuxService::attempt(TmuxLink *link)
{
    if (!link->reconnection || !linked(link)) return;
    link->reconnection->cancel();
    link->reconnection->attempting = true;
    link->delegate = _hooks.unattendedDelegate ? _hooks.unattendedDelegate(*link) : nullptr;
    int cols = 80, rows = 24;
    if (!link->panes.empty()) {
        cols = link->panes.begin()->second->session->cols();
        rows = link->panes.begin()->second->session->rows();
    }
    start(link, cols, rows);
    Q_EMIT changed();
}

void TmuxService::reconnectNow(TmuxLink *link)
{
    if (!link) return;
    if (link->reconnection && link->reconnection->attempting) return;
    if (link->reconnection && link->reconnection->stop == TmuxReconnectStop::sessionGone) {
        link->reconnection->cancel();
        const auto host = link->host;
        for (TmuxTab *tab : link->allTabs()) closeTab(tab);
        removeLink(link);
        open(host);
        return;
    }
    if (!link->reconnection) {
        link->reconnection = std::make_shared<TmuxReconnection>();
    } else {
        link->reconnection->gaveUp = false;
        link->reconnection->stop.reset();
    }
    attempt(link);
    if (_hooks.delegate) link->delegate = _hooks.delegate();
}

void TmuxService::stopReconnecting(TmuxLink *link)
{
    if (!link || !link->reconnection) return;
    link->reconnection->cancel();
    link->reconnection.reset();
    Q_EMIT changed();
}

void TmuxService::connectionsMayHaveChanged()
{
    std::vector<TmuxLink *> all;
    for (const auto &l : _links) all.push_back(l.get());
    for (TmuxLink *link : all) {
        if (!link->reconnection && link->state == TmuxState::attached) {
            _core->check(link->sessionId, 5000);
        } else if (link->reconnection && !link->reconnection->attempting && !link->reconnection->stop) {
            link->reconnection->gaveUp = false;
            link->reconnection->attempts = 0;
            attempt(link);
        }
    }
}

void TmuxService::ownTmux(TmuxLink *link)
{
    if (link->keep) {
        dropKeep(link);
        if (_alerts) _alerts->ownTmux(*link->host);
        return;
    }
    link->state = TmuxState::ended;
    endTrack(link, std::nullopt);
    for (TmuxTab *tab : link->allTabs()) closeTab(tab);
    if (_alerts) _alerts->ownTmux(*link->host);
    if (_hooks.ownTmux) _hooks.ownTmux(*link);
}

void TmuxService::missing(TmuxLink *link, std::optional<QString> install, const QString &os)
{
    if (link->keep) {
        const auto kept = dropKeep(link, missingText);
        if (kept && _alerts) _alerts->keepNeedsTmux(*kept->session, *kept->host, install);
        return;
    }
    link->state = TmuxState::ended;
    endTrack(link, missingText);
    if (link->homeTab && liveSession(link->homeTab->placeholder))
        link->homeTab->placeholder->endBeforeStart(missingText);
    for (TmuxTab *tab : link->allTabs()) closeTab(tab);
    if (_alerts) _alerts->tmuxMissing(*link->host, install);
    if (_hooks.tmuxMissing) _hooks.tmuxMissing(*link, install, os);
}

std::optional<PlainTab> TmuxService::dropKeep(TmuxLink *link, std::optional<QString> error)
{
    auto kept = std::exchange(link->keep, std::nullopt);
    link->state = TmuxState::ended;
    endTrack(link, std::move(error));
    if (link->subscription) link->subscription->cancel();
    removeLink(link);
    Q_EMIT changed();
    return kept;
}

void TmuxService::cancelKeep(TmuxLink *link)
{
    const bool wasAttached = link->state == TmuxState::attached;
    const uint64_t id = link->sessionId;
    dropKeep(link);
    if (wasAttached) _core->kill(id);
    else _core->detach(id);
}

void TmuxService::detach(TmuxLink *link)
{
    if (!link || !linked(link)) return;
    endTrack(link, std::nullopt);
    if (link->reconnection) {
        link->reconnection->cancel();
        link->reconnection.reset();
    }
    if (link->subscription) link->subscription->cancel();
    if (link->state == TmuxState::attached || link->state == TmuxState::connecting) _core->detach(link->sessionId);
    link->state = TmuxState::ended;
    removeLink(link);
}

void TmuxService::killAttached(TmuxLink *link)
{
    if (!link || !linked(link)) return;
    endTrack(link, std::nullopt);
    if (link->subscription) link->subscription->cancel();
    _core->kill(link->sessionId);
    link->state = TmuxState::ended;
    removeLink(link);
    for (TmuxTab *tab : link->allTabs()) closeTab(tab);
}

void TmuxService::removeLink(TmuxLink *link)
{
    const auto it = std::find_if(_links.begin(), _links.end(), [&](const auto &l) { return l.get() == link; });
    if (it == _links.end()) return;
    _endedLinks.push_back(std::move(*it));
    _links.erase(it);
}

// --- windows and panes ---

TmuxTab *TmuxService::tabFor(TmuxLink *link, uint32_t window)
{
    if (const auto it = link->windows.find(window); it != link->windows.end()) return it->second;
    auto map = [&](TmuxTab *tab) {
        tab->window = window;
        tab->link = link;
        link->windows[window] = tab;
        link->windowOrder.push_back(window);
        return tab;
    };
    if (!link->homeTab && link->keep) {
        TmuxTab *tab = newTab(link, link->host->title());
        tab->adoptsKeptTab = true;
        link->homeTab = tab;
        return map(tab);
    }
    if (link->homeTab) {
        const bool mapped = std::any_of(link->windows.begin(), link->windows.end(),
                                        [&](const auto &w) { return w.second == link->homeTab; });
        if (!mapped) return map(link->homeTab);
    }
    TmuxTab *anchor = link->homeTab;
    for (const uint32_t w : link->windowOrder)
        if (link->windows.count(w)) anchor = link->windows[w];
    TmuxTab *tab = newTab(link, link->host->title() + QLatin1Char(' ') + QString::number(link->windows.size() + 1));
    map(tab);
    const bool show = std::exchange(link->showNextWindow, false);
    Q_EMIT tabAdded(tab, anchor, show);
    return tab;
}

void TmuxService::window(TmuxLink *link, const wire::TmuxEventWindow &event)
{
    if (link->closedWindows.count(event.window)) return;
    TmuxTab *tab = tabFor(link, event.window);
    if (event.active && link->resumed && link->windows.size() > 1 && link->homeTab) Q_EMIT showTab(tab);
}

void TmuxService::windowClosed(TmuxLink *link, uint32_t window)
{
    const auto it = link->windows.find(window);
    if (it == link->windows.end()) return;
    TmuxTab *tab = it->second;
    link->windows.erase(it);
    if (link->homeTab == tab) link->homeTab = nullptr;
    for (auto p = link->panes.begin(); p != link->panes.end();)
        p = std::find(tab->panes.begin(), tab->panes.end(), p->second) != tab->panes.end() ? link->panes.erase(p)
                                                                                           : std::next(p);
    closeTab(tab);
}

void TmuxService::layout(TmuxLink *link, uint32_t window, const wire::TmuxCell &cell)
{
    if (link->closedWindows.count(window)) return;
    TmuxTab *tab = tabFor(link, window);
    TmuxLayout tree = TmuxLayout::fromCell(cell);
    std::vector<std::shared_ptr<TmuxPane>> leaves;
    for (const uint32_t number : tree.leaves()) leaves.push_back(paneFor(link, number));
    const auto focused = tab->focusedPane();
    for (const auto &old : std::vector(tab->panes)) {
        if (std::find(leaves.begin(), leaves.end(), old) != leaves.end()) continue;
        tab->panes.erase(std::find(tab->panes.begin(), tab->panes.end(), old));
        for (auto p = link->panes.begin(); p != link->panes.end();)
            p = p->second == old ? link->panes.erase(p) : std::next(p);
        QTimer::singleShot(0, old->session.get(), [session = old->session] { session->dispose(); });
    }
    tab->panes = leaves;
    tab->layout = std::move(tree);
    const auto at = std::find(tab->panes.begin(), tab->panes.end(), focused);
    tab->focused = at != tab->panes.end() ? int(at - tab->panes.begin()) : int(tab->panes.size()) - 1;
    if (tab == link->homeTab && tab->placeholder) {
        link->hasMainPane = false;
        QTimer::singleShot(0, tab->placeholder.get(), [session = tab->placeholder] { session->dispose(); });
        tab->placeholder.reset();
    }
    Q_EMIT tabChanged(tab);
    if (link->keep && tab->adoptsKeptTab) {
        const PlainTab kept = *link->keep;
        letGo(link, tab, kept);
    }
}

std::shared_ptr<TmuxPane> TmuxService::paneFor(TmuxLink *link, uint32_t number)
{
    std::shared_ptr<TmuxPane> dead;
    if (const auto it = link->panes.find(number); it != link->panes.end()) {
        if (liveSession(it->second->session)) return it->second;
        dead = it->second;
    }
    auto pane = std::make_shared<TmuxPane>();
    pane->number = number;
    pane->controlId = link->sessionId;
    pane->session = makeSession(*link->host);
    const uint64_t controlId = pane->controlId;
    QPointer<TmuxLink> guard(link);
    const auto core = _core;
    pane->session->hooks().onResize = [guard, core, controlId, number](int cols, int rows) {
        if (guard && guard->sessionId == controlId) core->paneRoom(controlId, number, uint16_t(cols), uint16_t(rows));
    };
    pane->session->openTmuxPane(controlId, number);
    if (dead) {
        if (_alerts)
            _alerts->keptBack(*dead->session, *pane->session,
                              [core, controlId, number]() -> QCoro::Task<std::optional<bool>> {
                                  const auto commands = co_await core->paneCommands(controlId);
                                  for (const auto &c : commands)
                                      if (c.pane == number) co_return c.done;
                                  co_return std::nullopt;
                              });
        for (const auto &tab : _tabs) {
            auto at = std::find(tab->panes.begin(), tab->panes.end(), dead);
            if (at == tab->panes.end()) continue;
            *at = pane;
            pane->reconnected = true;
            QTimer::singleShot(0, dead->session.get(), [session = dead->session] { session->dispose(); });
            Q_EMIT tabChanged(tab.get());
            break;
        }
    }
    link->panes[number] = pane;
    return pane;
}

void TmuxService::split(TmuxTab *tab, bool down)
{
    if (!tab || !tab->link || tab->link->state != TmuxState::attached) return;
    if (const auto pane = tab->focusedPane()) _core->split(tab->link->sessionId, pane->number, down);
}

void TmuxService::newWindow(TmuxTab *tab)
{
    if (!tab || !tab->link || tab->link->state != TmuxState::attached) return;
    tab->link->showNextWindow = true;
    const auto pane = tab->focusedPane();
    _core->newWindow(tab->link->sessionId, pane ? std::optional(pane->number) : std::nullopt);
}

void TmuxService::paneClosed(TmuxTab *tab, const std::shared_ptr<TmuxPane> &pane)
{
    if (!tab || !pane || !tab->link) return;
    TmuxLink *link = tab->link;
    link->panes.erase(pane->number);
    if (link->state == TmuxState::attached && liveSession(pane->session))
        _core->killPane(link->sessionId, pane->number);
}

void TmuxService::tabClosed(TmuxTab *tab)
{
    if (!tab) return;
    TmuxLink *link = tab->link;
    if (link) {
        if (tab->window && link->windows.count(*tab->window)) link->closedWindows.insert(*tab->window);
        for (auto w = link->windows.begin(); w != link->windows.end();)
            w = w->second == tab ? link->windows.erase(w) : std::next(w);
        if (link->homeTab == tab) link->homeTab = nullptr;
        for (const auto &pane : tab->panes)
            for (auto p = link->panes.begin(); p != link->panes.end();)
                p = p->second == pane ? link->panes.erase(p) : std::next(p);
        if (link->windows.empty() && linked(link)) detach(link);
    }
    const auto it = std::find_if(_tabs.begin(), _tabs.end(), [&](const auto &t) { return t.get() == tab; });
    if (it != _tabs.end()) {
        auto owned = std::move(*it);
        _tabs.erase(it);
        for (const auto &pane : owned->panes) pane->session->dispose();
        if (owned->placeholder) owned->placeholder->dispose();
    }
}

void TmuxService::plainPaneClosed(const terminal::TerminalSession *session)
{
    if (TmuxLink *link = keeping(session)) cancelKeep(link);
}

void TmuxService::closeTab(TmuxTab *tab)
{
    Q_EMIT tabClosing(tab);
    tabClosed(tab);
}

} // namespace app
