// Opening sessions by protocol (SSH, Mosh, Telnet, serial lines, the local shell), quick
// connect, and what the controller does once a session is up.
#include "app/sessions/AppController.h"
#include "core_api/ShownText.h"

#include "data/ServerText.h"

#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/ControllerCore.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/SessionTracking.h"
#include "core_api/CoreErrors.h"
#include "data/DevicePrefs.h"
#include "data/QuickTarget.h"
#include "data/ShellQuote.h"
#include "data/connections/ConnectionHistory.h"
#include "data/connections/HistoryKey.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "data/vault/SecretRefs.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include <QDebug>

namespace app {

namespace {

// What a pane says when it ends before it opens, and while it waits for the Telnet answer.
// clang-format off
constexpr l10n::TextRow openRows[] = {
    {"moshProxy", "Mosh cannot go through a proxy. Turn off Mosh or the proxy for this server.", "Mosh no puede pasar por un proxy. Desactiva Mosh o el proxy de este servidor.", "Mosh ne peut pas passer par un proxy. Désactivez Mosh ou le proxy de ce serveur.", "Mosh non può passare da un proxy. Disattiva Mosh o il proxy per questo server."},
    {"telnetRefused", "Not connected: Telnet was not confirmed.", "No conectado: no se confirmó Telnet.", "Non connecté : Telnet n’a pas été confirmé.", "Non connesso: Telnet non è stato confermato."},
    {"telnetWaiting", "Waiting for your confirmation", "Esperando tu confirmación", "En attente de votre confirmation", "In attesa della tua conferma"},
    {"serialPath", "Choose the serial port of this computer in the server\u2019s settings.", "Elige el puerto serie de este ordenador en los ajustes del servidor.", "Choisissez le port série de cet ordinateur dans les réglages du serveur.", "Scegli la porta seriale di questo computer nelle impostazioni del server."},
    l10n::rowOf("serialNone", l10n::shared::serialNoPort),
};
// clang-format on

QString openText(const QString &language, const char *key)
{
    static const l10n::TextTable table(openRows);
    return table.text(l10n::TextTable::languageOfTag(language), QLatin1String(key));
}

std::string str(const QString &text) { return text.toStdString(); }

// Calls `step` on every change of the session until it returns true; a disposed session ends the
// watch without a call.
void watchSession(terminal::TerminalSession *session, std::function<bool(terminal::TerminalSession &)> step)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(session, &terminal::TerminalSession::changed, session, [=] {
        if (session->disposed() || step(*session)) QObject::disconnect(*connection);
    });
}

// Every CR LF and every lone LF becomes CR, as a terminal's Return sends it.
QString asTyped(QString script)
{
    script.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    script.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return script;
}

} // namespace

std::optional<QString> editCommand(const QString &editor, const QString &path)
{
    static const QStringList editors{QStringLiteral("vi"), QStringLiteral("nano"), QStringLiteral("$EDITOR")};
    if (!editors.contains(editor) || path.isEmpty() || path.contains(QLatin1Char('\n')) ||
        path.contains(QLatin1Char('\r')) || path.contains(QChar(0)))
        return std::nullopt;
    const QString quoted = appdata::shellPath(path, true);
    if (editor == QStringLiteral("$EDITOR")) return QStringLiteral("${EDITOR:-vi} ") + quoted;
    return editor + QLatin1Char(' ') + quoted;
}

std::shared_ptr<ConnectDelegate> AppController::delegateFor(std::shared_ptr<vault::Host> host)
{
    QPointer<AppController> self(this);
    return std::make_shared<ConnectDelegate>(
        _data, [self]() -> std::shared_ptr<ConnectAsker> { return self ? self->_asker : nullptr; }, std::move(host),
        this);
}

std::optional<uint64_t> AppController::keepaliveFor(const vault::Host &host) const
{
    return _hops.keepaliveFor(host, appdata::DevicePrefs::shared().keepaliveSecs);
}

terminal::TerminalSession *AppController::newSessionFor(const QString &label, const std::shared_ptr<vault::Host> &host)
{
    return newSession(label, host);
}

terminal::TerminalSession *AppController::newSession(const QString &label, const std::shared_ptr<vault::Host> &host)
{
    const appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared();
    _core->defaultScrollback(uint32_t(prefs.scrollback));
    auto *session = new terminal::TerminalSession(label, _font, themeFor(host.get()), _sessionCore);
    session->renderer().setBoldBright(prefs.boldIsBright);
    terminal::SessionSettings &settings = session->settings();
    settings.optionIsMeta = prefs.optionIsMeta;
    settings.optionFKeys = prefs.optionFKeys;
    settings.backspaceCtrlH = host && host->backspaceCtrlH;
    settings.bellSound = prefs.bell;
    settings.watchCommands = prefs.commandHistory;
    settings.production = host && _data.effectiveEnvironment(*host) == QString::fromUtf8("production");
    if (host) {
        settings.knownHostVault = host->vaultId;
        QPointer<vault::AppData> data(&_data);
        session->hooks().vaultForHop = [data, host](const QString &address, int port) {
            return data ? data->vaultForHop(*host, address, port).value_or(QString()) : QString();
        };
    }
    QPointer<AppController> self(this);
    session->hooks().confirmInput = [self](terminal::InputGuard::Question q) -> QCoro::Task<bool> {
        if (!self) co_return false;
        co_return co_await self->confirmInput(q.title, q.body, q.lines, q.confirmLabel);
    };
    session->hooks().clipboardQuestion = [self, label](QString text, wire::PasteCheck check) -> QCoro::Task<bool> {
        if (!self) co_return false;
        co_return co_await self->confirmClipboard(std::move(text), std::move(check), label);
    };
    if (_asker && _asker->canAsk()) {
        const std::shared_ptr<ConnectDelegate> delegate = delegateFor(host);
        session->hooks().delegate = delegate;
        // A typed password is kept only once the server took it.
        const std::weak_ptr<ConnectDelegate> weak = delegate;
        QObject::connect(session, &terminal::TerminalSession::changed, session, [weak, session] {
            const auto delegate = weak.lock();
            if (!delegate) return;
            if (session->state() == terminal::SessionState::connected) delegate->loggedIn();
            else if (session->state() == terminal::SessionState::closed) delegate->dropAnswer();
        });
    }
    trackTerminal(session, host);
    _alerts->attach(*session, host);
    sessionMadeRun(*this, *session, host);
    return session;
}

namespace {

std::vector<SessionMade> &sessionMadeParts()
{
    static std::vector<SessionMade> parts;
    return parts;
}

std::vector<SessionPassword> &sessionPasswordParts()
{
    static std::vector<SessionPassword> parts;
    return parts;
}

} // namespace

void addSessionMade(SessionMade part) { sessionMadeParts().push_back(std::move(part)); }

void sessionMadeRun(SessionMadeIn in, terminal::TerminalSession &session, const std::shared_ptr<vault::Host> &host)
{
    // A part may add another (a join run late); the ones there now run.
    const std::vector<SessionMade> parts = sessionMadeParts();
    for (const SessionMade &part : parts) part(in, session, host);
}

std::size_t sessionMadeCount() { return sessionMadeParts().size(); }

void addSessionPassword(SessionPassword part) { sessionPasswordParts().push_back(std::move(part)); }

void sessionPasswordRun(SessionMadeIn in, terminal::TerminalSession &session, const QString &password)
{
    const std::vector<SessionPassword> parts = sessionPasswordParts();
    for (const SessionPassword &part : parts) part(in, session, password);
}

SessionMadeScope::SessionMadeScope() : _kept(sessionMadeParts().size()), _keptPasswords(sessionPasswordParts().size())
{ }

SessionMadeScope::~SessionMadeScope()
{
    auto &parts = sessionMadeParts();
    if (parts.size() > _kept) parts.resize(_kept);
    auto &passwords = sessionPasswordParts();
    if (passwords.size() > _keptPasswords) passwords.resize(_keptPasswords);
}

std::pair<QString, QString> AppController::connectionServerOf(const vault::Host &host) const
{
    if (_data.host(host.id)) return {host.id, host.title()};
    const auto identity = _data.effectiveIdentity(host);
    const int port = host.protocol == vault::HostProtocol::telnet ? host.telnetPort.value_or(23)
                                                                  : _data.effectivePort(host);
    const QString target = appdata::historyKeyOf(identity ? identity->username : QString(), host.address, port);
    return {target, host.label.trimmed().isEmpty() ? target : host.label};
}

void AppController::trackTerminal(terminal::TerminalSession *session, const std::shared_ptr<vault::Host> &host)
{
    if (!host || host->protocol == vault::HostProtocol::serial || _track == Track::never) return;
    const appdata::ConnectionKind kind = host->protocol == vault::HostProtocol::telnet ? appdata::ConnectionKind::telnet
        : _data.effectiveMosh(*host).on                                                ? appdata::ConnectionKind::mosh
                                                                                       : appdata::ConnectionKind::ssh;
    const auto [key, label] = connectionServerOf(*host);
    trackSession(*_connectionHistory, *session, kind, _track == Track::whenConnected, key, label);
}

std::shared_ptr<TerminalPane> AppController::paneOf(terminal::TerminalSession *session,
                                                    std::shared_ptr<vault::Host> host)
{
    auto pane = std::make_shared<TerminalPane>(session, std::move(host));
    TerminalPane *raw = pane.get();
    QPointer<AppController> self(this);
    // A shared session may outlive its pane: the pane is reached only while it lives.
    session->hooks().onTyped = [self, raw, weak = std::weak_ptr<TerminalPane>(pane)](const QByteArray &bytes) {
        if (self) self->_lastTypedMs = QDateTime::currentMSecsSinceEpoch();
        if (self) self->broadcastFrom(raw, bytes);
        if (const auto alive = weak.lock()) alive->typed(bytes);
    };
    // In a plain SSH pane, the Enter of a command that starts a coding agent waits while the user
    // chooses whether to keep the session in tmux (the alerts offer it and release the Enter).
    if (pane->host() && pane->host()->isSsh())
        session->hooks().onReturn = [self, weak = std::weak_ptr<TerminalPane>(pane)](const QString &line) {
            const std::shared_ptr<TerminalPane> alive = weak.lock();
            if (!self || !alive || !self->_alerts) return false;
            const TerminalTab *tab = self->tabOf(alive.get());
            const int panesInTab = tab ? int(tab->panes.size()) : 1;
            return self->_alerts->holdReturn(alive->session(), alive->host(), panesInTab, line);
        };
    // A file link a program printed (OSC 8 file://) opens the host's files there.
    if (pane->host() && pane->host()->isSsh())
        session->hooks().onFileLink = [self, host = pane->host(), id = session->id()](const QString &path) {
            if (self) self->openFileLink(host, id, path);
        };
    watchForDrop(raw);
    return pane;
}

QCoro::Task<void> AppController::openFileLink(std::shared_ptr<vault::Host> host, uint64_t session, QString path)
{
    QPointer<AppController> self(this);
    QString folder = path.endsWith(QLatin1Char('/')) && path.size() > 1 ? path.chopped(1) : path;
    pendingEditPath.reset();
    std::optional<QString> edit;
    if (!path.endsWith(QLatin1Char('/'))) {
        const std::shared_ptr<ControllerCore> core = _core;
        const bool isFolder = co_await core->isFolder(session, path.toStdString());
        if (!self) co_return;
        if (!isFolder) {
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            folder = slash <= 0 ? QStringLiteral("/") : path.left(slash);
            edit = path;
        }
    }
    if (filesOpener) {
        filesOpener(std::move(host), folder, edit);
        co_return;
    }
    pendingEditPath = edit;
    showFilesAt(std::move(host), folder);
}

void AppController::setLastConnected(vault::Host &host)
{
    host.lastConnected = QDateTime::currentDateTime();
    if (_data.host(host.id)) _data.changed();
}

std::shared_ptr<TerminalPane> AppController::openPane(std::shared_ptr<vault::Host> host,
                                                      const std::optional<QString> &username,
                                                      const std::optional<QString> &password,
                                                      const std::optional<QString> &command,
                                                      const std::optional<QString> &label)
{
    terminal::TerminalSession *session = newSession(label.value_or(host->title()), host);
    session->settings().startCommand = command;
    auto pane = paneOf(session, host);
    if (host->isSsh()) {
        std::optional<wire::SshHop> hop = _hops.hopFor(*host, username, password);
        if (!hop) {
            session->setStage(QStringLiteral("Login needed"));
            return pane;
        }
        setLastConnected(*host);
        openSsh(session, host, std::move(*hop), password);
    } else {
        setLastConnected(*host);
        openWithoutSsh(session, host);
    }
    return pane;
}

void AppController::startPane(TerminalPane &pane, bool startup)
{
    terminal::TerminalSession *session = &pane.session();
    const std::shared_ptr<vault::Host> &host = pane.host();
    if (!host) {
        session->openLocal();
    } else if (host->isSsh()) {
        if (auto hop = _hops.hopFor(*host)) openSsh(session, host, std::move(*hop), std::nullopt, startup);
    } else {
        openWithoutSsh(session, host, startup);
    }
}

TerminalTab *AppController::connectingTabOf(const vault::Host &host) const
{
    if (!_data.host(host.id)) return nullptr;
    for (const auto &tab : allTabs()) {
        if (tab->panes.empty() || (tab->host && tab->host->id != host.id)) continue;
        for (const auto &pane : tab->panes)
            if (pane->host() && pane->host()->id == host.id &&
                pane->session().state() == terminal::SessionState::connecting && !pane->session().disposed())
                return tab.get();
    }
    return nullptr;
}

TerminalTab *AppController::openServer(std::shared_ptr<vault::Host> host)
{
    if (TerminalTab *tab = connectingTabOf(*host)) {
        for (size_t i = 0; i < _tabs.size(); ++i)
            if (_tabs[i].get() == tab) showTab(int(i));
        return tab;
    }
    const size_t before = _tabs.size();
    connect(std::move(host));
    if (_tabs.size() > before) return _tabs.back().get();
    return currentTab();
}

void AppController::connect(std::shared_ptr<vault::Host> host, const std::optional<QString> &username,
                            const std::optional<QString> &password, TerminalTab *intoTab)
{
    auto pane = openPane(host, username, password);
    std::shared_ptr<TerminalTab> made;
    TerminalTab *tab = intoTab;
    if (!tab) {
        made = std::make_shared<TerminalTab>(std::vector<std::shared_ptr<TerminalPane>>{}, host->title(), host);
        tab = made.get();
    }
    tab->panes.push_back(pane);
    if (made) {
        nameApart(*made);
        _tabs.push_back(made);
    }
    int index = -1;
    for (size_t i = 0; i < _tabs.size(); ++i)
        if (_tabs[i].get() == tab) index = int(i);
    showTab(index);
}

std::shared_ptr<TerminalPane> AppController::openLocalPane()
{
    terminal::TerminalSession *session = newSession(QStringLiteral("Local Terminal"), nullptr);
    session->openLocal();
    return paneOf(session, nullptr);
}

void AppController::openLocal()
{
    auto tab = std::make_shared<TerminalTab>(std::vector{openLocalPane()}, QStringLiteral("Local Terminal"));
    _tabs.push_back(tab);
    showTab(int(_tabs.size()) - 1);
}

void AppController::openSsh(terminal::TerminalSession *session, const std::shared_ptr<vault::Host> &host,
                            wire::SshHop hop, const std::optional<QString> &password, bool startup)
{
    const vault::Host &h = *host;
    // A password typed for this connection is covered on screen like a saved one.
    if (password && !password->isEmpty()) sessionPasswordRun(*this, *session, *password);
    wire::SshOpenOptions options;
    options.hop = std::move(hop);
    options.jumps = _hops.jumpsFor(h);
    options.env = _hops.envFor(h);
    options.keepaliveSecs = keepaliveFor(h);
    if (auto charset = _data.effectiveCharset(h)) options.charset = str(*charset);
    options.term = str(_data.effectiveTermType(h));
    if (session->settings().startCommand) {
        // A one-off command: no agent, no start-up commands, no Mosh.
        session->openSsh(std::move(options));
        return;
    }
    if (startup) runStartupWhenConnected(session, host);
    const vault::MoshChoice mosh = _data.effectiveMosh(h);
    if (mosh.on) {
        if (_hops.proxyFor(h)) {
            session->endBeforeStart(openText(_language, "moshProxy"));
            return;
        }
        wire::MoshOpenOptions m;
        m.hop = std::move(options.hop);
        m.jumps = std::move(options.jumps);
        m.env = std::move(options.env);
        m.keepaliveSecs = options.keepaliveSecs;
        if (mosh.command) m.moshCommand = str(*mosh.command);
        m.predict = str(mosh.predict);
        session->openMosh(std::move(m));
        return;
    }
    if (startup) detectOsWhenConnected(session, host);
    options.agent = _hops.agentFor(h);
    if (options.agent) listenToAgent();
    session->openSsh(std::move(options));
}

void AppController::detectOsWhenConnected(terminal::TerminalSession *session, const std::shared_ptr<vault::Host> &host)
{
    if (!_data.autoCommands(*host)) return;
    QPointer<terminal::TerminalSession> target(session);
    QPointer<AppController> self(this);
    watchSession(session, [target, self, host](terminal::TerminalSession &s) {
        if (s.state() == terminal::SessionState::closed) return true;
        if (s.state() != terminal::SessionState::connected) return false;
        [](QPointer<AppController> self, QPointer<terminal::TerminalSession> target,
           std::shared_ptr<vault::Host> host) -> QCoro::Task<void> {
            std::optional<wire::ServerOsInfo> info;
            try {
                info = co_await self->_core->detectServerOs(target->id());
            } catch (const std::exception &e) {
                qDebug() << "Server system not read:" << e.what();
                co_return;
            }
            if (!info || !self || !target || target->disposed()) co_return;
            vault::ServerOs os;
            os.family = QString::fromStdString(info->family);
            os.id = QString::fromStdString(info->id);
            os.name = QString::fromStdString(info->name);
            os.version = QString::fromStdString(info->version);
            os.kernel = QString::fromStdString(info->kernel);
            os.shell = QString::fromStdString(info->shell);
            os.pm = QString::fromStdString(info->pm);
            os.at = QDateTime::currentDateTime();
            if (os.sameAs(host->os)) co_return;
            host->os = os;
            // Saved and synced where the user may write; otherwise it lives in memory.
            if (self->_data.canWriteIn(host->vaultId) && self->_data.host(host->id)) self->_data.changed();
            else self->notify(Aspect::all);
        }(self, target, host);
        return true;
    });
}

void AppController::openWithoutSsh(terminal::TerminalSession *session, const std::shared_ptr<vault::Host> &host,
                                   bool startup)
{
    if (host->protocol == vault::HostProtocol::serial) {
        if (startup) runStartupWhenConnected(session, host);
        openSerial(session, host);
        return;
    }
    openTelnet(session, host, startup);
}

QCoro::Task<void> AppController::openTelnet(QPointer<terminal::TerminalSession> session,
                                            std::shared_ptr<vault::Host> host, bool startup)
{
    QPointer<AppController> self(this);
    if (!appdata::DevicePrefs::shared().telnetWarned(host->id, host->address)) {
        session->setStage(openText(_language, "telnetWaiting"));
        session->setAwaitingConfirmation(true);
        bool yes = false;
        if (const std::shared_ptr<ConnectAsker> asker = _asker; asker && asker->canAsk())
            yes = co_await asker->askTelnet(host->title());
        if (!session || session->disposed() || !self) co_return;
        session->setAwaitingConfirmation(false);
        if (!yes) {
            session->endBeforeStart(openText(_language, "telnetRefused"));
            co_return;
        }
        appdata::DevicePrefs::shared().acceptTelnet(host->id, host->address);
    }
    const auto identity = _data.effectiveIdentity(*host);
    const QString user = identity ? identity->username.trimmed() : QString();
    std::optional<QString> script = startup ? _data.effectiveStartupScript(*host) : std::nullopt;
    if (user.isEmpty()) {
        if (startup) runStartupWhenConnected(session, host);
        script.reset();
    } else if (script && session->settings().production) {
        if (auto warning = _core->checkCommand(str(*script))) {
            const bool run = co_await confirmProductionRun(*script, *warning);
            if (!session || session->disposed() || !self) co_return;
            if (!run) script.reset();
        }
    }
    wire::TelnetOpenOptions options;
    options.host = str(host->address.trimmed());
    options.port = uint16_t(host->telnetPort.value_or(23));
    options.proxy = _hops.proxyFor(*host);
    if (auto charset = _data.effectiveCharset(*host)) options.charset = str(*charset);
    options.term = str(_data.effectiveTermType(*host));
    if (!user.isEmpty()) {
        options.username = str(user);
        if (identity->password && !identity->password->isEmpty()) options.password = str(*identity->password);
    }
    if (script) options.loginScript = str(asTyped(*script));
    session->openTelnet(std::move(options));
}

void AppController::openSerial(terminal::TerminalSession *session, const std::shared_ptr<vault::Host> &host)
{
    bool supported = false;
    try {
        supported = _core->serialSupported();
    } catch (const std::exception &e) {
        // The core cannot tell (an older build): its own words say why.
        session->endBeforeStart(core::shownError(e));
        return;
    }
    if (!supported) {
        session->endBeforeStart(openText(_language, "serialNone"));
        return;
    }
    const std::optional<QString> path = appdata::DevicePrefs::shared().serialPath(host->id);
    if (!path) {
        session->endBeforeStart(openText(_language, "serialPath"));
        return;
    }
    const vault::SerialConfig serial = host->serial;
    std::optional<std::string> charset;
    if (auto c = _data.effectiveCharset(*host)) charset = str(*c);
    const std::string device = str(*path);
    session->openSerial([serial, charset, device](int cols, int rows, bool watch) {
        wire::SerialOpenOptions o;
        o.path = device;
        o.baudRate = uint32_t(serial.baudRate);
        o.dataBits = uint8_t(serial.dataBits);
        o.parity = str(vault::enumName(serial.parity));
        o.stopBits = uint8_t(serial.stopBits);
        o.flowControl = str(vault::enumName(serial.flowControl));
        o.lineEnding = str(vault::enumName(serial.lineEnding));
        o.localEcho = serial.localEcho;
        o.cols = uint16_t(cols);
        o.rows = uint16_t(rows);
        o.commandHistory = watch;
        o.charset = charset;
        return o;
    });
}

void AppController::typeWhenConnected(terminal::TerminalSession *session, QString text, int delayMs)
{
    QPointer<terminal::TerminalSession> target(session);
    std::shared_ptr<SessionClock> clock = _clock;
    watchSession(session, [target, clock, text, delayMs](terminal::TerminalSession &s) {
        if (s.state() == terminal::SessionState::closed) return true;
        if (s.state() != terminal::SessionState::connected) return false;
        clock->start(delayMs, [target, text] {
            if (target && !target->disposed() && target->state() == terminal::SessionState::connected)
                target->writeText(text);
        });
        return true;
    });
}

void AppController::runStartupWhenConnected(terminal::TerminalSession *session,
                                            const std::shared_ptr<vault::Host> &host)
{
    const std::optional<QString> script = _data.effectiveStartupScript(*host);
    if (!script) return;
    QPointer<terminal::TerminalSession> target(session);
    QPointer<AppController> self(this);
    watchSession(session, [target, self, script = *script](terminal::TerminalSession &s) {
        if (s.state() == terminal::SessionState::closed) return true;
        if (s.state() != terminal::SessionState::connected) return false;
        self->_clock->start(startupDelayMs, [target, self, script]() {
            if (!self || !target || target->disposed() || target->state() != terminal::SessionState::connected) return;
            [](QPointer<AppController> self, QPointer<terminal::TerminalSession> target,
               QString script) -> QCoro::Task<void> {
                if (target->settings().production) {
                    if (auto warning = self->_core->checkCommand(script.toStdString())) {
                        const bool run = co_await self->confirmProductionRun(script, *warning);
                        if (!run) co_return;
                    }
                }
                if (!target || target->disposed() || target->state() != terminal::SessionState::connected) co_return;
                target->writeTextSilently(asTyped(script) + QLatin1Char('\r'));
            }(self, target, script);
        });
        return true;
    });
}

void AppController::connectPlain(std::shared_ptr<vault::Host> host, const std::optional<QString> &thenRun)
{
    auto pane = openPane(host);
    auto tab = std::make_shared<TerminalTab>(std::vector{pane}, host->title(), host);
    nameApart(*tab);
    _tabs.push_back(tab);
    showTab(int(_tabs.size()) - 1);
    if (!thenRun) return;
    // The caller supplies the line ending; nothing else may act as a key.
    QString body = *thenRun;
    while (body.endsWith(QLatin1Char('\r')) || body.endsWith(QLatin1Char('\n'))) body.chop(1);
    if (!appdata::typeableFromServer(body)) {
        qWarning() << "A command with control characters was not typed";
        return;
    }
    typeWhenConnected(&pane->session(), *thenRun, plainCommandDelayMs);
}

TerminalTab *AppController::connectCommand(std::shared_ptr<vault::Host> host, const QString &command,
                                           const QString &label)
{
    auto pane = openPane(host, std::nullopt, std::nullopt, command, label);
    // Its own name stands: the label already says which host and what runs.
    auto tab = std::make_shared<TerminalTab>(std::vector{pane}, label, host);
    _tabs.push_back(tab);
    showTab(int(_tabs.size()) - 1);
    return tab.get();
}

TerminalTab *AppController::runInNewTab(std::shared_ptr<vault::Host> host, const QString &line)
{
    connect(host);
    TerminalTab *tab = _tabs.back().get();
    if (appdata::typeableFromServer(line))
        typeWhenConnected(&tab->pane().session(), line + QLatin1Char('\r'), startupDelayMs);
    else qWarning() << "A line with control characters was not typed";
    return tab;
}

TerminalTab *AppController::openTerminalIn(std::shared_ptr<vault::Host> host, const QString &folder)
{
    return runInNewTab(std::move(host), appdata::cdLine(folder));
}

TerminalTab *AppController::editInTerminal(std::shared_ptr<vault::Host> host, const QString &path,
                                           const QString &editor)
{
    const std::optional<QString> command = editCommand(editor, path);
    if (!command) return nullptr;
    return runInNewTab(std::move(host), *command);
}

std::shared_ptr<vault::Host> AppController::quickConnectHost(const QString &text)
{
    const std::optional<appdata::QuickTarget> target = appdata::parseQuickTarget(text);
    if (!target) return nullptr;
    const std::optional<int> port = target->port;
    const QString &user = target->user;
    const QString &name = target->host;
    const QString bracketed = QLatin1Char('[') + name + QLatin1Char(']');
    for (const auto &host : _data.hosts)
        if (host->address == name || (target->bracketed && host->address == bracketed) || host->label == name)
            return host;
    // The unsaved host's login is an invisible identity that no saved host or group names; one
    // left by an earlier quick connection with the same user is taken again, so connecting
    // often does not fill the vault with copies.
    QSet<QString> named;
    for (const auto &host : _data.hosts)
        if (host->ssh.identityId) named.insert(*host->ssh.identityId);
    for (const auto &group : _data.groups)
        if (group->ssh.identityId) named.insert(*group->ssh.identityId);
    std::shared_ptr<vault::Identity> identity;
    for (const auto &candidate : _data.identities)
        if (!candidate->isVisible && candidate->username == user && !candidate->password && !candidate->keyId &&
            candidate->label.isEmpty() && !named.contains(candidate->id)) {
            identity = candidate;
            break;
        }
    if (!identity) {
        identity = std::make_shared<vault::Identity>();
        identity->username = user;
        identity->isVisible = false;
        _data.add(identity);
    }
    auto host = std::make_shared<vault::Host>();
    host->address = name;
    host->ssh.port = port;
    host->ssh.identityId = identity->id;
    return host;
}

QSet<QString> AppController::hostsInUse() const
{
    QSet<QString> ids;
    for (const auto &tab : allTabs())
        for (const auto &pane : tab->panes)
            if (pane->host()) ids.insert(pane->host()->id);
    return ids;
}

QCoro::Task<void> AppController::holdLoginsInUse()
{
    _heldHops.clear();
    std::vector<std::string> refs;
    auto collect = [&](const wire::SshHop &hop) {
        auto add = [&](const std::optional<std::string> &value) {
            if (!value) return;
            if (!vault::SecretRefs::isSecretRef(QString::fromStdString(*value))) return;
            if (std::find(refs.begin(), refs.end(), *value) == refs.end()) refs.push_back(*value);
        };
        for (const wire::SshAuth &auth : hop.auths) {
            if (auto *p = std::get_if<wire::SshAuthPassword>(&auth)) add(p->field0);
            if (auto *k = std::get_if<wire::SshAuthKey>(&auth)) {
                add(k->pem);
                add(k->passphrase);
            }
            if (auto *c = std::get_if<wire::SshAuthCertificate>(&auth)) {
                add(c->pem);
                add(c->passphrase);
            }
        }
        if (hop.proxy) add(hop.proxy->password);
    };
    for (const QString &id : hostsInUse()) {
        const auto host = _data.host(id);
        if (!host || !host->isSsh()) continue;
        HeldLogin held{_hops.hopFor(*host), _hops.jumpsFor(*host)};
        if (held.hop) collect(*held.hop);
        for (const auto &jump : held.jumps) collect(jump);
        _heldHops.insert(id, std::move(held));
    }
    try {
        co_await _core->holdSecrets(refs);
    } catch (const std::exception &e) {
        qDebug() << "Logins in use not held:" << e.what();
    }
}

void AppController::connectionsMayHaveChanged()
{
    const int64_t now = _clock->nowMs();
    if (now - _lastNetworkCheck < 1000) return;
    _lastNetworkCheck = now;
    for (const auto &tab : allTabs()) {
        for (const auto &pane : tab->panes) {
            if (pane->hasTmuxLink) continue;
            Reconnection *r = pane->reconnection.get();
            if (!r && pane->host() && pane->session().state() == terminal::SessionState::connected) {
                auto probe = [](std::shared_ptr<ControllerCore> core, uint64_t id) -> QCoro::Task<void> {
                    try {
                        co_await core->check(id);
                    } catch (...) { }
                };
                probe(_core, pane->session().id());
            } else if (r && !r->attempting && !r->stop) {
                // A flapping network sends bursts of these: the table starts over at most once a
                // minute, so a connection that keeps failing still backs off.
                if (!r->lastResetMs || now - *r->lastResetMs >= 60000) {
                    r->attempts = 0;
                    r->lastResetMs = now;
                }
                r->gaveUp = false;
                attemptReconnect(pane.get());
            }
        }
    }
}

} // namespace app
