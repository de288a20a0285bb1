#include "data/sending/SendPackage.h"
#include "data/vault/AppData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

using namespace sending;
using vault::Json;

namespace {

// A small vault: production group "Prod" with subgroup "Db" (two levels), a jump chain
// web -> bastion -> edge, logins with and without a key, a device-only key, a port rule.
struct World {
    vault::AppData data;
    std::shared_ptr<vault::HostGroup> prod, db, other;
    std::shared_ptr<vault::Host> web, bastion, edge, dbHost, lone;
    std::shared_ptr<vault::Identity> login, hidden;
    std::shared_ptr<vault::SshKey> key, deviceKey;
    std::shared_ptr<vault::Snippet> startup;

    World()
    {
        key = add(data.keys, [](vault::SshKey &k) {
            k.label = "deploy";
            k.privateKey = "PRIVATE";
            k.publicKey = "ssh-ed25519 AAAA";
            k.passphrase = "pp";
        });
        deviceKey = add(data.keys, [](vault::SshKey &k) {
            k.label = "here only";
            k.privateKey = "LOCAL";
            k.deviceOnly = true;
        });
        login = add(data.identities, [this](vault::Identity &i) {
            i.label = "ops";
            i.username = "ops";
            i.password = "secret";
            i.keyId = key->id;
            i.isVisible = true;
        });
        hidden = add(data.identities, [this](vault::Identity &i) {
            i.username = "root";
            i.keyId = deviceKey->id;
        });
        startup = add(data.snippets, [](vault::Snippet &s) {
            s.label = "hello";
            s.script = "uptime";
        });
        prod = add(data.groups, [this](vault::HostGroup &g) {
            g.label = "Prod";
            g.environment = "production";
            g.ssh.port = 2222;
            g.ssh.identityId = login->id;
            g.ssh.agentForwarding = true;
        });
        db = add(data.groups, [this](vault::HostGroup &g) {
            g.label = "Db";
            g.parentId = prod->id;
        });
        other = add(data.groups, [](vault::HostGroup &g) { g.label = "Other"; });
        edge = add(data.hosts, [this](vault::Host &h) {
            h.label = "edge";
            h.address = "edge.example";
            h.groupId = other->id;
            h.ssh.identityId = hidden->id;
        });
        bastion = add(data.hosts, [this](vault::Host &h) {
            h.label = "bastion";
            h.address = "bastion.example";
            h.ssh.chainHostIds = QStringList{edge->id, "missing"};
        });
        web = add(data.hosts, [this](vault::Host &h) {
            h.label = "web";
            h.address = "web.example";
            h.groupId = prod->id;
            h.rootPassword = "rootpw";
            h.ssh.chainHostIds = QStringList{bastion->id};
            h.ssh.startupSnippetId = startup->id;
            vault::ProxySetting proxy;
            proxy.kind = vault::ProxyKind::socks5;
            proxy.host = "proxy.example";
            proxy.password = "proxypw";
            h.ssh.proxy = proxy;
        });
        dbHost = add(data.hosts, [this](vault::Host &h) {
            h.address = "10.0.0.5";
            h.groupId = db->id;
        });
        lone = add(data.hosts, [](vault::Host &) {});
        auto rule = std::make_shared<vault::PortRule>();
        rule->hostId = web->id;
        rule->bindPort = 8080;
        rule->destAddress = "localhost";
        rule->destPort = 80;
        data.portRules.push_back(rule);
    }

    template<class T, class F> std::shared_ptr<T> add(vault::ItemList<T> &list, F fill)
    {
        auto item = std::make_shared<T>();
        fill(*item);
        list.push_back(item);
        return item;
    }

    Json build(vault::TransferSelection selection, bool secrets, SendPackage *out = nullptr)
    {
        BuildOptions options;
        options.reveal = [](const QString &value) { return value; };
        SendPackage built = buildSendPackage(data, selection, false, secrets, options);
        if (out) *out = built;
        return Json::parse(built.package);
    }
};

QStringList idsOf(const Json &list)
{
    QStringList ids;
    for (const Json &entry : list) ids << QString::fromStdString(entry["id"].get<std::string>());
    return ids;
}

// --- What a received copy keeps, held to the vault's own readers ---

// An item's JSON form read back by the vault's reader and written again.
using ReadBack = std::function<Json(const Json &)>;

Json hostReadBack(const Json &form) { return vault::Host::fromJson(form).toJson(); }
Json settingsReadBack(const Json &form) { return vault::SshSettings::fromJson(form).toJson(); }

// Gives every value of `form` still as `defaults` writes it the first of a few values of each type
// that the vault's reader keeps as given: a field added later is then set without this test
// knowing its name (fields of other kinds fail the check below until the fixture sets them).
void setTheRest(Json &form, const Json &defaults, const ReadBack &readBack)
{
    const Json candidates[] = {true, 7, "set", Json::array({"set"}), Json::object({{"SET", "set"}})};
    const Json flatDefaults = defaults.flatten();
    const Json flatForm = form.flatten();
    for (const auto &[path, value] : flatForm.items()) {
        if (!flatDefaults.contains(path) || flatDefaults[path] != value) continue;
        const Json::json_pointer at(path);
        for (const Json &candidate : candidates) {
            Json trial = form;
            trial[at] = candidate;
            try {
                const Json back = readBack(trial);
                if (back.contains(at) && back[at] == candidate) {
                    form = trial;
                    break;
                }
            } catch (const vault::JsonReadError &) { }
        }
    }
}

// The keys the vault writes for a record at its defaults that `form` still leaves there.
std::vector<std::string> leftAtDefault(const Json &form, const Json &defaults)
{
    const Json flat = form.flatten();
    const Json flatDefaults = defaults.flatten();
    std::vector<std::string> left;
    for (const auto &[path, value] : flatDefaults.items()) {
        if (flat.contains(path)) {
            if (flat[path] == value) left.push_back(path);
            continue;
        }
        // A value that became a map or a list: set when something stands under it.
        const bool under = std::any_of(flat.items().begin(), flat.items().end(),
                                       [&](const auto &entry) { return entry.key().starts_with(path + "/"); });
        if (!under) left.push_back(path);
    }
    return left;
}

// Every text that is an id made on arrival, given back as the id it had in the package.
void canonicalIds(Json &value, const std::map<std::string, Json> &oldOf)
{
    if (value.is_string()) {
        if (const auto it = oldOf.find(value.get<std::string>()); it != oldOf.end()) value = it->second;
    } else if (value.is_structured()) {
        for (Json &entry : value) canonicalIds(entry, oldOf);
    }
}

void eraseKeys(Json &value, const std::set<std::string> &names)
{
    if (!value.is_structured()) return;
    if (value.is_object())
        for (const std::string &name : names) value.erase(name);
    for (Json &entry : value) eraseKeys(entry, names);
}

TEST(SendPackage, ClosureTakesGroupsAtDepthJumpChainsAndWhatSettingsUse)
{
    World w;
    SendPackage built;
    const Json package = w.build({.hostIds = {}, .groupIds = {w.prod->id}}, true, &built);
    // The group's host, its subgroup's host, then the jump chain web -> bastion -> edge.
    EXPECT_EQ(idsOf(package["hosts"]), (QStringList{w.web->id, w.dbHost->id, w.bastion->id, w.edge->id}));
    EXPECT_EQ(idsOf(package["groups"]), (QStringList{w.prod->id, w.db->id}));
    EXPECT_EQ(built.hostCount, 4);
    EXPECT_EQ(built.groupCount, 2);
    // Hosts' settings first (edge's own login), then the groups' (Prod's login).
    EXPECT_EQ(idsOf(package["identities"]), (QStringList{w.hidden->id, w.login->id}));
    EXPECT_EQ(idsOf(package["snippets"]), QStringList{w.startup->id});
    // The device-only key never travels; the login that uses it arrives without one.
    EXPECT_EQ(idsOf(package["keys"]), QStringList{w.key->id});
    EXPECT_TRUE(package["identities"][0]["keyId"].is_null());
    EXPECT_EQ(package["identities"][1]["keyId"], w.key->id.toStdString());
    EXPECT_EQ(package["portRules"].size(), 1u);
    EXPECT_TRUE(package["secrets"].get<bool>());

    const Json &web = package["hosts"][0];
    EXPECT_EQ(web["groupId"], w.prod->id.toStdString());
    // The group goes along, so the host's own settings stay as stored.
    EXPECT_TRUE(web["ssh"]["port"].is_null());
    EXPECT_EQ(web["rootPassword"], "rootpw");
    EXPECT_EQ(web["ssh"]["proxy"]["password"], "proxypw");
    // A jump host outside the package and a missing one are dropped from the chain.
    EXPECT_EQ(package["hosts"][2]["ssh"]["chainHostIds"], Json::array({w.edge->id.toStdString()}));
    // The edge host's group stays behind: no group id, and the key order of the format.
    const Json &edge = package["hosts"][3];
    EXPECT_TRUE(edge["groupId"].is_null());
    std::vector<std::string> keys;
    for (auto it = web.begin(); it != web.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "address", "label", "groupId", "tags", "backspaceCtrlH", "ssh",
                                        "protocol", "telnetPort", "serial", "environment", "rootPassword"}));
    std::vector<std::string> top;
    for (auto it = package.begin(); it != package.end(); ++it) top.push_back(it.key());
    EXPECT_EQ(
        top,
        (std::vector<std::string>{"v", "secrets", "hosts", "groups", "identities", "keys", "snippets", "portRules"}));
}

TEST(SendPackage, AHostWithoutItsGroupGetsTheGroupsSettingsMerged)
{
    World w;
    const Json package = w.build({.hostIds = {w.dbHost->id}}, false);
    ASSERT_EQ(package["hosts"].size(), 1u);
    const Json &host = package["hosts"][0];
    EXPECT_TRUE(host["groupId"].is_null());
    EXPECT_EQ(host["ssh"]["port"], 2222);
    EXPECT_EQ(host["ssh"]["identityId"], w.login->id.toStdString());
    EXPECT_EQ(host["environment"], "production");
    EXPECT_TRUE(package["groups"].empty());
}

TEST(SendPackage, TextIsTheVaultsFormAsNlohmannWritesIt)
{
    World w;
    // Texts that need escaping or are not ASCII, names of variables included, and settings of
    // every kind: the package is written from the model directly, so hold it to the vault's JSON
    // form of each item and to nlohmann's text of that form.
    w.dbHost->label = QString::fromUtf8("na\xc3\xafve \"db\" \\ \x01\x1f\x7f \xe2\x80\xae tab\there\r\n");
    w.dbHost->tags = {"a", QString::fromUtf8("\xf0\x9f\x90\xa7"), QString(QChar(0)) + "z"};
    w.dbHost->telnetPort = 2323;
    w.dbHost->protocol = vault::HostProtocol::telnet;
    w.dbHost->osChoice = "debian";
    w.dbHost->environment = "staging";
    w.dbHost->ssh.env = vault::EnvVars();
    w.dbHost->ssh.env->set("PATH\"x", "/bin:\x02");
    w.dbHost->ssh.env->set("EMPTY", "");
    w.dbHost->ssh.keepaliveSecs = 30;
    w.dbHost->ssh.autoCommands = false;
    w.dbHost->serial.baudRate = 115200;
    w.db->ssh.themeName = "Solarized \"dark\"";
    w.db->ssh.useMosh = true;
    w.db->ssh.chainHostIds = QStringList{};
    w.prod->ssh.autoCommands = true;
    w.web->lastConnected = QDateTime::currentDateTime();
    w.web->createdAt = QDateTime::currentDateTime();
    const Json package = w.build({.hostIds = {w.lone->id}, .groupIds = {w.prod->id}}, true);
    SendPackage built;
    w.build({.hostIds = {w.lone->id}, .groupIds = {w.prod->id}}, true, &built);
    const std::string &text = built.package;
    EXPECT_EQ(text, package.dump());

    auto hostForm = [&](const vault::Host &host) {
        Json form = host.toJson();
        form.erase("lastConnected");
        form.erase("createdAt");
        form["environment"] = vault::JsonFields::optText(host.environment);
        if (host.rootPassword) form["rootPassword"] = vault::JsonFields::text(*host.rootPassword);
        return form;
    };
    auto entry = [&](const char *list, const QString &id) {
        for (const Json &item : package[list])
            if (item["id"] == id.toStdString()) return item;
        return Json();
    };
    // Hosts and groups whose group goes along keep their own settings as the vault writes them.
    for (const auto &host : {w.web, w.dbHost}) EXPECT_EQ(entry("hosts", host->id).dump(), hostForm(*host).dump());
    Json db = Json::object();
    db["id"] = w.db->id.toStdString();
    db["label"] = "Db";
    db["parentId"] = w.prod->id.toStdString();
    db["environment"] = nullptr; // Prod goes along: inherited on arrival
    db["ssh"] = w.db->ssh.toJson();
    EXPECT_EQ(entry("groups", w.db->id).dump(), db.dump());
    EXPECT_EQ(entry("groups", w.prod->id)["ssh"].dump(), w.prod->ssh.toJson().dump());
    Json rule = w.data.portRules.front()->toJson();
    EXPECT_EQ(package["portRules"][0].dump(), rule.dump());
}

TEST(SendPackage, WithoutSecretsNothingSecretTravels)
{
    World w;
    const Json package = w.build({.groupIds = {w.prod->id}}, false);
    EXPECT_TRUE(package["keys"].empty());
    EXPECT_FALSE(package["secrets"].get<bool>());
    for (const Json &identity : package["identities"]) {
        EXPECT_TRUE(identity["password"].is_null());
        EXPECT_TRUE(identity["keyId"].is_null());
    }
    for (const Json &host : package["hosts"]) {
        EXPECT_FALSE(host.contains("rootPassword"));
        if (host["ssh"]["proxy"].is_object()) {
            EXPECT_TRUE(host["ssh"]["proxy"]["password"].is_null());
        }
    }
    // Secrets asked for but none there: still false.
    const Json plain = w.build({.hostIds = {w.lone->id}}, true);
    EXPECT_FALSE(plain["secrets"].get<bool>());
}

TEST(SendNoteTest, NoteListsWhatAMoveTakesAndFiveLabels)
{
    World w;
    BuildOptions options;
    options.idOf = [](const QString &id) { return QStringLiteral("uuid-") + id; };
    const SendPackage built = buildSendPackage(w.data, {.hostIds = {w.lone->id}, .groupIds = {w.prod->id}}, true, false,
                                               options);
    const auto note = SendNote::parse(built.note);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->move);
    // Selected hosts, then those inside the selected group; jump hosts outside it stay behind.
    EXPECT_EQ(note->hosts, (QStringList{"uuid-" + w.lone->id, "uuid-" + w.web->id, "uuid-" + w.dbHost->id}));
    EXPECT_EQ(note->groups, (QStringList{"uuid-" + w.prod->id, "uuid-" + w.db->id}));
    EXPECT_EQ(note->labels, (QStringList{"Prod", "New server"}));
    EXPECT_TRUE(note->keys.isEmpty());

    vault::TransferSelection seven;
    for (int i = 0; i < 7; ++i) {
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("s%1").arg(i);
        w.data.hosts.push_back(host);
        seven.hostIds << host->id;
    }
    EXPECT_EQ(SendNote::parse(buildSendPackage(w.data, seven, false, false).note)->labels.size(), 5);
}

TEST(SendNoteTest, ParseTable)
{
    struct Case {
        const char *text;
        bool readable;
        QStringList hosts;
        bool move;
    };
    const Case cases[] = {
        {R"({"v":1,"move":true,"hosts":["a",2,"b"]})", true, {"a", "b"}, true},
        {R"({"move":"yes","hosts":null})", true, {}, false},
        {R"({"v":2,"hosts":[]})", true, {}, false},
        {R"({"hosts":"a"})", false, {}, false},
        {R"({"labels":{"x":1}})", false, {}, false},
        {R"([1,2])", false, {}, false},
        {"not json", false, {}, false},
    };
    for (const Case &c : cases) {
        const auto note = SendNote::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(note.has_value(), c.readable) << c.text;
        if (!note) continue;
        EXPECT_EQ(note->hosts, c.hosts) << c.text;
        EXPECT_EQ(note->move, c.move) << c.text;
    }
    EXPECT_FALSE(SendNote::parse(std::nullopt));
    SendNote note;
    note.move = true;
    note.hosts = {"h"};
    note.labels = {"x"};
    EXPECT_EQ(SendNote::parse(note.toJson()), note);
}

TEST(ReceivedPackageTest, ParseTableWithCaps)
{
    const std::string longText(ReceivedPackage::maxTextChars + 1, 'a');
    std::string manyHosts = R"({"v":1,"hosts":[)";
    for (size_t i = 0; i <= ReceivedPackage::maxEntries; ++i) manyHosts += (i ? ",{}" : "{}");
    manyHosts += "]}";
    std::string deep = R"({"v":1,"hosts":[{"x":)";
    for (int i = 0; i < 20; ++i) deep += "[";
    for (int i = 0; i < 20; ++i) deep += "]";
    deep += "}]}";
    struct Case {
        std::string text;
        bool readable;
    };
    const Case cases[] = {
        {R"({"v":1,"hosts":[]})", true},
        {R"({"v":0})", true},
        {R"({"v":2,"hosts":[]})", false},
        {R"({"hosts":[]})", false},
        {R"({"v":"1"})", false},
        {R"({"v":1,"hosts":"a"})", true}, // read as no hosts; applying it refuses the type
        {"[]", false},
        {"{", false},
        {R"({"v":1,"hosts":[{"label":")" + longText + R"("}]})", false},
        {manyHosts, false},
        {deep, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReceivedPackage::parse(c.text).has_value(), c.readable) << c.text.substr(0, 60);
    const auto mixed = ReceivedPackage::parse(std::string(R"({"v":1,"secrets":true,"hosts":[{},1,"x",{}]})"));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->servers(), 2);
    EXPECT_TRUE(mixed->secrets());
    EXPECT_FALSE(ReceivedPackage::parse(std::string(R"({"v":1,"secrets":"true"})"))->secrets());
}

TEST(ApplyReceived, RoundTripGivesNewIdsIntactLinksAndHostileSettingsReset)
{
    World w;
    w.web->ssh.codeAgent = "claude";
    w.web->ssh.moshCommand = "rm -rf ~; mosh-server";
    w.web->ssh.autoCommands = true;
    auto remote = std::make_shared<vault::PortRule>();
    remote->kind = vault::ForwardKind::remote;
    remote->hostId = w.web->id;
    w.data.portRules.push_back(remote);
    w.data.portRules.front()->bindAddress = "0.0.0.0";
    BuildOptions options;
    options.reveal = [](const QString &value) { return value; };
    const SendPackage built = buildSendPackage(w.data, {.groupIds = {w.prod->id}}, false, true, options);
    const auto package = ReceivedPackage::parse(built.package);
    ASSERT_TRUE(package);
    const std::vector<TurnedOff> expectedOff{
        TurnedOff::agentForwarding, TurnedOff::signInCommands, TurnedOff::startupSnippet, TurnedOff::codeAgent,
        TurnedOff::moshCommand,     TurnedOff::bindsHeld,      TurnedOff::remoteForwards};
    EXPECT_EQ(package->turnedOff(), expectedOff);

    vault::AppData target;
    auto home = std::make_shared<vault::HostGroup>();
    home->label = "From Ana";
    target.groups.push_back(home);
    const auto hosts = applyReceived(target, *package, home->id, std::nullopt);
    ASSERT_EQ(hosts.size(), 4u);
    ASSERT_EQ(target.groups.size(), 3u);
    const auto prod = target.groups[1];
    const auto db = target.groups[2];
    EXPECT_NE(prod->id, w.prod->id);
    EXPECT_EQ(prod->parentId, home->id);
    EXPECT_EQ(db->parentId, prod->id);
    const auto web = hosts[0];
    EXPECT_NE(web->id, w.web->id);
    EXPECT_EQ(web->groupId, prod->id);
    EXPECT_EQ(web->rootPassword, QStringLiteral("rootpw"));
    EXPECT_EQ(web->ssh.chainHostIds, QStringList{hosts[2]->id});
    EXPECT_EQ(hosts[2]->ssh.chainHostIds, QStringList{hosts[3]->id});
    EXPECT_EQ(hosts[3]->groupId, home->id);
    ASSERT_EQ(target.identities.size(), 2u);
    EXPECT_EQ(prod->ssh.identityId, target.identities[1]->id);
    EXPECT_EQ(target.identities[1]->keyId, target.keys[0]->id);
    EXPECT_FALSE(target.identities[0]->keyId);
    EXPECT_EQ(target.keys[0]->privateKey, QStringLiteral("PRIVATE"));

    // What a stranger's settings could make this device do is off, as a table.
    struct Reset {
        const char *what;
        bool ok;
    };
    const Reset resets[] = {
        {"group agent forwarding off", prod->ssh.agentForwarding == false},
        {"no start-up snippet", !web->ssh.startupSnippetId},
        {"no code agent", !web->ssh.codeAgent && !web->ssh.codeAgentDir},
        {"no mosh command", !web->ssh.moshCommand},
        {"no commands at sign-in", web->ssh.autoCommands == false},
        {"one port rule, local",
         target.portRules.size() == 1 && target.portRules[0]->kind == vault::ForwardKind::local},
        {"bind held to loopback", target.portRules.size() == 1 && target.portRules[0]->bindAddress == "127.0.0.1"},
        {"rule on the new host", target.portRules.size() == 1 && target.portRules[0]->hostId == web->id},
    };
    for (const Reset &reset : resets) EXPECT_TRUE(reset.ok) << reset.what;
}

TEST(ApplyReceived, WrongTypesFailBeforeAnythingIsAdded)
{
    const char *const bad[] = {
        R"({"v":1,"hosts":"a"})",
        R"({"v":1,"hosts":[{"label":5}]})",
        R"({"v":1,"hosts":[{"ssh":[]}]})",
        R"({"v":1,"hosts":[{"groupId":3}]})",
        R"({"v":1,"groups":[{"environment":true}]})",
        R"({"v":1,"keys":[{"privateKey":{}}]})",
        R"({"v":1,"snippets":[{"targetIds":"x"}]})",
        R"({"v":1,"hosts":[{"id":"h"}],"portRules":[{"hostId":"h","bindPort":"80"}]})",
        R"({"v":1,"hosts":[{"ssh":{"port":"22"}}]})",
        // A key given twice counts with its last value.
        R"({"v":1,"hosts":[{"label":"x","label":5}]})",
        R"({"v":1,"hosts":[{"ssh":null,"ssh":{"env":{"A":"x","A":1}}}]})",
        R"({"v":1,"hosts":[{"serial":{"baud_rate":"fast"}}]})",
        R"({"v":1,"hosts":[{"tags":["a",["b"]]}]})",
        R"({"v":1,"hosts":[{"ssh":{"proxy":{"port":true}}}]})",
    };
    for (const char *text : bad) {
        vault::AppData target;
        const auto package = ReceivedPackage::parse(std::string(text));
        ASSERT_TRUE(package) << text;
        EXPECT_THROW(applyReceived(target, *package, std::nullopt, std::nullopt), vault::JsonReadError) << text;
        EXPECT_TRUE(target.hosts.empty() && target.groups.empty() && target.keys.empty()) << text;
    }
    // Unknown kinds read as local forwards; a rule of no known host is dropped; odd references are absent.
    vault::AppData target;
    const auto package = ReceivedPackage::parse(
        std::string(R"({"v":1,"hosts":[{"id":"h","protocol":"carrier-pigeon","ssh":{"identityId":7}}],)"
                    R"("portRules":[{"hostId":"h","kind":"sideways"},{"hostId":"nobody"}]})"));
    applyReceived(target, *package, std::nullopt, QStringLiteral("vault-2"));
    ASSERT_EQ(target.hosts.size(), 1u);
    EXPECT_EQ(target.hosts[0]->protocol, vault::HostProtocol::ssh);
    EXPECT_EQ(target.hosts[0]->vaultId, QStringLiteral("vault-2"));
    EXPECT_FALSE(target.hosts[0]->ssh.identityId);
    ASSERT_EQ(target.portRules.size(), 1u);
    EXPECT_EQ(target.portRules[0]->kind, vault::ForwardKind::local);
    // Last values count, unknown keys (whatever they hold) are passed over, and settings left out
    // still come with commands at sign-in off.
    vault::AppData other;
    const auto twice = ReceivedPackage::parse(std::string(
        R"({"v":1,"hosts":[{"label":5,"label":"web","ssh":{"port":"x"},"ssh":null,"later":{"a":[{"b":[1]}]},)"
        R"("tags":["a"],"tags":null},{"ssh":{"env":{"A":1,"A":"x","B":"y"},"port":22}}]})"));
    ASSERT_TRUE(twice);
    applyReceived(other, *twice, std::nullopt, std::nullopt);
    ASSERT_EQ(other.hosts.size(), 2u);
    EXPECT_EQ(other.hosts[0]->label, QStringLiteral("web"));
    EXPECT_TRUE(other.hosts[0]->tags.isEmpty());
    EXPECT_EQ(other.hosts[0]->ssh.autoCommands, false);
    ASSERT_TRUE(other.hosts[1]->ssh.env);
    EXPECT_EQ(other.hosts[1]->ssh.env->entries(),
              (std::vector<vault::EnvVars::Entry>{{QStringLiteral("A"), QStringLiteral("x")},
                                                  {QStringLiteral("B"), QStringLiteral("y")}}));
    EXPECT_EQ(other.hosts[1]->ssh.port, 22);
}

TEST(ApplyReceived, KeepsEveryFieldTheVaultsReadersKeep)
{
    // What a received copy resets or drops, by name: what a stranger's settings could make this
    // device run or open, and times. Everything else of a host, its groups and its port rules
    // arrives as the vault's own readers read it.
    const std::set<std::string> notKept = {"agentForwarding", "agentAllKeys", "autoCommands", "startupSnippetId",
                                           "codeAgent",       "codeAgentDir", "moshCommand",  "bindAddress",
                                           "lastConnected",   "createdAt"};

    World w;
    auto fullSettings = [&](const QString &theme) {
        vault::SshSettings ssh;
        ssh.port = 2200;
        ssh.termType = "xterm-256color";
        ssh.kex = "curve25519-sha256";
        ssh.useMosh = true;
        ssh.moshCommand = "mosh-server new";
        ssh.moshPredict = "always";
        ssh.identityId = w.login->id;
        ssh.agentForwarding = true;
        ssh.agentAllKeys = true;
        ssh.agentConfirm = true;
        vault::ProxySetting proxy;
        proxy.kind = vault::ProxyKind::http;
        proxy.host = "proxy.example";
        proxy.port = 3128;
        proxy.username = "px";
        proxy.password = "pxpw";
        proxy.remoteDns = false;
        ssh.proxy = proxy;
        ssh.startupSnippetId = w.startup->id;
        ssh.chainHostIds = QStringList{w.edge->id};
        ssh.themeName = theme;
        ssh.charset = "ISO-8859-1";
        ssh.env = vault::EnvVars();
        ssh.env->set("LANG", "C.UTF-8");
        ssh.env->set("EMPTY", "");
        ssh.keepaliveSecs = 15;
        ssh.codeAgent = "claude";
        ssh.codeAgentDir = "/srv";
        ssh.autoCommands = true;
        Json form = ssh.toJson();
        setTheRest(form, vault::SshSettings().toJson(), settingsReadBack);
        EXPECT_EQ(leftAtDefault(form, vault::SshSettings().toJson()), std::vector<std::string>{})
            << "settings the fixture leaves unset: set them above";
        return vault::SshSettings::fromJson(form);
    };
    w.prod->ssh = fullSettings("Prod theme");
    w.prod->environment = "production";
    w.db->ssh = fullSettings("Db theme");
    w.db->environment = "staging";

    vault::Host host;
    host.address = "full.example";
    host.label = "full";
    host.groupId = w.db->id;
    host.tags = {"a", "b"};
    host.backspaceCtrlH = true;
    host.ssh = fullSettings("Host theme");
    host.lastConnected = QDateTime::currentDateTime();
    host.createdAt = QDateTime::currentDateTime();
    host.protocol = vault::HostProtocol::telnet;
    host.telnetPort = 2323;
    host.osChoice = "debian";
    host.serial.baudRate = 115200;
    host.serial.dataBits = 7;
    host.serial.parity = vault::SerialParity::even;
    host.serial.stopBits = 2;
    host.serial.flowControl = vault::SerialFlow::hardware;
    host.serial.lineEnding = vault::SerialLineEnding::crlf;
    host.serial.localEcho = true;
    Json hostJson = host.toJson();
    setTheRest(hostJson, vault::Host().toJson(), hostReadBack);
    Json defaults = vault::Host().toJson();
    defaults.erase("id");
    EXPECT_EQ(leftAtDefault(hostJson, defaults), std::vector<std::string>{})
        << "host fields the fixture leaves unset: set them above";
    auto full = std::make_shared<vault::Host>(vault::Host::fromJson(hostJson));
    full->environment = "development";
    full->rootPassword = "rootpw";
    w.data.hosts.push_back(full);
    auto rule = std::make_shared<vault::PortRule>();
    rule->kind = vault::ForwardKind::dynamic;
    rule->label = "socks";
    rule->hostId = full->id;
    rule->bindAddress = "127.0.0.1";
    rule->bindPort = 1080;
    rule->destAddress = "inner.example";
    rule->destPort = 8443;
    w.data.portRules.push_back(rule);

    BuildOptions options;
    options.reveal = [](const QString &value) { return value; };
    const SendPackage built = buildSendPackage(w.data, {.groupIds = {w.prod->id}}, false, true, options);
    const auto package = ReceivedPackage::parse(built.package);
    ASSERT_TRUE(package);
    vault::AppData target;
    auto home = std::make_shared<vault::HostGroup>();
    target.groups.push_back(home);
    const auto hosts = applyReceived(target, *package, home->id, std::nullopt);

    // Ids made here, given back as the package's: the links must lead where they led.
    const Json sent = Json::parse(built.package);
    std::map<std::string, Json> oldOf{{home->id.toStdString(), nullptr}};
    auto pair = [&](const char *list, const std::vector<QString> &made) {
        ASSERT_EQ(sent[list].size(), made.size()) << list;
        for (size_t i = 0; i < made.size(); ++i) oldOf[made[i].toStdString()] = sent[list][i]["id"];
    };
    auto idsIn = [](const auto &items, size_t from = 0) {
        std::vector<QString> ids;
        for (size_t i = from; i < items.size(); ++i) ids.push_back(items[i]->id);
        return ids;
    };
    pair("hosts", idsIn(hosts));
    pair("groups", idsIn(target.groups, 1));
    pair("identities", idsIn(target.identities));
    pair("keys", idsIn(target.keys));
    pair("snippets", idsIn(target.snippets));
    pair("portRules", idsIn(target.portRules));

    auto hostForm = [&](const vault::Host &h) {
        Json form = hostReadBack(h.toJson());
        form["environment"] = vault::JsonFields::optText(h.environment);
        form["rootPassword"] = vault::JsonFields::optText(h.rootPassword);
        return form;
    };
    auto groupForm = [&](const vault::HostGroup &g) {
        Json form = g.toJson();
        form["ssh"] = settingsReadBack(form["ssh"]);
        form["environment"] = vault::JsonFields::optText(g.environment);
        return form;
    };
    // Groups have no reader of their own in the vault: a field their form gains must be set here.
    Json groupDefaults = groupForm(vault::HostGroup());
    groupDefaults.erase("id");
    EXPECT_EQ(leftAtDefault(groupForm(*w.db), groupDefaults), std::vector<std::string>{})
        << "group fields the fixture leaves unset: set them above";
    auto compare = [&](Json sentForm, Json received, const std::string &what) {
        canonicalIds(received, oldOf);
        eraseKeys(sentForm, notKept);
        eraseKeys(received, notKept);
        EXPECT_EQ(received.dump(), sentForm.dump()) << what << ": " << Json::diff(sentForm, received).dump();
    };
    const auto receivedFull = std::find_if(hosts.begin(), hosts.end(), [&](const auto &h) {
        return oldOf[h->id.toStdString()] == full->id.toStdString();
    });
    ASSERT_NE(receivedFull, hosts.end());
    compare(hostForm(*full), hostForm(**receivedFull), "host");
    ASSERT_EQ(target.groups.size(), 3u);
    compare(groupForm(*w.prod), groupForm(*target.groups[1]), "top group");
    compare(groupForm(*w.db), groupForm(*target.groups[2]), "subgroup");
    const auto receivedRule = std::find_if(target.portRules.begin(), target.portRules.end(),
                                           [&](const auto &r) { return r->label == QStringLiteral("socks"); });
    ASSERT_NE(receivedRule, target.portRules.end());
    Json ruleForm = (*receivedRule)->toJson();
    ruleForm["id"] = rule->id.toStdString(); // rules are never referred to: a fresh id is all they need
    compare(rule->toJson(), ruleForm, "port rule");
}

TEST(FinishMove, HostsThenGroupsGoToTheTrash)
{
    World w;
    SendNote note;
    note.move = true;
    note.hosts = {w.web->id, w.dbHost->id};
    note.groups = {w.prod->id, w.db->id};
    finishMove(w.data, note, [](const QString &id) { return id; });
    EXPECT_FALSE(w.data.host(w.web->id));
    EXPECT_FALSE(w.data.group(w.db->id));
    EXPECT_EQ(w.data.trashedHosts.size(), 2u);
    EXPECT_EQ(w.data.trashedGroups.size(), 2u);
    EXPECT_TRUE(w.data.host(w.bastion->id));
}

} // namespace
