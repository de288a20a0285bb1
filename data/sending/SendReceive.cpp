#include "data/sending/SendPackage.h"

#include "data/vault/AppData.h"
#include "data/vault/OsChoice.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace sending {

using vault::Json;
using vault::JsonFields;
using vault::JsonReadError;

namespace {

// One value under a key the reader knows, as the text gave it: its type and what the readers
// below take of it. A key given twice keeps its last value, as nlohmann's tree does.
struct Field {
    enum Kind : std::uint8_t { absent, null, boolean, integer, real, text, list, map };
    Kind kind = absent;
    bool flag = false;    // the boolean; for a list, whether every entry is a text
    long long number = 0; // a whole number (an unsigned one beyond the signed range wraps, as get does)
    QString string;
    QStringList texts; // a list's texts, in order
};

[[noreturn]] void wrongType(const char *key, const char *expected)
{
    throw JsonReadError(std::string("\"") + key + "\" is not " + expected);
}

bool unset(const Field &f) { return f.kind == Field::absent || f.kind == Field::null; }

// The vault's reading rules: a missing key or null is no value, any other wrong type throws.
std::optional<QString> optText(const Field &f, const char *key)
{
    if (unset(f)) return std::nullopt;
    if (f.kind != Field::text) wrongType(key, "a text");
    return f.string;
}

std::optional<int> optWhole(const Field &f, const char *key)
{
    if (unset(f)) return std::nullopt;
    if (f.kind != Field::integer) wrongType(key, "a whole number");
    return int(f.number);
}

std::optional<bool> optFlag(const Field &f, const char *key)
{
    if (unset(f)) return std::nullopt;
    if (f.kind != Field::boolean) wrongType(key, "a boolean");
    return f.flag;
}

std::optional<QStringList> optTexts(const Field &f, const char *key)
{
    if (unset(f)) return std::nullopt;
    if (f.kind != Field::list) wrongType(key, "a list");
    if (!f.flag) wrongType(key, "a list of texts");
    return f.texts;
}

const Field *listOf(const Field &f, const char *key)
{
    if (unset(f)) return nullptr;
    if (f.kind != Field::list) wrongType(key, "a list");
    return &f;
}

// A port of a forwarding rule: a whole number from 0 to 65535.
std::optional<int> portOf(const Field &f, const char *key)
{
    if (unset(f)) return std::nullopt;
    if (f.kind != Field::integer) wrongType(key, "a whole number");
    if (f.number < 0 || f.number > 65535) wrongType(key, "a port");
    return int(f.number);
}

// Tolerant readers: any other type counts as no value.
std::optional<QString> looseText(const Field &f)
{
    return f.kind == Field::text ? std::optional<QString>(f.string) : std::nullopt;
}

bool isTrue(const Field &f) { return f.kind == Field::boolean && f.flag; }

bool setsText(const Field &f) { return f.kind == Field::text && !f.string.trimmed().isEmpty(); }

// The keys of each object the reader knows, each at its index in its record.
template<size_t N> using Keys = std::array<std::string_view, N>;

enum ProxyKey { pKind, pHost, pPort, pUsername, pPassword, pRemoteDns };
constexpr Keys<6> proxyKeys{"kind", "host", "port", "username", "password", "remoteDns"};

enum SerialKey { sBaud, sDataBits, sParity, sStopBits, sFlow, sLineEnding, sLocalEcho };
constexpr Keys<7> serialKeys{"baud_rate",    "data_bits",   "parity",    "stop_bits",
                             "flow_control", "line_ending", "local_echo"};

enum SettingsKey {
    kPort,
    kIdentity,
    kAgentForwarding,
    kAgentAllKeys,
    kAgentConfirm,
    kProxy,
    kStartupSnippet,
    kChain,
    kTheme,
    kCharset,
    kEnv,
    kKeepalive,
    kUseMosh,
    kMoshCommand,
    kMoshPredict,
    kTermType,
    kKex,
    kCodeAgent,
    kCodeAgentDir,
    kAutoCommands
};
constexpr Keys<20> settingsKeys{"port",
                                "identityId",
                                "agentForwarding",
                                "agentAllKeys",
                                "agentConfirm",
                                "proxy",
                                "startupSnippetId",
                                "chainHostIds",
                                "themeName",
                                "charset",
                                "env",
                                "keepaliveSecs",
                                "useMosh",
                                "moshCommand",
                                "moshPredict",
                                "termType",
                                "kex",
                                "codeAgent",
                                "codeAgentDir",
                                "autoCommands"};

// Every list's items share one table; a key of another list's items is kept and left unused.
enum ItemKey {
    iId,
    iAddress,
    iLabel,
    iGroupId,
    iTags,
    iBackspace,
    iSsh,
    iLastConnected,
    iProtocol,
    iTelnetPort,
    iSerial,
    iOsChoice,
    iEnvironment,
    iRootPassword,
    iParentId,
    iUsername,
    iPassword,
    iKeyId,
    iIsVisible,
    iPrivateKey,
    iPublicKey,
    iPassphrase,
    iCertificate,
    iScript,
    iTargetIds,
    iKind,
    iHostId,
    iBindAddress,
    iBindPort,
    iDestAddress,
    iDestPort
};
constexpr Keys<31> itemKeys{"id",          "address",       "label",     "groupId",     "tags",        "backspaceCtrlH",
                            "ssh",         "lastConnected", "protocol",  "telnetPort",  "serial",      "osChoice",
                            "environment", "rootPassword",  "parentId",  "username",    "password",    "keyId",
                            "isVisible",   "privateKey",    "publicKey", "passphrase",  "certificate", "script",
                            "targetIds",   "kind",          "hostId",    "bindAddress", "bindPort",    "destAddress",
                            "destPort"};

enum RootKey { rVersion, rSecrets, rHosts, rGroups, rIdentities, rKeys, rSnippets, rPortRules };
constexpr Keys<8> rootKeys{"v", "secrets", "hosts", "groups", "identities", "keys", "snippets", "portRules"};
constexpr int firstList = rHosts;
constexpr int listCount = 6;

template<size_t N> int indexOf(const Keys<N> &keys, std::string_view key)
{
    for (size_t i = 0; i < N; ++i)
        if (keys[i] == key) return int(i);
    return -1;
}

struct ProxyRecord {
    std::array<Field, proxyKeys.size()> f;
};

struct SerialRecord {
    std::array<Field, serialKeys.size()> f;
};

struct SettingsRecord {
    std::array<Field, settingsKeys.size()> f;
    std::unique_ptr<ProxyRecord> proxy;         // when "proxy" is a map
    std::vector<std::pair<QString, Field>> env; // when "env" is a map: names where they first stood
};

struct ItemRecord {
    std::array<Field, itemKeys.size()> f;
    std::unique_ptr<SettingsRecord> ssh; // when "ssh" is a map
    std::unique_ptr<SerialRecord> serial;
};

} // namespace

// A package as read: the values under the keys the app reads, item by item.
struct PackageRecords {
    std::array<Field, rootKeys.size()> f;
    std::array<std::vector<ItemRecord>, listCount> lists; // the entries that are maps, when the key holds a list

    const std::vector<ItemRecord> &list(RootKey key) const { return lists[size_t(key - firstList)]; }
};

namespace {

// Reads the text straight into records, checking the caps as it goes: no tree of the whole
// package is made (that was most of the time a large package took to open).
class RecordReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit RecordReader(PackageRecords &records) : _records(records) { }

    bool readObject() const { return _readRoot; }

    bool null() override
    {
        return scalar([](Field &f) { f.kind = Field::null; });
    }
    bool boolean(bool value) override
    {
        return scalar([&](Field &f) {
            f.kind = Field::boolean;
            f.flag = value;
        });
    }
    bool number_integer(number_integer_t value) override { return whole((long long)value); }
    bool number_unsigned(number_unsigned_t value) override { return whole((long long)value); }
    bool number_float(number_float_t, const string_t &) override
    {
        return scalar([](Field &f) { f.kind = Field::real; });
    }
    bool string(string_t &value) override
    {
        if (_levels.empty() || !enter()) return false;
        const bool wanted = _pending || (!_levels.empty() && _levels.back().frame == Frame::texts);
        if (!wanted) {
            if (qsizetype(value.size()) > ReceivedPackage::maxTextChars &&
                QString::fromStdString(value).size() > ReceivedPackage::maxTextChars)
                return false;
            return true;
        }
        QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
        if (text.size() > ReceivedPackage::maxTextChars) return false;
        if (Field *f = take()) {
            f->kind = Field::text;
            f->string = std::move(text);
        } else {
            _levels.back().field->texts << std::move(text);
        }
        return true;
    }
    bool binary(binary_t &) override { return false; }

    bool start_object(std::size_t) override
    {
        if (_levels.empty()) {
            if (_readRoot) return false;
            _readRoot = true;
            return push(Frame::root, false);
        }
        if (!enter()) return false;
        Level &at = _levels.back();
        if (Field *f = take()) {
            f->kind = Field::map;
            switch (_expect) {
            case Expect::settings:
                _item->ssh = std::make_unique<SettingsRecord>();
                _settings = _item->ssh.get();
                return push(Frame::settings, false);
            case Expect::serial:
                _item->serial = std::make_unique<SerialRecord>();
                _serial = _item->serial.get();
                return push(Frame::serial, false);
            case Expect::proxy:
                _settings->proxy = std::make_unique<ProxyRecord>();
                _proxy = _settings->proxy.get();
                return push(Frame::proxy, false);
            case Expect::env:
                _settings->env.clear();
                return push(Frame::env, false);
            default:
                return push(Frame::skip, false);
            }
        }
        if (at.frame == Frame::texts) at.field->flag = false;
        if (at.frame == Frame::items) {
            at.items->emplace_back();
            _item = &at.items->back();
            return push(Frame::item, false);
        }
        return push(Frame::skip, false);
    }

    bool start_array(std::size_t) override
    {
        if (_levels.empty()) return false;
        if (!enter()) return false;
        Level &at = _levels.back();
        if (Field *f = take()) {
            f->kind = Field::list;
            f->flag = true;
            if (_expect == Expect::items) {
                _records.lists[size_t(_listIndex)].clear();
                return push(Frame::items, true, nullptr, &_records.lists[size_t(_listIndex)]);
            }
            if (_expect == Expect::texts) return push(Frame::texts, true, f);
            return push(Frame::skip, true);
        }
        if (at.frame == Frame::texts) at.field->flag = false;
        return push(Frame::skip, true);
    }

    bool key(string_t &name) override
    {
        if (qsizetype(name.size()) > ReceivedPackage::maxTextChars) return false;
        Level &at = _levels.back();
        if (++at.count > ReceivedPackage::maxEntries) return false;
        _pending = nullptr;
        _expect = Expect::value;
        switch (at.frame) {
        case Frame::root: {
            const int i = indexOf(rootKeys, name);
            if (i < 0) return true;
            _pending = &_records.f[size_t(i)];
            if (i >= firstList) {
                _expect = Expect::items;
                _listIndex = i - firstList;
                _records.lists[size_t(_listIndex)].clear();
            }
            break;
        }
        case Frame::item: {
            const int i = indexOf(itemKeys, name);
            if (i < 0) return true;
            _pending = &_item->f[size_t(i)];
            if (i == iSsh) {
                _item->ssh.reset();
                _expect = Expect::settings;
            } else if (i == iSerial) {
                _item->serial.reset();
                _expect = Expect::serial;
            } else if (i == iTags || i == iTargetIds) {
                _expect = Expect::texts;
            }
            break;
        }
        case Frame::settings: {
            const int i = indexOf(settingsKeys, name);
            if (i < 0) return true;
            _pending = &_settings->f[size_t(i)];
            if (i == kProxy) {
                _settings->proxy.reset();
                _expect = Expect::proxy;
            } else if (i == kEnv) {
                _settings->env.clear();
                _expect = Expect::env;
            } else if (i == kChain) {
                _expect = Expect::texts;
            }
            break;
        }
        case Frame::proxy: {
            const int i = indexOf(proxyKeys, name);
            if (i >= 0) _pending = &_proxy->f[size_t(i)];
            break;
        }
        case Frame::serial: {
            const int i = indexOf(serialKeys, name);
            if (i >= 0) _pending = &_serial->f[size_t(i)];
            break;
        }
        case Frame::env: {
            const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
            auto &env = _settings->env;
            auto same = std::find_if(env.begin(), env.end(), [&](const auto &entry) { return entry.first == text; });
            if (same == env.end()) {
                env.emplace_back(text, Field());
                same = env.end() - 1;
            }
            _pending = &same->second;
            break;
        }
        default:
            break;
        }
        if (_pending) *_pending = Field();
        return true;
    }

    bool end_object() override { return pop(); }
    bool end_array() override { return pop(); }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    enum class Frame : std::uint8_t { root, items, item, settings, proxy, serial, env, texts, skip };
    enum class Expect : std::uint8_t { value, items, settings, serial, proxy, env, texts };

    struct Level {
        Frame frame;
        bool array;
        size_t count = 0;
        Field *field = nullptr;                   // texts: the list's field
        std::vector<ItemRecord> *items = nullptr; // items: the list
    };

    // A value starts: within the depth cap, and one more entry of the list it stands in.
    bool enter()
    {
        if (int(_levels.size()) > ReceivedPackage::maxDepth) return false;
        Level &at = _levels.back();
        if (at.array && ++at.count > ReceivedPackage::maxEntries) return false;
        return true;
    }

    Field *take()
    {
        Field *f = _pending;
        _pending = nullptr;
        return f;
    }

    template<class Set> bool scalar(Set set)
    {
        if (_levels.empty() || !enter()) return false;
        if (Field *f = take()) set(*f);
        else if (_levels.back().frame == Frame::texts) _levels.back().field->flag = false;
        return true;
    }

    bool whole(long long value)
    {
        return scalar([&](Field &f) {
            f.kind = Field::integer;
            f.number = value;
        });
    }

    bool push(Frame frame, bool array, Field *field = nullptr, std::vector<ItemRecord> *items = nullptr)
    {
        _levels.push_back({frame, array, 0, field, items});
        _pending = nullptr;
        return true;
    }

    // The records a frame writes to stay current when it ends: a settings frame is only left for
    // its item's next key, a proxy or environment for its settings' next key.
    bool pop()
    {
        _levels.pop_back();
        _pending = nullptr;
        return true;
    }

    PackageRecords &_records;
    std::vector<Level> _levels;
    Field *_pending = nullptr;
    Expect _expect = Expect::value;
    int _listIndex = 0;
    ItemRecord *_item = nullptr;
    SettingsRecord *_settings = nullptr;
    ProxyRecord *_proxy = nullptr;
    SerialRecord *_serial = nullptr;
    bool _readRoot = false;
};

class Relinker final {
public:
    void add(const ItemRecord &item)
    {
        if (const auto id = looseText(item.f[iId])) _ids.insert(*id, vault::Models::newId());
    }
    std::optional<QString> operator()(const std::optional<QString> &old) const
    {
        if (!old) return std::nullopt;
        const auto it = _ids.constFind(*old);
        if (it == _ids.constEnd()) return std::nullopt;
        return *it;
    }
    QString fresh(const ItemRecord &item) const
    {
        return (*this)(looseText(item.f[iId])).value_or(vault::Models::newId());
    }
    QStringList list(const Field *entries) const
    {
        QStringList out;
        if (!entries) return out;
        for (const QString &entry : entries->texts)
            if (const auto id = (*this)(entry)) out << *id;
        return out;
    }

private:
    QHash<QString, QString> _ids;
};

std::optional<vault::ProxySetting> proxyOf(const SettingsRecord &ssh)
{
    const Field &field = ssh.f[kProxy];
    if (unset(field)) return std::nullopt;
    if (!ssh.proxy) throw JsonReadError("a proxy is not a map");
    const auto &f = ssh.proxy->f;
    vault::ProxySetting proxy;
    const auto kindName = optText(f[pKind], "kind");
    proxy.kind = kindName ? vault::enumByName<vault::ProxyKind>(*kindName).value_or(vault::ProxyKind::none)
                          : vault::ProxyKind::none;
    proxy.host = optText(f[pHost], "host").value_or(QString());
    proxy.port = optWhole(f[pPort], "port");
    proxy.username = optText(f[pUsername], "username").value_or(QString());
    proxy.password = optText(f[pPassword], "password");
    proxy.remoteDns = optFlag(f[pRemoteDns], "remoteDns").value_or(true);
    return proxy;
}

// The received settings with references relinked and what a stranger could make this device
// run or expose turned off. References of another type count as absent.
void readSettings(vault::SshSettings &settings, const SettingsRecord &ssh, const Relinker &relink)
{
    const auto &f = ssh.f;
    settings.port = optWhole(f[kPort], "port");
    settings.keepaliveSecs = optWhole(f[kKeepalive], "keepaliveSecs");
    settings.agentForwarding = optFlag(f[kAgentForwarding], "agentForwarding");
    settings.agentAllKeys = optFlag(f[kAgentAllKeys], "agentAllKeys");
    settings.agentConfirm = optFlag(f[kAgentConfirm], "agentConfirm");
    settings.useMosh = optFlag(f[kUseMosh], "useMosh");
    settings.autoCommands = optFlag(f[kAutoCommands], "autoCommands");
    settings.themeName = optText(f[kTheme], "themeName");
    settings.charset = optText(f[kCharset], "charset");
    settings.moshCommand = optText(f[kMoshCommand], "moshCommand");
    settings.moshPredict = optText(f[kMoshPredict], "moshPredict");
    settings.termType = optText(f[kTermType], "termType");
    settings.kex = optText(f[kKex], "kex");
    settings.codeAgent = optText(f[kCodeAgent], "codeAgent");
    settings.codeAgentDir = optText(f[kCodeAgentDir], "codeAgentDir");
    if (const Field *chain = listOf(f[kChain], "chainHostIds")) settings.chainHostIds = relink.list(chain);
    const Field &env = f[kEnv];
    if (!unset(env)) {
        if (env.kind != Field::map) throw JsonReadError("\"env\" is not a map");
        vault::EnvVars vars;
        for (const auto &[name, value] : ssh.env) {
            if (value.kind != Field::text) throw JsonReadError("\"env\" holds a value that is not a text");
            vars.set(name, value.string);
        }
        settings.env = vars;
    }
    settings.proxy = proxyOf(ssh);
    settings.identityId = relink(looseText(f[kIdentity]));
}

// The received settings with references relinked and what a stranger could make this device
// run or expose turned off.
vault::SshSettings settingsOf(const ItemRecord &item, const Relinker &relink)
{
    vault::SshSettings settings;
    if (!unset(item.f[iSsh])) {
        if (!item.ssh) throw JsonReadError("\"ssh\" is not a map");
        readSettings(settings, *item.ssh, relink);
    }
    if (settings.agentForwarding) settings.agentForwarding = false;
    if (settings.agentAllKeys) settings.agentAllKeys = false;
    settings.autoCommands = false;
    settings.codeAgent.reset();
    settings.codeAgentDir.reset();
    settings.moshCommand.reset();
    return settings;
}

vault::SerialConfig serialOf(const ItemRecord &item)
{
    vault::SerialConfig config;
    if (unset(item.f[iSerial])) return config;
    if (!item.serial) throw JsonReadError("serial settings are not a map");
    const auto &f = item.serial->f;
    config.baudRate = optWhole(f[sBaud], "baud_rate").value_or(9600);
    config.dataBits = std::clamp(optWhole(f[sDataBits], "data_bits").value_or(8), 5, 8);
    const auto name = [&](SerialKey key) { return looseText(f[key]).value_or(QString()); };
    config.parity = vault::enumByName<vault::SerialParity>(name(sParity)).value_or(vault::SerialParity::none);
    config.flowControl = vault::enumByName<vault::SerialFlow>(name(sFlow)).value_or(vault::SerialFlow::none);
    config.lineEnding =
        vault::enumByName<vault::SerialLineEnding>(name(sLineEnding)).value_or(vault::SerialLineEnding::cr);
    config.stopBits = f[sStopBits].kind == Field::integer && f[sStopBits].number == 2 ? 2 : 1;
    config.localEcho = isTrue(f[sLocalEcho]);
    return config;
}

} // namespace

std::optional<ReceivedPackage> ReceivedPackage::parse(const QString &text) { return parse(text.toStdString()); }

std::optional<ReceivedPackage> ReceivedPackage::parse(const std::string &utf8)
{
    if (qsizetype(utf8.size()) > maxPackageBytes) return std::nullopt;
    auto records = std::make_shared<PackageRecords>();
    RecordReader reader(*records);
    if (!nlohmann::json::sax_parse(utf8, &reader) || !reader.readObject()) return std::nullopt;
    const Field &version = records->f[rVersion];
    if (version.kind != Field::integer || version.number >= 2) return std::nullopt;
    ReceivedPackage package;
    package._records = std::move(records);
    return package;
}

int ReceivedPackage::servers() const { return int(_records->list(rHosts).size()); }

bool ReceivedPackage::secrets() const { return isTrue(_records->f[rSecrets]); }

std::vector<TurnedOff> ReceivedPackage::turnedOff() const
{
    QSet<int> found;
    auto look = [&](const ItemRecord &item, bool host) {
        if (!item.ssh) return;
        const auto &f = item.ssh->f;
        if (isTrue(f[kAgentForwarding]) || isTrue(f[kAgentAllKeys])) found.insert(int(TurnedOff::agentForwarding));
        if (host && (f[kAutoCommands].kind != Field::boolean || f[kAutoCommands].flag))
            found.insert(int(TurnedOff::signInCommands));
        if (setsText(f[kStartupSnippet])) found.insert(int(TurnedOff::startupSnippet));
        if (setsText(f[kCodeAgent])) found.insert(int(TurnedOff::codeAgent));
        if (setsText(f[kMoshCommand])) found.insert(int(TurnedOff::moshCommand));
    };
    for (const ItemRecord &host : _records->list(rHosts)) look(host, true);
    for (const ItemRecord &group : _records->list(rGroups)) look(group, false);
    for (const ItemRecord &rule : _records->list(rPortRules)) {
        if (looseText(rule.f[iKind]) == QStringLiteral("remote")) {
            found.insert(int(TurnedOff::remoteForwards));
            continue;
        }
        const auto bind = looseText(rule.f[iBindAddress]);
        if (bind && *bind != QStringLiteral("127.0.0.1")) found.insert(int(TurnedOff::bindsHeld));
    }
    std::vector<TurnedOff> out;
    for (int kind = int(TurnedOff::agentForwarding); kind <= int(TurnedOff::remoteForwards); ++kind)
        if (found.contains(kind)) out.push_back(TurnedOff(kind));
    return out;
}

std::vector<std::shared_ptr<vault::Host>> applyReceived(vault::AppData &data, const ReceivedPackage &package,
                                                        const std::optional<QString> &groupId,
                                                        const std::optional<QString> &vaultId)
{
    const PackageRecords &records = *package._records;
    for (int key = firstList; key < firstList + listCount; ++key)
        listOf(records.f[size_t(key)], rootKeys[size_t(key)].data());

    Relinker relink;
    for (const RootKey key : {rHosts, rGroups, rIdentities, rKeys, rSnippets})
        for (const ItemRecord &item : records.list(key)) relink.add(item);

    vault::ItemList<vault::SshKey> keys;
    for (const ItemRecord &item : records.list(rKeys)) {
        auto key = std::make_shared<vault::SshKey>();
        key->id = relink.fresh(item);
        key->vaultId = vaultId;
        key->label = optText(item.f[iLabel], "label").value_or(QString());
        key->privateKey = optText(item.f[iPrivateKey], "privateKey").value_or(QString());
        key->publicKey = optText(item.f[iPublicKey], "publicKey").value_or(QString());
        key->passphrase = optText(item.f[iPassphrase], "passphrase");
        key->certificate = optText(item.f[iCertificate], "certificate");
        keys.push_back(std::move(key));
    }
    vault::ItemList<vault::Identity> identities;
    for (const ItemRecord &item : records.list(rIdentities)) {
        auto identity = std::make_shared<vault::Identity>();
        identity->id = relink.fresh(item);
        identity->vaultId = vaultId;
        identity->label = optText(item.f[iLabel], "label").value_or(QString());
        identity->username = optText(item.f[iUsername], "username").value_or(QString());
        identity->password = optText(item.f[iPassword], "password");
        identity->keyId = relink(looseText(item.f[iKeyId]));
        identity->isVisible = isTrue(item.f[iIsVisible]);
        identities.push_back(std::move(identity));
    }
    vault::ItemList<vault::Snippet> snippets;
    for (const ItemRecord &item : records.list(rSnippets)) {
        auto snippet = std::make_shared<vault::Snippet>();
        snippet->id = relink.fresh(item);
        snippet->vaultId = vaultId;
        snippet->label = optText(item.f[iLabel], "label").value_or(QString());
        snippet->script = optText(item.f[iScript], "script").value_or(QString());
        snippet->targetIds = relink.list(listOf(item.f[iTargetIds], "targetIds"));
        snippets.push_back(std::move(snippet));
    }
    vault::ItemList<vault::HostGroup> groups;
    for (const ItemRecord &item : records.list(rGroups)) {
        auto group = std::make_shared<vault::HostGroup>();
        group->id = relink.fresh(item);
        group->vaultId = vaultId;
        group->label = optText(item.f[iLabel], "label").value_or(QString());
        const auto parent = relink(looseText(item.f[iParentId]));
        group->parentId = parent ? parent : groupId;
        group->environment = optText(item.f[iEnvironment], "environment");
        group->ssh = settingsOf(item, relink);
        groups.push_back(std::move(group));
    }
    std::vector<std::shared_ptr<vault::Host>> hosts;
    const QDateTime now = QDateTime::currentDateTime();
    for (const ItemRecord &item : records.list(rHosts)) {
        const auto &f = item.f;
        auto host = std::make_shared<vault::Host>(relink.fresh(item));
        host->vaultId = vaultId;
        host->address = optText(f[iAddress], "address").value_or(QString());
        host->label = optText(f[iLabel], "label").value_or(QString());
        optText(f[iGroupId], "groupId");
        host->tags = optTexts(f[iTags], "tags").value_or(QStringList());
        host->backspaceCtrlH = optFlag(f[iBackspace], "backspaceCtrlH").value_or(false);
        optText(f[iLastConnected], "lastConnected"); // not kept, but of the vault's type
        const auto protocol = looseText(f[iProtocol]);
        host->protocol = protocol ? vault::enumByName<vault::HostProtocol>(*protocol).value_or(vault::HostProtocol::ssh)
                                  : vault::HostProtocol::ssh;
        host->telnetPort = optWhole(f[iTelnetPort], "telnetPort");
        host->serial = serialOf(item);
        if (const auto choice = vault::OsChoice::byId(looseText(f[iOsChoice]))) host->osChoice = choice->id;
        const auto group = relink(looseText(f[iGroupId]));
        host->groupId = group ? group : groupId;
        host->environment = optText(f[iEnvironment], "environment");
        host->rootPassword = optText(f[iRootPassword], "rootPassword");
        host->ssh = settingsOf(item, relink);
        host->createdAt = now;
        hosts.push_back(std::move(host));
    }
    vault::ItemList<vault::PortRule> rules;
    for (const ItemRecord &item : records.list(rPortRules)) {
        const auto &f = item.f;
        const auto host = relink(looseText(f[iHostId]));
        const auto kindName = looseText(f[iKind]);
        const auto kind = kindName ? vault::enumByName<vault::ForwardKind>(*kindName) : std::nullopt;
        // A remote forward opens a port on the server into this device's network: not from a stranger.
        if (kind == vault::ForwardKind::remote) continue;
        auto rule = std::make_shared<vault::PortRule>();
        rule->vaultId = vaultId;
        rule->kind = kind.value_or(vault::ForwardKind::local);
        rule->label = optText(f[iLabel], "label").value_or(QString());
        optText(f[iBindAddress], "bindAddress");
        rule->bindAddress = QStringLiteral("127.0.0.1");
        rule->bindPort = portOf(f[iBindPort], "bindPort").value_or(0);
        rule->destAddress = optText(f[iDestAddress], "destAddress").value_or(QString());
        rule->destPort = portOf(f[iDestPort], "destPort").value_or(0);
        if (!host) continue;
        rule->hostId = host;
        rules.push_back(std::move(rule));
    }

    for (auto &key : keys) data.keys.push_back(std::move(key));
    for (auto &identity : identities) data.identities.push_back(std::move(identity));
    for (auto &snippet : snippets) data.snippets.push_back(std::move(snippet));
    for (auto &group : groups) data.groups.push_back(std::move(group));
    for (const auto &host : hosts) data.hosts.push_back(host);
    for (auto &rule : rules) data.portRules.push_back(std::move(rule));
    data.changed();
    return hosts;
}

std::optional<SendNote> SendNote::parse(const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    const Json object = Json::parse(text->toStdString(), nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    SendNote note;
    note.move = JsonFields::isTrue(object, "move");
    const std::pair<const char *, QStringList *> lists[] = {{"hosts", &note.hosts},           {"groups", &note.groups},
                                                            {"identities", &note.identities}, {"keys", &note.keys},
                                                            {"snippets", &note.snippets},     {"labels", &note.labels}};
    for (const auto &[key, target] : lists) {
        const Json *value = JsonFields::find(object, key);
        if (!value || value->is_null()) continue;
        if (!value->is_array()) return std::nullopt;
        for (const Json &entry : *value)
            if (entry.is_string()) *target << JsonFields::fromJsonText(entry);
    }
    return note;
}

QString SendNote::toJson() const
{
    Json object = Json::object();
    object["v"] = 1;
    object["move"] = move;
    object["hosts"] = JsonFields::textList(hosts);
    object["groups"] = JsonFields::textList(groups);
    object["identities"] = JsonFields::textList(identities);
    object["keys"] = JsonFields::textList(keys);
    object["snippets"] = JsonFields::textList(snippets);
    object["labels"] = JsonFields::textList(labels);
    return QString::fromStdString(object.dump());
}

void finishMove(vault::AppData &data, const SendNote &note, const IdOf &idOf)
{
    const QSet<QString> hostIds(note.hosts.begin(), note.hosts.end());
    const QSet<QString> groupIds(note.groups.begin(), note.groups.end());
    vault::ItemList<vault::Host> hosts;
    for (const auto &host : data.hosts)
        if (hostIds.contains(idOf(host->id))) hosts.push_back(host);
    for (const auto &host : hosts) data.trash(host);
    vault::ItemList<vault::HostGroup> groups;
    for (const auto &group : data.groups)
        if (groupIds.contains(idOf(group->id))) groups.push_back(group);
    for (const auto &group : groups) data.trash(group);
}

} // namespace sending
