#include "VaultFixture.h"

#include "zelvik/vault/SecretFields.h"
#include "zelvik/vault/SecretReference.h"
#include "zelvik/vault/SecretsModule.h"
#include "zelvik/vault/VaultError.h"

#include <nlohmann/json.hpp>

namespace zelvik::vault::test {
namespace {

using Json = nlohmann::ordered_json;

class SecretsModuleTest : public VaultFixture {
protected:
    void SetUp() override
    {
        VaultFixture::SetUp();
        kit = createVault();
        secrets = std::make_unique<SecretsModule>(*module);
        const auto created = module->entityCreateMany(
            {},
            {{"identity", R"({"label":"ops","username":"root","password":"hunter2"})"},
             {"group", R"({"label":"g","sv_cloud":{"provider":"vultr","token":"tok-1"}})"}});
        identityId = created.at(0).id.value();
        groupId = created.at(1).id.value();
    }

    NewKit kit;
    std::unique_ptr<SecretsModule> secrets;
    std::string identityId;
    std::string groupId;
};

TEST_F(SecretsModuleTest, ListedSecretsAreReferencesThatReveal)
{
    const Json identity = Json::parse(module->entityList("identity").at(0).content);
    const std::string ref = identity["password"];
    EXPECT_TRUE(ref.starts_with("\x01qvsec:"));
    EXPECT_EQ(ref, secrets->secretReference(identityId, "password"));
    EXPECT_EQ(secrets->secretReveal(ref), "hunter2");
    EXPECT_EQ(identity["username"], "root"); // only secret fields are replaced

    const Json group = Json::parse(module->entityList("group").at(0).content);
    EXPECT_EQ(group["sv_cloud"]["token"], secrets->secretReference(groupId, "sv_cloud.token"));
    EXPECT_EQ(secrets->secretReveal(group["sv_cloud"]["token"]), "tok-1");

    EXPECT_EQ(secrets->secretReveal(secrets->secretReference("no-such-entity", "password")), std::nullopt);
    EXPECT_EQ(secrets->secretReveal("\x01qvsec:garbage"), std::nullopt);
    EXPECT_EQ(secrets->resolve("plain value").text(), "plain value");
    EXPECT_THROW(secrets->resolve("\x01qvsec:garbage"), VaultError);
}

TEST_F(SecretsModuleTest, AReferenceFollowsTheFieldButASnapshotKeepsTheValueOfItsTime)
{
    const std::string ref = secrets->secretReference(identityId, "password");
    const std::string snapshot = secrets->secretSnapshot(ref);
    EXPECT_NE(snapshot, ref);
    EXPECT_TRUE(SecretReference::isReference(snapshot));

    module->entityUpdateMany({{identityId, "identity", R"({"label":"ops","password":"new-pw"})"}});
    EXPECT_EQ(secrets->secretReveal(ref), "new-pw");
    EXPECT_EQ(secrets->secretReveal(snapshot), "hunter2");

    // A draft copy saved with its snapshot stores the old secret again.
    module->entityUpdateMany({{identityId, "identity", Json{{"label", "ops"}, {"password", snapshot}}.dump()}});
    EXPECT_EQ(secrets->secretReveal(ref), "hunter2");

    EXPECT_EQ(secrets->secretSnapshot("plain text"), "plain text");
    const std::string stored = secrets->secretStore("typed secret");
    EXPECT_EQ(secrets->secretReveal(stored), "typed secret");
}

TEST_F(SecretsModuleTest, HeldSecretsOutliveTheLockUntilReleased)
{
    const std::string ref = secrets->secretReference(identityId, "password");
    const std::string other = secrets->secretReference(groupId, "sv_cloud.token");
    EXPECT_EQ(secrets->secretsHold({ref, "\x01qvsec:e:unknown:password"}), 1u);
    const std::string snapshot = secrets->secretSnapshot(other);

    module->vaultLock();
    EXPECT_EQ(secrets->secretReveal(ref), "hunter2");      // held for the open session
    EXPECT_EQ(secrets->secretReveal(other), std::nullopt); // not held: locked away
    EXPECT_EQ(secrets->secretReveal(snapshot), "tok-1");

    secrets->secretsRelease();
    EXPECT_EQ(secrets->secretReveal(ref), std::nullopt);
    EXPECT_EQ(secrets->secretReveal(snapshot), "tok-1"); // release ends only the hold
    secrets->secretsForgetAll();
    EXPECT_EQ(secrets->secretReveal(snapshot), std::nullopt);

    module->vaultUnlock(vaultPath, module->keychainLocalKeyRef(), kPassword, kit.secretKey);
    EXPECT_EQ(secrets->secretReveal(ref), "hunter2");
}

TEST_F(SecretsModuleTest, SecretsComeInGuardedMemoryAndTheirCopiesAreWiped)
{
    // Resolving gives the secret in guarded memory, whether it comes from a stored field or a
    // value held in memory.
    const crypto::SecureBytes stored = secrets->resolve(secrets->secretReference(identityId, "password"));
    EXPECT_EQ(stored.text(), "hunter2");
    const crypto::SecureBytes held = secrets->resolve(secrets->secretStore("typed secret"));
    EXPECT_EQ(held.text(), "typed secret");

    // A copy that had to be a plain text is overwritten in the whole of its buffer, and every
    // text of decrypted content is.
    std::string copy(200, 's');
    copy = "short";
    const char *buffer = copy.data();
    const size_t capacity = copy.capacity();
    crypto::wipe(copy);
    EXPECT_TRUE(copy.empty());
    ASSERT_EQ(copy.data(), buffer);
    EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));

    Json content = Json::parse(R"({"label":"l","password":"hunter2","sv_cloud":{"token":"tok-1"},"list":["x"]})");
    SecretFields::wipeTexts(content);
    EXPECT_EQ(content.dump(), R"({"label":"","password":"","sv_cloud":{"token":""},"list":[""]})");
}

} // namespace
} // namespace zelvik::vault::test
