#include "VaultFixture.h"

#include "zelvik/vault/SecretsModule.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace zelvik::vault::test {
namespace {

using Json = nlohmann::ordered_json;

class KeyWrappingTest : public VaultFixture {
protected:
    // One value of the meta table, read behind the store's back.
    std::string metaValue(const char *name)
    {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(vaultPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name = ?1", -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
        std::string value;
        if (sqlite3_step(st) == SQLITE_ROW)
            value.assign(static_cast<const char *>(sqlite3_column_blob(st, 0)), size_t(sqlite3_column_bytes(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return value;
    }

    void setMetaText(const char *name, const std::string &value)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(vaultPath.c_str(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE meta SET value = ?2 WHERE name = ?1", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    // Whether the bytes are anywhere in the vault file or its write-ahead log.
    bool inFiles(const std::string &bytes)
    {
        return fileBytes(vaultPath).find(bytes) != std::string::npos ||
            fileBytes(vaultPath.string() + "-wal").find(bytes) != std::string::npos;
    }
};

TEST_F(KeyWrappingTest, ReplacedWrappingsLingerNeitherInTheFileNorInItsLog)
{
    struct Case {
        const char *name;
        const char *meta;
        std::function<void(const NewKit &)> change;
    };
    const Case cases[] = {
        {"password change", "wrap_password",
         [this](const NewKit &) { module->vaultChangePassword(kPassword, "another password"); }},
        {"new kit seen", "wrap_recovery",
         [this](const NewKit &) {
             module->openVault()->newRecoveryKit(kPassword);
             module->openVault()->kitSeen();
         }},
        {"recovery and its kit seen", "wrap_recovery",
         [this](const NewKit &kit) {
             module->vaultLock();
             module->vaultRecover(vaultPath, module->keychainLocalKeyRef(), kit.recoveryCode, kit.secretKey,
                                  "another password");
             module->openVault()->kitSeen();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NewKit kit = createVault();
        module->openVault()->kitSeen();
        const std::string old = metaValue(c.meta);
        ASSERT_EQ(old.size(), 24u + 32u + 16u);
        ASSERT_TRUE(inFiles(old));
        c.change(kit);
        EXPECT_NE(metaValue(c.meta), old);
        EXPECT_FALSE(inFiles(old));
        module->vaultRemoveFromDevice(vaultPath, module->keychainLocalKeyRef());
    }
}

TEST_F(KeyWrappingTest, TheStoredPasswordCostIsNeitherLoweredNorUnbounded)
{
    const NewKit kit = createVault();
    // A new wrapping takes at least the standard cost, whatever cost the file held.
    module->vaultChangePassword(kPassword, "another password");
    EXPECT_GE(std::stoull(metaValue("kdf_ops")), crypto::Sodium::standardCost().opsLimit);
    EXPECT_GE(std::stoull(metaValue("kdf_mem")), crypto::Sodium::standardCost().memLimit);
    EXPECT_NO_THROW(module->vaultUnlock(vaultPath, module->keychainLocalKeyRef(), "another password", kit.secretKey));

    // A cost planted far above any sane one is refused at once instead of hanging the unlock.
    module->vaultLock();
    setMetaText("kdf_ops", "100000");
    try {
        module->vaultUnlock(vaultPath, module->keychainLocalKeyRef(), "another password", kit.secretKey);
        ADD_FAILURE() << "a vault with a planted cost was unlocked";
    } catch (const VaultError &e) {
        EXPECT_NE(std::string(e.what()).find("password-hashing cost above what Quorvane allows"), std::string::npos)
            << e.what();
    }
}

TEST_F(KeyWrappingTest, ReferencesResolveOnlyAtSecretFieldsOfTheSameVault)
{
    createVault();
    module->vaultRegister({"team-vault-1", "shared", "Team", "Owner", 2, std::nullopt, false});
    const std::string identityId = module
                                       ->entityCreateMany(
                                           {}, {{"identity", R"({"label":"l","username":"u","password":"hunter2"})"}})
                                       .at(0)
                                       .id.value();
    SecretsModule secrets(*module);
    const std::string ref = secrets.secretReference(identityId, "password");

    // In a field that is not a secret, a reference stays the reference it is.
    const Json host = {{"label", ref}, {"address", "h.example.org"}, {"sv_root_password", ref}};
    const auto mine = module->entityCreateMany({}, {{"host", host.dump()}});
    ASSERT_FALSE(mine.at(0).error) << *mine.at(0).error;
    const Json listed = Json::parse(module->entityList("host").at(0).content);
    EXPECT_EQ(listed["label"], ref);
    EXPECT_EQ(secrets.secretReveal(listed["sv_root_password"]), "hunter2");

    // Another vault does not get this vault's secret through a reference.
    const auto theirs = module->entityCreateMany("team-vault-1", {{"host", host.dump()}});
    ASSERT_TRUE(theirs.at(0).error);
    EXPECT_NE(theirs.at(0).error->find("refers to a secret that is no longer available"), std::string::npos);
}

} // namespace
} // namespace zelvik::vault::test
