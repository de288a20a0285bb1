#include "VaultFixture.h"

#include "zelvik/vault/SecretsModule.h"
#include "zelvik/vault/VaultError.h"

#include <nlohmann/json.hpp>

#include <set>

namespace zelvik::vault::test {
namespace {

using Json = nlohmann::ordered_json;

class DuplicatesTest : public VaultFixture {
protected:
    void SetUp() override
    {
        VaultFixture::SetUp();
        createVault();
    }

    std::string create(const std::string &type, const Json &content, const std::optional<std::string> &vault = {})
    {
        return module->entityCreateMany(vault, {{type, content.dump()}}).at(0).id.value();
    }
};

TEST_F(DuplicatesTest, ServersWithTheSameAddressUserAndEffectivePortPair)
{
    const std::string root = create("identity", {{"username", "root"}});
    const std::string deploy = create("identity", {{"username", "deploy"}});
    const std::string port2222 = create("ssh_config", {{"port", 2222}, {"identity", root}});
    const std::string asRoot = create("ssh_config", {{"port", nullptr}, {"identity", root}});
    const std::string asDeploy = create("ssh_config", {{"identity", deploy}});
    const std::string parent = create("group", {{"label", "p"}, {"ssh_config", port2222}});
    const std::string child = create("group", {{"label", "c"}, {"parent_group", parent}});

    // a and b: port 2222 and user root inherited from the parent group; c: the same written on
    // the host itself, with the address in another case and with blanks.
    const std::string a = create("host", {{"label", "a"}, {"address", "db.example"}, {"group", child}});
    const std::string b = create("host", {{"label", "b"}, {"address", "db.example"}, {"group", parent}});
    const std::string c = create("host", {{"label", "c"}, {"address", " DB.example "}, {"ssh_config", port2222}});
    // Not duplicates: another user, the default port, trashed, a serial line.
    create("host", {{"address", "db.example"}, {"group", child}, {"ssh_config", asDeploy}});
    create("host", {{"address", "db.example"}, {"ssh_config", asRoot}});
    create("host", {{"address", "db.example"}, {"group", child}, {"sv_trashed_at", "2024-01-01T00:00:00Z"}});
    create("host", {{"address", "db.example"}, {"group", child}, {"sv_protocol", "serial"}});
    // A host in another vault is not compared with these.
    module->vaultRegister({"team-vault-1", "shared", "Team", "Owner", 2, std::nullopt, false});
    create("host", {{"address", "db.example"}, {"ssh_config", port2222}}, "team-vault-1");

    auto pairs = module->duplicatesList();
    ASSERT_EQ(pairs.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {{a, b}, {a, c}, {b, c}};
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].firstId, expected[i].first);
        EXPECT_EQ(pairs[i].secondId, expected[i].second);
        EXPECT_EQ(pairs[i].address, "db.example");
        EXPECT_EQ(pairs[i].username, "root");
        EXPECT_EQ(pairs[i].port, 2222);
    }
    EXPECT_EQ(Json::parse(pairs[0].firstJson)["label"], "a");
    EXPECT_EQ(Json::parse(pairs[0].secondJson)["label"], "b");

    module->duplicatesDismiss(c, a); // either order names the pair
    pairs = module->duplicatesList();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].secondId, c);
    EXPECT_EQ(pairs[1].firstId, b);
    EXPECT_THROW(module->duplicatesDismiss(a, "no-such-host"), VaultError);
}

TEST_F(DuplicatesTest, MergeKeepsTheServerChangedLastAndTakesOverTagsAndRules)
{
    const std::string web = create("tag", {{"label", "web"}});
    const std::string db = create("tag", {{"label", "db"}});
    const std::string oldConfig = create("ssh_config", {{"port", nullptr}});
    const std::string older = create("host",
                                     {{"label", "old"},
                                      {"address", "a.example"},
                                      {"sv_environment", "production"},
                                      {"sv_root_password", "root-pw"},
                                      {"ssh_config", oldConfig}});
    const std::string newer = create(
        "host", {{"label", "new"}, {"address", "a.example"}, {"sv_environment", nullptr}, {"ssh_config", nullptr}});
    // Make `newer` the one changed last whatever the clock's resolution.
    module->entityUpdateMany(
        {{newer, "host",
          Json{{"label", "new"}, {"address", "a.example"}, {"sv_environment", nullptr}, {"ssh_config", nullptr}}
              .dump()}});
    create("tag_host", {{"host", older}, {"tag", web}});
    create("tag_host", {{"host", older}, {"tag", db}});
    create("tag_host", {{"host", newer}, {"tag", web}});
    create("port_rule", {{"pf_type", "Local Rule"}, {"host", older}});
    ASSERT_EQ(module->duplicatesList().size(), 1u);

    module->duplicatesMerge(older, newer);

    const auto hosts = module->entityList("host");
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].id, newer);
    const Json kept = Json::parse(hosts[0].content);
    EXPECT_EQ(kept["label"], "new");
    EXPECT_EQ(kept["sv_environment"], "production");
    EXPECT_EQ(kept["ssh_config"], oldConfig); // taken over, so it stays
    SecretsModule secrets(*module);
    EXPECT_EQ(secrets.secretReveal(kept["sv_root_password"]), "root-pw");

    std::multiset<std::string> tags;
    for (const auto &link : module->entityList("tag_host")) {
        const Json j = Json::parse(link.content);
        EXPECT_EQ(j["host"], newer);
        tags.insert(j["tag"]);
    }
    EXPECT_EQ(tags, (std::multiset<std::string>{web, db}));
    EXPECT_EQ(Json::parse(module->entityList("port_rule").at(0).content)["host"], newer);
    EXPECT_EQ(module->entityList("ssh_config").size(), 1u);
    EXPECT_TRUE(module->duplicatesList().empty());
    EXPECT_THROW(module->duplicatesMerge(newer, newer), VaultError);
    EXPECT_THROW(module->duplicatesMerge(newer, web), VaultError);
}

TEST_F(DuplicatesTest, ALocalVaultHasNoConflicts)
{
    EXPECT_TRUE(module->conflictsList().empty());
    EXPECT_TRUE(module->conflictPairs().empty());
    EXPECT_THROW(module->conflictResolve("c1", "this"), VaultError);
    EXPECT_THROW(module->conflictResolve("c1", "neither"), VaultError);
    EXPECT_TRUE(module->duplicatesList().empty());
}

} // namespace
} // namespace zelvik::vault::test
