#include "VaultFixture.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/EntitySealer.h"
#include "zelvik/vault/SecretsModule.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultKeyset.h"
#include "zelvik/vault/VaultSchema.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <atomic>
#include <thread>
#include <vector>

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
    // Listings read in snapshots of their own, which a copy of the log into the file cannot pass:
    // each change is made once alone and once while listings keep reading on other threads.
    for (const bool listing : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (listing ? ", while listing" : ""));
            const NewKit kit = createVault();
            module->openVault()->kitSeen();
            constexpr size_t kHosts = 300;
            std::vector<NewEntity> hosts;
            for (size_t i = 0; i < kHosts; ++i)
                hosts.push_back({"host", Json{{"label", "host " + std::to_string(i)}, {"address", "10.0.0.1"}}.dump()});
            module->entityCreateMany({}, hosts);
            const std::string old = metaValue(c.meta);
            ASSERT_EQ(old.size(), 24u + 32u + 16u);
            ASSERT_TRUE(inFiles(old));
            std::atomic<bool> stop{false};
            std::atomic<int> listed{0}, wrong{0};
            std::vector<std::thread> readers;
            for (int t = 0; listing && t < 3; ++t)
                readers.emplace_back([&] {
                    while (!stop) {
                        try {
                            if (module->entityList("host").size() == kHosts) ++listed;
                            else ++wrong;
                        } catch (const VaultError &e) {
                            // Refused while the vault is locked for a recovery; anything else is wrong.
                            if (e.code() != "vault_locked") ++wrong;
                        } catch (const std::exception &) {
                            ++wrong;
                        }
                    }
                });
            if (listing)
                while (listed < 3) std::this_thread::yield();
            c.change(kit);
            stop = true;
            for (std::thread &reader : readers) reader.join();
            EXPECT_EQ(wrong.load(), 0);
            EXPECT_NE(metaValue(c.meta), old);
            EXPECT_FALSE(inFiles(old));
            module->vaultRemoveFromDevice(vaultPath, module->keychainLocalKeyRef());
        }
}

TEST_F(KeyWrappingTest, ALockedVaultHoldsItsFileNoLongerEvenWhileListingsRan)
{
    // Whatever listed the vault until the lock, once the lock has returned nothing of it holds the
    // file: another program may change or move it at once, without waiting.
    const NewKit kit = createVault();
    module->openVault()->kitSeen();
    module->vaultRemember(kPassword);
    std::vector<NewEntity> hosts;
    for (int i = 0; i < 200; ++i) hosts.push_back({"host", Json{{"label", "host " + std::to_string(i)}}.dump()});
    module->entityCreateMany({}, hosts);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round > 0) module->vaultUnlockRemembered(vaultPath, module->keychainLocalKeyRef(), kit.secretKey);
        std::atomic<bool> stop{false};
        std::atomic<int> listed{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 3; ++t)
            readers.emplace_back([&] {
                while (!stop) {
                    try {
                        module->entityList("host");
                        ++listed;
                    } catch (const VaultError &) { }
                }
            });
        while (listed < int(readers.size())) std::this_thread::yield();
        module->vaultLock();
        EXPECT_FALSE(std::filesystem::exists(vaultPath.string() + "-wal")) << "a connection still holds the file";
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(vaultPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
        stop = true;
        for (std::thread &reader : readers) reader.join();
    }
}

TEST_F(KeyWrappingTest, AfterARecoveryACopyOfBeforeWithTheOldKitReadsNothingOfTheVault)
{
    const NewKit kit = createVault();
    module->openVault()->kitSeen();
    module->vaultRemember(kPassword);
    const std::string before = module
                                   ->entityCreateMany(
                                       {}, {{"identity", R"({"label":"before","username":"u","password":"one"})"}})
                                   .at(0)
                                   .id.value();
    module->deviceOnlySet(before, R"({"password":"only here"})");
    module->deviceOnlySet("a-send-id", "send-imported");
    module->vaultLock();
    // Someone takes a copy of the file and, later, the kit.
    const auto copyPath = root / "copy.db";
    std::filesystem::copy_file(vaultPath, copyPath);
    if (std::filesystem::exists(vaultPath.string() + "-wal"))
        std::filesystem::copy_file(vaultPath.string() + "-wal", copyPath.string() + "-wal");

    const auto reference = module->keychainLocalKeyRef();
    module->vaultRecover(vaultPath, reference, kit.recoveryCode, kit.secretKey, "a new password");
    module->entityCreateMany({}, {{"identity", R"({"label":"after","username":"u","password":"two"})"}});
    module->openVault()->kitSeen();

    // The owner keeps everything: entities, the device-only copy and quick unlock.
    module->vaultLock();
    module->vaultUnlockRemembered(vaultPath, reference, std::nullopt);
    EXPECT_EQ(module->entityList("identity").size(), 2u);
    const auto copy = module->deviceOnlyGet(before);
    ASSERT_TRUE(copy);
    SecretsModule secrets(*module);
    EXPECT_EQ(secrets.secretReveal(Json::parse(*copy)["password"].get<std::string>()), "only here");
    EXPECT_EQ(module->deviceOnlyGet("a-send-id"), "send-imported") << "the device's marks are sealed anew too";
    module->vaultLock();

    // The copy and the old kit give the master key of before, which opens no entity of the file.
    storage::SqliteDatabase old(copyPath, storage::SqliteDatabase::Mode::OpenExisting);
    const crypto::SecureBytes oldMaster = VaultKeyset::openWithRecovery(
        old, VaultSchema::requiredMetaText(old, "vault_uuid"), kit.recoveryCode, kit.secretKey);
    const EntitySealer oldSealer(crypto::Sodium::subkey(oldMaster, 1, "qvEntity"));
    storage::SqliteDatabase now(vaultPath, storage::SqliteDatabase::Mode::OpenExisting);
    storage::SqliteStatement rows(
        now.handle(),
        "SELECT id, vault_id, record_type, revision, device_id, changed_at, deleted, sealed FROM entities");
    int count = 0;
    while (rows.step()) {
        ++count;
        const EntityRow row{rows.columnText(0), rows.columnText(1), rows.columnText(2),    rows.columnInt(3),
                            rows.columnText(4), rows.columnInt(5),  rows.columnInt(6) != 0};
        std::string content;
        EXPECT_FALSE(oldSealer.open(row, rows.columnBlob(7), content)) << "the key of before opens " << content;
    }
    EXPECT_EQ(count, 2);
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
