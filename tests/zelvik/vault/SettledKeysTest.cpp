#include "VaultFixture.h"

#include "zelvik/vault/PublicKeyFiller.h"
#include "zelvik/vault/Vault.h"

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <functional>
#include <mutex>
#include <set>

namespace zelvik::vault::test {
namespace {

using Json = nlohmann::ordered_json;

// The filling of public keys remembers in the file which keys need nothing, so that each opening
// of the vault (every start of the app) opens only keys written since.
class SettledKeysTest : public VaultFixture {
protected:
    void SetUp() override
    {
        VaultFixture::SetUp();
        kit = createVault();
        std::vector<NewEntity> keys;
        for (const char *label : {"first", "second"})
            keys.push_back({"ssh_key",
                            Json{{"label", label},
                                 {"private_key", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3Blbn\n"},
                                 {"public_key", std::string("ssh-ed25519 AAAAC3Nza ") + label}}
                                .dump()});
        // Cannot be filled (no key in it): remembered as settled all the same.
        keys.push_back({"ssh_key", Json{{"label", "broken"}, {"private_key", "garbage"}}.dump()});
        for (const auto &created : module->entityCreateMany({}, keys)) {
            ASSERT_TRUE(created.id) << created.error.value_or("");
            ids.push_back(*created.id);
        }
    }

    // A new opening of the file, as a fresh process makes it: nothing kept in memory.
    void reopen()
    {
        module->vaultLock();
        module->vaultUnlockRemembered(vaultPath, module->keychainLocalKeyRef(), std::nullopt);
    }

    // The labels of the keys a filling of the open vault opens to look at. Those it would fill are
    // settled as the filling settles keys it cannot fill (these have no real private key).
    std::set<std::string> opened()
    {
        std::mutex mutex;
        std::set<std::string> seen;
        const auto vault = module->openVault();
        const auto lacking = vault->keysToFill([&](std::string_view content) {
            const std::string label = Json::parse(content)["label"];
            std::lock_guard lock(mutex);
            seen.insert(label);
            return PublicKeyFiller::hasPublicKey(content);
        });
        std::vector<const Vault::KeyToFill *> settled;
        for (const auto &key : lacking) settled.push_back(&key);
        vault->keysSettled(settled);
        return seen;
    }

    std::string listed(const std::string &id)
    {
        for (const auto &entity : module->entityList("ssh_key"))
            if (entity.id == id) return entity.content;
        ADD_FAILURE() << "no key " << id;
        return {};
    }

    void relabel(VaultModule &on, const std::string &id, const std::string &label)
    {
        std::string content;
        for (const auto &entity : on.entityList("ssh_key"))
            if (entity.id == id) content = entity.content;
        Json changed = Json::parse(content);
        changed["label"] = label;
        const auto refusals = on.entityUpdateMany({{id, "ssh_key", changed.dump()}});
        ASSERT_EQ(refusals.size(), 1u);
        ASSERT_FALSE(refusals[0]) << *refusals[0];
    }

    sqlite3 *openFile()
    {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(vaultPath.c_str(), &db), SQLITE_OK);
        return db;
    }

    NewKit kit;
    std::vector<std::string> ids;
};

TEST_F(SettledKeysTest, ALaterOpeningOpensNoKeyUntilItsRowIsWrittenAgain)
{
    EXPECT_EQ(opened(), (std::set<std::string>{"first", "second", "broken"}));
    EXPECT_EQ(PublicKeyFiller::fill(*module->openVault()), 0u);
    reopen();
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(PublicKeyFiller::fill(*module->openVault()), 0u);

    // Each way a row is written anew makes its key looked at again, once.
    const struct {
        const char *what;
        std::function<void()> change;
        std::set<std::string> looked;
    } cases[] = {
        {"edited here", [&] { relabel(*module, ids[0], "first, edited"); }, {"first, edited"}},
        {"public key emptied",
         [&] {
             Json emptied = Json::parse(listed(ids[1]));
             emptied["public_key"] = "";
             ASSERT_FALSE(module->entityUpdateMany({{ids[1], "ssh_key", emptied.dump()}})[0]);
         },
         {"second"}},
        {"deleted", [&] { module->entityDelete(ids[2]); }, {}},
        {"resealed by a recovery",
         [&] {
             kit = module->vaultRecover(vaultPath, module->keychainLocalKeyRef(), kit.recoveryCode, kit.secretKey,
                                        kPassword);
         },
         {"first, edited", "second"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        reopen();
        EXPECT_EQ(opened(), c.looked);
        reopen();
        EXPECT_TRUE(opened().empty());
    }

    // What is kept is the nonce and tag of each live key's box, already in the clear in its row.
    sqlite3 *db = openFile();
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db,
                  "SELECT s.entity_id, e.deleted, length(s.box), "
                  "substr(s.box, 1, 24) = substr(e.sealed, 1, 24) AND substr(s.box, 25) = substr(e.sealed, -16) "
                  "FROM settled_keys s LEFT JOIN entities e ON e.id = s.entity_id",
                  -1, &st, nullptr),
              SQLITE_OK);
    std::set<std::string> kept;
    while (sqlite3_step(st) == SQLITE_ROW) {
        kept.insert(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        EXPECT_EQ(sqlite3_column_int(st, 1), 0);
        EXPECT_EQ(sqlite3_column_int(st, 2), 40);
        EXPECT_EQ(sqlite3_column_int(st, 3), 1);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(kept, (std::set<std::string>{ids[0], ids[1]}));
}

TEST_F(SettledKeysTest, AKeyChangedOnAnotherDeviceIsLookedAtAgainOnceTaken)
{
    // A second device of the same account, with its own file.
    auto here = module->openVault();
    const std::string vaultId = here->personalVaultId();
    VaultModule other(*keys);
    other.setPasswordCost(crypto::Sodium::lightCost());
    other.vaultCreateForAccount((root / "other.db").string(), other.keychainLocalKeyRef(), "local@vault.invalid",
                                kPassword, kit.secretKey, here->masterKeyCopy(), vaultId);
    std::vector<Vault::SyncItem> pushed = here->syncPending(vaultId);
    ASSERT_EQ(pushed.size(), ids.size());
    for (Vault::SyncItem &item : pushed) {
        item.version = 1;
        here->syncAccepted(item.id, item.revision, 1);
    }
    EXPECT_EQ(other.openVault()->syncTake(vaultId, pushed).applied, ids.size());
    EXPECT_EQ(PublicKeyFiller::fill(*here), 0u);

    relabel(other, ids[1], "second, from the other device");
    std::vector<Vault::SyncItem> changed = other.openVault()->syncPending(vaultId);
    ASSERT_EQ(changed.size(), 1u);
    changed[0].version = 2;
    EXPECT_EQ(here->syncTake(vaultId, changed).applied, 1u);
    here.reset(); // a call still holding the vault would hold up the lock
    reopen();
    EXPECT_EQ(opened(), (std::set<std::string>{"second, from the other device"}));
    reopen();
    EXPECT_TRUE(opened().empty());
}

TEST_F(SettledKeysTest, AVaultFromBeforeTheMarksFillsOnceAndThenRemembers)
{
    EXPECT_EQ(PublicKeyFiller::fill(*module->openVault()), 0u);
    module->vaultLock();
    // A file written before this build kept the marks: the same format, without their table.
    sqlite3 *db = openFile();
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE settled_keys", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    module->vaultUnlockRemembered(vaultPath, module->keychainLocalKeyRef(), std::nullopt);
    EXPECT_EQ(module->entityList("ssh_key").size(), ids.size());
    EXPECT_EQ(opened(), (std::set<std::string>{"first", "second", "broken"}));
    reopen();
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(PublicKeyFiller::fill(*module->openVault()), 0u);
}

} // namespace
} // namespace zelvik::vault::test
