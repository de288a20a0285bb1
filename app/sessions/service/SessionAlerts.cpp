#include "app/sessions/service/SessionAlerts.h"

#include "app/sessions/service/AgentReading.h"
#include "app/sessions/service/KeptText.h"
#include "app/sessions/service/TmuxService.h"
#include "core_api/modules/Alerts.h"
#include "data/vault/Host.h"
#include "l10n/KeptTexts.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include <QVariant>

namespace app {

SessionAlerts::SessionAlerts(Hooks hooks, QString language, QObject *parent)
    : QObject(parent), _hooks(std::move(hooks)), _texts(language)
{
    readScreen = [](terminal::TerminalSession &s) -> std::optional<wire::AgentScreenInfo> {
        try {
            return core::alerts::terminalAgentScreen(s.id(), s.title().toStdString());
        } catch (const std::exception &) {
            return std::nullopt;
        }
    };
    send = [](terminal::TerminalSession &s, const QByteArray &bytes) { s.writeSilently(bytes); };
    rowsOf = [](terminal::TerminalSession &s) { return s.screenRows(); };
    typedOf = [](terminal::TerminalSession &s) {
        QString typed = s.typedCommand().value_or(QString());
        while (!typed.isEmpty() && typed.back().isSpace()) typed.chop(1);
        return typed;
    };
    lastCommandOf = [](terminal::TerminalSession &s) { return s.lastCommand(); };
    runsTmux = [](terminal::TerminalSession &s) {
        try {
            return core::alerts::terminalRunsTmux(s.id());
        } catch (const std::exception &) {
            return false;
        }
    };
}

SessionAlerts::~SessionAlerts() = default;

bool SessionAlerts::on() const { return !_left && (!_hooks.alertsOn || _hooks.alertsOn()); }

SessionAlerts::Watch *SessionAlerts::watchOf(const terminal::TerminalSession &session) const
{
    const auto it = _watches.find(session.id());
    return it == _watches.end() ? nullptr : it->second.get();
}

bool SessionAlerts::inFront(const terminal::TerminalSession &session) const
{
    return _hooks.inFront && _hooks.inFront(session);
}

QString SessionAlerts::nameOf(const terminal::TerminalSession &session, const vault::Host *host) const
{
    if (_hooks.name) return _hooks.name(session, host);
    return host ? host->title() : session.displayName(_texts.language());
}

std::optional<AgentState> SessionAlerts::agentStateOf(const terminal::TerminalSession &session)
{
    const QVariant &v = session.agentState();
    if (!v.canConvert<AgentState>() || !v.isValid()) return std::nullopt;
    return v.value<AgentState>();
}

namespace {

std::optional<AgentState> stateFrom(const std::optional<terminal::ProgramStatus> &status, const QVariant &screenValue)
{
    std::optional<wire::AgentScreenInfo> screen;
    if (screenValue.isValid() && screenValue.canConvert<wire::AgentScreenInfo>()) {
        screen = screenValue.value<wire::AgentScreenInfo>();
        if (screen->state.empty()) screen.reset();
    }
    return AgentState::of(status, screen);
}

} // namespace

QString SessionAlerts::markOf(const AgentState &state)
{
    return agentreading::markOf(state.waitKind, state.question, state.detail.value_or(QString()));
}

void SessionAlerts::attach(terminal::TerminalSession &session, std::shared_ptr<vault::Host> host)
{
    if (_left) return;
    for (auto it = _watches.begin(); it != _watches.end();)
        it = (!it->second->session || it->second->session->disposed()) ? _watches.erase(it) : std::next(it);
    auto watch = std::make_unique<Watch>();
    watch->session = &session;
    watch->host = host;
    const uint64_t id = session.id();
    _watches[id] = std::move(watch);
    QPointer<SessionAlerts> self(this);
    auto &hooks = session.hooks();
    hooks.onOutput = [self, id] {
        if (!self) return;
        const auto it = self->_watches.find(id);
        if (it == self->_watches.end()) return;
        self->lookForOwnTmux(*it->second);
        self->output(*it->second);
    };
    hooks.onBell = [self, id] {
        if (!self) return;
        if (const auto it = self->_watches.find(id); it != self->_watches.end()) self->readSoon(*it->second, {}, true);
    };
    hooks.onNotice = [self, s = QPointer(&session), host](const QString &title, const QString &body) {
        if (self && s) self->programNotice(*s, host.get(), title, body);
    };
    hooks.onCommandEnded = [self, s = QPointer(&session), host](std::optional<QString> command,
                                                                std::optional<int> exitCode,
                                                                std::chrono::milliseconds duration) {
        if (self && s) self->commandEnded(*s, host.get(), std::move(command), exitCode, duration);
    };
    hooks.onProgramStatus = [self, id] {
        if (!self || self->_left) return;
        const auto it = self->_watches.find(id);
        if (it == self->_watches.end() || !it->second->session || it->second->session->disposed()) return;
        const auto &status = it->second->session->programStatus();
        if (status && status->state == QLatin1String("blocked")) self->readSoon(*it->second, {}, true);
        else self->update(*it->second);
    };
}

void SessionAlerts::output(Watch &watch)
{
    if (reads() && watch.session && !watch.session->disposed()) readSoon(watch, gap(watch));
}

std::chrono::milliseconds SessionAlerts::gap(Watch &watch) const
{
    return watch.session && inFront(*watch.session) && !watch.session->agentState().isValid() ? readInFront : readEvery;
}

void SessionAlerts::readSoon(Watch &watch, std::chrono::milliseconds every, bool now)
{
    if (!reads() || !watch.session || watch.session->disposed()) return;
    if (now) {
        if (watch.readTimer) watch.readTimer->stop();
        read(*watch.session);
        return;
    }
    if (watch.readTimer && watch.readTimer->isActive()) {
        watch.readAgain = true;
        return;
    }
    if (!watch.readTimer) {
        watch.readTimer = std::make_unique<QTimer>();
        watch.readTimer->setSingleShot(true);
        const uint64_t id = watch.session->id();
        connect(watch.readTimer.get(), &QTimer::timeout, this, [this, id] {
            const auto it = _watches.find(id);
            if (it == _watches.end() || !it->second->session) return;
            Watch &w = *it->second;
            read(*w.session);
            if (std::exchange(w.readAgain, false)) readSoon(w, gap(w));
        });
    }
    watch.readTimer->start(every);
}

void SessionAlerts::read(terminal::TerminalSession &session)
{
    Watch *watch = watchOf(session);
    if (!watch || session.disposed() || !reads()) return;
    const auto info = readScreen ? readScreen(session) : std::nullopt;
    session.setAgentScreen(info ? QVariant::fromValue(*info) : QVariant());
    update(*watch);
}

void SessionAlerts::setLanguage(const QString &language)
{
    if (language == _texts.language()) return;
    _texts = AlertTexts(language);
    Q_EMIT changed();
}

void SessionAlerts::update(Watch &watch)
{
    terminal::TerminalSession &session = *watch.session;
    const std::optional<AgentState> state = stateFrom(session.programStatus(), session.agentScreen());
    if (state != agentStateOf(session)) session.setAgentState(state ? QVariant::fromValue(*state) : QVariant());
    // The user is asked for notifications the first time an agent shows in the pane in front.
    if (state && on() && !_askedNotices && inFront(session)) {
        _askedNotices = true;
        if (_hooks.askNotices) {
            const appdata::KeptTexts kt(_texts.language());
            _hooks.askNotices(kt.t(QStringLiteral("yes")), kt.t(QStringLiteral("no")));
        }
    }
    if (state && state->state == QLatin1String("working")) watch.sawWork = true;
    std::optional<QString> key;
    if (state) {
        const QString &st = state->state;
        if (st == QLatin1String("waiting")) {
            key = QStringLiteral("wait|") + state->waitKind + QLatin1Char('|') +
                (state->question.isEmpty() ? state->detail.value_or(QString()) : state->question);
        } else if (st == QLatin1String("done")) {
            if (watch.lastKey == QLatin1String("done") || watch.sawWork) key = QStringLiteral("done");
        } else if (st == QLatin1String("error")) {
            key = QStringLiteral("error|") + state->detail.value_or(QString());
        } else if (st == QLatin1String("idle")) {
            if (!state->fromStatus && (watch.sawWork || watch.lastKey == QLatin1String("idle")))
                key = QStringLiteral("idle");
        }
    }
    if (key == watch.lastKey) return;
    if (watch.noticeId && _hooks.clearNotice) _hooks.clearNotice(*watch.noticeId);
    watch.lastKey = key;
    watch.noticeId.reset();
    if (key && state) {
        const bool settled = *key == QLatin1String("idle") || *key == QLatin1String("done");
        if (settled) watch.sawWork = false;
        if (on() && !inFront(session)) {
            if (settled) tellSoon(watch, *key);
            else tell(watch, *state);
        }
    }
    Q_EMIT changed();
}

void SessionAlerts::tellSoon(Watch &watch, const QString &key)
{
    const uint64_t id = watch.session->id();
    QTimer::singleShot(turnSettle, this, [this, id, key] {
        const auto it = _watches.find(id);
        if (it == _watches.end()) return;
        Watch &w = *it->second;
        if (w.lastKey != key || w.noticeId || !w.session || w.session->disposed() || !on() || inFront(*w.session))
            return;
        const auto state = agentStateOf(*w.session);
        if (state) tell(w, *state);
    });
}

void SessionAlerts::tell(Watch &watch, const AgentState &state)
{
    terminal::TerminalSession &session = *watch.session;
    QString text;
    if (state.state == QLatin1String("waiting")) {
        const QString label = state.waitKind == QLatin1String("permission")
            ? _texts.t(QStringLiteral("askedPermission"))
            : state.waitKind == QLatin1String("auth") ? _texts.t(QStringLiteral("signIn"))
                                                      : _texts.t(QStringLiteral("waitingFor"));
        const QString detail = state.question.trimmed().isEmpty() ? state.detail.value_or(QString()).trimmed()
                                                                  : state.question.trimmed();
        text = detail.isEmpty() ? label : label + QStringLiteral(": ") + detail;
    } else if (state.state == QLatin1String("error")) {
        text = _texts.t(QStringLiteral("stoppedError"));
        const QString detail = state.detail.value_or(QString()).trimmed();
        if (!detail.isEmpty()) text += QStringLiteral(": ") + detail;
    } else {
        const auto reply = agentreading::agentLastReply(rowsOf ? rowsOf(session) : QStringList());
        const auto question = reply ? agentreading::questionIn(*reply) : std::nullopt;
        if (question) {
            text = _texts.t(QStringLiteral("waitingFor")) + QStringLiteral(": ") + *question;
        } else {
            text = _texts.t(QStringLiteral("finishedTurn"));
            if (reply && !reply->trimmed().isEmpty()) text += QStringLiteral(": ") + reply->trimmed();
        }
    }
    watch.noticeId = show(session, watch.host.get(), agentreading::shorten(text), nameOf(session, watch.host.get()),
                          state.canAnswer() ? QStringLiteral("alert-answer") : QStringLiteral("plain"),
                          state.state == QLatin1String("waiting") ? markOf(state) : QString());
}

QString SessionAlerts::show(terminal::TerminalSession &session, const vault::Host *host, const QString &body,
                            const QString &title, const QString &category, const QString &mark)
{
    const QString id = QStringLiteral("alert:%1:%2:%3").arg(session.id()).arg(mark).arg(++_counter);
    _alertSessions.emplace_back(id, &session);
    if (_alertSessions.size() > 50) _alertSessions.erase(_alertSessions.begin());
    if (_hooks.showNotice)
        _hooks.showNotice(
            {id, title, body, host ? host->id : QStringLiteral("local"), QString::number(session.id()), category});
    return id;
}

void SessionAlerts::commandEnded(terminal::TerminalSession &session, const vault::Host *host,
                                 std::optional<QString> command, std::optional<int> exitCode,
                                 std::chrono::milliseconds duration)
{
    Watch *watch = watchOf(session);
    if (watch && watch->away && watch->away->command && !command && duration.count() == 0) {
        const QString away = *std::exchange(watch->away, nullptr)->command;
        if (on() && !session.disposed() && !inFront(session)) tellCommandBack(session, host, away, exitCode);
        return;
    }
    if (!on() || session.disposed() || duration < longCommand || inFront(session)) return;
    const QString status = exitCode && *exitCode != 0
        ? _texts.t(QStringLiteral("commandFailed"), {{QStringLiteral("code"), QString::number(*exitCode)}})
        : _texts.t(QStringLiteral("commandDone"));
    const QString body = _texts
                             .t(QStringLiteral("commandBody"),
                                {{QStringLiteral("status"), status},
                                 {QStringLiteral("command"), agentreading::shorten(command.value_or(QString()), 80)},
                                 {QStringLiteral("time"), _texts.took(duration)}})
                             .trimmed();
    show(session, host, body, nameOf(session, host));
}

void SessionAlerts::tellCommandBack(terminal::TerminalSession &session, const vault::Host *host, const QString &command,
                                    std::optional<int> exitCode)
{
    QString body = exitCode && *exitCode != 0
        ? _texts.t(QStringLiteral("commandFailed"), {{QStringLiteral("code"), QString::number(*exitCode)}})
        : _texts.t(QStringLiteral("commandDone"));
    const QString shortCommand = agentreading::shorten(command, 80);
    if (!shortCommand.isEmpty()) body += QLatin1Char('\n') + shortCommand;
    show(session, host, body, nameOf(session, host));
}

void SessionAlerts::programNotice(terminal::TerminalSession &session, const vault::Host *host, const QString &title,
                                  const QString &body)
{
    if (!on() || session.disposed() || body.trimmed().isEmpty() || inFront(session)) return;
    Watch *watch = watchOf(session);
    if (watch) {
        read(session);
        if (watch->noticeId && watch->lastKey && *watch->lastKey != QLatin1String("idle")) return;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (watch->lastNoticeAt && watch->lastNoticeAt->msecsTo(now) < noticeGap.count()) return;
        watch->lastNoticeAt = now;
    }
    QString heading = nameOf(session, host);
    if (!title.trimmed().isEmpty()) heading += QStringLiteral(": ") + agentreading::shorten(title, 60);
    show(session, host, agentreading::shorten(body), heading);
}

QCoro::Task<bool> SessionAlerts::answer(terminal::TerminalSession &session, bool yes, QString mark)
{
    // A named function, not a temporary: the compiler destroys temporaries of a co_await
    // expression twice.
    const QString shown = appdata::KeptTexts(_texts.language()).t(yes ? QStringLiteral("yes") : QStringLiteral("no"));
    std::function<std::optional<Answer>(const AgentState &)> pick =
        [yes, shown](const AgentState &state) -> std::optional<Answer> {
        if (!state.canAnswer()) return std::nullopt;
        return Answer{yes ? *state.yesBytes : *state.noBytes, shown};
    };
    co_return co_await sendAnswer(session, mark, std::move(pick));
}

QCoro::Task<bool> SessionAlerts::choose(terminal::TerminalSession &session, QString label, QString mark)
{
    std::function<std::optional<Answer>(const AgentState &)> pick =
        [label](const AgentState &state) -> std::optional<Answer> {
        if (state.state != QLatin1String("waiting")) return std::nullopt;
        for (const wire::AgentChoice &choice : state.choices)
            if (QString::fromStdString(choice.label) == label)
                return Answer{
                    QByteArray(reinterpret_cast<const char *>(choice.keys.data()), qsizetype(choice.keys.size())),
                    label};
        return std::nullopt;
    };
    co_return co_await sendAnswer(session, mark, std::move(pick));
}

QCoro::Task<bool> SessionAlerts::sendAnswer(terminal::TerminalSession &session, QString mark,
                                            std::function<std::optional<Answer>(const AgentState &)> pick)
{
    if (_hooks.lockDue && _hooks.lockDue()) co_return false;
    Watch *watch = watchOf(session);
    if (!watch || session.disposed()) co_return false;
    read(session);
    const auto state = agentStateOf(session);
    if (!state || markOf(*state) != mark) co_return false;
    const auto answer = pick(*state);
    if (!answer) co_return false;
    const uint64_t id = session.id();
    QPointer<terminal::TerminalSession> guard(&session);
    if (watch->host && _hooks.production && _hooks.production(*watch->host)) {
        const appdata::KeptTexts kt(_texts.language());
        QHash<QString, QString> server;
        server.insert(QStringLiteral("server"), watch->host->title());
        QStringList lines;
        lines << _texts.t(QStringLiteral("prodText"), server);
        const QString title = kt.t(QStringLiteral("prodTitle"));
        const QString accept = kt.t(QStringLiteral("prodAccept"));
        bool accepted = false;
        if (_hooks.confirm) accepted = co_await _hooks.confirm(title, answer->shown, lines, accept);
        if (!accepted || !guard || guard->disposed()) co_return false;
        // The agent may have quit or moved on while the dialog was open: its question must still
        // be the one answered, on a connected session, before anything is typed.
        if (guard->state() != terminal::SessionState::connected || (_hooks.lockDue && _hooks.lockDue()) ||
            !watchOf(*guard))
            co_return false;
        read(*guard);
        const auto now = agentStateOf(*guard);
        if (!now || markOf(*now) != mark) co_return false;
        const auto still = pick(*now);
        if (!still || still->bytes != answer->bytes) co_return false;
    }
    const auto it = _watches.find(id);
    if (it == _watches.end()) co_return false;
    send(*guard, answer->bytes);
    if (it->second->noticeId && _hooks.clearNotice) _hooks.clearNotice(*it->second->noticeId);
    it->second->noticeId.reset();
    it->second->lastKey.reset();
    Q_EMIT changed();
    co_return true;
}

void SessionAlerts::onAction(const QString &id, const QString &action)
{
    const auto it = std::find_if(_alertSessions.begin(), _alertSessions.end(),
                                 [&](const auto &e) { return e.first == id; });
    if (it == _alertSessions.end() || !it->second || it->second->disposed()) return;
    QPointer<terminal::TerminalSession> session = it->second;
    const QString mark = id.section(QLatin1Char(':'), 2, 2);
    [](QPointer<SessionAlerts> self, QPointer<terminal::TerminalSession> s, QString act,
       QString m) -> QCoro::Task<void> {
        if (act == QLatin1String("yes") || act == QLatin1String("no"))
            co_await self->answer(*s, act == QLatin1String("yes"), m);
        if (self && s && self->_hooks.openSession) self->_hooks.openSession(*s);
    }(this, session, action, mark);
}

void SessionAlerts::reportFocus()
{
    for (auto &[id, watch] : _watches) {
        terminal::TerminalSession *s = watch->session;
        if (!s || s->disposed() || s->state() != terminal::SessionState::connected) continue;
        if ((s->renderer().modes() & 0x200u) == 0) continue;
        const bool front = inFront(*s);
        if (s->reportedFocus() == front) continue;
        s->setReportedFocus(front);
        s->writeSilently(front ? QByteArray("\x1b[I") : QByteArray("\x1b[O"));
    }
}

bool SessionAlerts::commandRuns(terminal::TerminalSession &session) const
{
    if (session.disposed() || !lastCommandOf) return false;
    const auto last = lastCommandOf(session);
    return last && last->running;
}

QCoro::Task<void> SessionAlerts::vaultLeft()
{
    if (_left) co_return;
    _left = true;
    for (auto &[id, watch] : _watches) {
        if (watch->readTimer) watch->readTimer->stop();
        if (watch->ownTmuxTimer) watch->ownTmuxTimer->stop();
        watch->lastKey.reset();
    }
    _watches.clear();
    _alertSessions.clear();
    if (_installTimer) _installTimer->stop();
    Q_EMIT changed();
    if (_hooks.clearAll) _hooks.clearAll();
}

// --- keep offers and tmux notices ---

bool SessionAlerts::atPrompt(terminal::TerminalSession &session) const
{
    return _tmux && _tmux->atPrompt ? _tmux->atPrompt(session) : TmuxService::defaultAtPrompt(session);
}

bool SessionAlerts::holdReturn(terminal::TerminalSession &session, const std::shared_ptr<vault::Host> &host,
                               int panesInTab, const QString &line)
{
    if (_left || !host || !host->isSsh() || session.tmuxPane() || session.disposed() ||
        session.state() != terminal::SessionState::connected)
        return false;
    if (_hooks.agentAskOff && _hooks.agentAskOff(*host)) return false;
    if (runsOwnTmux(session, host.get()) || session.agentState().isValid() || session.programStatus() ||
        commandRuns(session))
        return false;
    const uint64_t id = session.id();
    if (panesInTab != 1 || !_tmux ||
        _tmux->keepChoice(PlainTab{host, std::shared_ptr<terminal::TerminalSession>(&session, [](auto *) {}), 1}) !=
            KeepChoice::offer) {
        _asks.erase(id);
        return false;
    }
    if (!atPrompt(session)) return false;
    const QString command = (typedOf ? typedOf(session) : QString()) + line;
    const auto tool = agentreading::agentToolIn(command.trimmed());
    if (!tool) {
        if (_asks.erase(id)) Q_EMIT changed();
        return false;
    }
    _asks[id] = AgentAsk{*tool, command.trimmed(), false};
    Q_EMIT changed();
    return true;
}

void SessionAlerts::keepStarted(terminal::TerminalSession &session)
{
    _keepFailed.remove(session.id());
    _waitingForTmux.erase(session.id());
    Q_EMIT changed();
}

void SessionAlerts::keepFailed(terminal::TerminalSession &session)
{
    _keepFailed.insert(session.id());
    Q_EMIT changed();
}

void SessionAlerts::keptBeside(terminal::TerminalSession &session)
{
    _keptBeside.insert(session.id());
    Q_EMIT changed();
}

void SessionAlerts::keptNow(TmuxTab *tab)
{
    _keptNowTabs.insert(tab);
    Q_EMIT changed();
}

void SessionAlerts::keptStart(terminal::TerminalSession &oldSession, terminal::TerminalSession &newSession)
{
    const auto it = _asks.find(oldSession.id());
    if (it == _asks.end()) return;
    const AgentAsk ask = it->second;
    _asks.erase(it);
    if (!ask.keep) return;
    if (!oldSession.disposed()) oldSession.writeSilently(QByteArray("\x15"));
    QPointer<terminal::TerminalSession> target(&newSession);
    QPointer<SessionAlerts> self(this);
    auto tries = std::make_shared<int>(0);
    auto tryType = std::make_shared<std::function<void()>>();
    *tryType = [self, target, ask, tries, tryType] {
        if (!self || !target || target->disposed() || target->state() == terminal::SessionState::closed) return;
        ++*tries;
        if (self->atPrompt(*target) || *tries >= 40) {
            target->writeSilently((ask.command + QLatin1Char('\r')).toUtf8());
        } else {
            QTimer::singleShot(self->keptStartEvery, self, [tryType] { (*tryType)(); });
        }
        if (*tries == 1) Q_EMIT self->changed();
    };
    (*tryType)();
}

void SessionAlerts::keptLost(terminal::TerminalSession &session)
{
    if (!on() || session.disposed()) return;
    const auto state = agentStateOf(session);
    if (state && state->state == QLatin1String("working")) {
        _awayBySession[session.id()] = std::make_shared<Away>(Away{std::nullopt, state->tool});
    } else if (const auto last = lastCommandOf ? lastCommandOf(session) : std::nullopt; last && last->running) {
        _awayBySession[session.id()] = std::make_shared<Away>(
            Away{QString::fromStdString(last->command.value_or(std::string())), std::nullopt});
    }
}

void SessionAlerts::keptBack(terminal::TerminalSession &oldSession, terminal::TerminalSession &newSession,
                             std::function<QCoro::Task<std::optional<bool>>()> lookBackFn)
{
    const auto it = _awayBySession.find(oldSession.id());
    if (it == _awayBySession.end()) return;
    const auto away = it->second;
    _awayBySession.erase(it);
    Watch *watch = watchOf(newSession);
    if (!watch || !on()) return;
    watch->away = away;
    if (away->agent) watch->sawWork = true;
    const uint64_t id = newSession.id();
    QTimer::singleShot(backSettle, this, [this, id, away, lookBackFn] { lookBack(id, away, lookBackFn); });
}

QCoro::Task<void> SessionAlerts::lookBack(uint64_t sessionId, std::shared_ptr<Away> away,
                                          std::function<QCoro::Task<std::optional<bool>>()> lookBackFn)
{
    auto current = [this, sessionId, away]() -> Watch * {
        const auto it = _watches.find(sessionId);
        if (it == _watches.end() || it->second->away != away || !it->second->session || it->second->session->disposed())
            return nullptr;
        return it->second.get();
    };
    if (!current() || !on()) co_return;
    QPointer<SessionAlerts> self(this);
    std::optional<bool> done;
    try {
        done = co_await lookBackFn();
    } catch (...) {
        done.reset();
    }
    if (!self) co_return;
    Watch *watch = current();
    if (!watch) co_return;
    terminal::TerminalSession &session = *watch->session;
    if (away->command) {
        if (done == std::optional(true)) {
            watch->away.reset();
            if (!inFront(session)) tellCommandBack(session, watch->host.get(), *away->command, std::nullopt);
        } else if (!done) {
            watch->away.reset();
        }
        co_return;
    }
    read(session);
    watch->away.reset();
    const auto state = agentStateOf(session);
    if (!watch->lastKey && done == std::optional(true) &&
        (!state || (state->state != QLatin1String("working") && state->state != QLatin1String("waiting")))) {
        watch->sawWork = false;
        if (!inFront(session))
            show(session, watch->host.get(), _texts.t(QStringLiteral("finishedTurn")),
                 nameOf(session, watch->host.get()));
    }
}

void SessionAlerts::lookForOwnTmux(Watch &watch)
{
    if (_left || !watch.session || watch.session->disposed() || watch.session->tmuxPane() || !watch.host ||
        !watch.host->isSsh())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!watch.ownTmuxCheckedAt || watch.ownTmuxCheckedAt->msecsTo(now) >= 2000) {
        watch.ownTmuxCheckedAt = now;
        const bool runs = runsTmux && runsTmux(*watch.session);
        if (runs != watch.ownTmux) {
            watch.ownTmux = runs;
            Q_EMIT changed();
        }
        return;
    }
    if (watch.ownTmuxTimer && watch.ownTmuxTimer->isActive()) return;
    if (!watch.ownTmuxTimer) {
        watch.ownTmuxTimer = std::make_unique<QTimer>();
        watch.ownTmuxTimer->setSingleShot(true);
        const uint64_t id = watch.session->id();
        connect(watch.ownTmuxTimer.get(), &QTimer::timeout, this, [this, id] {
            if (const auto it = _watches.find(id); it != _watches.end()) lookForOwnTmux(*it->second);
        });
    }
    watch.ownTmuxTimer->start(int(2000 - watch.ownTmuxCheckedAt->msecsTo(now)));
}

void SessionAlerts::ownTmux(const vault::Host &host)
{
    _ownTmuxHosts.insert(host.id);
    Q_EMIT changed();
}

void SessionAlerts::tmuxMissing(const vault::Host &host, std::optional<QString> install)
{
    // The install command is server output: only a plain one-line command is kept for typing.
    _missingTmux.insert(host.id, install ? kept::typeableText(*install) : std::nullopt);
    Q_EMIT changed();
}

void SessionAlerts::keepNeedsTmux(terminal::TerminalSession &session, const vault::Host &host,
                                  std::optional<QString> install)
{
    _missingTmux.insert(host.id, install ? kept::typeableText(*install) : std::nullopt);
    _waitingForTmux[session.id()] = host.id;
    Q_EMIT changed();
}

bool SessionAlerts::runsOwnTmux(terminal::TerminalSession &session, const vault::Host *host) const
{
    if (!host || !host->isSsh() || session.tmuxPane() || session.disposed()) return false;
    if (_ownTmuxHosts.contains(host->id)) return true;
    const Watch *watch = watchOf(session);
    return watch && watch->ownTmux;
}

std::optional<AgentAsk> SessionAlerts::askOn(const terminal::TerminalSession &session) const
{
    if (session.disposed()) return std::nullopt;
    const auto it = _asks.find(session.id());
    return it == _asks.end() ? std::nullopt : std::optional(it->second);
}

bool SessionAlerts::keepFailedOn(const terminal::TerminalSession &s) const
{
    return _keepFailed.contains(s.id()) && !s.disposed();
}
bool SessionAlerts::keptBesideOn(const terminal::TerminalSession &s) const
{
    return _keptBeside.contains(s.id()) && !s.disposed();
}
bool SessionAlerts::installing(const vault::Host *host) const { return host && _installing.contains(host->id); }
bool SessionAlerts::ready(const vault::Host *host) const { return host && _ready.contains(host->id); }
bool SessionAlerts::waitsForTmux(const terminal::TerminalSession &s) const { return _waitingForTmux.count(s.id()) > 0; }

std::optional<QString> SessionAlerts::installCommand(const vault::Host *host) const
{
    if (!host) return std::nullopt;
    return _missingTmux.value(host->id, std::nullopt);
}

bool SessionAlerts::offerInstall(terminal::TerminalSession &session, const vault::Host *host) const
{
    if (!host || session.tmuxPane() || !_missingTmux.contains(host->id) || session.disposed() ||
        _installing.contains(host->id))
        return false;
    return waitsForTmux(session) || !(_hooks.hintShown && _hooks.hintShown(*host));
}

void SessionAlerts::startPlain(terminal::TerminalSession &session)
{
    const bool asked = _asks.erase(session.id()) > 0;
    _waitingForTmux.erase(session.id());
    _keepFailed.remove(session.id());
    Q_EMIT changed();
    if (asked) session.releaseReturn();
}

void SessionAlerts::neverAsk(terminal::TerminalSession &session, const vault::Host &host)
{
    if (_hooks.setAgentAskOff) _hooks.setAgentAskOff(host);
    startPlain(session);
}

void SessionAlerts::notNow(terminal::TerminalSession &session, const vault::Host &host)
{
    _waitingForTmux.erase(session.id());
    told(host);
}

void SessionAlerts::told(const vault::Host &host)
{
    if (_hooks.hintShown && _hooks.setHintShown && !_hooks.hintShown(host)) _hooks.setHintShown(host);
    Q_EMIT changed();
}

void SessionAlerts::installTmux(terminal::TerminalSession &session, const vault::Host &host)
{
    const auto command = _missingTmux.value(host.id, std::nullopt);
    if (!command) return;
    const bool busy = session.agentState().isValid() || commandRuns(session) || _asks.count(session.id()) ||
        !atPrompt(session) || (typedOf && !typedOf(session).isEmpty());
    if (busy) {
        if (_hooks.connectPlainThenType) _hooks.connectPlainThenType(host, *command);
    } else {
        session.writeTextSilently(*command);
    }
    _installing.insert(host.id);
    told(host);
    _installTicks = 0;
    _installTimer = std::make_unique<QTimer>();
    const QString hostId = host.id;
    auto hostCopy = std::make_shared<vault::Host>(host);
    connect(_installTimer.get(), &QTimer::timeout, this, [this, hostId, hostCopy] {
        ++_installTicks;
        if (_installTicks > 30 || _left) {
            _installing.remove(hostId);
            if (_installTimer) _installTimer->stop();
            Q_EMIT changed();
            return;
        }
        if (!_hooks.hasTmux) return;
        QPointer<SessionAlerts> self(this);
        [](QPointer<SessionAlerts> s, std::shared_ptr<vault::Host> h) -> QCoro::Task<void> {
            bool has = false;
            try {
                has = co_await s->_hooks.hasTmux(*h);
            } catch (...) {
                has = false;
            }
            if (has && s && s->_installing.contains(h->id)) {
                if (s->_installTimer) s->_installTimer->stop();
                s->tmuxArrived(*h);
            }
        }(self, hostCopy);
    });
    _installTimer->start(installEvery);
    Q_EMIT changed();
}

void SessionAlerts::tmuxArrived(const vault::Host &host)
{
    _missingTmux.remove(host.id);
    _installing.remove(host.id);
    _ready.insert(host.id);
    std::vector<uint64_t> waiting;
    for (auto it = _waitingForTmux.begin(); it != _waitingForTmux.end();) {
        if (it->second != host.id) {
            ++it;
            continue;
        }
        waiting.push_back(it->first);
        it = _waitingForTmux.erase(it);
    }
    // The panes that waited are kept now; the kept-now notice replaces the ready one.
    for (const uint64_t id : waiting)
        if (keepTabOf && keepTabOf(id)) _ready.remove(host.id);
    Q_EMIT changed();
}

void SessionAlerts::closeReady(const vault::Host &host)
{
    _ready.remove(host.id);
    Q_EMIT changed();
}

void SessionAlerts::closeKeepFailed(terminal::TerminalSession &s)
{
    _keepFailed.remove(s.id());
    Q_EMIT changed();
}

void SessionAlerts::closeKeptBeside(terminal::TerminalSession &s)
{
    _keptBeside.remove(s.id());
    Q_EMIT changed();
}

void SessionAlerts::closeKeptNow(TmuxTab *tab)
{
    _keptNowTabs.remove(tab);
    Q_EMIT changed();
}

} // namespace app

namespace app {

bool SessionAlerts::offerOwnTmux(terminal::TerminalSession &session, const vault::Host *host) const
{
    return runsOwnTmux(session, host) && session.state() == terminal::SessionState::connected &&
        !_ownTmuxClosed.contains(session.id());
}

void SessionAlerts::closeOwnTmux(terminal::TerminalSession &session)
{
    _ownTmuxClosed.insert(session.id());
    Q_EMIT changed();
}

} // namespace app
