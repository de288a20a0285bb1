#include "data/keys/SshAgentPrefs.h"

#include "data/AppFolders.h"
#include "data/keys/ZelvAgentRulesStore.h"

#include "core_api/modules/SshAgent.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QPointer>

#include <stdexcept>

namespace keys {

using Json = nlohmann::ordered_json;

SshAgentPrefs::SshAgentPrefs(std::unique_ptr<ZelvAgentRulesStore> store, QObject *parent)
    : QObject(parent), _store(store ? std::move(store) : std::make_unique<ZelvAgentRulesStore>())
{ }

SshAgentPrefs::~SshAgentPrefs() = default;

QString SshAgentPrefs::file() { return appdata::AppFolders::applicationSupport() + QStringLiteral("/ssh-agent.json"); }

KeyAgentChoice SshAgentPrefs::choiceFor(const QString &keyId) const
{
    for (const auto &[id, choice] : keys)
        if (id == keyId) return choice;
    return KeyAgentChoice::byDefault(askByDefault);
}

void SshAgentPrefs::change(const std::function<void(SshAgentPrefs &)> &update)
{
    update(*this);
    Q_EMIT changed();
    save();
}

QCoro::Task<void> SshAgentPrefs::save()
{
    if (_saving) {
        _saveAgain = true;
        co_return;
    }
    _saving = true;
    QPointer<SshAgentPrefs> self(this);
    do {
        _saveAgain = false;
        try {
            const std::string path = file().toStdString();
            const std::string text = toJson().dump();
            co_await core::ssh_agent::sshAgentRulesSave(path, text);
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("SSH agent choices not saved: ") + QString::fromUtf8(error.what());
        }
        if (!self) co_return;
    } while (_saveAgain);
    _saving = false;
}

QCoro::Task<void> SshAgentPrefs::load()
{
    if (_loaded) co_return;
    _loaded = true;
    QPointer<SshAgentPrefs> self(this);
    try {
        const QString path = file();
        const std::pair<std::optional<QString>, QString> stored = co_await _store->load(path);
        if (!self) co_return;
        if (stored.second == QStringLiteral("tampered")) {
            markTampered();
        } else if (stored.first) {
            const Json map = Json::parse(stored.first->toStdString());
            if (!map.is_object()) throw std::runtime_error("the saved choices are not a JSON object");
            apply(map);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("SSH agent choices not read: ") + QString::fromUtf8(error.what());
    }
    if (self) Q_EMIT changed();
}

void SshAgentPrefs::markTampered()
{
    tampered = true;
    askByDefault = true;
    agentOn = false;
    rememberInTerminals = false;
    keys.clear();
    always.clear();
}

Json SshAgentPrefs::toJson() const
{
    Json out = Json::object();
    out["agentOn"] = agentOn;
    if (askByDefault) out["askByDefault"] = true;
    if (rememberInTerminals) out["rememberInTerminals"] = true;
    Json keyMap = Json::object();
    for (const auto &[id, choice] : keys) keyMap[id.toStdString()] = choice.toJson();
    out["keys"] = std::move(keyMap);
    Json rules = Json::array();
    for (const AlwaysAllowed &rule : always) rules.push_back(rule.toJson());
    out["always"] = std::move(rules);
    return out;
}

namespace {

bool isTrue(const Json &map, const char *name)
{
    const auto it = map.find(name);
    return it != map.end() && it->is_boolean() && it->get<bool>();
}

bool isText(const Json &map, const char *name)
{
    const auto it = map.find(name);
    return it != map.end() && it->is_string();
}

QString textOf(const Json &map, const char *name) { return QString::fromStdString(map.at(name).get<std::string>()); }

} // namespace

void SshAgentPrefs::apply(const Json &map)
{
    agentOn = isTrue(map, "agentOn");
    askByDefault = isTrue(map, "askByDefault");
    rememberInTerminals = isTrue(map, "rememberInTerminals");

    keys.clear();
    if (const auto member = map.find("keys"); member != map.end()) {
        if (!member->is_object()) throw std::runtime_error("\"keys\" is not an object");
        std::vector<std::pair<QString, KeyAgentChoice>> read;
        for (auto entry = member->begin(); entry != member->end(); ++entry)
            read.emplace_back(QString::fromStdString(entry.key()), KeyAgentChoice::fromJson(entry.value()));
        keys = std::move(read);
    }

    always.clear();
    if (const auto member = map.find("always"); member != map.end()) {
        if (!member->is_array()) throw std::runtime_error("\"always\" is not a list");
        QList<AlwaysAllowed> read;
        for (const Json &rule : *member) {
            if (!rule.is_object() || !isText(rule, "keyId") || !isText(rule, "appId") || !isText(rule, "scope"))
                continue;
            const QString scope = textOf(rule, "scope");
            if (scope.isEmpty()) continue;
            const QString appId = textOf(rule, "appId");
            QString appName = appId;
            if (const auto name = rule.find("appName"); name != rule.end()) {
                if (!name->is_string()) throw std::runtime_error("a rule's \"appName\" is not a text");
                appName = QString::fromStdString(name->get<std::string>());
            }
            read.append(AlwaysAllowed{textOf(rule, "keyId"), appId, appName, scope});
        }
        always = std::move(read);
    }
}

} // namespace keys
