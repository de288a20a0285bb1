#include "app/sensitive/service/HideSensitive.h"

#include "core_api/modules/Sensitive.h"
#include "core_api/modules/Terminal.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SensitiveRuleItem.h"
#include "data/vault/SshKey.h"
#include "terminal/session/TerminalSession.h"

#include <QDebug>
#include <QHashFunctions>

namespace sensitive {

namespace {

RuleView viewOf(const wire::SensitiveRule &rule)
{
    return RuleView{QString::fromStdString(rule.rule), rule.hide, QString::fromStdString(rule.kind),
                    QString::fromStdString(rule.name)};
}

QHash<uint64_t, QPointer<HideSensitive>> &registry()
{
    static QHash<uint64_t, QPointer<HideSensitive>> services;
    return services;
}

} // namespace

HideSensitive *HideSensitive::forSession(uint64_t sessionId) { return registry().value(sessionId).data(); }

HideSensitive::HideSensitive(vault::AppData &data, KnownSecrets knownSecrets, QObject *parent)
    : QObject(parent), _data(data), _knownSecrets(std::move(knownSecrets))
{
    // Every change of the vault may change a session's secrets or the rules; the fingerprint
    // keeps what changed nothing from reaching the core.
    connect(&_data, &vault::AppData::updated, this, [this] { applyAll(false); });
}

HideSensitive::~HideSensitive()
{
    for (auto it = _armed.cbegin(); it != _armed.cend(); ++it) registry().remove(it.key());
}

void HideSensitive::registerSession(terminal::TerminalSession &session, std::shared_ptr<vault::Host> host)
{
    const uint64_t id = session.id();
    session.setHideSensitive(host && appdata::DevicePrefs::shared().hideServers.contains(host->id));
    _armed.insert(id, Armed{&session, std::move(host), std::nullopt, {}});
    registry().insert(id, this);
    // The session's own switch is the menus' (and reconnections'); a disposed session leaves.
    connect(&session, &terminal::TerminalSession::changed, this, [this, id] {
        const auto it = _armed.find(id);
        if (it == _armed.end()) return;
        if (!it->session || it->session->disposed()) {
            _armed.erase(it);
            registry().remove(id);
            return;
        }
        if (it->session->hideSensitive() != it->sentOn) apply(id, false);
    });
    QPointer<HideSensitive> self(this);
    session.hooks().onDispose.push_back([self, id] {
        if (!self) return;
        self->_armed.remove(id);
        registry().remove(id);
    });
    connect(&session, &QObject::destroyed, this, [this, id] {
        _armed.remove(id);
        registry().remove(id);
    });
    apply(id, true);
}

void HideSensitive::connecting(terminal::TerminalSession &session, const QString &password)
{
    const auto it = _armed.find(session.id());
    if (it == _armed.end() || password.isEmpty()) return;
    it->password = password;
    apply(session.id(), false);
}

void HideSensitive::carry(terminal::TerminalSession &before, terminal::TerminalSession &after)
{
    if (!before.hideSensitive() || after.hideSensitive()) return;
    after.setHideSensitive(true);
    const auto old = _armed.constFind(before.id());
    const auto it = _armed.find(after.id());
    if (it != _armed.end() && !it->password && old != _armed.constEnd()) it->password = old->password;
    apply(after.id(), true);
}

bool HideSensitive::armed(const terminal::TerminalSession &session) const { return _armed.contains(session.id()); }

void HideSensitive::setOn(terminal::TerminalSession &session, bool on)
{
    session.setHideSensitive(on);
    apply(session.id(), false);
    Q_EMIT changed();
}

bool HideSensitive::alwaysFor(const vault::Host *host) const
{
    return host && appdata::DevicePrefs::shared().hideServers.contains(host->id);
}

void HideSensitive::setAlways(const vault::Host *host, bool on, terminal::TerminalSession *session)
{
    if (!host) return;
    const QString id = host->id;
    appdata::DevicePrefs::shared().change([id, on](appdata::DevicePrefs &prefs) {
        prefs.hideServers.removeAll(id);
        if (on) prefs.hideServers.append(id);
    });
    if (on && session) setOn(*session, true);
    Q_EMIT changed();
}

bool HideSensitive::personal() const { return appdata::DevicePrefs::shared().hidePersonal; }

void HideSensitive::setPersonal(bool on)
{
    appdata::DevicePrefs::shared().change([on](appdata::DevicePrefs &prefs) { prefs.hidePersonal = on; });
    applyAll(true);
    Q_EMIT changed();
}

const std::vector<std::shared_ptr<vault::SensitiveRuleItem>> &HideSensitive::rules() const
{
    return _data.sensitiveRules;
}

bool HideSensitive::addRule(const QString &ruleText)
{
    for (const auto &item : _data.sensitiveRules)
        if (item->rule == ruleText) return false;
    auto item = std::make_shared<vault::SensitiveRuleItem>();
    item->rule = ruleText;
    _data.add(item);
    return true;
}

void HideSensitive::deleteRule(const QString &itemId)
{
    const auto &rules = _data.sensitiveRules;
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const auto &item) { return item->id == itemId; });
    if (found != rules.end()) _data.remove(*found);
}

void HideSensitive::forgetRules()
{
    if (_data.sensitiveRules.empty()) return;
    for (const auto &item : vault::ItemList<vault::SensitiveRuleItem>(_data.sensitiveRules)) _data.remove(item);
}

std::optional<RuleView> HideSensitive::view(const QString &ruleText) const
{
    try {
        const auto rule = core::sensitive::sensitiveRuleView(ruleText.toStdString());
        if (rule) return viewOf(*rule);
    } catch (const std::exception &e) {
        qWarning() << "Sensitive rule not read:" << e.what();
    }
    return std::nullopt;
}

std::vector<RuleView> HideSensitive::suggestions(const terminal::TerminalSession &session, bool hide,
                                                 std::optional<std::pair<int, int>> cell) const
{
    std::vector<RuleView> out;
    try {
        std::optional<uint16_t> col, row;
        if (cell) {
            col = uint16_t(cell->first);
            row = uint16_t(cell->second);
        }
        for (const auto &rule : core::sensitive::terminalSuggestRules(session.id(), hide, col, row))
            out.push_back(viewOf(rule));
    } catch (const std::exception &e) {
        qWarning() << "No sensitive rules suggested:" << e.what();
    }
    return out;
}

void HideSensitive::clearSelection(const terminal::TerminalSession &session) const
{
    try {
        core::terminal::terminalSelectClear(session.id());
    } catch (const std::exception &) {
        // Clearing the selection is a courtesy; the rule is saved either way.
    }
}

std::vector<wire::KnownSecret> HideSensitive::known(const Armed &armed) const
{
    if (!armed.host) return {};
    std::vector<wire::KnownSecret> out = _knownSecrets ? _knownSecrets(*armed.host, armed.password)
                                                       : std::vector<wire::KnownSecret>();
    if (const auto identity = _data.effectiveIdentity(*armed.host))
        if (const auto key = _data.key(identity->keyId); key && !key->privateKey.isEmpty())
            out.push_back(wire::KnownSecret{key->privateKey.toStdString(), "private key"});
    return out;
}

void HideSensitive::apply(uint64_t id, bool force)
{
    const auto it = _armed.find(id);
    if (it == _armed.end() || !it->session || it->session->disposed()) return;
    const bool on = it->session->hideSensitive();
    it->sentOn = on;
    const bool personal = appdata::DevicePrefs::shared().hidePersonal;
    std::vector<wire::KnownSecret> secrets = known(*it);

    // A fast hash is enough: the fingerprint stays in memory and only tells whether to send.
    size_t hash = qHashMulti(0, on, personal);
    for (const auto &item : _data.sensitiveRules) hash = qHashMulti(hash, item->rule);
    for (const auto &secret : secrets) {
        hash = qHashBits(secret.label.data(), secret.label.size(), hash);
        hash = qHashBits(secret.value.data(), secret.value.size(), hash ^ 0x9e3779b97f4a7c15ull);
    }
    const QByteArray fingerprint = QByteArray::number(qulonglong(hash), 16);
    if (!force && fingerprint == it->fingerprint) return;
    it->fingerprint = fingerprint;
    std::vector<std::string> rules;
    for (const auto &item : _data.sensitiveRules) rules.push_back(item->rule.toStdString());
    ++_sent;
    try {
        core::sensitive::terminalSetSensitive(id, on, personal, secrets, rules);
    } catch (const std::exception &e) {
        qWarning() << "Hide Sensitive Data not applied" << e.what();
    }
}

void HideSensitive::applyAll(bool force)
{
    const auto ids = _armed.keys();
    for (const uint64_t id : ids) apply(id, force);
}

} // namespace sensitive
