#include "app/agents/service/AgentsHub.h"

#include "app/lock/service/AppLock.h"
#include "app/sessions/KeptSessions.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/TabTitle.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/service/AlertTexts.h"
#include "app/sessions/service/SessionAlerts.h"
#include "data/Labels.h"
#include "data/agents/AT.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "l10n/KeptTexts.h"
#include "l10n/gen/Texts.h"
#include "terminal/TermFrame.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace agents {

namespace {

constexpr qint64 kMaxTurnSecs = 359999; // 99 h 59 min 59 s

size_t mixed(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)); }

size_t hashOf(const terminal::AgentState &s)
{
    size_t h = qHash(s.state);
    h = mixed(h, qHash(s.tool));
    h = mixed(h, qHash(s.waitKind));
    h = mixed(h, qHash(s.question));
    h = mixed(h, qHash(s.detail.value_or(QStringLiteral("\x01"))));
    h = mixed(h, size_t(s.progress.value_or(-1)));
    h = mixed(h, size_t(s.turnSecs.value_or(-1)));
    h = mixed(h, qHash(s.turnTokens.value_or(QStringLiteral("\x01"))));
    h = mixed(h, size_t(s.contextLeft.value_or(-1)));
    h = mixed(h, s.tasks.size());
    return mixed(h, s.fromStatus ? 1231 : 1237);
}

std::optional<wire::AgentWaitInfo> screenWait(const terminal::TerminalSession &session)
{
    const QVariant &v = session.agentScreen();
    if (!v.isValid() || !v.canConvert<wire::AgentScreenInfo>()) return std::nullopt;
    return v.value<wire::AgentScreenInfo>().wait;
}

std::map<app::SessionTabs *, QPointer<AgentsHub>> &hubs()
{
    static std::map<app::SessionTabs *, QPointer<AgentsHub>> made;
    return made;
}

} // namespace

// --- controls ---

AgentControls AgentControls::of(const QString &tool)
{
    if (tool == QLatin1String("Claude Code"))
        return {QStringLiteral("/model"),
                {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("xhigh"),
                 QStringLiteral("max")},
                std::nullopt,
                true};
    if (tool == QLatin1String("Codex")) return {QStringLiteral("/model"), {}, QStringLiteral("/permissions"), true};
    if (tool == QLatin1String("Gemini CLI")) return {QStringLiteral("/model manage"), {}, std::nullopt, true};
    return {};
}

QByteArray AgentControls::message(const QString &text, bool bracketed)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString kept;
    kept.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        const bool control = (u <= 0x08) || (u >= 0x0b && u <= 0x1f) || u == 0x7f || (u >= 0x80 && u <= 0x9f);
        if (!control) kept.append(c);
    }
    while (!kept.isEmpty() && kept.back().isSpace()) kept.chop(1);
    if (bracketed) kept = QStringLiteral("\x1b[200~") + kept + QStringLiteral("\x1b[201~");
    else kept.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return kept.toUtf8() + '\r';
}

QByteArray AgentControls::command(const QString &text) { return text.toUtf8() + '\r'; }

std::optional<QString> agentModeOnScreen(const QString &tool, const QStringList &rows)
{
    QStringList last;
    for (qsizetype i = rows.size() - 1; i >= 0 && last.size() < 8; --i) last.append(rows[i]);
    const QString text = last.join(QLatin1Char('\n')).toLower();
    auto has = [&](const char *phrase) { return text.contains(QLatin1String(phrase)); };
    if (tool == QLatin1String("Claude Code")) {
        static constexpr std::pair<const char *, const char *> phrases[] = {
            {"accept edits on", "acceptEdits"},
            {"plan mode on", "plan"},
            {"auto mode on", "auto"},
            {"don't ask on", "dontAsk"},
            {"bypass permissions on", "bypassPermissions"},
            {"manual mode on", "default"},
        };
        for (auto [phrase, mode] : phrases)
            if (has(phrase)) return QString::fromLatin1(mode);
        if (has("? for shortcuts")) return QStringLiteral("default");
        return std::nullopt;
    }
    if (tool == QLatin1String("Codex")) {
        if (has("plan mode")) return QStringLiteral("plan");
        if (has("context left")) return QStringLiteral("default");
        return std::nullopt;
    }
    if (tool == QLatin1String("Gemini CLI")) {
        static const QRegularExpression yolo(QStringLiteral("\\byolo\\b"));
        if (has("yolo mode") || yolo.match(text).hasMatch()) return QStringLiteral("yolo");
        if (has("auto-accept edits") || has("accepting edits")) return QStringLiteral("acceptEdits");
        if (has("plan mode")) return QStringLiteral("plan");
    }
    return std::nullopt;
}

// --- entries ---

int AgentEntry::rank() const
{
    const QString &s = state.state;
    if (s == QLatin1String("waiting")) return 0;
    if (s == QLatin1String("error")) return 1;
    if (s == QLatin1String("working")) return 2;
    if (s == QLatin1String("done")) return 3;
    return 4;
}

bool AgentEntry::atPrompt() const
{
    const QString &s = state.state;
    if (s == QLatin1String("idle") || s == QLatin1String("done")) return true;
    if (s != QLatin1String("waiting") || !session) return false;
    const auto screen = screenWait(*session);
    return screen && screen->kind == "input";
}

std::optional<QString> AgentEntry::mode() const
{
    if (!session || session->disposed()) return std::nullopt;
    const QStringList rows = session->screenRows();
    if (rows.isEmpty()) return std::nullopt;
    return agentModeOnScreen(state.tool, rows.mid(std::max<qsizetype>(0, rows.size() - 8)));
}

QString AgentEntry::mark() const { return app::SessionAlerts::markOf(state); }

std::optional<qint64> AgentEntry::turnSecs(const QDateTime &now) const
{
    if (state.state != QLatin1String("working")) return std::nullopt;
    if (state.turnSecs) return std::clamp<qint64>(*state.turnSecs, 0, kMaxTurnSecs);
    return std::clamp<qint64>(since.secsTo(now), 0, kMaxTurnSecs);
}

// --- the hub ---

std::function<void()> &AgentsHub::defaultFront()
{
    static std::function<void()> front;
    return front;
}

AgentsHub &AgentsHub::of(HubServices services)
{
    app::SessionTabs &tabs = services.get<app::SessionTabs>();
    auto &made = hubs();
    for (auto it = made.begin(); it != made.end();) it = it->second ? std::next(it) : made.erase(it);
    if (auto it = made.find(&tabs); it != made.end()) return *it->second;
    auto *hub = new AgentsHub(services, &tabs.lifetime());
    made[&tabs] = hub;
    return *hub;
}

AgentsHub *AgentsHub::of(app::SessionTabs &tabs)
{
    if (auto it = hubs().find(&tabs); it != hubs().end() && it->second) return it->second;
    auto *openers = dynamic_cast<app::Openers *>(&tabs);
    auto *layouts = dynamic_cast<app::TabLayouts *>(&tabs);
    auto *kept = dynamic_cast<app::KeptSessions *>(&tabs);
    auto *vault = dynamic_cast<app::OpenVault *>(&tabs);
    if (!openers || !layouts || !kept || !vault) return nullptr;
    auto *hub = new AgentsHub(tabs, *openers, *layouts, *kept, *vault, &tabs.lifetime());
    hubs()[&tabs] = hub;
    return hub;
}

AgentsHub::AgentsHub(HubServices services, QObject *parent)
    : AgentsHub(services.get<app::SessionTabs>(), services.get<app::Openers>(), services.get<app::TabLayouts>(),
                services.get<app::KeptSessions>(), services.get<app::OpenVault>(), parent)
{ }

AgentsHub::AgentsHub(app::SessionTabs &tabs, app::Openers &openers, app::TabLayouts &layouts, app::KeptSessions &kept,
                     app::OpenVault &vault, QObject *parent)
    : QObject(parent), _tabs(tabs), _openers(openers), _layouts(layouts), _kept(kept), _vault(vault)
{
    write = [](terminal::TerminalSession &session, const QByteArray &bytes) { session.writeSilently(bytes); };
    front = defaultFront();
    connect(&_tabs.tabsNotifier(), &app::Notifier::changed, this, &AgentsHub::sync);
    connect(&_kept.alerts(), &app::SessionAlerts::changed, this, &AgentsHub::refresh);
    sync();
}

AgentsHub::~AgentsHub()
{
    _disposed = true;
    for (auto &[id, watch] : _watched)
        if (watch.first) disconnect(watch.second);
    _watched.clear();
    for (auto it = hubs().begin(); it != hubs().end(); ++it)
        if (it->second == this) {
            hubs().erase(it);
            break;
        }
}

QString AgentsHub::language() const { return _tabs.language(); }

QString AgentsHub::toolName(const AgentEntry &entry) const
{
    if (!entry.state.tool.isEmpty()) return entry.state.tool;
    return app::AlertTexts(language()).t(QStringLiteral("aiTool"));
}

QString AgentsHub::where(const AgentEntry &entry) const
{
    if (entry.server.isEmpty() || entry.server == entry.barName) return entry.barName;
    return entry.barName + QLatin1Char(' ') +
        AT(language()).t(QStringLiteral("onServer"), {{QStringLiteral("server"), entry.server}});
}

void AgentsHub::sync()
{
    if (_disposed) return;
    std::map<uint64_t, terminal::TerminalSession *> live;
    for (const auto &tab : _tabs.allTabs())
        for (const auto &pane : tab->panes)
            if (!pane->disposed() && !pane->session().disposed()) live[pane->session().id()] = &pane->session();
    for (auto it = _watched.begin(); it != _watched.end();) {
        if (live.count(it->first) && it->second.first == live[it->first]) {
            ++it;
            continue;
        }
        if (it->second.first) disconnect(it->second.second);
        _since.erase(it->first);
        it = _watched.erase(it);
    }
    for (auto [id, session] : live)
        if (!_watched.count(id))
            _watched[id] = {QPointer(session),
                            connect(session, &terminal::TerminalSession::agentStateChanged, this, &AgentsHub::refresh)};
    if (_selected && (!live.count(_selected->id()) || live[_selected->id()] != _selected)) _selected = nullptr;
    refresh();
}

void AgentsHub::refresh()
{
    if (_disposed) return;
    const QDateTime at = now();
    const QString lang = language();
    const auto &mainTabs = _tabs.tabs();
    const l10n::AppLocalizations names(lang);
    std::vector<AgentEntry> found;
    for (const auto &tab : _tabs.allTabs()) {
        const bool inMain = std::any_of(mainTabs.begin(), mainTabs.end(), [&](const auto &t) { return t == tab; });
        for (const auto &pane : tab->panes) {
            if (pane->disposed()) continue;
            terminal::TerminalSession &session = pane->session();
            const uint64_t id = session.id();
            const auto state = session.disposed() ? std::nullopt : app::SessionAlerts::agentStateOf(session);
            if (!state) {
                _since.erase(id);
                continue;
            }
            QDateTime since = at;
            if (const auto it = _since.find(id); it != _since.end() && it->second.first == state->state)
                since = it->second.second;
            _since[id] = {state->state, since};
            AgentEntry entry;
            entry.session = &session;
            entry.pane = pane;
            entry.tab = tab;
            entry.state = *state;
            entry.server = pane->host() ? pane->host()->title() : session.displayName(lang);
            // As the tab bars show it: the open workgroup's label for a tab never named.
            entry.barName = inMain || tab->panes.size() <= 1 ? app::shownTitle(*tab, names)
                                                             : app::workgroupTitle(*tab).value_or(tab->name);
            entry.since = since;
            entry.kept = pane->tmuxPane.has_value();
            entry.inMainWindow = inMain;
            if (entry.waiting())
                if (auto wait = screenWait(session); wait && wait->kind != "input") entry.wait = std::move(wait);
            found.push_back(std::move(entry));
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const AgentEntry &a, const AgentEntry &b) {
        if (a.rank() != b.rank()) return a.rank() < b.rank();
        if (a.waiting()) return a.since < b.since;
        return false;
    });
    size_t signature = 0;
    int waiting = 0;
    for (const AgentEntry &e : found) {
        size_t h = mixed(size_t(e.session->id()), hashOf(e.state));
        h = mixed(h, size_t(e.since.toMSecsSinceEpoch()));
        h = mixed(h, qHash(e.server));
        h = mixed(h, qHash(e.barName));
        h = mixed(h, e.kept ? 1231 : 1237);
        h = mixed(h, e.wait ? qHash(QString::fromStdString(e.wait->question)) : 7);
        QStringList labels;
        if (e.wait)
            for (const auto &choice : e.wait->choices) labels << QString::fromStdString(choice.label);
        h = mixed(h, qHash(labels.join(QLatin1Char('\n'))));
        signature = mixed(signature, h);
        if (e.waiting()) ++waiting;
    }
    _entries = std::move(found);
    _waiting = waiting;
    if (signature != _signature) {
        _signature = signature;
        Q_EMIT changed();
    }
}

terminal::TerminalSession *AgentsHub::selected() const { return _selected; }

const AgentEntry *AgentsHub::shown() const
{
    if (const AgentEntry *entry = entryOf(_selected)) return entry;
    return _entries.empty() ? nullptr : &_entries.front();
}

const AgentEntry *AgentsHub::entryOf(const terminal::TerminalSession *session) const
{
    if (!session) return nullptr;
    for (const AgentEntry &e : _entries)
        if (e.session == session) return &e;
    return nullptr;
}

void AgentsHub::select(terminal::TerminalSession *session)
{
    _selected = session;
    Q_EMIT changed();
}

void AgentsHub::openFromTab(const AgentEntry &entry)
{
    _selected = entry.session;
    _openers.showAgents();
    Q_EMIT changed();
    if (!entry.inMainWindow && front) front();
}

void AgentsHub::goToTerminal(const AgentEntry &entry)
{
    if (entry.session) _kept.alerts().openSession(*entry.session);
}

bool AgentsHub::lockDue() const
{
    const app::LockState &lock = _tabs;
    return lock.appLock() && lock.appLock()->lockDue();
}

std::shared_ptr<app::TerminalPane> AgentsHub::paneOf(const terminal::TerminalSession *session) const
{
    for (const auto &tab : _tabs.allTabs())
        for (const auto &pane : tab->panes)
            if (&pane->session() == session) return pane;
    return nullptr;
}

QCoro::Task<bool> AgentsHub::send(AgentEntry entry, QByteArray bytes, QString label, bool anyTime)
{
    if (lockDue()) co_return false;
    QPointer<terminal::TerminalSession> session = entry.session;
    // Whether the agent is still there to take the bytes: the session connected, its entry
    // present and, unless any time will do, at its prompt.
    auto ready = [this, session, anyTime]() {
        if (!session || session->disposed() || session->state() != terminal::SessionState::connected) return false;
        const AgentEntry *present = entryOf(session);
        return present && (anyTime || present->atPrompt());
    };
    if (!ready()) co_return false;
    const auto pane = paneOf(session);
    if (pane && pane->host() && _vault.data().effectiveEnvironment(*pane->host()) == QLatin1String("production")) {
        const appdata::KeptTexts kt(language());
        const QString title = kt.t(QStringLiteral("prodTitle"));
        const QString accept = kt.t(QStringLiteral("prodAccept"));
        QStringList lines;
        lines << app::AlertTexts(language())
                     .t(QStringLiteral("prodText"), {{QStringLiteral("server"), pane->host()->title()}});
        QPointer<AgentsHub> self(this);
        const bool accepted = co_await _layouts.confirmInput(title, label, lines, accept);
        // The dialog took time: the agent may have quit, the session dropped or the lock come due.
        if (!accepted || !self || self->_disposed || self->lockDue()) co_return false;
        self->refresh();
        if (!ready()) co_return false;
    }
    write(*session, bytes);
    co_return true;
}

QCoro::Task<bool> AgentsHub::message(AgentEntry entry, QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !entry.session) co_return false;
    const bool bracketed = (entry.session->renderer().modes() & terminal::mode::bracketedPaste) != 0;
    const QByteArray bytes = AgentControls::message(trimmed, bracketed);
    co_return co_await send(std::move(entry), bytes, trimmed);
}

QCoro::Task<bool> AgentsHub::nextMode(AgentEntry entry)
{
    const QByteArray bytes = AgentControls::nextMode();
    const QString label = QStringLiteral("Shift+Tab");
    co_return co_await send(std::move(entry), bytes, label, true);
}

QCoro::Task<bool> AgentsHub::choose(AgentEntry entry, QString label)
{
    if (lockDue() || !entry.session) co_return false;
    const QString mark = entry.mark();
    QPointer<terminal::TerminalSession> session = entry.session;
    co_return co_await _kept.alerts().choose(*session, label, mark);
}

} // namespace agents
