#include "VaultFixture.h"

#include "zelvik/vault/PublicKeyFiller.h"
#include "zelvik/vault/SecretReference.h"
#include "zelvik/vault/SecretsModule.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultWire.h"

#include "core_api/wire/Reply.h"
#include "core_api/wire/Writer.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zelvik::vault::test {
namespace {

using Json = nlohmann::ordered_json;

struct Sample {
    const char *type;
    const char *content;
};

// One entity of every record type the app stores, shaped as the app writes them.
const Sample kSamples[] = {
    {"ssh_key",
     R"({"label":"deploy","private_key":"-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn\n-----END OPENSSH PRIVATE KEY-----","public_key":"ssh-ed25519 AAAAC3Nza deploy","passphrase":"key-pass-7","certificate":null,"sv_trashed_at":null})"},
    {"proxy", R"({"hostname":"proxy.example.net","port":3128,"type":"http","identity":null,"sv_remote_dns":null})"},
    {"identity", R"({"label":"ops","username":"root","password":"id-pass-9","ssh_key":null,"is_visible":true})"},
    {"snippet_package", R"({"label":"maintenance"})"},
    {"snippet",
     R"({"label":"uptime","script":"uptime && df -h","package":null,"sv_targets":null,"sv_trashed_at":null})"},
    {"ssh_config",
     R"({"port":2222,"identity":null,"agent_forwarding":false,"charset":"UTF-8","env_variables":[{"name":"LANG","value":"C"}],"keepalive_secs":30,"use_mosh":false})"},
    {"host_chain", R"({"ssh_config":null,"hosts_chain":[]})"},
    {"group",
     R"({"label":"Production","parent_group":null,"ssh_config":null,"sv_environment":"production","sv_trashed_at":null,"sv_cloud":{"provider":"hetzner","token":"cloud-token-3"}})"},
    {"tag", R"({"label":"web"})"},
    {"telnet_config", R"({"port":23,"identity":null})"},
    {"host",
     R"({"address":"10.0.0.5","label":"web-1","backspace":"default","group":null,"ssh_config":null,"sv_protocol":null,"last_connected":"2024-05-01T10:00:00Z","sv_root_password":"root-pass-1","os_name":"","sv_created":"2024-01-01T00:00:00Z"})"},
    {"tag_host", R"({"host":null,"tag":null})"},
    {"port_rule",
     R"({"pf_type":"Local Rule","bound_address":"127.0.0.1","local_port":8080,"remote_port":80,"hostname":"localhost","label":"web","host":null})"},
    {"known_host",
     R"({"hostnames":"[10.0.0.5]:2222","key":"ssh-ed25519 AAAAC3Nza","sv_host":"10.0.0.5","sv_port":2222,"sv_algorithm":"ssh-ed25519","sv_fingerprint":"SHA256:abc"})"},
    {"workgroup", R"({"label":"Morning","hosts":[],"windows":[],"sv_trashed_at":null})"},
    {"terminal_theme", R"({"name":"Dusk","background":"#101820","foreground":"#e0e0e0"})"},
    {"sensitive_rule", R"({"rule":"label:token"})"},
};

class VaultEntitiesTest : public VaultFixture {
protected:
    void SetUp() override
    {
        VaultFixture::SetUp();
        kit = createVault();
        secrets = std::make_unique<SecretsModule>(*module);
    }

    // The entity's content as the app would see it after revealing every reference.
    Json revealed(const std::string &content)
    {
        Json json = Json::parse(content);
        for (auto &[key, value] : json.items()) {
            if (value.is_string() && SecretReference::isReference(value.get<std::string>()))
                value = secrets->secretReveal(value.get<std::string>()).value_or("<unknown>");
            if (value.is_object()) {
                for (auto &[k, v] : value.items()) {
                    if (v.is_string() && SecretReference::isReference(v.get<std::string>()))
                        v = secrets->secretReveal(v.get<std::string>()).value_or("<unknown>");
                }
            }
        }
        return json;
    }

    std::map<std::string, std::string> createAll(const std::optional<std::string> &vaultId = {})
    {
        std::vector<NewEntity> entities;
        for (const Sample &s : kSamples) entities.push_back({s.type, s.content});
        const auto created = module->entityCreateMany(vaultId, entities);
        EXPECT_EQ(created.size(), entities.size());
        std::map<std::string, std::string> ids;
        for (size_t i = 0; i < created.size(); ++i) {
            EXPECT_TRUE(created[i].id) << kSamples[i].type << ": " << created[i].error.value_or("");
            ids[kSamples[i].type] = created[i].id.value_or("");
        }
        return ids;
    }

    std::unique_ptr<SecretsModule> secrets;
    NewKit kit;
};

// A listing's reply, written on several threads, is byte for byte what the wire's encoder makes
// of the same list.
TEST(VaultWire, AListingsReplyIsTheWiresEncodingOfItsEntities)
{
    const auto entities = [](size_t count) {
        std::vector<StoredEntity> out;
        for (size_t i = 0; i < count; ++i)
            out.push_back({"id-" + std::to_string(i), i % 7 == 0 ? std::string() : "vault-" + std::to_string(i % 3),
                           i % 11 == 0 ? std::string() : std::string(i % 900, char('a' + i % 26)) + "\u00e9"});
        return out;
    };
    for (const size_t count : {size_t(0), size_t(1), size_t(999), size_t(1000), size_t(2001), size_t(12345)}) {
        SCOPED_TRACE(count);
        const std::vector<StoredEntity> listed = entities(count);
        wire::Writer expected;
        expected.u8(uint8_t(wire::ReplyAction::Success));
        wire::encode(expected, VaultWire::toWire(listed));
        const VaultWire::Encoded encoded = VaultWire::listingReply(listed);
        ASSERT_TRUE(encoded.bytes);
        ASSERT_EQ(encoded.size, size_t(expected.size()));
        EXPECT_EQ(std::memcmp(encoded.bytes.get(), expected.data(), encoded.size), 0);
    }
}

TEST_F(VaultEntitiesTest, EveryRecordTypeRoundTripsThroughCreateUpdateMoveAndDelete)
{
    const auto ids = createAll();
    const std::string personal = module->vaultList().at(0).id;
    module->vaultRegister({"team-vault-1", "shared", "Ops team", "Owner", 3, "team-1", false});

    for (const Sample &s : kSamples) {
        SCOPED_TRACE(s.type);
        const std::string id = ids.at(s.type);

        auto listed = module->entityList(s.type);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].id, id);
        EXPECT_EQ(listed[0].vaultId, personal);
        EXPECT_EQ(revealed(listed[0].content), Json::parse(s.content));

        // The app writes back what it listed, references included, with one change.
        Json changed = Json::parse(listed[0].content);
        changed["sv_note"] = "edited";
        const auto answers = module->entityUpdateMany({{id, s.type, changed.dump()}});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0]) << *answers[0];
        Json expected = Json::parse(s.content);
        expected["sv_note"] = "edited";
        listed = module->entityList(s.type);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(revealed(listed[0].content), expected);

        const std::string movedId = module->entityMove(id, "team-vault-1");
        EXPECT_NE(movedId, id);
        listed = module->entityList(s.type);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].id, movedId);
        EXPECT_EQ(listed[0].vaultId, "team-vault-1");
        EXPECT_EQ(revealed(listed[0].content), expected);

        module->entityDelete(movedId);
        EXPECT_TRUE(module->entityList(s.type).empty());
        module->entityDelete(movedId); // deleting what is gone is not a failure
    }
}

TEST_F(VaultEntitiesTest, MovingTheAppsWayKeepsSecretsNamedByTheDeletedEntity)
{
    // The app moves an item by deleting its entity and creating it in the other vault with the
    // content it holds, whose secrets are references to the deleted entity.
    const auto ids = createAll();
    module->vaultRegister({"team-vault-1", "shared", "Ops team", "Owner", 3, std::nullopt, false});
    const auto listed = module->entityList("identity");
    module->entityDelete(ids.at("identity"));
    const auto created = module->entityCreateMany("team-vault-1", {{"identity", listed.at(0).content}});
    ASSERT_TRUE(created.at(0).id) << created.at(0).error.value_or("");
    const auto moved = module->entityList("identity");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(revealed(moved[0].content)["password"], "id-pass-9");

    // Once memory is cleared, a reference to the deleted entity no longer resolves, and a write
    // that names it is refused rather than storing the reference as the password.
    secrets->secretsForgetAll();
    const auto refused = module->entityCreateMany({}, {{"identity", listed.at(0).content}});
    EXPECT_FALSE(refused.at(0).id);
    EXPECT_NE(refused.at(0).error.value_or("").find("no longer available"), std::string::npos);
}

TEST_F(VaultEntitiesTest, BadInputIsRefusedPerEntityAndLosesNothing)
{
    const auto ids = createAll();
    struct Case {
        const char *type;
        const char *content;
        const char *error;
    };
    const Case cases[] = {
        {"host", "not json", "not a JSON object"},
        {"host", "[1,2]", "not a JSON object"},
        {"host'; DROP TABLE entities; --", "{}", "not valid"},
        {"", "{}", "not valid"},
    };
    std::vector<NewEntity> batch;
    for (const Case &c : cases) batch.push_back({c.type, c.content});
    batch.push_back({"snippet", R"({"label":"ok"})"});
    const auto created = module->entityCreateMany({}, batch);
    ASSERT_EQ(created.size(), batch.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FALSE(created[i].id) << cases[i].content;
        EXPECT_NE(created[i].error.value_or("").find(cases[i].error), std::string::npos)
            << created[i].error.value_or("");
    }
    EXPECT_TRUE(created.back().id);
    EXPECT_EQ(module->entityList("snippet").size(), 2u);

    const auto answers = module->entityUpdateMany({
        {"no-such-id", "host", "{}"},
        {ids.at("host"), "group", "{}"},
        {ids.at("host"), "host", "{broken"},
    });
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_NE(answers[0].value_or("").find("no entity"), std::string::npos);
    EXPECT_NE(answers[1].value_or("").find("is a host"), std::string::npos);
    EXPECT_NE(answers[2].value_or("").find("not a JSON object"), std::string::npos);
    EXPECT_EQ(revealed(module->entityList("host").at(0).content), Json::parse(kSamples[10].content));

    EXPECT_THROW(module->entityDelete("no-such-id"), VaultError);
    EXPECT_THROW(module->entityCreateMany("no-such-vault", {{"tag", "{}"}}), VaultError);
}

// A vault that holds nothing is dropped at the next start only when it belongs to no account: one
// whose sign-up finished keeps its account's key, and was dropped with it, so that the account's
// new user met the first screens again after a restart.
TEST_F(VaultEntitiesTest, AnEmptyVaultOfAnAccountIsKept)
{
    EXPECT_TRUE(Vault::isEmptyWithoutAccount(vaultPath));
    module->openVault()->setAccountPrivateKey(crypto::SecureBytes(crypto::Sodium::randomBytes(32)));
    module->vaultLock();
    EXPECT_FALSE(Vault::isEmptyWithoutAccount(vaultPath));
}

TEST_F(VaultEntitiesTest, ReadOnlyVaultIsNeverWritten)
{
    module->vaultRegister({"team-vault-2", "shared", "Viewers", "Owner", 2, std::nullopt, false});
    const auto created = module->entityCreateMany("team-vault-2", {{"tag", R"({"label":"x"})"}});
    const std::string id = created.at(0).id.value();
    module->vaultRegister({"team-vault-2", "shared", "Viewers", "Member", 2, std::nullopt, false});

    const auto refused = module->entityCreateMany("team-vault-2", {{"tag", R"({"label":"y"})"}});
    EXPECT_FALSE(refused.at(0).id);
    EXPECT_TRUE(refused.at(0).error);
    EXPECT_TRUE(module->entityUpdateMany({{id, "tag", R"({"label":"z"})"}}).at(0));
    EXPECT_THROW(module->entityDelete(id), VaultError);
    EXPECT_THROW(module->entityMove(id, module->vaultList().at(0).id), VaultError);
    ASSERT_EQ(module->entityList("tag").size(), 1u);
    EXPECT_EQ(module->entityList("tag")[0].content, R"({"label":"x"})");
}

TEST_F(VaultEntitiesTest, WatchFiresOnEveryChangeUntilStopped)
{
    std::vector<std::string> words;
    std::atomic<int> ends{0};
    module->vaultWatch([&](const std::string &word) { words.push_back(word); }, [&] { ++ends; });

    const auto created = module->entityCreateMany({}, {{"tag", R"({"label":"a"})"}});
    const std::string id = created.at(0).id.value();
    module->entityUpdateMany({{id, "tag", R"({"label":"b"})"}});
    module->entityDelete(id);
    EXPECT_EQ(words, (std::vector<std::string>{"changed", "changed", "changed"}));

    // A refused write changes nothing and says nothing.
    module->entityUpdateMany({{id, "tag", R"({"label":"c"})"}});
    EXPECT_EQ(words.size(), 3u);

    module->vaultWatchStop();
    EXPECT_EQ(ends.load(), 1);
    module->entityCreateMany({}, {{"tag", R"({"label":"d"})"}});
    EXPECT_EQ(words.size(), 3u);
}

TEST_F(VaultEntitiesTest, CallsFromManyThreadsRunOneAtATime)
{
    // The core calls the store from its worker threads.
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const std::string label = std::to_string(t) + "-" + std::to_string(i);
                const auto created = module->entityCreateMany({}, {{"snippet", Json{{"label", label}}.dump()}});
                if (!created.at(0).id) {
                    ++failures;
                    continue;
                }
                if (module->entityUpdateMany({{*created[0].id, "snippet", Json{{"label", label + "!"}}.dump()}}).at(0))
                    ++failures;
                module->entityList("snippet");
            }
        });
    }
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    const auto listed = module->entityList("snippet");
    EXPECT_EQ(listed.size(), size_t(kThreads * kRounds));
    for (const auto &entity : listed)
        EXPECT_TRUE(Json::parse(entity.content)["label"].get<std::string>().ends_with("!"));
}

TEST_F(VaultEntitiesTest, CallsOnTheVaultOfBeforeNeverMeetARecoverysResealedRows)
{
    // A recovery reseals every row under a new key through a vault of its own. A call that took
    // the vault before (a sync pass, a listing on a worker) and goes on after it refuses as on a
    // locked vault: it neither reads the resealed rows as damaged nor writes a row under the old
    // key, which nothing could open again.
    const auto created = module->entityCreateMany(
        {},
        {{"ssh_key", Json{{"label", "key"}, {"private_key", "PRIVATE"}}.dump()},
         {"host", Json{{"label", "host"}, {"address", "10.0.0.1"}, {"sv_root_password", "pw"}}.dump()}});
    for (const auto &entity : created) ASSERT_TRUE(entity.id);
    const std::string hostId = *created[1].id;
    // `before` is held on this thread, so the lock has no call to wait for.
    module->setLongestCallEnd(std::chrono::milliseconds(0));

    for (const char *how : {"recovery", "lock"}) {
        SCOPED_TRACE(how);
        const auto before = module->openVault();
        if (std::string_view(how) == "recovery")
            kit = module->vaultRecover(vaultPath, module->keychainLocalKeyRef(), kit.recoveryCode, kit.secretKey,
                                       "a new password");
        else module->vaultLock();
        const auto refusedAsLocked = [](const std::function<void()> &call) {
            try {
                call();
            } catch (const VaultError &e) {
                return e.code() == "vault_locked";
            }
            return false;
        };
        EXPECT_TRUE(refusedAsLocked([&] { before->entityList("host"); }));
        EXPECT_TRUE(refusedAsLocked([&] { PublicKeyFiller::fill(*before); }));
        EXPECT_TRUE(refusedAsLocked([&] {
            before->entityUpdateMany({{hostId, "host", Json{{"label", "written late"}}.dump()}});
        }));
        if (!module->isOpen())
            module->vaultUnlock(vaultPath, module->keychainLocalKeyRef(), "a new password", kit.secretKey);
        const auto hosts = module->entityList("host");
        ASSERT_EQ(hosts.size(), 1u);
        EXPECT_EQ(Json::parse(hosts[0].content)["label"], "host");
        EXPECT_EQ(module->openVault()->revealField(*created[0].id, "private_key").value().text(), "PRIVATE");
    }
}

TEST_F(VaultEntitiesTest, EntitiesSurviveLockAndReopen)
{
    createAll();
    module->vaultLock();
    EXPECT_THROW(module->entityList("host"), VaultError);
    module->vaultUnlock(vaultPath, module->keychainLocalKeyRef(), kPassword, kit.secretKey);
    for (const Sample &s : kSamples) EXPECT_EQ(module->entityList(s.type).size(), 1u) << s.type;
}

TEST_F(VaultEntitiesTest, DeviceOnlyCopiesHoldSecretsBehindLocalReferences)
{
    const auto ids = createAll();
    const std::string key = ids.at("ssh_key");
    EXPECT_FALSE(module->deviceOnlyGet(key));
    module->deviceOnlySet(key, R"({"private_key":"PRIVATE-DEVICE-ONLY","passphrase":"pp"})");

    const Json copy = Json::parse(module->deviceOnlyGet(key).value());
    EXPECT_EQ(copy["private_key"], secrets->secretReference(key, "local.private_key"));
    EXPECT_EQ(secrets->secretReveal(copy["private_key"]), "PRIVATE-DEVICE-ONLY");

    // Writing the copy back with its references keeps the secrets.
    module->deviceOnlySet(key, copy.dump());
    EXPECT_EQ(secrets->secretReveal(copy["passphrase"]), "pp");

    module->deviceOnlySet(key, std::nullopt);
    EXPECT_FALSE(module->deviceOnlyGet(key));
    EXPECT_THROW(module->deviceOnlySet("no-such-id", "{}"), VaultError);
}

TEST_F(VaultEntitiesTest, DeviceOnlyStoreKeepsPlainMarksUnderKeysThatNameNoItem)
{
    const auto ids = createAll();
    const std::string sendId = "7f3a9c0e5b2d4e61a8c9f0b1d2e3a4b5";
    EXPECT_FALSE(module->deviceOnlyGet(sendId));
    module->deviceOnlySet(sendId, "send-imported");
    module->deviceOnlySet("other-mark", "\"quoted\"");
    EXPECT_EQ(module->deviceOnlyGet(sendId), "send-imported");

    // Kept in vault.db for this device: a restart reads it again.
    module->vaultLock();
    module->vaultUnlock(vaultPath, module->keychainLocalKeyRef(), kPassword, kit.secretKey);
    EXPECT_EQ(module->deviceOnlyGet(sendId), "send-imported");
    EXPECT_EQ(module->deviceOnlyGet("other-mark"), "\"quoted\"");
    module->deviceOnlySet(sendId, std::nullopt);
    EXPECT_FALSE(module->deviceOnlyGet(sendId));
    EXPECT_EQ(module->deviceOnlyGet("other-mark"), "\"quoted\"");

    const std::string key = ids.at("ssh_key");
    const std::string gone = ids.at("snippet");
    module->entityDelete(gone);
    const struct {
        std::string key;
        std::optional<std::string> value;
        const char *why;
    } refused[] = {
        {"no-such-id", "{\"password\":\"p\"}", "an item's copy for an item that is not here"},
        {gone, "{\"script\":\"s\"}", "an item's copy for a deleted item"},
        {gone, std::nullopt, "a deleted item's id"},
        {key, "send-imported", "a plain text under an item's id"},
        {"", "send-imported", "an empty key"},
        {"line\nbreak", "send-imported", "a key with a control character"},
        {std::string(257, 'k'), "send-imported", "a key that is too long"},
        {"long-mark", std::string(4097, 'v'), "a value that is too long"},
    };
    for (const auto &row : refused) {
        EXPECT_THROW(module->deviceOnlySet(row.key, row.value), VaultError) << row.why;
        EXPECT_FALSE(module->deviceOnlyGet(row.key.empty() ? std::string("none") : row.key)) << row.why;
    }
}

} // namespace
} // namespace zelvik::vault::test
