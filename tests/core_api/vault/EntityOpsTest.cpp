#include "VaultOpsFixture.h"

#include "core_api/modules/Conflicts.h"
#include "core_api/modules/Secrets.h"
#include "core_api/modules/VaultListing.h"
#include "core_api/wire/Writer.h"

#include <QObject>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>

namespace vault_ops_test {

using Json = nlohmann::ordered_json;
using testing_support::spinUntil;

namespace {

Json contentOf(const std::vector<wire::StoredEntity> &list, const std::string &id)
{
    for (const auto &e : list)
        if (e.id == id) return Json::parse(e.content);
    ADD_FAILURE() << "no entity " << id;
    return {};
}

} // namespace

std::string errorOf(const std::function<void()> &decode)
{
    try {
        decode();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

// A long listing crosses written on several threads and is decoded on several: both decoders read
// the same entities, in row order, whatever the texts hold.
TEST_F(VaultOps, ALongListingReadsTheSameThroughEitherDecoder)
{
    startVault();
    constexpr size_t kHosts = 3000;
    std::vector<wire::NewEntity> hosts;
    for (size_t i = 0; i < kHosts; ++i) {
        Json host{{"label", i % 3 == 0 ? "h\u00f6st-\u6f22-" + std::to_string(i) : "h" + std::to_string(i)}};
        if (i % 4 == 0) host["sv_root_password"] = "pw-" + std::to_string(i);
        if (i % 5 == 0) host["notes"] = std::string(i % 700, 'n');
        hosts.push_back({"host", host.dump()});
    }
    const auto created = create(hosts);
    ASSERT_EQ(created.size(), kHosts);
    const std::vector<wire::StoredEntity> generic = awaitTask(core::vault::entityList("host"));
    const wire::ListedEntities parallel = awaitTask(core::vault::entityListDecodedInParallel("host"));
    ASSERT_EQ(generic.size(), kHosts);
    ASSERT_EQ(parallel.items.size(), kHosts);
    for (size_t i = 0; i < kHosts; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(generic[i].id, created[i]);
        EXPECT_EQ(parallel.items[i].id, generic[i].id);
        EXPECT_EQ(parallel.items[i].vaultId, generic[i].vaultId);
        EXPECT_FALSE(generic[i].vaultId.empty());
        EXPECT_EQ(parallel.items[i].content, generic[i].content);
        const Json content = Json::parse(generic[i].content);
        EXPECT_EQ(content.at("label"), Json::parse(hosts[i].content).at("label"));
        EXPECT_EQ(content.contains("sv_root_password"), i % 4 == 0);
        EXPECT_EQ(generic[i].content.find("pw-"), std::string::npos);
    }
}

// Replies that are not a well-formed list fail as the generic decoder fails them, with its message.
TEST(VaultListingDecoder, AnythingButAWellFormedListFailsAsTheGenericDecoderDoes)
{
    const auto listing = [](size_t count, size_t badAt) {
        wire::Writer w;
        w.u8(uint8_t(wire::ReplyAction::Success));
        w.count(count);
        for (size_t i = 0; i < count; ++i) {
            w.string("id-" + std::to_string(i));
            w.string("vault");
            w.string(i == badAt ? std::string("{\"x\":\"\xC3\x28\"}") : "{\"n\":" + std::to_string(i) + "}");
        }
        return std::vector<uint8_t>(w.data(), w.data() + w.size());
    };
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"malformed UTF-8 late in a long list", listing(5000, 4321)},
        {"malformed UTF-8 in a short list", listing(10, 3)},
        {"cut short", listing(5000, size_t(-1))},
        {"a count past the entities", listing(5000, size_t(-1))},
        {"an error reply", {}},
        {"empty", {}},
    };
    cases[2].bytes.resize(cases[2].bytes.size() - 7);
    cases[3].bytes[1] = 0xff; // 5000 (0x1388) becomes 5119
    {
        wire::Writer w;
        w.u8(uint8_t(wire::ReplyAction::Error));
        w.string("the vault is locked");
        cases[4].bytes.assign(w.data(), w.data() + w.size());
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::span<const uint8_t> bytes(c.bytes);
        const std::string generic = errorOf(
            [&] { core::decodeReply<std::vector<wire::StoredEntity>>(bytes, core::ErrorKind::Message); });
        EXPECT_NE(generic, "no error");
        EXPECT_EQ(errorOf([&] { core::decodeReply<wire::ListedEntities>(bytes, core::ErrorKind::Message); }), generic);
    }
    // And a well-formed long list reads the same.
    const std::vector<uint8_t> good = listing(5000, size_t(-1));
    const auto generic = core::decodeReply<std::vector<wire::StoredEntity>>(good, core::ErrorKind::Message);
    const auto parallel = core::decodeReply<wire::ListedEntities>(good, core::ErrorKind::Message);
    ASSERT_EQ(parallel.items.size(), generic.size());
    for (size_t i = 0; i < generic.size(); ++i) {
        ASSERT_EQ(parallel.items[i].id, generic[i].id) << i;
        ASSERT_EQ(parallel.items[i].content, generic[i].content) << i;
    }
}

TEST_F(VaultOps, LinkedEntitiesAreCreatedListedUpdatedAndDeleted)
{
    startVault();
    const auto keyId = create(
        {{"ssh_key", R"({"label":"deploy","private_key":"PRIVATE-KEY-1","passphrase":"kp-1"})"}})[0];
    const auto identityId = create(
        {{"identity",
          Json{{"label", "ops"}, {"username", "root"}, {"password", "id-pass-9"}, {"ssh_key", keyId}}.dump()}})[0];
    const auto hostId = create(
        {{"host", Json{{"label", "web-1"}, {"address", "10.0.0.5"}, {"sv_identity", identityId}}.dump()}})[0];

    // Listing puts references in place of secrets and keeps the links.
    const Json identity = contentOf(awaitTask(core::vault::entityList("identity")), identityId);
    EXPECT_EQ(identity["ssh_key"], keyId);
    const std::string passwordRef = identity["password"];
    EXPECT_EQ(passwordRef, core::secrets::secretReference(identityId, "password"));
    EXPECT_EQ(core::secrets::secretReveal(passwordRef), "id-pass-9");
    const Json key = contentOf(awaitTask(core::vault::entityList("ssh_key")), keyId);
    EXPECT_EQ(core::secrets::secretReveal(key["private_key"]), "PRIVATE-KEY-1");

    // An update that sends the reference back keeps the secret; a typed one replaces it.
    Json changed = identity;
    changed["username"] = "admin";
    Json renamedHost = contentOf(awaitTask(core::vault::entityList("host")), hostId);
    renamedHost["label"] = "web-2";
    const auto answers = awaitTask(core::vault::entityUpdateMany({
        {identityId, "identity", changed.dump()},
        {hostId, "host", renamedHost.dump()},
        {"no-such-entity", "tag", R"({"label":"x"})"},
    }));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(answers[0]);
    EXPECT_FALSE(answers[1]) << answers[1].value_or("");
    EXPECT_TRUE(answers[2]);
    const Json updated = contentOf(awaitTask(core::vault::entityList("identity")), identityId);
    EXPECT_EQ(updated["username"], "admin");
    EXPECT_EQ(core::secrets::secretReveal(updated["password"]), "id-pass-9");
    EXPECT_EQ(contentOf(awaitTask(core::vault::entityList("host")), hostId)["sv_identity"], identityId);

    awaitTask(core::vault::entityDelete(hostId));
    EXPECT_TRUE(awaitTask(core::vault::entityList("host")).empty());
    EXPECT_FALSE(failureOf(core::vault::entityDelete("no-such-entity")).empty());
}

TEST_F(VaultOps, RefusedEntitiesAreAnsweredAtTheirPosition)
{
    startVault();
    const auto created = awaitTask(
        core::vault::entityCreateMany(std::nullopt,
                                      {
                                          {"tag", R"({"label":"ok"})"},
                                          {"tag", "not json"},
                                          {"Bad Type", R"({"label":"x"})"},
                                          {"identity", R"({"label":"x","password":"\u0001qvsec:s:gone"})"},
                                      }));
    ASSERT_EQ(created.size(), 4u);
    EXPECT_TRUE(created[0].id);
    for (size_t i = 1; i < created.size(); ++i) {
        EXPECT_FALSE(created[i].id) << i;
        EXPECT_TRUE(created[i].error) << i;
    }
    EXPECT_EQ(awaitTask(core::vault::entityList("tag")).size(), 1u);
}

TEST_F(VaultOps, MovedItemKeepsItsSecretsThroughDeleteAndCreate)
{
    startVault();
    const auto oldId = create({{"identity", R"({"label":"ops","password":"moved-secret"})"}})[0];
    const Json listed = contentOf(awaitTask(core::vault::entityList("identity")), oldId);

    // The app moves an item by deleting it and creating it anew from its listed content.
    awaitTask(core::vault::entityDelete(oldId));
    const auto newId = create({{"identity", listed.dump()}})[0];
    ASSERT_NE(newId, oldId);
    const Json moved = contentOf(awaitTask(core::vault::entityList("identity")), newId);
    EXPECT_EQ(core::secrets::secretReveal(moved["password"]), "moved-secret");
}

TEST_F(VaultOps, DeviceOnlyValuesStayWithTheirEntity)
{
    startVault();
    const auto id = create({{"host", R"({"label":"db","address":"10.0.0.9"})"}})[0];
    EXPECT_FALSE(awaitTask(core::vault::deviceOnlyGet(id)));
    awaitTask(core::vault::deviceOnlySet(id, R"({"sv_local_password":"local-1"})"));
    const auto kept = awaitTask(core::vault::deviceOnlyGet(id));
    ASSERT_TRUE(kept);
    const Json copy = Json::parse(*kept);
    EXPECT_EQ(core::secrets::secretReveal(copy["sv_local_password"]), "local-1");
    awaitTask(core::vault::deviceOnlySet(id, std::nullopt));
    EXPECT_FALSE(awaitTask(core::vault::deviceOnlyGet(id)));
    EXPECT_FALSE(failureOf(core::vault::deviceOnlySet("no-such-entity", R"({"a":"b"})")).empty());
}

TEST_F(VaultOps, DuplicateServersAreListedDismissedAndMerged)
{
    startVault();
    EXPECT_TRUE(awaitTask(core::conflicts::conflictPairs()).empty());
    EXPECT_TRUE(awaitTask(core::vault::conflictsList()).empty());
    // The user name of a server comes through its SSH settings from an identity.
    const auto identityId = create({{"identity", R"({"label":"ops","username":"root"})"}})[0];
    const auto settingsId = create({{"ssh_config", Json{{"identity", identityId}, {"port", 2222}}.dump()}})[0];
    const auto linkedHost = [&](const char *label) {
        return Json{{"label", label}, {"address", "10.0.0.7"}, {"ssh_config", settingsId}}.dump();
    };
    const auto ids = create({
        {"host", linkedHost("a")},
        {"host", linkedHost("b")},
        {"host", R"({"label":"c","address":"10.0.0.8"})"},
        {"host", R"({"label":"d","address":"10.0.0.8"})"},
        {"host", R"({"label":"e","address":"10.0.0.7"})"},
    });
    auto duplicates = awaitTask(core::conflicts::duplicatesList());
    ASSERT_EQ(duplicates.size(), 2u);
    std::vector<std::tuple<std::string, std::string, uint16_t>> found;
    for (const auto &d : duplicates) found.emplace_back(d.address, d.username, d.port);
    std::sort(found.begin(), found.end());
    const decltype(found) expected = {{"10.0.0.7", "root", 2222}, {"10.0.0.8", "", 22}};
    EXPECT_EQ(found, expected);

    awaitTask(core::conflicts::duplicatesDismiss(ids[0], ids[1]));
    awaitTask(core::conflicts::duplicatesMerge(ids[2], ids[3]));
    EXPECT_TRUE(awaitTask(core::conflicts::duplicatesList()).empty());
    EXPECT_EQ(awaitTask(core::vault::entityList("host")).size(), 4u);
    EXPECT_FALSE(failureOf(core::conflicts::conflictResolve("none", "this")).empty());
}

TEST_F(VaultOps, WatchStreamTellsOfChangesAndEndsWhenStopped)
{
    startVault();
    QObject context;
    std::vector<std::string> words;
    bool ended = false;
    auto stream = core::vault::vaultWatch();
    stream.listen(
        &context, [&](const std::string &word) { words.push_back(word); }, [&](std::exception_ptr) { ended = true; },
        [&] { ended = true; });

    create({{"tag", R"({"label":"watched"})"}});
    ASSERT_TRUE(spinUntil([&] { return !words.empty(); }));
    EXPECT_EQ(words[0], "changed");

    core::vault::vaultWatchStop();
    EXPECT_TRUE(spinUntil([&] { return ended; }));
}

} // namespace vault_ops_test

namespace vault_ops_test {

TEST_F(VaultOps, StoredSshKeysWithoutPublicKeyGetItFromThePrivateKey)
{
    startVault();
    const auto keyFiles = [&](const std::string &name, const std::string &passphrase) {
        const auto file = root / name;
        const std::string command = "ssh-keygen -q -t ed25519 -C '' -N '" + passphrase + "' -f '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream priv(file), pub(file.string() + ".pub");
        std::string privateKey{std::istreambuf_iterator<char>(priv), std::istreambuf_iterator<char>()};
        std::string publicLine;
        std::getline(pub, publicLine);
        while (!publicLine.empty() && publicLine.back() == ' ') publicLine.pop_back();
        return std::make_pair(privateKey, publicLine);
    };
    const auto [plainKey, plainPublic] = keyFiles("plain", "");
    const auto [lockedKey, lockedPublic] = keyFiles("locked", "kp-42");
    const auto ids = create({
        {"ssh_key", Json{{"label", "plain"}, {"private_key", plainKey}, {"public_key", ""}}.dump()},
        {"ssh_key", Json{{"label", "locked"}, {"private_key", lockedKey}, {"passphrase", "kp-42"}}.dump()},
        {"ssh_key", Json{{"label", "locked, no passphrase"}, {"private_key", lockedKey}}.dump()},
        {"ssh_key", Json{{"label", "not a key"}, {"private_key", "garbage"}}.dump()},
    });

    EXPECT_EQ(awaitTask(core::vault::vaultFillPublicKeys()), 2u);
    const auto keys = awaitTask(core::vault::entityList("ssh_key"));
    EXPECT_EQ(contentOf(keys, ids[0])["public_key"], plainPublic);
    EXPECT_EQ(contentOf(keys, ids[1])["public_key"], lockedPublic);
    EXPECT_FALSE(contentOf(keys, ids[2]).contains("public_key"));
    EXPECT_FALSE(contentOf(keys, ids[3]).contains("public_key"));
    EXPECT_EQ(core::secrets::secretReveal(contentOf(keys, ids[0])["private_key"]), plainKey);
    EXPECT_EQ(awaitTask(core::vault::vaultFillPublicKeys()), 0u);
}

TEST_F(VaultOps, AKeyWrittenAgainAfterAFillingIsLookedAtAgain)
{
    const wire::NewKit kit = startVault();
    const auto file = root / "again";
    ASSERT_EQ(std::system(("ssh-keygen -q -t ed25519 -C '' -N 'kp-7' -f '" + file.string() + "'").c_str()), 0);
    std::ifstream priv(file), pub(file.string() + ".pub");
    const std::string privateKey{std::istreambuf_iterator<char>(priv), std::istreambuf_iterator<char>()};
    std::string publicLine;
    std::getline(pub, publicLine);
    while (!publicLine.empty() && publicLine.back() == ' ') publicLine.pop_back();
    const auto ids = create({
        {"ssh_key",
         Json{{"label", "complete"}, {"private_key", privateKey}, {"passphrase", "kp-7"}, {"public_key", publicLine}}
             .dump()},
        {"ssh_key", Json{{"label", "no passphrase yet"}, {"private_key", privateKey}}.dump()},
    });
    // Nothing to fill, and asking again (as every load does) still fills nothing.
    EXPECT_EQ(awaitTask(core::vault::vaultFillPublicKeys()), 0u);
    EXPECT_EQ(awaitTask(core::vault::vaultFillPublicKeys()), 0u);

    // Each key written anew is read again: one loses its public key, the other gets its passphrase.
    Json emptied = contentOf(awaitTask(core::vault::entityList("ssh_key")), ids[0]);
    emptied["public_key"] = "";
    Json unlocked = contentOf(awaitTask(core::vault::entityList("ssh_key")), ids[1]);
    unlocked["passphrase"] = "kp-7";
    const auto answers = awaitTask(core::vault::entityUpdateMany({
        {ids[0], "ssh_key", emptied.dump()},
        {ids[1], "ssh_key", unlocked.dump()},
    }));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0]);
    EXPECT_FALSE(answers[1]);
    EXPECT_EQ(awaitTask(core::vault::vaultFillPublicKeys()), 2u);
    const auto keys = awaitTask(core::vault::entityList("ssh_key"));
    EXPECT_EQ(contentOf(keys, ids[0])["public_key"], publicLine);
    EXPECT_EQ(contentOf(keys, ids[1])["public_key"], publicLine);
    EXPECT_EQ(core::secrets::secretReveal(contentOf(keys, ids[1])["private_key"]), privateKey);
    EXPECT_EQ(awaitTask(core::vault::vaultFillPublicKeys()), 0u);

    // A locked and opened vault looks through its keys afresh.
    Json emptiedAgain = contentOf(keys, ids[1]);
    emptiedAgain["public_key"] = "";
    ASSERT_FALSE(awaitTask(core::vault::entityUpdateMany({{ids[1], "ssh_key", emptiedAgain.dump()}}))[0]);
    awaitTask(core::vault::vaultLock());
    ASSERT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, kit.secretKey)), "");
    EXPECT_EQ(awaitTask(core::vault::vaultFillPublicKeys()), 1u);
}

} // namespace vault_ops_test
