// Writes of the items a change names, through the real core: only their entities are written,
// and what is stored afterwards is what a write of the whole model gives (a whole write after it
// finds nothing to do); a change from elsewhere that a reload brings is neither lost nor applied
// twice.

#include "RealVaultWorld.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace real_vault_test {

using namespace vault;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kHosts = 60;

// Every stored entity: uuid to type and text.
using Snapshot = std::map<std::string, std::pair<std::string, std::string>>;

Snapshot snapshot()
{
    Snapshot all;
    for (const char *type : kRecordTypes)
        for (const auto &entity : awaitTask(core::vault::entityList(type))) all[entity.id] = {type, entity.content};
    return all;
}

// The uuids whose entity was made, changed or removed between two snapshots.
std::set<std::string> differing(const Snapshot &before, const Snapshot &after)
{
    std::set<std::string> out;
    for (const auto &[uuid, entity] : after)
        if (const auto it = before.find(uuid); it == before.end() || it->second != entity) out.insert(uuid);
    for (const auto &[uuid, entity] : before)
        if (!after.count(uuid)) out.insert(uuid);
    return out;
}

std::string labelOf(const Snapshot &all, const QString &uuid)
{
    const auto it = all.find(uuid.toStdString());
    return it == all.end() ? std::string("(none)") : Json::parse(it->second.second).value("label", "");
}

} // namespace

class ChangeSetRealVault : public RealVault {
protected:
    // Every kind of item, and many hosts in two groups, a third of them tagged "web", written
    // whole; then loaded fresh, as the app opens the vault.
    std::unique_ptr<Model> filled()
    {
        {
            auto model = open();
            fillEveryKind(model->data);
            std::vector<std::shared_ptr<HostGroup>> groups;
            for (const char *name : {"east", "west"}) {
                auto group = std::make_shared<HostGroup>();
                group->id = QString::fromLatin1(name) + QStringLiteral("-group");
                group->label = QString::fromLatin1(name);
                model->data.groups.push_back(group);
                groups.push_back(group);
            }
            for (int i = 0; i < kHosts; ++i) {
                auto host = std::make_shared<Host>(QStringLiteral("many-%1").arg(i));
                host->label = QStringLiteral("node %1").arg(i);
                host->address = QStringLiteral("10.0.0.%1").arg(i + 1);
                host->groupId = groups[size_t(i % 2)]->id;
                host->ssh.port = 2200 + i;
                if (i % 3 == 0) host->tags = {QStringLiteral("web")};
                model->data.hosts.push_back(host);
            }
            if (!write(model->data) || !model->data.refused().empty()) ADD_FAILURE() << "the vault was not written";
        }
        auto model = open();
        // The first write after a load goes over the whole model.
        if (!write(model->data)) ADD_FAILURE() << "the first write failed";
        return model;
    }

    // A write of the whole model after the named one finds nothing left to write.
    static void expectWholeWriteIdle(Model &model)
    {
        model.store.setIncremental(false);
        model.data.changed();
        model.core->writes = 0;
        ASSERT_TRUE(write(model.data));
        EXPECT_EQ(model.core->writes, 0) << "a write of the whole model found what the named one left out";
        model.store.setIncremental(true);
    }

    static std::shared_ptr<Host> manyHost(Model &model, int i)
    {
        return named(model.data.hosts, QStringLiteral("node %1").arg(i));
    }
};

// One host of many edited: only its entity and its configuration change, in one update call.
TEST_F(ChangeSetRealVault, AnEditOfOneHostWritesOnlyIt)
{
    auto model = filled();
    const Snapshot before = snapshot();
    const auto host = manyHost(*model, 17);
    ASSERT_TRUE(host);
    host->label = QStringLiteral("edited");
    host->ssh.port = 2022;
    model->data.changed(host->id);
    model->core->writes = 0;
    const uint64_t whole = model->store.wholeWrites();
    ASSERT_TRUE(write(model->data));
    EXPECT_EQ(model->core->writes, 1);
    EXPECT_EQ(model->store.wholeWrites(), whole) << "the write went over the whole model";
    const Snapshot after = snapshot();
    const std::set<std::string> expected{host->id.toStdString(),
                                         model->uuidOf(QStringLiteral("ssh:") + host->id).toStdString()};
    EXPECT_EQ(differing(before, after), expected);
    EXPECT_EQ(labelOf(after, host->id), "edited");
    expectWholeWriteIdle(*model);

    const auto loaded = open();
    EXPECT_EQ(loaded->data.host(host->id)->label, QStringLiteral("edited"));
    EXPECT_EQ(loaded->data.host(host->id)->ssh.port, std::optional<int>(2022));
}

// The first named edit after a load: where every stored entity is one the model renders, it
// writes only its item; where the vault holds an entity no item wants (a snippet package no
// snippet names, made elsewhere), it goes over the whole model, which deletes that entity.
TEST_F(ChangeSetRealVault, TheFirstEditAfterALoadWritesItsItemUnlessEntitiesAreLeftOver)
{
    filled();
    std::string package;
    for (const bool leftOver : {false, true}) {
        SCOPED_TRACE(leftOver ? "an entity left over" : "every entity an item's");
        if (leftOver) {
            const auto made = awaitTask(core::vault::entityCreateMany(
                std::nullopt, {wire::NewEntity{"snippet_package", R"({"label":"named by no snippet"})"}}));
            ASSERT_TRUE(made.size() == 1 && made[0].id);
            package = *made[0].id;
        }
        auto model = open();
        const auto host = manyHost(*model, leftOver ? 7 : 8);
        ASSERT_TRUE(host);
        host->label = QStringLiteral("edited after the load");
        model->data.changed(host->id);
        model->core->writes = 0;
        const uint64_t whole = model->store.wholeWrites();
        const Snapshot before = snapshot();
        if (leftOver) {
            ASSERT_TRUE(before.count(package));
        }
        ASSERT_TRUE(write(model->data));
        const Snapshot after = snapshot();
        EXPECT_EQ(labelOf(after, host->id), "edited after the load");
        if (leftOver) {
            EXPECT_EQ(model->store.wholeWrites(), whole + 1) << "the write did not go over the whole model";
            EXPECT_EQ(after.count(package), 0u) << "the package no snippet names was kept";
        } else {
            EXPECT_EQ(model->store.wholeWrites(), whole) << "the write went over the whole model";
            EXPECT_EQ(model->core->writes, 1);
            EXPECT_EQ(differing(before, after), std::set<std::string>{host->id.toStdString()});
            expectWholeWriteIdle(*model);
        }
    }
}

// A write of the whole model after named ones takes the item as it stands, not as the whole
// write before them last saw it: here the edit is undone, and a change without a name writes that.
TEST_F(ChangeSetRealVault, AWholeWriteAfterANamedOneSeesTheItemAgain)
{
    auto model = filled();
    const auto host = manyHost(*model, 2);
    ASSERT_TRUE(host);
    host->label = QStringLiteral("node 2 for a while");
    model->data.changed(host->id);
    ASSERT_TRUE(write(model->data));
    host->label = QStringLiteral("node 2");
    model->data.changed();
    ASSERT_TRUE(write(model->data));
    EXPECT_EQ(labelOf(snapshot(), host->id), "node 2");
}

// A proxy and a tag given to one host make entities only it links to, with no write of the
// whole model; taking them away deletes them again.
TEST_F(ChangeSetRealVault, EntitiesOfItsOwnComeAndGoWithTheHost)
{
    auto model = filled();
    const auto host = manyHost(*model, 1); // untagged
    ASSERT_TRUE(host && host->tags.isEmpty());
    const Snapshot before = snapshot();
    host->ssh.proxy = ProxySetting{ProxyKind::socks5,       QStringLiteral("proxy.example"), 1080,
                                   QStringLiteral("relay"), QStringLiteral("proxy-secret"),  true};
    host->tags = {QStringLiteral("web")};
    model->data.changed(host->id);
    const uint64_t whole = model->store.wholeWrites();
    ASSERT_TRUE(write(model->data));
    ASSERT_TRUE(model->data.refused().empty());
    EXPECT_EQ(model->store.wholeWrites(), whole) << "the write went over the whole model";
    for (const QString &key : {QStringLiteral("proxy:"), QStringLiteral("proxyid:")})
        EXPECT_NE(model->store.stored(key + host->id), nullptr) << key.toStdString();
    EXPECT_NE(model->store.stored(QStringLiteral("taghost:") + host->id + QStringLiteral(":web")), nullptr);
    expectWholeWriteIdle(*model);

    host->ssh.proxy.reset();
    model->data.changed(host->id);
    ASSERT_TRUE(write(model->data));
    EXPECT_EQ(model->store.wholeWrites(), whole + 1) << "the proxy's removal went over the whole model";
    for (const QString &key : {QStringLiteral("proxy:"), QStringLiteral("proxyid:")})
        EXPECT_EQ(model->store.stored(key + host->id), nullptr) << key.toStdString();
    expectWholeWriteIdle(*model);
    // A tag link that goes may leave its tag unused, which a whole write then deletes.
    host->tags.clear();
    model->data.changed(host->id);
    ASSERT_TRUE(write(model->data));
    expectWholeWriteIdle(*model);
    // Back as it was, the configuration's text too.
    EXPECT_EQ(differing(before, snapshot()), std::set<std::string>());
}

// A deleted host takes every entity it owned with it, and nothing another item links to stays
// pointing at it.
TEST_F(ChangeSetRealVault, ADeletedHostTakesItsEntities)
{
    auto model = filled();
    const auto host = manyHost(*model, 9); // tagged
    ASSERT_TRUE(host && !host->tags.isEmpty());
    const QString id = host->id;
    const QStringList owned{id, model->uuidOf(QStringLiteral("ssh:") + id),
                            model->uuidOf(QStringLiteral("taghost:") + id + QStringLiteral(":web"))};
    auto &hosts = model->data.hosts;
    hosts.erase(std::find(hosts.begin(), hosts.end(), host));
    model->data.changed(id);
    ASSERT_TRUE(write(model->data));
    const Snapshot after = snapshot();
    for (const QString &uuid : owned) EXPECT_EQ(after.count(uuid.toStdString()), 0u) << uuid.toStdString();
    expectWholeWriteIdle(*model);
    EXPECT_FALSE(open()->data.host(id));
}

// A group renamed together with a tag renamed on every host that had it: a new tag, its links
// made and the old ones gone, the old tag with them.
TEST_F(ChangeSetRealVault, AGroupRenameWithATagRenameOnManyHosts)
{
    auto model = filled();
    const auto group = named(model->data.groups, QStringLiteral("east"));
    ASSERT_TRUE(group);
    QStringList changed{group->id};
    group->label = QStringLiteral("east coast");
    int retagged = 0;
    for (const auto &host : model->data.hosts)
        if (const qsizetype at = host->tags.indexOf(QStringLiteral("web")); at >= 0) {
            host->tags[at] = QStringLiteral("frontend");
            changed << host->id;
            ++retagged;
        }
    ASSERT_EQ(retagged, kHosts / 3 + 1); // the many, and the app host of every kind
    model->data.changed(changed);
    ASSERT_TRUE(write(model->data));
    ASSERT_TRUE(model->data.refused().empty());
    expectWholeWriteIdle(*model);

    const Snapshot after = snapshot();
    EXPECT_EQ(labelOf(after, group->id), "east coast");
    std::map<std::string, int> tags, links;
    for (const auto &[uuid, entity] : after) {
        if (entity.first == "tag") ++tags[Json::parse(entity.second).value("label", "")];
        if (entity.first == "tag_host") ++links[Json::parse(entity.second).value("tag", "")];
    }
    EXPECT_EQ(tags.count("web"), 0u);
    EXPECT_EQ(tags["frontend"], 1);
    const auto loaded = open();
    int frontend = 0;
    for (const auto &host : loaded->data.hosts) {
        EXPECT_FALSE(host->tags.contains(QStringLiteral("web"))) << host->label.toStdString();
        frontend += host->tags.contains(QStringLiteral("frontend")) ? 1 : 0;
    }
    EXPECT_EQ(frontend, retagged);
}

// A host added with a login of its own in one save: both are made, linked, and nothing is left
// for a whole write.
TEST_F(ChangeSetRealVault, ANewHostWithItsOwnLogin)
{
    auto model = filled();
    auto login = std::make_shared<Identity>();
    login->id = QStringLiteral("new-login");
    login->username = QStringLiteral("deploy");
    login->password = QStringLiteral("new-login-secret");
    auto host = std::make_shared<Host>(QStringLiteral("new-host"));
    host->label = QStringLiteral("fresh");
    host->address = QStringLiteral("fresh.example");
    host->groupId = named(model->data.groups, QStringLiteral("west"))->id;
    host->ssh.identityId = login->id;
    model->data.identities.push_back(login);
    model->data.hosts.push_back(host);
    model->data.changed(QStringList{host->id, login->id});
    ASSERT_TRUE(write(model->data));
    ASSERT_TRUE(model->data.refused().empty());
    expectWholeWriteIdle(*model);

    const auto loaded = open();
    const auto back = named(loaded->data.hosts, QStringLiteral("fresh"));
    ASSERT_TRUE(back);
    EXPECT_EQ(loaded->data.group(back->groupId)->label, QStringLiteral("west"));
    ASSERT_TRUE(loaded->data.identity(back->ssh.identityId));
    EXPECT_EQ(loaded->data.identity(back->ssh.identityId)->username, QStringLiteral("deploy"));
    EXPECT_EQ(reveal(loaded->data.identity(back->ssh.identityId)->password),
              std::optional<std::string>("new-login-secret"));
}

// This device edits one host while a change to another host, made elsewhere, lands in the vault
// (as a sync delivers it); the reload that follows keeps both, and the next write has nothing to
// send again.
TEST_F(ChangeSetRealVault, AnEditWhileASyncDeliveryArrives)
{
    auto here = filled();
    auto elsewhere = open();
    const auto mine = manyHost(*here, 4);
    const auto theirs = manyHost(*elsewhere, 5);
    ASSERT_TRUE(mine && theirs);
    mine->label = QStringLiteral("edited here");
    here->data.changed(mine->id);

    theirs->label = QStringLiteral("edited elsewhere");
    elsewhere->data.changed(theirs->id);
    ASSERT_TRUE(write(elsewhere->data));

    // As the sync service does after a sync that received something.
    awaitTask(here->store.reload(here->data), 30000);
    ASSERT_FALSE(here->data.writeProblem());
    const Snapshot after = snapshot();
    EXPECT_EQ(labelOf(after, mine->id), "edited here");
    EXPECT_EQ(labelOf(after, theirs->id), "edited elsewhere");
    EXPECT_EQ(here->data.host(mine->id)->label, QStringLiteral("edited here"));
    EXPECT_EQ(here->data.host(theirs->id)->label, QStringLiteral("edited elsewhere"));

    // Named again after the reload, the edit is already written.
    here->data.changed(mine->id);
    here->core->writes = 0;
    ASSERT_TRUE(write(here->data));
    EXPECT_EQ(here->core->writes, 0);
    here->data.changed(mine->id);
    ASSERT_TRUE(write(here->data));
    EXPECT_EQ(here->core->writes, 0);
    expectWholeWriteIdle(*here);
    EXPECT_EQ(snapshot(), after);
}

// This device edits while a reload after a sync delivery is loading (as the load asks the core
// for the hosts): the edit is neither lost with the model the load replaces nor written over
// the delivered change, whether it names its item, names none, adds a host or trashes one.
TEST_F(ChangeSetRealVault, AnEditWhileASyncReloadLoads)
{
    struct Case {
        const char *name;
        std::function<QString(AppData &)> edit; // the id of the item edited
        std::function<void(const AppData &, const QString &)> expect;
    };
    const auto relabel = [](AppData &data, int i, bool name) {
        const auto host = named(data.hosts, QStringLiteral("node %1").arg(i));
        host->label = QStringLiteral("edited while loading");
        if (name) data.changed(host->id);
        else data.changed();
        return host->id;
    };
    const auto relabelled = [](const AppData &data, const QString &id) {
        ASSERT_TRUE(data.host(id));
        EXPECT_EQ(data.host(id)->label.toStdString(), "edited while loading");
    };
    const std::vector<Case> cases{
        {"named", [&](AppData &data) { return relabel(data, 4, true); }, relabelled},
        {"unnamed", [&](AppData &data) { return relabel(data, 6, false); }, relabelled},
        {"added",
         [](AppData &data) {
             auto host = std::make_shared<Host>(QStringLiteral("added-while-loading"));
             host->label = QStringLiteral("added while loading");
             host->address = QStringLiteral("added.example");
             data.hosts.push_back(host);
             data.changed(host->id);
             return host->id;
         },
         // Once stored, a new item is known by the uuid of its entity.
         [](const AppData &data, const QString &) {
             const auto host = named(data.hosts, QStringLiteral("added while loading"));
             ASSERT_TRUE(host);
             EXPECT_EQ(host->address.toStdString(), "added.example");
         }},
        {"trashed",
         [](AppData &data) {
             const auto host = named(data.hosts, QStringLiteral("node 8"));
             data.trash(host);
             return host->id;
         },
         [](const AppData &data, const QString &id) {
             EXPECT_FALSE(data.host(id));
             EXPECT_TRUE(std::any_of(data.trashedHosts.begin(), data.trashedHosts.end(),
                                     [&](const auto &host) { return host->id == id; }));
         }},
    };
    auto here = filled();
    auto elsewhere = open();
    ASSERT_TRUE(manyHost(*elsewhere, 5));
    const QString theirsId = manyHost(*elsewhere, 5)->id;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto theirs = elsewhere->data.host(theirsId);
        ASSERT_TRUE(theirs);
        const QString delivered = QStringLiteral("edited elsewhere, %1").arg(QLatin1String(c.name));
        theirs->label = delivered;
        elsewhere->data.changed(theirs->id);
        ASSERT_TRUE(write(elsewhere->data));

        QString edited;
        const uint64_t failures = here->store.failureCount();
        here->core->beforeListing = [&](const std::string &type) {
            if (type != "host" || !edited.isEmpty()) return;
            edited = c.edit(here->data);
        };
        awaitTask(here->store.reload(here->data), 30000);
        here->core->beforeListing = nullptr;
        ASSERT_FALSE(edited.isEmpty()) << "the reload listed no hosts";
        EXPECT_EQ(here->store.failureCount(), failures) << here->store.lastError().toStdString();
        c.expect(here->data, edited);
        ASSERT_TRUE(here->data.host(theirs->id));
        EXPECT_EQ(here->data.host(theirs->id)->label.toStdString(), delivered.toStdString());

        // What the vault holds is the model, both changes in it: a fresh load gives the same.
        ASSERT_TRUE(write(here->data));
        const auto loaded = open();
        c.expect(loaded->data, edited);
        ASSERT_TRUE(loaded->data.host(theirs->id));
        EXPECT_EQ(loaded->data.host(theirs->id)->label.toStdString(), delivered.toStdString());
        expectWholeWriteIdle(*here);

        awaitTask(elsewhere->store.reload(elsewhere->data), 30000);
    }
}

// Edits that come in during every load of a reload: the reload gives up after a few loads and
// keeps the model with the edits, which are written; the next reload brings the delivery.
TEST_F(ChangeSetRealVault, EditsThatOutrunEveryLoadOfAReload)
{
    auto here = filled();
    auto elsewhere = open();
    const auto theirs = manyHost(*elsewhere, 5);
    ASSERT_TRUE(theirs);
    theirs->label = QStringLiteral("edited elsewhere");
    elsewhere->data.changed(theirs->id);
    ASSERT_TRUE(write(elsewhere->data));

    int edits = 0;
    here->core->beforeListing = [&](const std::string &type) {
        if (type != "host") return;
        const auto mine = manyHost(*here, 4);
        ASSERT_TRUE(mine);
        mine->address = QStringLiteral("edit-%1.example").arg(++edits);
        here->data.changed(mine->id);
    };
    const uint64_t failures = here->store.failureCount();
    awaitTask(here->store.reload(here->data), 30000);
    here->core->beforeListing = nullptr;
    EXPECT_EQ(edits, VaultStore::kReloadRounds);
    EXPECT_EQ(here->store.failureCount(), failures + 1);
    const QString last = QStringLiteral("edit-%1.example").arg(edits);
    EXPECT_EQ(manyHost(*here, 4)->address.toStdString(), last.toStdString());
    ASSERT_TRUE(write(here->data));

    awaitTask(here->store.reload(here->data), 30000);
    EXPECT_EQ(here->store.failureCount(), failures + 1);
    EXPECT_EQ(manyHost(*here, 4)->address.toStdString(), last.toStdString());
    EXPECT_EQ(here->data.host(theirs->id)->label.toStdString(), "edited elsewhere");
    const auto loaded = open();
    EXPECT_EQ(manyHost(*loaded, 4)->address.toStdString(), last.toStdString());
}

} // namespace real_vault_test
