#include "FakeVaultCore.h"

#include "data/vault/AppData.h"
#include "data/vault/InChunks.h"
#include "data/vault/SecretRefs.h"
#include "data/vault/VaultStore.h"

#include "tests/support/AwaitTask.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <map>
#include <random>

using namespace vault;
using testing_support::awaitTask;

namespace {

class VaultStoreTest : public testing::Test {
protected:
    std::shared_ptr<FakeVaultCore> core = std::make_shared<FakeVaultCore>();
    VaultStore store{core};
    AppData data{&store};

    void SetUp() override { awaitTask(data.load()); }

    // A fresh model read from what the fake core holds.
    std::unique_ptr<AppData> reread()
    {
        auto other = std::make_unique<VaultStore>(core);
        auto model = std::make_unique<AppData>(other.get());
        awaitTask(other->load(*model));
        _keep.push_back(std::move(other));
        return model;
    }
    void write() { ASSERT_TRUE(awaitTask(data.flushQuietly())); }

    std::shared_ptr<Host> addHost(const QString &address)
    {
        auto host = std::make_shared<Host>();
        host->address = address;
        data.hosts.push_back(host);
        return host;
    }

    std::vector<std::unique_ptr<VaultStore>> _keep;
};

} // namespace

TEST_F(VaultStoreTest, AModelComesBackAsItWasWritten)
{
    auto group = std::make_shared<HostGroup>();
    group->label = QStringLiteral("web");
    group->ssh.port = 2200;
    group->environment = QStringLiteral("staging");
    data.groups.push_back(group);
    auto login = std::make_shared<Identity>();
    login->username = QStringLiteral("deploy");
    login->password = QStringLiteral("pw");
    data.identities.push_back(login);
    auto host = addHost(QStringLiteral("10.0.0.1"));
    host->label = QStringLiteral("one");
    host->groupId = group->id;
    host->tags = {QStringLiteral("eu")};
    host->ssh.identityId = login->id;
    host->ssh.proxy = ProxySetting{ProxyKind::http,      QStringLiteral("proxy"), 3128,
                                   QStringLiteral("pu"), QStringLiteral("pp"),    true};
    host->ssh.env = EnvVars();
    host->ssh.env->set(QStringLiteral("LANG"), QStringLiteral("C"));
    auto jump = addHost(QStringLiteral("bastion"));
    host->ssh.chainHostIds = QStringList{jump->id};
    auto rule = std::make_shared<PortRule>();
    rule->kind = ForwardKind::remote;
    rule->hostId = host->id;
    rule->bindPort = 80;
    rule->destPort = 8080;
    data.portRules.push_back(rule);
    auto snippet = std::make_shared<Snippet>();
    snippet->label = QStringLiteral("s");
    snippet->script = QStringLiteral("uptime");
    snippet->package = QStringLiteral("ops");
    data.snippets.push_back(snippet);
    write();

    const auto back = reread();
    ASSERT_EQ(back->hosts.size(), 2u);
    const auto &h = *back->hosts[0];
    EXPECT_EQ(h.label, QStringLiteral("one"));
    EXPECT_EQ(back->group(h.groupId)->label, QStringLiteral("web"));
    EXPECT_EQ(back->effectivePort(h), 2200);
    EXPECT_EQ(back->effectiveEnvironment(h), QStringLiteral("staging"));
    EXPECT_EQ(h.tags, QStringList{QStringLiteral("eu")});
    EXPECT_EQ(back->identity(h.ssh.identityId)->username, QStringLiteral("deploy"));
    ASSERT_TRUE(h.ssh.proxy);
    EXPECT_EQ(h.ssh.proxy->kind, ProxyKind::http);
    EXPECT_EQ(h.ssh.proxy->username, QStringLiteral("pu"));
    EXPECT_EQ(back->identities.size(), 1u) << "the proxy's login is not a saved login";
    EXPECT_EQ(h.ssh.env->value(QStringLiteral("LANG")), QStringLiteral("C"));
    EXPECT_EQ(h.ssh.chainHostIds, QStringList{back->hosts[1]->id});
    EXPECT_EQ(back->portRules[0]->bindPort, 80);
    EXPECT_EQ(back->portRules[0]->destPort, 8080);
    EXPECT_EQ(back->snippets[0]->package, QStringLiteral("ops"));
    EXPECT_TRUE(h.createdAt) << "a new host is stamped when first written";
}

TEST_F(VaultStoreTest, UnknownKeysAndSvFieldsSurviveAnUpdate)
{
    auto host = addHost(QStringLiteral("a"));
    host->os = ServerOs::fromJson(Json::parse(R"({"family":"linux","id":"debian"})"));
    write();
    // Another client added a key this app does not know.
    const std::string uuid = core->onlyIdOf("host");
    Json stored = Json::parse(core->entities[uuid].content);
    stored["x_other_client"] = "kept";
    core->entities[uuid].content = stored.dump();

    VaultStore fresh(core);
    AppData model(&fresh);
    awaitTask(model.load());
    model.hosts[0]->label = QStringLiteral("renamed");
    ASSERT_TRUE(awaitTask(model.flushQuietly()));
    const Json after = Json::parse(core->entities[uuid].content);
    EXPECT_EQ(after["x_other_client"], "kept");
    EXPECT_EQ(after["label"], "renamed");
    EXPECT_EQ(after["sv_os"]["id"], "debian");
    EXPECT_TRUE(after.contains("sv_created"));
}

TEST_F(VaultStoreTest, AnUnchangedModelWritesNothing)
{
    auto login = std::make_shared<Identity>();
    login->isVisible = true;
    login->username = QStringLiteral("u");
    login->password = QStringLiteral("secret");
    data.identities.push_back(login);
    addHost(QStringLiteral("a"))->ssh.identityId = login->id;
    write();
    EXPECT_TRUE(SecretRefs::isSecretRef(login->password)) << "the written password is held as a reference";
    const int before = core->creates + core->updates + core->deletes;
    write();
    EXPECT_EQ(core->creates + core->updates + core->deletes, before);
}

TEST_F(VaultStoreTest, ARefusedEntityIsListedAndTheWriteGoesOn)
{
    core->refusedTypesIn.insert("personal-id/known_host");
    auto known = std::make_shared<KnownHost>();
    known->host = QStringLiteral("srv");
    data.knownHosts.push_back(known);
    addHost(QStringLiteral("a"));
    write();
    EXPECT_EQ(core->countOf("host"), 1) << "the other entities were written";
    ASSERT_EQ(data.refused().size(), 1u);
    EXPECT_EQ(data.refused()[0].itemId, known->id);
    EXPECT_FALSE(awaitTask(data.saveNow(known->id)));

    core->refusedTypesIn.clear();
    write();
    EXPECT_TRUE(data.refused().empty());
}

TEST_F(VaultStoreTest, WritesFailWhileSecretsAreAside)
{
    addHost(QStringLiteral("a"));
    write();
    awaitTask(data.forgetSecrets());
    data.hosts[0]->label = QStringLiteral("x");
    try {
        awaitTask(store.save(data));
        FAIL() << "a write while secrets are aside must fail";
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "vault locked");
    }
    awaitTask(data.restoreSecrets());
    write();
    EXPECT_EQ(Json::parse(core->entities[core->onlyIdOf("host")].content)["label"], "x");
}

TEST_F(VaultStoreTest, ItemsMadeSinceTheLoadKeepTheirSecretsAcrossALock)
{
    auto key = std::make_shared<SshKey>();
    key->label = QStringLiteral("k");
    key->privateKey = QStringLiteral("-----BEGIN KEY-----");
    data.keys.push_back(key);
    auto host = addHost(QStringLiteral("a"));
    host->rootPassword = QStringLiteral("root-pw");
    write();
    const int created = core->creates;
    const auto heldPassword = host->rootPassword;

    awaitTask(data.pauseWrites());
    awaitTask(data.forgetSecrets());
    EXPECT_TRUE(key->privateKey.isEmpty());
    EXPECT_FALSE(host->rootPassword);
    awaitTask(data.restoreSecrets());
    awaitTask(data.resumeWrites());
    EXPECT_FALSE(key->privateKey.isEmpty());
    EXPECT_EQ(host->rootPassword, heldPassword);
    write();
    EXPECT_EQ(core->creates, created) << "nothing was made anew";
    EXPECT_EQ(core->deletes, 0);
}

TEST_F(VaultStoreTest, AFailedRestoreIsTriedAgainByTheNextWrite)
{
    auto host = addHost(QStringLiteral("a"));
    host->rootPassword = QStringLiteral("pw");
    write();
    const auto held = host->rootPassword;
    awaitTask(data.forgetSecrets());
    core->listFailures = 1;
    EXPECT_ANY_THROW(awaitTask(data.restoreSecrets()));
    EXPECT_TRUE(store.secretsAside());
    host->label = QStringLiteral("after unlock");
    write();
    EXPECT_FALSE(store.secretsAside());
    EXPECT_EQ(host->rootPassword, held);
    EXPECT_EQ(Json::parse(core->entities[core->onlyIdOf("host")].content)["label"], "after unlock");
}

TEST_F(VaultStoreTest, AFailedReloadKeepsTheMapOfTheModel)
{
    addHost(QStringLiteral("a"));
    write();
    core->listFailures = 1;
    awaitTask(store.reload(data));
    EXPECT_EQ(data.hosts.size(), 1u);
    data.hosts[0]->label = QStringLiteral("changed");
    write();
    EXPECT_EQ(core->countOf("host"), 1) << "the host was updated, not made again";
    EXPECT_EQ(core->deletes, 0);
}

TEST_F(VaultStoreTest, AMoveIsCreatedBeforeTheOldEntityGoesAndNotAtAllWhenRefused)
{
    core->vaults.push_back({"team-id", "shared", "Team", "Owner", 0, std::nullopt, false});
    awaitTask(store.reload(data));
    auto host = addHost(QStringLiteral("a"));
    write();
    const std::string oldUuid = core->onlyIdOf("host");

    core->refusedTypesIn.insert("team-id/host");
    host->vaultId = QStringLiteral("team-id");
    write();
    EXPECT_TRUE(core->entities.count(oldUuid)) << "a refused create deletes nothing";

    core->refusedTypesIn.clear();
    write();
    EXPECT_FALSE(core->entities.count(oldUuid));
    ASSERT_EQ(core->countOf("host"), 1);
    EXPECT_EQ(core->entities[core->onlyIdOf("host")].vaultId, "team-id");
    const auto created = std::find(core->log.begin(), core->log.end(), "create host in team-id");
    const auto deleted = std::find(core->log.begin(), core->log.end(), "delete host in personal-id");
    EXPECT_LT(created, deleted);
}

TEST_F(VaultStoreTest, AMovedItemWhoseOldEntityFailedToGoDoesNotComeBack)
{
    core->vaults.push_back({"team-id", "shared", "Team", "Owner", 0, std::nullopt, false});
    awaitTask(store.reload(data));
    auto host = addHost(QStringLiteral("a"));
    write();
    const std::string oldUuid = core->onlyIdOf("host");

    // The host reaches the team vault, but deleting it where it was fails (the write and the
    // reload's write before its load, each once).
    core->deleteFailures = 2;
    host->vaultId = QStringLiteral("team-id");
    write();
    ASSERT_TRUE(core->entities.count(oldUuid));
    awaitTask(store.reload(data));
    ASSERT_EQ(data.hosts.size(), 1u) << "the entity left behind came back as a second host";
    EXPECT_EQ(data.hosts[0]->vaultId.value_or(QString()), QStringLiteral("team-id"));

    // The next write deletes it; a fresh load finds the host in the team vault only.
    write();
    EXPECT_FALSE(core->entities.count(oldUuid));
    ASSERT_EQ(core->countOf("host"), 1);
    const auto model = reread();
    ASSERT_EQ(model->hosts.size(), 1u);
    EXPECT_EQ(model->hosts[0]->vaultId.value_or(QString()), QStringLiteral("team-id"));
}

TEST_F(VaultStoreTest, TheQueueKeepsOrderAndGoesOnAfterAFailure)
{
    addHost(QStringLiteral("a"));
    awaitTask(data.forgetSecrets());
    std::vector<int> finished;
    bool failed = false;
    auto first = [&]() -> QCoro::Task<void> {
        try {
            co_await store.save(data);
        } catch (const std::exception &) {
            failed = true;
        }
        finished.push_back(1);
    }();
    auto second = [&]() -> QCoro::Task<void> {
        co_await store.restoreSecrets(data);
        finished.push_back(2);
    }();
    auto third = [&]() -> QCoro::Task<void> {
        co_await store.save(data);
        finished.push_back(3);
    }();
    ASSERT_TRUE(testing_support::spinUntil([&] { return finished.size() == 3; }));
    EXPECT_EQ(finished, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(failed);
    EXPECT_EQ(core->countOf("host"), 1);
}

// A model and its store ended while a write waits on the core: the write ends as it would have,
// then both go.
TEST(VaultStoreRetire, AWriteInFlightEndsBeforeItsModelAndStoreGo)
{
    auto core = std::make_shared<FakeVaultCore>();
    auto store = std::make_unique<VaultStore>(core);
    auto data = std::make_unique<AppData>(store.get());
    awaitTask(data->load());
    QObject gate;
    core->createGate = &gate;
    auto host = std::make_shared<Host>();
    host->address = QStringLiteral("in-flight.example");
    data->hosts.push_back(host);
    auto writing = data->flushQuietly();
    ASSERT_TRUE(testing_support::spinUntil([&] { return core->createWaiting; }));
    QPointer<AppData> model(data.get());
    retire(std::move(data), std::move(store));
    ASSERT_TRUE(model);
    gate.setObjectName(QStringLiteral("open"));
    ASSERT_TRUE(testing_support::spinUntil([&] { return !model; }));
    EXPECT_EQ(core->countOf("host"), 1);
}

namespace {

// One model written through a store, with the core behind it.
struct Writer {
    std::shared_ptr<FakeVaultCore> core = std::make_shared<FakeVaultCore>();
    VaultStore store{core};
    AppData data{&store};

    explicit Writer(bool incremental)
    {
        store.setIncremental(incremental);
        data.setDeviceClock([] { return QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC); });
        awaitTask(data.load());
    }
    void write() { awaitTask(data.flushQuietly()); }
};

template<class T> std::shared_ptr<T> nth(const ItemList<T> &list, unsigned n)
{
    return list.empty() ? nullptr : list[n % list.size()];
}

// Applies edit `kind` to a model; the same kind and pick give the same edit on an equal model.
void applyEdit(AppData &data, FakeVaultCore &core, int kind, unsigned pick, int step)
{
    const QString tag = QStringLiteral("n%1").arg(step);
    const auto host = nth(data.hosts, pick);
    const auto group = nth(data.groups, pick / 7);
    switch (kind) {
    case 0: // a host field
        if (host) host->label = tag;
        break;
    case 1: // a host to another group
        if (host && group) host->groupId = group->id;
        break;
    case 2: // a group's settings
        if (group) group->ssh.port = 2000 + step;
        break;
    case 3: // a key and the login that uses it
        if (const auto key = nth(data.keys, pick)) key->label = tag;
        if (const auto login = nth(data.identities, pick)) login->keyId = nth(data.keys, pick + 1)->id;
        break;
    case 4: // a host deleted
        if (host) data.purge(host);
        break;
    case 5: { // a new host in a new group
        auto made = std::make_shared<HostGroup>();
        made->id = QStringLiteral("group-") + tag;
        made->label = tag;
        data.groups.push_back(made);
        auto fresh = std::make_shared<Host>();
        fresh->id = QStringLiteral("host-") + tag;
        fresh->address = tag + QStringLiteral(".example");
        fresh->groupId = made->id;
        fresh->tags = {QStringLiteral("t%1").arg(pick % 3)};
        data.hosts.push_back(fresh);
        break;
    }
    case 6: // trash and restore
        if (host) data.trash(host);
        else if (const auto trashed = nth(data.trashedHosts, pick)) data.restore(trashed);
        break;
    case 7:
        if (const auto trashed = nth(data.trashedHosts, pick)) data.restore(trashed);
        else if (group) data.trash(group);
        break;
    case 8: // a host behind a proxy with a login, and a jump host
        if (host) {
            host->ssh.proxy = ProxySetting{ProxyKind::socks5,   tag, 1080, QStringLiteral("u"),
                                           QStringLiteral("p"), true};
            host->ssh.chainHostIds = QStringList{nth(data.hosts, pick + 1)->id};
        }
        break;
    case 9: // a key dropped while a login still names it
        if (data.keys.size() > 1) data.keys.erase(data.keys.begin() + long(pick % data.keys.size()));
        break;
    case 10: // a create the core refuses once, then takes
        core.refusedTypesIn = core.refusedTypesIn.empty() ? std::set<std::string>{"personal-id/host"}
                                                          : std::set<std::string>{};
        break;
    }
}

} // namespace

// Writes that render only the items changed since the last write reach the same vault, through
// the same calls, as writes that render the whole model each time.
TEST(VaultStoreIncremental, WritesMatchFullPasses)
{
    Writer quick(true), full(false);
    for (Writer *w : {&quick, &full}) {
        for (int i = 0; i < 12; ++i) applyEdit(w->data, *w->core, 5, unsigned(i), 1000 + i);
        auto key = std::make_shared<SshKey>();
        key->id = QStringLiteral("key-a");
        key->label = QStringLiteral("a");
        key->privateKey = QStringLiteral("PRIVATE");
        w->data.keys = {key};
        for (const char *id : {"key-b", "key-c", "key-d", "key-e"}) {
            auto other = std::make_shared<SshKey>(*key);
            other->id = QString::fromLatin1(id);
            w->data.keys.push_back(other);
        }
        auto login = std::make_shared<Identity>();
        login->id = QStringLiteral("login");
        login->username = QStringLiteral("root");
        w->data.identities = {login};
        w->write();
    }
    std::mt19937 random(7);
    for (int step = 0; step < 200; ++step) {
        const int kind = int(random() % 11);
        const unsigned pick = unsigned(random());
        for (Writer *w : {&quick, &full}) {
            applyEdit(w->data, *w->core, kind, pick, step);
            w->write();
        }
        SCOPED_TRACE(testing::Message() << "step " << step << ", edit " << kind);
        ASSERT_EQ(quick.core->order, full.core->order);
        for (const auto &[uuid, entity] : full.core->entities) {
            ASSERT_TRUE(quick.core->entities.count(uuid)) << uuid;
            const auto &mine = quick.core->entities.at(uuid);
            ASSERT_EQ(mine.content, entity.content) << entity.type;
            ASSERT_EQ(mine.vaultId, entity.vaultId);
        }
        ASSERT_EQ(quick.core->entities.size(), full.core->entities.size());
        ASSERT_EQ(quick.core->log, full.core->log);
        ASSERT_EQ(quick.data.refused(), full.data.refused());
        ASSERT_EQ(quick.data.hasUnsavedChanges(), full.data.hasUnsavedChanges());
        // Nothing the model no longer wants is left behind.
        QSet<QString> wanted;
        for (const auto &entry : quick.store.desired(quick.data)) wanted.insert(entry.key);
        for (const QString &key : quick.store.storedKeys()) ASSERT_TRUE(wanted.contains(key)) << key.toStdString();
        ASSERT_EQ(quick.core->entities.size(), size_t(quick.store.storedKeys().size()));
    }
}

// A store keeps its remembered contents as text once loads settle. It then writes, tells unsaved
// changes and keeps another client's fields and date forms exactly as a store that kept them
// parsed.
TEST(VaultStoreCompact, ACompactStoreWritesAsAParsedOne)
{
    struct Opened {
        std::shared_ptr<FakeVaultCore> core;
        VaultStore store{core};
        AppData data{&store};
        explicit Opened(std::shared_ptr<FakeVaultCore> from) : core(std::move(from))
        {
            data.setDeviceClock([] { return QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC); });
            awaitTask(data.load());
        }
        void write() { awaitTask(data.flushQuietly()); }
    };
    std::vector<std::unique_ptr<Opened>> models;
    for (int m = 0; m < 2; ++m) {
        Writer writer(true);
        for (int i = 0; i < 12; ++i) applyEdit(writer.data, *writer.core, 5, unsigned(i), 1000 + i);
        for (int i = 0; i < 12; i += 3) applyEdit(writer.data, *writer.core, 8, unsigned(i), 2000 + i);
        auto key = std::make_shared<SshKey>();
        key->id = QStringLiteral("key-a");
        key->label = QStringLiteral("a");
        key->privateKey = QStringLiteral("PRIVATE");
        writer.data.keys = {key};
        writer.data.trash(writer.data.hosts[1]);
        writer.write();
        // Another client's key, and a last connection in another form of the same time.
        Json host = Json::parse(
            writer.core->entities[writer.store.stored(writer.data.hosts[0]->id)->uuid.toStdString()].content);
        host["x_other_client"] = {1, "two"};
        host["last_connected"] = "2026-04-30T10:00:00+00:00";
        writer.core->entities[writer.store.stored(writer.data.hosts[0]->id)->uuid.toStdString()].content = host.dump();
        models.push_back(std::make_unique<Opened>(writer.core));
    }
    Opened &compact = *models[0], &parsed = *models[1];
    const QStringList keys = compact.store.storedKeys();
    std::vector<std::string> before;
    for (const QString &key : keys) before.push_back(compact.store.stored(key)->content().dump());
    compact.store.compactNow();
    for (size_t i = 0; i < before.size(); ++i) {
        const VaultStore::Stored *stored = compact.store.stored(keys[qsizetype(i)]);
        ASSERT_TRUE(stored->isCompact());
        EXPECT_EQ(stored->contentText(), before[i]);
        // Texts at the top level only; a number, a list or an object under the key gives none.
        for (const char *field : {"label", "last_connected", "ssh_config", "port", "hosts_chain", "hostname", "id"})
            EXPECT_EQ(stored->textField(field), JsonFields::looseString(Json::parse(before[i]), field)) << field;
    }
    ASSERT_FALSE(compact.data.hasUnsavedChanges());

    // The host another client wrote to keeps that client's key and date form through an edit.
    for (Opened *o : {&compact, &parsed}) {
        o->data.hosts[0]->label = QStringLiteral("renamed");
        o->write();
        const Json written = Json::parse(
            o->core->entities[o->store.stored(o->data.hosts[0]->id)->uuid.toStdString()].content);
        EXPECT_EQ(written["x_other_client"], Json({1, "two"}));
        EXPECT_EQ(written["last_connected"], "2026-04-30T10:00:00+00:00");
        EXPECT_EQ(written["label"], "renamed");
    }
    ASSERT_EQ(compact.core->log, parsed.core->log);

    std::mt19937 random(11);
    for (int step = 0; step < 120; ++step) {
        const int kind = int(random() % 11);
        const unsigned pick = unsigned(random());
        for (Opened *o : {&compact, &parsed}) applyEdit(o->data, *o->core, kind, pick, step);
        ASSERT_EQ(compact.data.hasUnsavedChanges(), parsed.data.hasUnsavedChanges());
        for (Opened *o : {&compact, &parsed}) o->write();
        SCOPED_TRACE(testing::Message() << "step " << step << ", edit " << kind);
        ASSERT_EQ(compact.core->log, parsed.core->log);
        ASSERT_EQ(compact.core->entities.size(), parsed.core->entities.size());
        for (const auto &[uuid, entity] : parsed.core->entities) {
            ASSERT_TRUE(compact.core->entities.count(uuid)) << uuid;
            ASSERT_EQ(compact.core->entities.at(uuid).content, entity.content) << entity.type;
        }
        ASSERT_EQ(compact.data.refused(), parsed.data.refused());
        ASSERT_EQ(compact.data.hasUnsavedChanges(), parsed.data.hasUnsavedChanges());
        // Compacted again after every few writes, as loads settle between them in the app.
        if (step % 5 == 0) compact.store.compactNow();
    }
    EXPECT_GT(compact.core->updates, 0);
}

// Every listing is asked for at once, once the core has filled the keys' public keys, and a list
// parsed on other threads keeps its order.
TEST(VaultStoreLoad, ListingsAskedAheadSeeFilledPublicKeysAndKeepTheirOrder)
{
    auto core = std::make_shared<FakeVaultCore>();
    core->entities["key-1"] = FakeVaultCore::Entity{"personal-id", "ssh_key", R"({"label":"k","public_key":""})"};
    core->order.push_back("key-1");
    for (int i = 0; i < 3000; ++i) {
        const std::string id = "snippet-" + std::to_string(i);
        core->entities[id] = FakeVaultCore::Entity{"personal-id", "snippet",
                                                   R"({"label":"s)" + std::to_string(i) + R"(","script":"x"})"};
        core->order.push_back(id);
    }
    core->onFillPublicKeys = [&core = *core] {
        core.entities["key-1"].content = R"({"label":"k","public_key":"ssh-ed25519 AAAAfilled k"})";
    };
    VaultStore store(core);
    AppData data(&store);
    awaitTask(store.load(data));
    ASSERT_EQ(data.keys.size(), 1u);
    EXPECT_EQ(data.keys[0]->publicKey, QStringLiteral("ssh-ed25519 AAAAfilled k"));
    ASSERT_EQ(data.snippets.size(), 3000u);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(data.snippets[size_t(i)]->label, QStringLiteral("s%1").arg(i)) << i;
}

// The idle compaction goes a slice at a time with events between: a slice stops at its budget,
// the next goes on where it stopped, an entity gone meanwhile is passed over, and what a write
// between slices parsed again is compact once the last slice is done.
TEST(VaultStoreLoad, CompactionGoesOnSliceBySliceAcrossAWrite)
{
    auto core = std::make_shared<FakeVaultCore>();
    for (int i = 0; i < 3000; ++i) {
        const std::string id = "snippet-" + std::to_string(i);
        core->entities[id] = FakeVaultCore::Entity{"personal-id", "snippet",
                                                   R"({"label":"s)" + std::to_string(i) + R"(","script":"x"})"};
        core->order.push_back(id);
    }
    VaultStore store(core);
    AppData data(&store);
    data.setDeviceClock([] { return QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC); });
    awaitTask(store.load(data));
    std::map<QString, std::string> before;
    for (const QString &key : store.storedKeys()) before[key] = store.stored(key)->content().dump();
    const auto compacted = [&store] {
        qsizetype n = 0;
        for (const QString &key : store.storedKeys()) n += store.stored(key)->isCompact();
        return n;
    };
    ASSERT_EQ(compacted(), 0);

    ASSERT_FALSE(store.compactSlice(0));
    const qsizetype sliced = compacted();
    EXPECT_GT(sliced, 0);
    EXPECT_LT(sliced, qsizetype(before.size()) / 2);
    // A write between slices: the first snippet goes and the last is edited; the write reads again
    // what the first slice compacted.
    const QString gone = store.storedKeys().first();
    const auto first = data.snippets.front();
    data.trash(first);
    data.purge(first);
    data.snippets.back()->label = QStringLiteral("edited");
    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    int slices = 1;
    while (!store.compactSlice(0)) ++slices;
    EXPECT_GT(slices, 2);
    const QStringList keys = store.storedKeys();
    ASSERT_EQ(keys.size(), qsizetype(before.size()) - 1);
    ASSERT_FALSE(keys.contains(gone));
    EXPECT_EQ(compacted(), keys.size());
    for (const QString &key : keys) {
        const Json content = Json::parse(store.stored(key)->contentText());
        if (content.value("label", "") == "edited") continue;
        EXPECT_EQ(content.dump(), before[key]) << key.toStdString();
    }
    // A compaction that is done starts again from the start the next time.
    store.stored(keys.first())->content();
    EXPECT_TRUE(store.compactSlice(1000));
    EXPECT_EQ(compacted(), keys.size());
}

// No listing waits for the public keys to be filled; the keys are listed again when the filling
// changed any of them, so the model holds the filled keys.
TEST(VaultStoreLoad, KeysAreListedAgainOnlyWhenTheirPublicKeysWereFilled)
{
    for (const bool fills : {false, true}) {
        auto core = std::make_shared<FakeVaultCore>();
        core->entities["key-1"] = FakeVaultCore::Entity{"personal-id", "ssh_key", R"({"label":"k","public_key":""})"};
        core->entities["snippet-1"] = FakeVaultCore::Entity{"personal-id", "snippet", R"({"label":"s","script":"x"})"};
        core->order = {"key-1", "snippet-1"};
        QObject gate;
        core->fillGate = &gate;
        if (fills)
            core->onFillPublicKeys = [&core = *core] {
                core.entities["key-1"].content = R"({"label":"k","public_key":"ssh-ed25519 AAAAfilled k"})";
            };
        VaultStore store(core);
        AppData data(&store);
        auto loading = store.load(data);
        QCoreApplication::processEvents();
        const auto listings = [&core](const char *type) {
            return std::count(core->listedTypes.begin(), core->listedTypes.end(), type);
        };
        // Asked while the filling has not ended.
        EXPECT_EQ(listings("ssh_key"), 1) << fills;
        EXPECT_EQ(listings("snippet"), 1) << fills;
        EXPECT_EQ(listings("host"), 1) << fills;
        EXPECT_FALSE(loading.isReady()) << fills;
        gate.setObjectName(QStringLiteral("filled"));
        awaitTask(std::move(loading));
        EXPECT_EQ(listings("ssh_key"), fills ? 2 : 1);
        ASSERT_EQ(data.keys.size(), 1u) << fills;
        EXPECT_EQ(data.keys[0]->publicKey, fills ? QStringLiteral("ssh-ed25519 AAAAfilled k") : QString()) << fills;
        ASSERT_EQ(data.snippets.size(), 1u) << fills;
    }
}

// A text that is no JSON fails the load wherever it stands in a list long enough to be parsed on
// several threads.
TEST(VaultStoreLoad, ABrokenEntityFailsALargeLoad)
{
    for (const int broken : {-1, 10, 4999}) {
        auto core = std::make_shared<FakeVaultCore>();
        for (int i = 0; i < 5000; ++i) {
            char id[40];
            std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", i + 1, i + 1);
            core->entities[id] = FakeVaultCore::Entity{
                "personal-id", "snippet", i == broken ? "{\"label\": " : "{\"label\": \"s\", \"script\": \"x\"}"};
            core->order.push_back(id);
        }
        VaultStore store(core);
        AppData data(&store);
        if (broken < 0) {
            awaitTask(store.load(data));
            EXPECT_EQ(data.snippets.size(), 5000u);
        } else {
            EXPECT_ANY_THROW(awaitTask(store.load(data))) << broken;
        }
    }
}

// The baseline a load sets is compared on several threads for a large model: each entity keeps
// the text its own item renders, whether what is stored already holds it or lacks fields the app
// adds, so a first write after the load writes only the item that changed.
TEST(VaultStoreLoad, ALargeBaselineKeepsEachEntityItsOwnText)
{
    auto core = std::make_shared<FakeVaultCore>();
    constexpr int kSnippets = 5000;
    for (int i = 0; i < kSnippets; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", i + 1, i + 1);
        Json content = {{"label", "s" + std::to_string(i)}, {"script", "x"}};
        // Some as this app writes them, others as a client that leaves empty fields out.
        if (i % 3 == 0) {
            content["package"] = nullptr;
            content["sv_trashed_at"] = nullptr;
            content["sv_targets"] = nullptr;
        }
        core->entities[id] = FakeVaultCore::Entity{"personal-id", "snippet", content.dump()};
        core->order.push_back(id);
    }
    VaultStore store(core);
    AppData data(&store);
    awaitTask(store.load(data));
    ASSERT_EQ(data.snippets.size(), size_t(kSnippets));
    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    EXPECT_EQ(core->creates + core->updates + core->deletes, 0);

    for (const int edited : {4, 3000}) {
        const int before = core->updates;
        const auto &snippet = data.snippets[size_t(edited)];
        snippet->script = QStringLiteral("edited %1").arg(edited);
        ASSERT_TRUE(awaitTask(data.flushQuietly()));
        EXPECT_EQ(core->updates, before + 1) << edited;
        const Json stored = Json::parse(core->entities[snippet->id.toStdString()].content);
        EXPECT_EQ(stored["label"], "s" + std::to_string(edited));
        EXPECT_EQ(stored["script"], "edited " + std::to_string(edited));
    }
}

// A large list of hosts is mapped, and the baseline rendered, on several threads: the model keeps
// the listing's order, each host its own configuration, Telnet port and tags, and a first write
// finds every entity as written.
TEST(VaultStoreLoad, ALargeHostListKeepsItsOrderAndLinks)
{
    auto core = std::make_shared<FakeVaultCore>();
    constexpr int kHosts = 4500;
    const auto idOf = [](int kind, int i) {
        char id[40];
        std::snprintf(id, sizeof id, "%08x-0000-4000-%04x-%012x", i + 1, 0x8000 + kind, i + 1);
        return std::string(id);
    };
    const auto add = [&](const std::string &id, const char *type, const Json &content) {
        core->entities[id] = FakeVaultCore::Entity{"personal-id", type, content.dump()};
        core->order.push_back(id);
    };
    for (int i = 0; i < kHosts; ++i) add(idOf(1, i), "ssh_config", {{"port", 2000 + i}});
    for (int i = 0; i < kHosts; i += 7) add(idOf(2, i), "telnet_config", {{"port", 3000 + i}});
    const std::string tagA = idOf(3, 0), tagB = idOf(3, 1);
    add(tagA, "tag", {{"label", "a"}});
    add(tagB, "tag", {{"label", "b"}});
    // Listed in reverse, so that the listing's order differs from the order of the uuids.
    for (int i = kHosts - 1; i >= 0; --i) {
        Json host = {{"label", "h" + std::to_string(i)}, {"address", "10.0." + std::to_string(i) + ".1"}};
        // The last two hosts link one configuration, as another client may write.
        host["ssh_config"] = idOf(1, i == kHosts - 1 ? kHosts - 2 : i);
        if (i % 7 == 0) host["telnet_config"] = idOf(2, i);
        if (i % 5 == 0) host["sv_trashed_at"] = "2026-01-02T03:04:05.000Z";
        add(idOf(4, i), "host", host);
    }
    for (int i = 0; i < kHosts; i += 11) {
        add(idOf(5, i), "tag_host", {{"host", idOf(4, i)}, {"tag", tagA}});
        add(idOf(6, i), "tag_host", {{"host", idOf(4, i)}, {"tag", tagB}});
    }

    VaultStore store(core);
    AppData data(&store);
    awaitTask(store.load(data));
    ASSERT_EQ(data.hosts.size() + data.trashedHosts.size(), size_t(kHosts));
    std::vector<std::shared_ptr<Host>> all(data.hosts.begin(), data.hosts.end());
    all.insert(all.end(), data.trashedHosts.begin(), data.trashedHosts.end());
    size_t live = 0, trashed = data.hosts.size();
    for (int i = kHosts - 1; i >= 0; --i) {
        const auto &host = all[i % 5 == 0 ? trashed++ : live++];
        ASSERT_EQ(host->id.toStdString(), idOf(4, i));
        EXPECT_EQ(host->label, QStringLiteral("h%1").arg(i));
        EXPECT_EQ(host->ssh.port, 2000 + (i == kHosts - 1 ? kHosts - 2 : i)) << i;
        EXPECT_EQ(host->telnetPort, i % 7 == 0 ? std::optional<int>(3000 + i) : std::nullopt) << i;
        EXPECT_EQ(host->tags, i % 11 == 0 ? QStringList({"a", "b"}) : QStringList()) << i;
    }

    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    EXPECT_EQ(core->creates + core->updates + core->deletes, 0);
    const auto &edited = data.hosts[2500];
    edited->label = QStringLiteral("edited");
    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    EXPECT_EQ(core->creates + core->deletes, 0);
    EXPECT_EQ(core->updates, 1);
    EXPECT_EQ(Json::parse(core->entities[edited->id.toStdString()].content)["label"], "edited");
}

// A large listing is parsed on several threads into objects made at their final size: every
// remembered entity holds what the stock parser reads from its text (values, their types, key
// order; a key given twice keeps its first place and its last value), however another client
// wrote it, and the model maps those values.
TEST(VaultStoreLoad, ALargeListingRemembersEachTextAsTheStockParserReadsIt)
{
    auto core = std::make_shared<FakeVaultCore>();
    constexpr int kHosts = 3000;
    std::vector<std::string> texts;
    for (int i = 0; i < kHosts; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", i + 1, i + 1);
        const std::string n = std::to_string(i);
        std::string text;
        switch (i % 4) {
        case 0: // as this app writes it
            text = Json{{"address", "10.0.0." + n}, {"label", "h" + n}, {"group", nullptr}}.dump();
            break;
        case 1: // keys in another order, a key given twice, numbers of every kind
            text = R"({"label":"old","x_count":)" + n + R"(,"address":"a)" + n + R"(.example.net","x_ratio":1.0,)" +
                R"("x_big":18446744073709551615,"label":"h)" + n + R"("})";
            break;
        case 2: // nested keys of another client's own, escapes, a duplicate that changes type
            text = R"({"x_nested":{"a":[1,{"b":null}],"a":{"c":[]}},"address":"caf\u00e9 )" + n + R"(\t","label":"h)" +
                n + R"(","x_list":[[],{},"\"q\""]})";
            break;
        default: // spaces everywhere
            text = "  {  \"label\" : \"h" + n + "\" ,\n \"address\" : \"s" + n + "\" }  ";
        }
        core->entities[id] = FakeVaultCore::Entity{"personal-id", "host", text};
        core->order.push_back(id);
        texts.push_back(text);
    }
    VaultStore store(core);
    AppData data(&store);
    awaitTask(store.load(data));
    ASSERT_EQ(data.hosts.size(), size_t(kHosts));
    for (int i = 0; i < kHosts; ++i) {
        const auto &host = data.hosts[size_t(i)];
        const Json want = Json::parse(texts[size_t(i)]);
        const VaultStore::Stored *stored = store.stored(host->id);
        ASSERT_NE(stored, nullptr) << i;
        EXPECT_EQ(stored->content().dump(), want.dump()) << i;
        EXPECT_EQ(stored->content(), want) << i;
        EXPECT_EQ(host->label, QStringLiteral("h%1").arg(i)) << i;
        EXPECT_EQ(host->address.toStdString(), want["address"].get<std::string>()) << i;
    }
}

// A load hands each configuration to the store instead of copying it; one that two hosts link
// (as another client may write) still gives both their settings.
// Hosts of other clients may share one configuration, with its proxy, the proxy's login and a
// jump chain: each host reads all of it and the store remembers each under the host's own keys.
// Enough hosts to be mapped on several threads.
TEST(VaultStoreLoad, AConfigurationManyHostsLinkServesThemAll)
{
    auto core = std::make_shared<FakeVaultCore>();
    const auto add = [&](const std::string &id, const char *type, const std::string &content) {
        core->entities[id] = FakeVaultCore::Entity{"personal-id", type, content};
        core->order.push_back(id);
    };
    const std::string config = "00000001-0000-4000-8000-000000000001";
    const std::string proxy = "00000001-0000-4000-8000-000000000002";
    const std::string login = "00000001-0000-4000-8000-000000000003";
    const std::string chain = "00000001-0000-4000-8000-000000000004";
    const std::string hop = "00000001-0000-4000-8000-000000000005";
    const std::string hopConfig = "00000001-0000-4000-8000-000000000006";
    add(login, "identity", R"({"label":"","username":"pu","password":"pp"})");
    add(proxy, "proxy", R"({"hostname":"proxy.example.net","port":3128,"type":"http","identity":")" + login + R"("})");
    add(config, "ssh_config", R"({"port":2222,"proxy":")" + proxy + R"("})");
    add(chain, "host_chain", R"({"ssh_config":")" + config + R"(","hosts_chain":[")" + hop + R"("]})");
    add(hopConfig, "ssh_config", R"({"port":22})");
    add(hop, "host", R"({"label":"hop","address":"hop.example.net","ssh_config":")" + hopConfig + R"("})");
    constexpr int kSharing = 2500;
    for (int i = 0; i < kSharing; ++i)
        add(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), "host",
            R"({"label":"h","address":"example.org","ssh_config":")" + config + R"("})");
    VaultStore store(core);
    AppData data(&store);
    awaitTask(store.load(data));
    ASSERT_EQ(data.hosts.size(), size_t(kSharing) + 1);
    int sharing = 0;
    for (const auto &host : data.hosts) {
        const std::string id = host->id.toStdString();
        if (host->label == QStringLiteral("hop")) continue;
        ++sharing;
        EXPECT_EQ(host->ssh.port, 2222) << id;
        ASSERT_TRUE(host->ssh.proxy) << id;
        EXPECT_EQ(host->ssh.proxy->host, QStringLiteral("proxy.example.net")) << id;
        EXPECT_EQ(host->ssh.proxy->username, QStringLiteral("pu")) << id;
        EXPECT_EQ(host->ssh.chainHostIds, QStringList{QString::fromStdString(hop)}) << id;
        for (const auto &[prefix, uuid] :
             {std::pair{"ssh:", config}, {"proxy:", proxy}, {"proxyid:", login}, {"chain:", chain}}) {
            const VaultStore::Stored *stored = store.stored(QLatin1String(prefix) + host->id);
            ASSERT_NE(stored, nullptr) << prefix << id;
            EXPECT_EQ(stored->uuid.toStdString(), uuid) << prefix << id;
        }
        EXPECT_EQ(store.stored(QStringLiteral("ssh:") + host->id)->content().value("port", 0), 2222) << id;
    }
    EXPECT_EQ(sharing, kSharing);
    // Nothing to write: every host's configuration stands as stored.
    core->log.clear();
    EXPECT_TRUE(awaitTask(data.flushQuietly()));
    EXPECT_EQ(core->log, std::vector<std::string>{});
}

namespace {

// A vault as this app and other clients leave it: every record type, links between them (a
// group's configuration with a proxy, its login and a jump chain; hosts in the group, tagged,
// over Telnet, trashed), and records the load passes over (a theme it cannot read, a duplicate
// sensitive rule, an orphan tag link, a configuration in another vault). Some entities lack
// fields the app adds or hold keys it does not know, so their baseline is a merge.
std::shared_ptr<FakeVaultCore> vaultOfEveryKind()
{
    auto core = std::make_shared<FakeVaultCore>();
    core->vaults.push_back({"team-id", "team", "Team", "Owner", 0, std::string("t1"), false});
    {
        VaultStore store(core);
        AppData data(&store);
        awaitTask(data.load());
        auto key = std::make_shared<SshKey>();
        key->label = QStringLiteral("deploy");
        key->publicKey = QStringLiteral("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIJ0 deploy");
        data.keys.push_back(key);
        auto login = std::make_shared<Identity>();
        login->label = QStringLiteral("ops");
        login->username = QStringLiteral("ops");
        login->keyId = key->id;
        login->isVisible = true;
        data.identities.push_back(login);
        auto snippet = std::make_shared<Snippet>();
        snippet->label = QStringLiteral("uptime");
        snippet->script = QStringLiteral("uptime");
        snippet->package = QStringLiteral("checks");
        data.snippets.push_back(snippet);
        auto group = std::make_shared<HostGroup>();
        group->label = QStringLiteral("web");
        group->ssh.port = 2200;
        group->ssh.identityId = login->id;
        ProxySetting proxy;
        proxy.kind = ProxyKind::http;
        proxy.host = QStringLiteral("proxy.example.net");
        proxy.port = 3128;
        proxy.username = QStringLiteral("p");
        proxy.password = QStringLiteral("pw");
        group->ssh.proxy = proxy;
        data.groups.push_back(group);
        std::vector<std::shared_ptr<Host>> hosts;
        for (int i = 0; i < 6; ++i) {
            auto host = std::make_shared<Host>();
            host->address = QStringLiteral("h%1.example.net").arg(i);
            host->label = QStringLiteral("h%1").arg(i);
            host->groupId = group->id;
            host->ssh.startupSnippetId = snippet->id;
            if (i % 2 == 0) host->tags = QStringList{QStringLiteral("prod"), QStringLiteral("eu")};
            if (i == 3) {
                host->protocol = HostProtocol::telnet;
                host->telnetPort = 2323;
            }
            if (i == 5) host->trashedAt = QDateTime::currentDateTimeUtc().addDays(-1);
            data.hosts.push_back(host);
            hosts.push_back(host);
        }
        group->ssh.chainHostIds = QStringList{hosts[0]->id, hosts[1]->id};
        auto rule = std::make_shared<PortRule>();
        rule->hostId = hosts[0]->id;
        rule->label = QStringLiteral("pg");
        rule->bindPort = 5432;
        rule->destAddress = QStringLiteral("127.0.0.1");
        rule->destPort = 5432;
        data.portRules.push_back(rule);
        auto known = std::make_shared<KnownHost>();
        known->host = QStringLiteral("h0.example.net");
        known->algorithm = QStringLiteral("ssh-ed25519");
        known->openssh = QStringLiteral("h0.example.net ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIJ0");
        data.knownHosts.push_back(known);
        auto workgroup = std::make_shared<Workgroup>();
        workgroup->label = QStringLiteral("morning");
        data.workgroups.push_back(workgroup);
        auto theme = std::make_shared<CustomTheme>();
        theme->name = QStringLiteral("Dusk");
        theme->background = QStringLiteral("#101010");
        theme->foreground = QStringLiteral("#e0e0e0");
        theme->cursor = QStringLiteral("#ffcc00");
        theme->selection = QStringLiteral("#334455");
        for (int i = 0; i < 16; ++i) theme->palette << QStringLiteral("#%1%1%1").arg(i * 16, 2, 16, QLatin1Char('0'));
        data.themes.push_back(theme);
        auto sensitive = std::make_shared<SensitiveRuleItem>();
        sensitive->rule = QStringLiteral("password=\\S+");
        data.sensitiveRules.push_back(sensitive);
        EXPECT_TRUE(awaitTask(data.flushQuietly()));
    }
    const auto add = [&](const std::string &id, const char *vault, const char *type, const Json &content) {
        core->entities[id] = FakeVaultCore::Entity{vault, type, content.dump()};
        core->order.push_back(id);
    };
    add("0000000a-0000-4000-8000-00000000000a", "personal-id", "terminal_theme", {{"name", 7}});
    add("0000000b-0000-4000-8000-00000000000b", "personal-id", "sensitive_rule", {{"rule", "password=\\S+"}});
    add("0000000c-0000-4000-8000-00000000000c", "personal-id", "tag_host",
        {{"host", "0000000d-0000-4000-8000-00000000000d"}, {"tag", "0000000e-0000-4000-8000-00000000000e"}});
    add("0000000f-0000-4000-8000-00000000000f", "team-id", "ssh_config", {{"port", 2222}});
    add("00000010-0000-4000-8000-000000000010", "personal-id", "host",
        {{"address", "other.example.net"}, {"ssh_config", "0000000f-0000-4000-8000-00000000000f"}});
    // Other clients: fields left out, keys this app does not know.
    int edited = 0;
    for (auto &[id, entity] : core->entities) {
        if (entity.type != "host" && entity.type != "ssh_config" && entity.type != "group") continue;
        Json content = Json::parse(entity.content);
        if (edited % 2 == 0) content.erase("sv_environment");
        else content["x_other_client"] = edited;
        entity.content = content.dump();
        ++edited;
    }
    // A first write deletes the duplicate rule and gives the host whose configuration lies in
    // another vault one of its own; from then on an unchanged model writes nothing.
    {
        VaultStore store(core);
        AppData data(&store);
        awaitTask(data.load());
        EXPECT_TRUE(awaitTask(data.flushQuietly()));
    }
    core->creates = core->updates = core->deletes = 0;
    return core;
}

} // namespace

// The baseline a load sets is, entity by entity, what one full render of the loaded model laid
// over what is stored gives (for a key rendered twice, the last), for every record type and for
// entities other clients wrote with fields left out or keys of their own; an unchanged model
// then writes nothing.
TEST(VaultStoreLoad, TheBaselineIsAFullRenderLaidOverWhatIsStored)
{
    auto core = vaultOfEveryKind();
    VaultStore store(core);
    AppData data(&store);
    awaitTask(store.load(data));
    std::map<QString, std::string> expected;
    for (const VaultStore::Entry &entry : store.desired(data)) {
        const VaultStore::Stored *stored = store.stored(entry.key);
        if (!stored) continue;
        Json merged = stored->content();
        for (const auto &[key, value] : entry.content.items()) merged[key] = value;
        expected[entry.key] = merged.dump();
    }
    ASSERT_GE(expected.size(), 30u);
    EXPECT_EQ(expected.size(), size_t(store.storedKeys().size())) << "every entity the load kept is rendered";
    std::map<QString, std::string> written;
    size_t merges = 0;
    for (const auto &[key, text] : expected) {
        const VaultStore::Stored *stored = store.stored(key);
        written[key] = stored->writtenText();
        merges += !stored->writtenIsContent;
    }
    EXPECT_EQ(written, expected);
    EXPECT_GT(merges, 0u) << "entities that lack fields the app writes have a merge as their baseline";
    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    EXPECT_EQ(core->creates + core->updates + core->deletes, 0);
}

namespace {

// The vault of every kind above, with enough hosts that a load maps them, and renders and
// compares their baseline, on several threads: hosts over SSH, Telnet (named or implied by a
// Telnet configuration alone) and serial, links into another vault, hosts in the group and
// tagged, trashed ones, entities with keys of another client, configurations nobody links.
std::shared_ptr<FakeVaultCore> largeVaultOfEveryKind()
{
    auto core = vaultOfEveryKind();
    const auto uuidOf = [&](const char *type, const char *field, const char *value) {
        for (const auto &[id, entity] : core->entities)
            if (entity.type == type && Json::parse(entity.content).value(field, std::string()) == value) return id;
        return std::string();
    };
    const std::string group = uuidOf("group", "label", "web");
    const std::string tag = uuidOf("tag", "label", "prod");
    const auto add = [&](const std::string &id, const char *vault, const char *type, const Json &content) {
        core->entities[id] = FakeVaultCore::Entity{vault, type, content.dump()};
        core->order.push_back(id);
    };
    const auto idOf = [](int kind, int i) {
        char id[40];
        std::snprintf(id, sizeof id, "%08x-0000-4000-%04x-%012x", i + 1, 0x9000 + kind, i + 1);
        return std::string(id);
    };
    constexpr int kHosts = 2400;
    for (int i = 0; i < kHosts + 40; ++i) {
        Json config = {{"port", 2000 + i}, {"agent_forwarding", i % 3 == 0}};
        if (i % 4 == 0) config["x_other_client"] = i;
        add(idOf(1, i), i % 8 == 5 ? "team-id" : "personal-id", "ssh_config", config);
    }
    for (int i = 0; i < kHosts; i += 2)
        add(idOf(2, i), i % 8 == 4 ? "team-id" : "personal-id", "telnet_config", {{"port", 2300 + i}});
    for (int i = 0; i < kHosts; ++i) {
        Json host = {{"label", "l" + std::to_string(i)}, {"address", "10.1." + std::to_string(i) + ".1"}};
        switch (i % 8) {
        case 1: // Telnet by its configuration alone
            host["telnet_config"] = idOf(2, i - 1);
            break;
        case 2:
            host["sv_protocol"] = "serial";
            host["sv_serial"] = {{"device", "/dev/ttyS" + std::to_string(i)}};
            break;
        case 3:
            host["sv_protocol"] = "telnet";
            host["telnet_config"] = idOf(2, i - 1);
            host["ssh_config"] = idOf(1, i);
            break;
        case 4: // a Telnet configuration in another vault
            host["telnet_config"] = idOf(2, i);
            host["ssh_config"] = idOf(1, i);
            break;
        case 6:
            host["x_other_client"] = {{"nested", i}};
            host["ssh_config"] = idOf(1, i);
            host["sv_trashed_at"] = "2026-01-02T03:04:05.000Z";
            break;
        default: // case 5 names a configuration in another vault
            host["ssh_config"] = idOf(1, i);
            host["group"] = group;
        }
        add(idOf(3, i), "personal-id", "host", host);
        if (i % 5 == 0) add(idOf(4, i), "personal-id", "tag_host", {{"host", idOf(3, i)}, {"tag", tag}});
    }
    return core;
}

// Everything a load leaves: the model's items and, for every remembered entity, its uuid, vault,
// content and the baseline a write compares with.
struct LoadedVault {
    std::shared_ptr<FakeVaultCore> core;
    std::unique_ptr<VaultStore> store;
    std::unique_ptr<AppData> data;
};

// Loads a copy of the vault with the load's threaded parts on `threads` threads at most. A host
// first moves to the team vault while the delete of its old entity fails, so the load is a
// reload that leaves that entity out.
LoadedVault loadLargeVault(const FakeVaultCore &vault, std::size_t threads)
{
    LoadedVault loaded{std::make_shared<FakeVaultCore>(vault), nullptr, nullptr};
    loaded.store = std::make_unique<VaultStore>(loaded.core);
    loaded.data = std::make_unique<AppData>(loaded.store.get());
    awaitTask(loaded.store->load(*loaded.data));
    // Every delete fails until the reload has loaded (the host's configuration moves with it).
    loaded.core->deleteFailures = 1000;
    const auto moved = std::find_if(loaded.data->hosts.begin(), loaded.data->hosts.end(),
                                    [](const auto &host) { return host->label == QStringLiteral("l7"); });
    EXPECT_NE(moved, loaded.data->hosts.end());
    (*moved)->vaultId = QStringLiteral("team-id");
    EXPECT_TRUE(awaitTask(loaded.data->flushQuietly()));
    // Another client then leaves out fields this app writes, so the baseline of many entities
    // is a merge again.
    int edited = 0;
    for (auto &[id, entity] : loaded.core->entities) {
        if (entity.type != "host" && entity.type != "ssh_config") continue;
        if (++edited % 3 != 0) continue;
        Json content = Json::parse(entity.content);
        content.erase(entity.type == "host" ? "backspace" : "charset");
        entity.content = content.dump();
    }
    const std::size_t before = chunkThreadLimit();
    chunkThreadLimit() = threads;
    awaitTask(loaded.store->reload(*loaded.data));
    chunkThreadLimit() = before;
    loaded.core->deleteFailures = 0;
    const auto entitiesOfMoved = std::count_if(
        loaded.core->entities.begin(), loaded.core->entities.end(), [](const auto &entry) {
            return entry.second.type == "host" && Json::parse(entry.second.content).value("label", "") == "l7";
        });
    EXPECT_EQ(entitiesOfMoved, 2) << "the entity left behind is still in the vault while the load passes over it";
    return loaded;
}

template<class Record>
void expectSameItems(const ItemList<Record> &threaded, const ItemList<Record> &serial, const char *kind)
{
    ASSERT_EQ(threaded.size(), serial.size()) << kind;
    for (std::size_t i = 0; i < threaded.size(); ++i) {
        if constexpr (requires { *threaded[i] == *serial[i]; })
            EXPECT_TRUE(*threaded[i] == *serial[i]) << kind << " " << i << " " << threaded[i]->id.toStdString();
        else EXPECT_EQ(threaded[i]->id, serial[i]->id) << kind << " " << i;
    }
}

} // namespace

// A large vault of every kind loads into the same model and the same remembered entities, with
// the same baseline of writes, whether the load maps, renders and compares on several threads or
// on one; the writes after the load are the same too, entity for entity.
TEST(VaultStoreLoad, AThreadedLoadEqualsAOneThreadedOne)
{
    const auto vault = largeVaultOfEveryKind();
    const LoadedVault threaded = loadLargeVault(*vault, 8);
    const LoadedVault serial = loadLargeVault(*vault, 1);
    const AppData &a = *threaded.data;
    const AppData &b = *serial.data;
    ASSERT_GE(a.hosts.size() + a.trashedHosts.size(), 2400u);
    expectSameItems(a.hosts, b.hosts, "host");
    expectSameItems(a.trashedHosts, b.trashedHosts, "trashed host");
    expectSameItems(a.groups, b.groups, "group");
    expectSameItems(a.keys, b.keys, "key");
    expectSameItems(a.identities, b.identities, "identity");
    expectSameItems(a.snippets, b.snippets, "snippet");
    expectSameItems(a.portRules, b.portRules, "port rule");
    expectSameItems(a.knownHosts, b.knownHosts, "known host");
    expectSameItems(a.workgroups, b.workgroups, "workgroup");
    expectSameItems(a.themes, b.themes, "theme");
    expectSameItems(a.sensitiveRules, b.sensitiveRules, "sensitive rule");
    // What the variety above must have reached.
    const auto count = [&](auto &&predicate) {
        return std::count_if(a.hosts.begin(), a.hosts.end(), [&](const auto &host) { return predicate(*host); });
    };
    EXPECT_GT(count([](const Host &h) { return h.protocol == HostProtocol::telnet && h.telnetPort; }), 300);
    EXPECT_GT(count([](const Host &h) { return h.protocol == HostProtocol::serial; }), 250);
    EXPECT_GT(count([](const Host &h) { return !h.tags.isEmpty(); }), 400);
    EXPECT_GT(a.trashedHosts.size(), 250u);

    const QStringList keys = threaded.store->storedKeys();
    ASSERT_EQ(keys, serial.store->storedKeys());
    size_t merges = 0;
    for (const QString &key : keys) {
        const VaultStore::Stored *x = threaded.store->stored(key);
        const VaultStore::Stored *y = serial.store->stored(key);
        ASSERT_TRUE(x && y) << key.toStdString();
        EXPECT_EQ(x->uuid, y->uuid) << key.toStdString();
        EXPECT_EQ(x->vaultId, y->vaultId) << key.toStdString();
        EXPECT_EQ(x->content().dump(), y->content().dump()) << key.toStdString();
        EXPECT_EQ(x->writtenIsContent, y->writtenIsContent) << key.toStdString();
        EXPECT_EQ(x->writtenText(), y->writtenText()) << key.toStdString();
        merges += !x->writtenIsContent;
    }
    EXPECT_GT(merges, 600u) << "entities of other clients have a merge as their baseline";
    // And that baseline is what one full render laid over what is stored gives.
    std::map<QString, std::string> rendered;
    for (const VaultStore::Entry &entry : threaded.store->desired(*threaded.data)) {
        const VaultStore::Stored *stored = threaded.store->stored(entry.key);
        if (!stored) continue;
        Json merged = stored->content();
        for (const auto &[key, value] : entry.content.items()) merged[key] = value;
        rendered[entry.key] = merged.dump();
    }
    ASSERT_EQ(rendered.size(), size_t(keys.size()));
    for (const auto &[key, text] : rendered)
        EXPECT_EQ(threaded.store->stored(key)->writtenText(), text) << key.toStdString();

    // The moved host came back once, in the team vault, not again from the entity left behind.
    for (const LoadedVault *loaded : {&threaded, &serial}) {
        const auto moved = std::count_if(loaded->data->hosts.begin(), loaded->data->hosts.end(),
                                         [](const auto &host) { return host->label == QStringLiteral("l7"); });
        EXPECT_EQ(moved, 1);
    }
    // The first write after the load, then an edit.
    const auto write = [](const LoadedVault &loaded) {
        loaded.core->log.clear();
        EXPECT_TRUE(awaitTask(loaded.data->flushQuietly()));
        return loaded.core->log;
    };
    const auto first = write(threaded);
    EXPECT_EQ(first, write(serial));
    EXPECT_EQ(std::count(first.begin(), first.end(), "delete host in personal-id"), 1);
    for (const LoadedVault *loaded : {&threaded, &serial}) loaded->data->hosts[1000]->label = QStringLiteral("edited");
    const auto edit = write(threaded);
    EXPECT_EQ(edit, write(serial));
    EXPECT_EQ(edit, std::vector<std::string>{"update host"});
    ASSERT_EQ(threaded.core->entities.size(), serial.core->entities.size());
    for (const auto &[id, entity] : threaded.core->entities) {
        const auto other = serial.core->entities.find(id);
        ASSERT_NE(other, serial.core->entities.end()) << id;
        EXPECT_EQ(entity.vaultId, other->second.vaultId) << id;
        EXPECT_EQ(entity.content, other->second.content) << id;
    }
}
