#include "app/keys/SshAgentService.h"

#include "app/keys/SecurityKeys.h"
#include "app/keys/SshAgentNative.h"
#include "app/keys/service/DeviceKeys.h"
#include "app/keys/views/RevealGate.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/VaultPart.h"
#include "core_api/ShownText.h"
#include "data/keys/AgentTexts.h"
#include "data/keys/KeyAgentChoice.h"
#include "data/keys/SshAgentPrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/SecretRefs.h"
#include "data/vault/SshKey.h"

#include "core_api/CoreErrors.h"
#include "core_api/modules/SshAgent.h"
#include "core_api/modules/Tools.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace app {

namespace {

constexpr size_t kMaxUses = 50;
constexpr size_t kMaxAskers = 256;
constexpr auto kUnlockPoll = std::chrono::milliseconds(200);

std::chrono::milliseconds sinceStart()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return std::chrono::milliseconds(timer.elapsed());
}

QString q(const std::string &text) { return QString::fromStdString(text); }
QString q(const std::optional<std::string> &text) { return text ? QString::fromStdString(*text) : QString(); }
std::optional<QString> qOpt(const std::optional<std::string> &text)
{
    return text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt;
}

template<class V> V *findIn(std::vector<std::pair<QString, V>> &list, const QString &key)
{
    for (auto &[k, v] : list)
        if (k == key) return &v;
    return nullptr;
}
template<class V> const V *findIn(const std::vector<std::pair<QString, V>> &list, const QString &key)
{
    for (const auto &[k, v] : list)
        if (k == key) return &v;
    return nullptr;
}
template<class V> void eraseFrom(std::vector<std::pair<QString, V>> &list, const QString &key)
{
    std::erase_if(list, [&](const auto &entry) { return entry.first == key; });
}
template<class V> void putIn(std::vector<std::pair<QString, V>> &list, const QString &key, V value)
{
    if (V *found = findIn(list, key)) *found = std::move(value);
    else list.emplace_back(key, std::move(value));
}

QString sameKeyOf(const QString &line) { return vault::AppData::sameKey(line); }

// A wait on the event loop that does not block it.
QCoro::Task<void> pause(std::chrono::milliseconds ms) { co_await QCoro::sleepFor(ms); }

} // namespace

QPointer<SshAgentService> SshAgentService::_current;

std::function<QCoro::Task<bool>()> SshAgentService::hasTouchId = [] { return keys::SshAgentNative::hasTouchId(); };
std::function<std::chrono::milliseconds()> SshAgentService::clock = [] { return sinceStart(); };
std::chrono::milliseconds SshAgentService::tamperLookEvery{200};

namespace {
kit::ExtensionPoint<AgentScreens> agentScreensPoint("app::agentScreens");
} // namespace

kit::ExtensionPoint<AgentScreens> &agentScreens() { return agentScreensPoint; }

keys::SshAgentPrefs &SshAgentService::sharedPrefs()
{
    static keys::SshAgentPrefs prefs;
    return prefs;
}

SshAgentService::SshAgentService(OpenVault &vault) : QObject(&vault.lifetime()), _vault(vault)
{
    _debounce = new QTimer(this);
    _debounce->setSingleShot(true);
    _debounce->setInterval(300);
    connect(_debounce, &QTimer::timeout, this, [this] { pushKeys(); });
}

SshAgentService &SshAgentService::of(OpenVault &vault)
{
    // A child of the vault's controller: found again by type, and gone with it.
    return vaultPart<SshAgentService>(vault.lifetime(), [&vault] { return new SshAgentService(vault); });
}

QCoro::Task<void> SshAgentService::startKeyServices(OpenVault &vault, AppLock *lock)
{
    [](QCoro::Task<std::vector<std::string>> cleaning) -> QCoro::Task<void> {
        try {
            const auto removed = co_await std::move(cleaning);
            if (!removed.empty())
                qDebug().noquote() << QStringLiteral("Old AI assistant setup: %1 items").arg(removed.size());
        } catch (...) { }
    }(core::ssh_agent::cleanupOldAiSetup());
    try {
        co_await of(vault).init(lock);
    } catch (const std::exception &) {
        qDebug().noquote() << QStringLiteral("SSH agent not started");
    }
}

QCoro::Task<void> SshAgentService::vaultLeft(OpenVault &vault)
{
    auto *service = findVaultPart<SshAgentService>(vault);
    if (!service) co_return;
    const bool drivesAgent = _current == service;
    auto retiring = service->retire(drivesAgent);
    co_await retiring;
}

template<class T> QCoro::Task<T> SshAgentService::ask(QCoro::Task<T> call)
{
    // Retirement waits for these, so that a key list on its way never lands after the clearing.
    ++_pending;
    QPointer<SshAgentService> self(this);
    struct Done {
        QPointer<SshAgentService> self;
        ~Done()
        {
            if (self) --self->_pending;
        }
    } done{self};
    if constexpr (std::is_void_v<T>) co_await std::move(call);
    else co_return co_await std::move(call);
}

QCoro::Task<void> SshAgentService::init(AppLock *lock)
{
    if (_initialised || _retired) co_return;
    _initialised = true;
    QPointer<SshAgentService> self(this);
    QPointer<SshAgentService> previous = _current;
    _current = this;
    if (previous && previous != this) co_await previous->retire(true);
    if (!self) co_return;
    co_await prefs().load();
    if (!self || _retired) co_return;
    _lock = lock;
    _wasLocked = locked();
    _listeners.push_back(connect(&_vault.data(), &vault::AppData::updated, this, [this] { dataChanged(); }));
    if (_lock) _listeners.push_back(connect(_lock, &AppLock::changed, this, [this] { lockChanged(); }));
    if (prefs().tampered) sayTampered();
    if (prefs().agentOn) co_await start();
}

QCoro::Task<void> SshAgentService::sayTampered()
{
    QPointer<SshAgentService> self(this);
    QPointer<QWidget> window;
    // The app may have no window yet; after fifty looks the settings page's banner tells instead.
    for (int look = 0; look < 50 && !window; ++look) {
        if (look > 0) co_await QCoro::sleepFor(tamperLookEvery);
        if (!self || _retired) co_return;
        window = agentScreens().filled() ? agentScreens().get()->window() : nullptr;
    }
    AgentScreens *screens = agentScreens().get();
    if (!window || !prefs().tampered || !screens) co_return;
    auto telling = screens->tellTampered(window);
    co_await std::move(telling);
    prefs().tampered = false;
    if (self) Q_EMIT changed();
}

bool SshAgentService::locked() const { return _lock && _lock->locked(); }

QCoro::Task<void> SshAgentService::start()
{
    if (_retired) co_return;
    QPointer<SshAgentService> self(this);
    _error.reset();
    try {
        if (!_listening) {
            auto events = core::ssh_agent::sshAgentEvents();
            _listening = true;
            _cancelEvents = [events] { events.cancel(); };
            events.listen(
                this, [this](const wire::SshAgentEvent &event) { onEvent(event); },
                [this](std::exception_ptr error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception &e) {
                        qDebug().noquote() << QStringLiteral("SSH agent events ended: ") + core::shownError(e);
                    }
                    _listening = false;
                },
                [this] { _listening = false; });
        }
        co_await pushKeys();
        if (!self || _retired) co_return;
        std::vector<wire::AlwaysRule> rules;
        for (const keys::AlwaysAllowed &rule : prefs().always)
            rules.push_back({rule.keyId.toStdString(), rule.appId.toStdString(), rule.scope.toStdString()});
        auto setAlways = ask(core::ssh_agent::sshAgentSetAlways(rules));
        co_await std::move(setAlways);
        if (!self || _retired) co_return;
        const bool remember = prefs().rememberInTerminals;
        auto setRemember = ask(core::ssh_agent::sshAgentSetRememberInTerminals(remember));
        co_await std::move(setRemember);
        if (!self || _retired) co_return;
        const std::optional<std::string> noHome;
        auto starting = ask(core::ssh_agent::sshAgentStart(noHome));
        const std::string path = co_await std::move(starting);
        if (!self || _retired) co_return;
        _socketPath = q(path);
        _running = true;
    } catch (const std::exception &error) {
        if (!self) co_return;
        _error = core::shownError(error);
        _running = false;
    }
    Q_EMIT changed();
}

std::vector<const vault::SshKey *> SshAgentService::usableKeys() const
{
    std::vector<const vault::SshKey *> usable;
    for (const auto &key : _vault.data().keys) {
        // A key in the trash signs for nobody until it is restored.
        if (key->trashedAt) continue;
        if (key->device) {
            if (keys::DeviceKeys::isHere(key->device)) usable.push_back(key.get());
            continue;
        }
        if (key->privateKey.trimmed().isEmpty()) continue;
        const bool security = key->publicKey.trimmed().startsWith(QLatin1String("sk-"));
        if (security && !(keys::SecurityKeys::available && keys::SecurityKeys::available())) continue;
        usable.push_back(key.get());
    }
    return usable;
}

QCoro::Task<std::vector<std::string>> SshAgentService::pushKeys()
{
    if (_retired) co_return {};
    if (locked()) {
        auto locking = ask(core::ssh_agent::sshAgentLock());
        co_await std::move(locking);
        co_return {};
    }
    std::vector<wire::SshAgentKey> sent;
    for (const vault::SshKey *key : usableKeys()) {
        const keys::KeyAgentChoice choice = prefs().choiceFor(key->id);
        if (!choice.offered) continue;
        wire::SshAgentKey out;
        out.id = key->id.toStdString();
        out.label = key->label.isEmpty() ? std::string("Key") : key->label.toStdString();
        out.privateKey = key->device ? std::string() : key->privateKey.toStdString();
        if (key->passphrase) out.passphrase = key->passphrase->toStdString();
        out.publicKey = key->publicKey.toStdString();
        if (key->device) out.keyRef = key->device->tag.toStdString();
        out.policy = keys::agentPolicyName(choice.policy).toStdString();
        out.minutes = uint32_t(choice.minutes);
        sent.push_back(std::move(out));
    }
    auto setting = ask(core::ssh_agent::sshAgentSetKeys(sent));
    co_return co_await std::move(setting);
}

void SshAgentService::dataChanged()
{
    if (_running && !_retired) _debounce->start();
}

void SshAgentService::lockChanged()
{
    const bool now = locked();
    if (now == _wasLocked) return;
    _wasLocked = now;
    if (now) ask(core::ssh_agent::sshAgentLock());
    else if (_running) pushKeys();
}

QCoro::Task<void> SshAgentService::setOn(bool on)
{
    if (_retired) co_return;
    prefs().change([on](keys::SshAgentPrefs &p) { p.agentOn = on; });
    _refusals.clear();
    _pausedUntil.clear();
    _blocked.clear();
    if (on) {
        co_await start();
        co_return;
    }
    QPointer<SshAgentService> self(this);
    auto stopping = ask(core::ssh_agent::sshAgentStop());
    co_await std::move(stopping);
    if (!self) co_return;
    _running = false;
    Q_EMIT changed();
}

void SshAgentService::setRememberInTerminals(bool on)
{
    prefs().change([on](keys::SshAgentPrefs &p) { p.rememberInTerminals = on; });
    if (!_retired) ask(core::ssh_agent::sshAgentSetRememberInTerminals(on));
    Q_EMIT changed();
}

wire::SshConfigInfo SshAgentService::config() const
{
    const std::optional<std::string> noHome;
    const std::optional<std::string> socket = _running && _socketPath ? std::optional(_socketPath->toStdString())
                                                                      : std::nullopt;
    return core::ssh_agent::sshAgentConfig(noHome, socket);
}

QCoro::Task<std::optional<std::string>> SshAgentService::installConfig()
{
    const std::optional<std::string> noHome;
    const std::optional<std::string> socket = _running && _socketPath ? std::optional(_socketPath->toStdString())
                                                                      : std::nullopt;
    auto installing = core::ssh_agent::sshAgentInstallConfig(noHome, socket);
    co_return co_await std::move(installing);
}

QCoro::Task<std::optional<std::string>> SshAgentService::removeConfig()
{
    const std::optional<std::string> noHome;
    auto removing = core::ssh_agent::sshAgentRemoveConfig(noHome);
    co_return co_await std::move(removing);
}

std::vector<wire::FoundSshKey> SshAgentService::scanKeys() const
{
    const std::optional<std::string> noHome;
    return core::ssh_agent::sshAgentScanKeys(noHome);
}

QString SshAgentService::readKey(const QString &path) const
{
    const std::optional<std::string> noHome;
    return q(core::ssh_agent::sshAgentReadKey(noHome, path.toStdString()));
}

std::optional<QString> SshAgentService::publicOf(const QString &text, const QString &passphrase,
                                                 const std::optional<QString> &found) const
{
    std::optional<std::string> pass;
    if (!passphrase.isEmpty()) pass = passphrase.toStdString();
    wire::KeyDetails details;
    try {
        details = core::tools::keyInspect(text.toStdString(), pass);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (details.publicKey) return q(details.publicKey);
    if (details.needsPassphrase) return found;
    return std::nullopt;
}

QSet<QString> SshAgentService::vaultPublicKeys() const
{
    QSet<QString> out;
    for (const auto &key : _vault.data().keys) {
        if (!key->publicKey.trimmed().isEmpty()) {
            out.insert(sameKeyOf(key->publicKey));
        } else if (!key->privateKey.trimmed().isEmpty()) {
            std::optional<std::string> pass;
            if (key->passphrase) pass = key->passphrase->toStdString();
            if (const auto line = core::tools::keyPublicFromPrivate(key->privateKey.toStdString(), pass))
                out.insert(sameKeyOf(q(*line)));
        }
    }
    return out;
}

bool SshAgentService::sameSecret(const QString &stored, const QString &text)
{
    if (!vault::SecretRefs::isSecretRef(stored)) return stored == text;
    return vault::SecretRefs::reveal(stored) == text;
}

QCoro::Task<void> SshAgentService::deleteOriginal(QString path, QString text)
{
    const std::optional<std::string> noHome;
    const std::string file = path.toStdString();
    const std::string key = text.toStdString();
    auto deleting = core::ssh_agent::sshAgentDeleteOriginal(noHome, file, key);
    co_await std::move(deleting);
}

void SshAgentService::onEvent(const wire::SshAgentEvent &event)
{
    if (const auto *e = std::get_if<wire::SshAgentEventApprove>(&event)) {
        approve(*e);
    } else if (const auto *pin = std::get_if<wire::SshAgentEventSecurityKeyPin>(&event)) {
        securityKeyPin(*pin);
    } else if (const auto *touch = std::get_if<wire::SshAgentEventSecurityKeyTouch>(&event)) {
        securityKeyTouch(*touch);
    } else if (const auto *device = std::get_if<wire::SshAgentEventDeviceSign>(&event)) {
        // No device key is held on Linux: no signature.
        core::ssh_agent::sshAgentDeviceSigned(device->requestId, std::nullopt);
    } else if (const auto *ended = std::get_if<wire::SshAgentEventRequestEnded>(&event)) {
        _ended.insert(ended->requestId);
        if (const auto found = _prompts.find(ended->requestId); found != _prompts.end()) {
            const auto close = found->second;
            _prompts.erase(found);
            if (close) close();
        }
    } else if (const auto *granted = std::get_if<wire::SshAgentEventAlwaysGranted>(&event)) {
        const keys::AlwaysAllowed rule{q(granted->keyId), q(granted->appId), q(granted->appName), q(granted->scope)};
        const bool known = std::any_of(prefs().always.begin(), prefs().always.end(), [&](const auto &r) {
            return r.keyId == rule.keyId && r.appId == rule.appId && r.scope == rule.scope;
        });
        if (!known) prefs().change([rule](keys::SshAgentPrefs &p) { p.always.push_back(rule); });
        Q_EMIT changed();
    } else if (const auto *used = std::get_if<wire::SshAgentEventSigned>(&event)) {
        const keys::AgentTexts texts(_vault.language());
        AgentUse use;
        use.at = QDateTime::currentDateTime();
        use.key = q(used->keyLabel);
        use.app = q(used->appName);
        use.signedIt = used->signed_;
        use.purpose = purposeText(texts, used->hostFingerprint, used->namespace_, used->purpose, used->user);
        _recentUses.push_front(std::move(use));
        while (_recentUses.size() > kMaxUses) _recentUses.pop_back();
        Q_EMIT changed();
    }
}

bool SshAgentService::takeEnded(uint64_t requestId) { return _ended.erase(requestId) > 0; }

QCoro::Task<bool> SshAgentService::waitForUnlock(uint64_t requestId)
{
    QPointer<SshAgentService> self(this);
    if (AgentScreens *screens = agentScreens().get()) screens->front();
    while (self && locked() && !_retired && !_ended.contains(requestId)) co_await pause(kUnlockPoll);
    if (!self) co_return false;
    co_return !takeEnded(requestId);
}

QCoro::Task<void> SshAgentService::answerApproval(uint64_t requestId, bool allow)
{
    co_await core::ssh_agent::sshAgentAnswer(requestId, allow);
}

QCoro::Task<void> SshAgentService::approve(wire::SshAgentEventApprove event)
{
    QPointer<SshAgentService> self(this);
    const uint64_t id = event.requestId;
    const QString asker = askerOf(event);
    putIn(_names, asker, q(event.appName));
    while (_names.size() > kMaxAskers) _names.erase(_names.begin());
    if (_retired) {
        co_await answerApproval(id, false);
        co_return;
    }
    if (pausedNow(asker)) {
        takeEnded(id);
        _blocked[asker] += 1;
        Q_EMIT changed();
        co_await answerApproval(id, false);
        co_return;
    }
    if (locked()) {
        const bool goOn = co_await waitForUnlock(id);
        if (!self || !goOn) co_return; // ended while waiting: no answer at all
        try {
            co_await pushKeys();
        } catch (...) {
            co_return; // the core's time-out refuses it
        }
        if (!self) co_return;
    }
    AgentScreens *screens = agentScreens().get();
    QWidget *window = screens ? screens->window() : nullptr;
    if (_retired || !window || takeEnded(id)) {
        co_await answerApproval(id, false);
        co_return;
    }
    screens->front();
    const keys::AgentTexts texts(_vault.language());
    const AgentApproval approval = approvalOf(event, texts);
    bool touch = false;
    try {
        touch = hasTouchId ? co_await hasTouchId() : false;
    } catch (...) {
        co_return;
    }
    // The window may have gone while the host answered.
    screens = agentScreens().get();
    window = self && screens ? screens->window() : nullptr;
    if (!self || _retired || !window || takeEnded(id)) {
        if (self) co_await answerApproval(id, false);
        co_return;
    }
    const QString reason = texts.t("askReason",
                                   {{QStringLiteral("app"), approval.app}, {QStringLiteral("key"), approval.key}});
    // The owner's confirmation before a use is allowed: through the owner check, else the host's
    // own check while no area fills it.
    auto onAllow = [reason]() -> QCoro::Task<bool> {
        if (keys::OwnerConfirmation *check = keys::ownerConfirmation().get()) {
            auto asking = check->confirm(nullptr, reason);
            co_return co_await std::move(asking);
        }
        auto asking = keys::SshAgentNative::confirm(reason);
        co_return co_await std::move(asking);
    };
    auto closer = [self, id](std::function<void()> close) {
        if (self) self->_prompts[id] = std::move(close);
    };
    const std::function<QCoro::Task<bool>()> allowing = onAllow;
    const std::function<void(std::function<void()>)> closing = closer;
    auto asking = screens->ask(window, id, approval, touch, allowing, closing);
    const std::optional<bool> result = co_await std::move(asking);
    if (!self) co_return;
    _prompts.erase(id);
    takeEnded(id);
    const bool allowed = result.value_or(false);
    answered(asker, allowed);
    co_await answerApproval(id, allowed);
}

QCoro::Task<void> SshAgentService::securityKeyPin(wire::SshAgentEventSecurityKeyPin event)
{
    QPointer<SshAgentService> self(this);
    const uint64_t id = event.requestId;
    // The PIN does not wait for an unlock: the touch prompt of the same request stands.
    AgentScreens *screens = agentScreens().get();
    QWidget *window = screens ? screens->window() : nullptr;
    std::optional<std::string> pin;
    if (!_retired && window && !takeEnded(id)) {
        screens->front();
        const keys::AgentTexts texts(_vault.language());
        const QString message = texts.t("skTouchText",
                                        {{QStringLiteral("app"), core::shownFromServer(q(event.appName))},
                                         {QStringLiteral("key"), core::shownFromServer(q(event.keyLabel))}});
        auto asking = screens->askPin(window, message, event.wrong);
        const std::optional<QString> typed = co_await std::move(asking);
        if (typed) pin = typed->toStdString();
        if (self) takeEnded(id);
    }
    auto answering = core::ssh_agent::sshAgentSecurityKeyPin(id, pin);
    if (pin) std::fill(pin->begin(), pin->end(), '\0');
    co_await std::move(answering);
}

void SshAgentService::securityKeyTouch(const wire::SshAgentEventSecurityKeyTouch &event)
{
    const uint64_t id = event.requestId;
    AgentScreens *screens = agentScreens().get();
    QWidget *window = screens ? screens->window() : nullptr;
    if (_retired || !window || takeEnded(id)) return;
    screens->front();
    const keys::AgentTexts texts(_vault.language());
    const QString message = texts.t("skTouchText",
                                    {{QStringLiteral("app"), core::shownFromServer(q(event.appName))},
                                     {QStringLiteral("key"), core::shownFromServer(q(event.keyLabel))}});
    QPointer<SshAgentService> self(this);
    screens->touch(window, id, message, [self, id](std::function<void()> close) {
        if (self) self->_prompts[id] = std::move(close);
    });
}

QString SshAgentService::askerOf(const wire::SshAgentEventApprove &event)
{
    if (!event.appId.empty()) return q(event.appId);
    if (!event.chain.empty()) return q(event.chain.front().path);
    return q(event.appName);
}

std::vector<wire::AgentProcess> SshAgentService::shownChain(const std::vector<wire::AgentProcess> &chain)
{
    for (size_t i = 0; i < chain.size(); ++i)
        if (chain[i].path.find(".app/") != std::string::npos)
            return std::vector<wire::AgentProcess>(chain.begin(), chain.begin() + long(i) + 1);
    return std::vector<wire::AgentProcess>(chain.begin(), chain.begin() + long(std::min<size_t>(6, chain.size())));
}

AgentApproval SshAgentService::approvalOf(const wire::SshAgentEventApprove &event, const keys::AgentTexts &texts) const
{
    AgentApproval a;
    a.app = core::shownFromServer(q(event.appName));
    a.key = core::shownFromServer(q(event.keyLabel));
    a.fingerprint = q(event.fingerprint);
    a.purpose = purposeText(texts, event.hostFingerprint, event.namespace_, event.purpose, event.user, event.hostKey);
    QStringList names;
    for (const auto &process : shownChain(event.chain)) names << core::shownFromServer(q(process.name));
    a.chain = names.join(QStringLiteral(" ← "));
    if (!event.chain.empty()) {
        const auto &first = event.chain.front();
        a.process = core::shownFromServer(q(first.name)) + QStringLiteral(" (pid ") + QString::number(first.pid) +
            QStringLiteral(")");
        if (!first.path.empty()) a.process += QStringLiteral("  ") + core::shownFromServer(q(first.path));
    }
    if (event.appleSigned) a.signer = texts.t("askSignedApple");
    else if (event.teamId) a.signer = texts.t("askSignedTeam", {{QStringLiteral("team"), q(event.teamId)}});
    else a.signer = texts.t("askUnsigned");
    a.policy = q(event.policy);
    a.minutes = int(event.rememberMinutes);
    a.locked = event.locked;
    a.interactive = event.interactive;
    a.scope = q(event.purpose);
    return a;
}

QString SshAgentService::purposeText(const keys::AgentTexts &texts, const std::optional<std::string> &hostFingerprint,
                                     const std::optional<std::string> &ns, const std::string &purpose,
                                     const std::optional<std::string> &user,
                                     const std::optional<std::string> &hostKey) const
{
    const QString shownUser = core::shownFromServer(q(user));
    if (purpose == "login") {
        const auto server = serverFor(qOpt(hostKey), qOpt(hostFingerprint));
        if (!server) return texts.t("purposeLogin", {{QStringLiteral("user"), shownUser}});
        return texts.t("purposeLoginTo", {{QStringLiteral("server"), *server}, {QStringLiteral("user"), shownUser}});
    }
    if (purpose == "signature") {
        if (ns && *ns == "git") return texts.t("purposeGit");
        return texts.t("purposeSignature", {{QStringLiteral("namespace"), core::shownFromServer(q(ns))}});
    }
    return texts.t("purposeOther");
}

std::optional<QString> SshAgentService::serverFor(const std::optional<QString> &hostKey,
                                                  const std::optional<QString> &hostFingerprint) const
{
    if (!hostKey && !hostFingerprint) return std::nullopt;
    const vault::AppData &data = _vault.data();
    const vault::KnownHost *known = nullptr;
    for (const auto &candidate : data.knownHosts) {
        if ((hostFingerprint && candidate->fingerprint == *hostFingerprint) ||
            (hostKey && sameKeyOf(candidate->openssh) == *hostKey)) {
            known = candidate.get();
            break;
        }
    }
    if (!known) return std::nullopt;
    for (const auto &host : data.hosts)
        if (host->address == known->host && data.effectivePort(*host) == known->port)
            return core::shownFromServer(host->title(_vault.language()));
    QString name = core::shownFromServer(known->host);
    if (known->port != 22) name += QStringLiteral(":") + QString::number(known->port);
    return name;
}

QString SshAgentService::placeOf(const QString &scope) const
{
    if (scope.startsWith(QLatin1String("sshsig:"))) return scope.mid(7);
    if (scope.startsWith(QLatin1String("login:"))) {
        const QString rest = scope.mid(6);
        const qsizetype at = rest.lastIndexOf(QLatin1String("@SHA256:"));
        if (at < 0) return rest;
        const QString fingerprint = rest.mid(at + 1);
        const auto server = serverFor(std::nullopt, fingerprint);
        return rest.left(at) + QStringLiteral("@") + (server ? *server : fingerprint.left(19));
    }
    return scope;
}

bool SshAgentService::pausedNow(const QString &asker) const
{
    const auto *until = findIn(_pausedUntil, asker);
    return until && clock() < *until;
}

void SshAgentService::answered(const QString &asker, bool allowed)
{
    _blocked.erase(asker);
    if (allowed) {
        eraseFrom(_refusals, asker);
        eraseFrom(_pausedUntil, asker);
        return;
    }
    const int *before = findIn(_refusals, asker);
    const int n = (before ? *before : 0) + 1;
    putIn(_refusals, asker, n);
    if (n >= 3) {
        const int exponent = std::clamp(n - 3, 0, 4);
        const auto length = std::min(std::chrono::milliseconds(120'000) * (1 << exponent),
                                     std::chrono::milliseconds(1'800'000));
        putIn(_pausedUntil, asker, clock() + length);
        Q_EMIT changed();
    }
    if (_refusals.size() > kMaxAskers) _refusals.erase(_refusals.begin());
    if (_pausedUntil.size() > kMaxAskers) _pausedUntil.erase(_pausedUntil.begin());
    std::erase_if(_names, [this](const auto &entry) {
        return !findIn(_refusals, entry.first) && !findIn(_pausedUntil, entry.first);
    });
}

std::vector<AgentPause> SshAgentService::pauses() const
{
    std::vector<AgentPause> out;
    const auto now = clock();
    for (const auto &[asker, until] : _pausedUntil) {
        if (until <= now) continue;
        const QString *name = findIn(_names, asker);
        const auto blocked = _blocked.find(asker);
        out.push_back({asker, until - now, name ? *name : asker, blocked == _blocked.end() ? 0 : blocked->second});
    }
    return out;
}

void SshAgentService::resume(const QString &asker)
{
    eraseFrom(_refusals, asker);
    eraseFrom(_pausedUntil, asker);
    _blocked.erase(asker);
    Q_EMIT changed();
}

void SshAgentService::setChoice(const QString &keyId, const keys::KeyAgentChoice &choice)
{
    prefs().change([&](keys::SshAgentPrefs &p) {
        for (auto &[id, stored] : p.keys)
            if (id == keyId) {
                stored = choice;
                return;
            }
        p.keys.emplace_back(keyId, choice);
    });
    if (choice.policy != keys::AgentPolicy::always) forgetAlways(keyId);
    if (!_retired) pushKeys();
    Q_EMIT changed();
}

void SshAgentService::forgetAlways(const QString &keyId, const std::optional<QString> &appId,
                                   const std::optional<QString> &scope)
{
    prefs().change([&](keys::SshAgentPrefs &p) {
        p.always.removeIf([&](const keys::AlwaysAllowed &rule) {
            return rule.keyId == keyId && (!appId || rule.appId == *appId) && (!scope || rule.scope == *scope);
        });
    });
    if (!_retired) sendAlways();
    Q_EMIT changed();
}

void SshAgentService::sendAlways()
{
    std::vector<wire::AlwaysRule> rules;
    for (const keys::AlwaysAllowed &rule : prefs().always)
        rules.push_back({rule.keyId.toStdString(), rule.appId.toStdString(), rule.scope.toStdString()});
    ask(core::ssh_agent::sshAgentSetAlways(rules));
}

QCoro::Task<void> SshAgentService::retire(bool stop)
{
    if (_retired) co_return;
    _retired = true;
    if (_current == this) _current = nullptr;
    for (const auto &listener : _listeners) disconnect(listener);
    _listeners.clear();
    _debounce->stop();
    _running = false;
    auto prompts = std::exchange(_prompts, {});
    for (auto &[id, close] : prompts)
        if (close) close();
    if (_cancelEvents) std::exchange(_cancelEvents, {})();
    _listening = false;
    if (!stop) co_return;
    QPointer<SshAgentService> self(this);
    // The calls on their way finish first (at most 30 s), so nothing lands after the clearing.
    for (int waited = 0; self && _pending > 0 && waited < 30'000; waited += 50)
        co_await pause(std::chrono::milliseconds(50));
    auto clearing = clearCoreAgent();
    co_await clearing;
}

QCoro::Task<void> SshAgentService::clearCoreAgent()
{
    QPointer<SshAgentService> self(this);
    bool failed = false;
    auto step = [&]<class T>(QCoro::Task<T> call) -> QCoro::Task<void> {
        try {
            co_await call;
        } catch (const std::exception &error) {
            if (self && !failed) self->recordError(error);
            failed = true;
        }
    };
    co_await step(core::ssh_agent::sshAgentStop());
    const std::vector<wire::SshAgentKey> noKeys;
    auto clearKeys = core::ssh_agent::sshAgentSetKeys(noKeys);
    co_await step(std::move(clearKeys));
    const std::vector<wire::AlwaysRule> noRules;
    auto clearRules = core::ssh_agent::sshAgentSetAlways(noRules);
    co_await step(std::move(clearRules));
    co_await step(core::ssh_agent::sshAgentLock());
    if (failed) qDebug().noquote() << QStringLiteral("SSH agent not cleared");
}

void SshAgentService::recordError(const std::exception &error)
{
    _lastError = core::shownError(error);
    qDebug().noquote() << QStringLiteral("SSH agent: ") + *_lastError;
    Q_EMIT lastErrorChanged();
}

} // namespace app
