// Every item type written through the vault store into the real core and read back into a fresh
// model, compared field by field; then edits, deletes and unchanged models.

#include "RealVaultWorld.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace real_vault_test {

using namespace vault;
using Json = nlohmann::ordered_json;

TEST_F(RealVault, EveryItemTypeComesBackFieldByField)
{
    auto written = open();
    fillEveryKind(written->data);
    ASSERT_TRUE(write(written->data));
    EXPECT_TRUE(written->data.refused().empty()) << written->data.refused().front().key.toStdString();
    EXPECT_NE(written->store.stored(QStringLiteral("chain:") + written->data.hosts[2]->id), nullptr)
        << "links to items made in the same write are filled in by a later pass";

    for (const char *type : kRecordTypes) EXPECT_FALSE(entities(type).empty()) << type << " was not stored";

    const auto loaded = open();
    for (const ItemType &type : itemTypes()) EXPECT_EQ(type.render(*loaded), type.render(*written)) << type.name;

    // The comparison above reads secrets through references; these pin what they must reveal.
    const auto host = named(loaded->data.hosts, QStringLiteral("app"));
    const auto group = named(loaded->data.groups, QStringLiteral("production"));
    ASSERT_TRUE(host && group);
    const std::vector<std::pair<std::optional<QString>, const char *>> secrets = {
        {loaded->data.identity(host->ssh.identityId)->password, "round-trip-login-password"},
        {host->rootPassword, "round-trip-root-password"},
        {host->ssh.proxy->password, "round-trip-host-proxy-password"},
        {group->ssh.proxy->password, "round-trip-group-proxy-password"},
        {group->cloud->token, "round-trip-cloud-token"},
        {named(loaded->data.keys, QStringLiteral("deploy"))->passphrase, "round-trip-passphrase"},
        {named(loaded->data.keys, QStringLiteral("this device only"))->privateKey, "round-trip-local-private"},
        {named(loaded->data.identities, QStringLiteral("local login"))->password, "round-trip-local-password"},
    };
    for (const auto &[value, plain] : secrets) {
        EXPECT_TRUE(SecretRefs::isSecretRef(value)) << plain << " is held as a reference";
        EXPECT_EQ(reveal(value), std::optional<std::string>(plain));
    }
    EXPECT_EQ(named(loaded->data.keys, QStringLiteral("this device only"))->elsewhere, false);
}

TEST_F(RealVault, AWriteSendsOnlyWhatChanged)
{
    auto written = open();
    fillEveryKind(written->data);
    ASSERT_TRUE(write(written->data));
    written->core->writes = 0;
    ASSERT_TRUE(write(written->data));
    EXPECT_EQ(written->core->writes, 0) << "the model that wrote";

    const auto loaded = open();
    ASSERT_TRUE(write(loaded->data));
    EXPECT_EQ(loaded->core->writes, 0) << "a freshly loaded model";

    named(loaded->data.hosts, QStringLiteral("app"))->label = QStringLiteral("renamed");
    ASSERT_TRUE(write(loaded->data));
    EXPECT_EQ(loaded->core->writes, 1) << "one edit is one update call";
}

TEST_F(RealVault, EditsAndDeletesComeBack)
{
    {
        auto model = open();
        fillEveryKind(model->data);
        ASSERT_TRUE(write(model->data));
    }
    // Another client's keys, including app-only ones this build does not know, stay.
    const auto hosts = entities("host");
    const auto stored = std::find_if(hosts.begin(), hosts.end(),
                                     [](const auto &e) { return Json::parse(e.content).value("label", "") == "app"; });
    ASSERT_NE(stored, hosts.end());
    Json foreign = Json::parse(stored->content);
    foreign["sv_other_client"] = "kept";
    foreign["x_unknown"] = {1, 2};
    ASSERT_FALSE(awaitTask(core::vault::entityUpdateMany({{stored->id, "host", foreign.dump()}}))[0]);

    auto model = open();
    const size_t tagLinks = entities("tag_host").size();
    auto host = named(model->data.hosts, QStringLiteral("app"));
    ASSERT_TRUE(host);
    host->label = QStringLiteral("app renamed");
    host->tags.removeOne(QStringLiteral("eu"));
    host->rootPassword = QStringLiteral("round-trip-new-root");
    model->data.identity(host->ssh.identityId)->password = QStringLiteral("round-trip-new-login");
    const auto serial = named(model->data.hosts, QStringLiteral("console"));
    std::erase(model->data.hosts, serial);
    model->data.portRules.clear();
    ASSERT_TRUE(write(model->data));

    const auto back = open();
    for (const ItemType &type : itemTypes()) EXPECT_EQ(type.render(*back), type.render(*model)) << type.name;
    const auto renamed = named(back->data.hosts, QStringLiteral("app renamed"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->id, QString::fromStdString(stored->id)) << "an edit updates the entity in place";
    EXPECT_EQ(reveal(renamed->rootPassword), "round-trip-new-root");
    EXPECT_EQ(reveal(back->data.identity(renamed->ssh.identityId)->password), "round-trip-new-login");
    EXPECT_EQ(named(back->data.hosts, QStringLiteral("console")), nullptr);
    EXPECT_TRUE(back->data.portRules.empty());
    EXPECT_EQ(entities("tag_host").size(), tagLinks - 1);
    EXPECT_TRUE(entities("port_rule").empty());
    for (const auto &e : entities("host"))
        if (e.id == stored->id) {
            const Json content = Json::parse(e.content);
            EXPECT_EQ(content.value("sv_other_client", ""), "kept");
            EXPECT_EQ(content["x_unknown"], Json({1, 2}));
        }
}

} // namespace real_vault_test
