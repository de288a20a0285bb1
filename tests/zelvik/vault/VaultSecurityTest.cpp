#include "VaultFixture.h"

#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/SecretReference.h"
#include "zelvik/vault/Vault.h"
#include "zelvik/vault/VaultError.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace zelvik::vault::test {
namespace {

constexpr const char *kSecretPassword = "S3cret-Pa55word-Q7Z";
constexpr const char *kSecretKeyText = "PRIVATE-KEY-MATERIAL-81x";
constexpr const char *kAddress = "very-unique-server.example.org";

mode_t modeOf(const std::filesystem::path &path)
{
    struct stat st { };
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Runs one statement with bound text parameters on the vault file behind the store's back.
void tamper(const std::filesystem::path &db, const char *sql, std::vector<std::string> params)
{
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    for (size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(st, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(handle);
    EXPECT_EQ(sqlite3_changes(handle), 1);
    sqlite3_finalize(st);
    sqlite3_close(handle);
}

std::string codeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const VaultError &e) {
        return e.code().empty() ? std::string("message: ") + e.what() : e.code();
    } catch (const std::exception &e) {
        return std::string("message: ") + e.what();
    }
    return "no failure";
}

class VaultSecurityTest : public VaultFixture {
protected:
    // Takes away the copy that quick unlock opens, as on a device that never proved the password.
    void forgetQuickUnlock() { tamper(vaultPath, "DELETE FROM meta WHERE name = ?1", {"wrap_device"}); }
    // Locks the vault and tries to open it without the password: "no failure" or the refusal code.
    std::string opensByItself(const std::vector<uint8_t> &ref)
    {
        module->vaultLock();
        return codeOf([&] { module->vaultUnlockRemembered(vaultPath, ref, std::nullopt); });
    }

    std::string storeSecrets()
    {
        const auto created = module->entityCreateMany(
            {},
            {{"identity", std::string(R"({"label":"ops","username":"root","password":")") + kSecretPassword + R"("})"},
             {"ssh_key", std::string(R"({"label":"k","private_key":")") + kSecretKeyText + R"("})"},
             {"host", std::string(R"({"address":")") + kAddress + R"("})"}});
        for (const auto &c : created) EXPECT_TRUE(c.id) << c.error.value_or("");
        return created.at(1).id.value_or("");
    }
};

TEST_F(VaultSecurityTest, NothingSecretIsStoredInTheClear)
{
    const NewKit kit = createVault();
    const std::string keyId = storeSecrets();
    module->deviceOnlySet(keyId, R"({"private_key":"DEVICE-ONLY-SECRET-55"})");

    const auto check = [&](const char *when) {
        std::string bytes;
        for (const char *suffix : {"", "-wal", "-shm"}) bytes += fileBytes(vaultPath.string() + suffix);
        ASSERT_FALSE(bytes.empty());
        for (const std::string &needle :
             {std::string(kSecretPassword), std::string(kSecretKeyText), std::string(kAddress),
              std::string("DEVICE-ONLY-SECRET-55"), std::string(kPassword), kit.secretKey, kit.recoveryCode})
            EXPECT_EQ(bytes.find(needle), std::string::npos) << when << ": found " << needle;
    };
    check("while open");
    module->vaultLock(); // closing checkpoints the WAL into the main file
    check("after lock");
}

TEST_F(VaultSecurityTest, FilesAreOwnerOnlyFromTheStart)
{
    // With no umask at all, only the modes we create with stand between the files and others.
    const mode_t previous = ::umask(0);
    createVault();
    storeSecrets();
    ::umask(previous);
    EXPECT_EQ(modeOf(root / "support"), 0700u);
    EXPECT_EQ(modeOf(supportFolder), 0700u);
    for (const char *suffix : {"", "-wal", "-shm"}) EXPECT_EQ(modeOf(vaultPath.string() + suffix), 0600u) << suffix;
}

TEST_F(VaultSecurityTest, UnlockRefusesWrongPasswordAndSecretKey)
{
    const NewKit kit = createVault();
    module->vaultLock();
    const auto ref = module->keychainLocalKeyRef();
    const auto unlock = [&](const std::string &password, std::optional<std::string> key) {
        return codeOf([&] { module->vaultUnlock(vaultPath, ref, password, key); });
    };
    EXPECT_EQ(unlock("wrong password", kit.secretKey), "wrong_login");
    EXPECT_EQ(unlock(kPassword, std::nullopt), "secret_key_required");
    EXPECT_EQ(unlock(kPassword, KitCodes::newSecretKey()), "secret_key_other_account");
    EXPECT_EQ(unlock(kPassword, "not a key"), "secret_key_other_account");
    EXPECT_FALSE(module->isOpen());

    // A typed key in another form (lower case, blanks) is the same key.
    std::string typed = kit.secretKey;
    for (char &c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(unlock(kPassword, " " + typed + " "), "no failure");
    EXPECT_TRUE(module->isOpen());
}

TEST_F(VaultSecurityTest, DamagedOrAlteredRowsGiveAClearErrorNotWrongData)
{
    struct Case {
        const char *name;
        const char *sql;
    };
    const Case cases[] = {
        {"flipped ciphertext byte",
         "UPDATE entities SET sealed = substr(sealed, 1, 30) || x'00' || substr(sealed, 32) "
         "WHERE id = ?1"},
        {"moved to another vault", "UPDATE entities SET vault_id = 'team-vault-1' WHERE id = ?1"},
        {"rolled to another revision", "UPDATE entities SET revision = revision + 5 WHERE id = ?1"},
        {"sealed part of another entity",
         "UPDATE entities SET sealed = (SELECT sealed FROM entities WHERE record_type = 'identity') "
         "WHERE id = ?1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NewKit kit = createVault();
        storeSecrets();
        module->vaultRegister({"team-vault-1", "shared", "Team", "Owner", 2, std::nullopt, false});
        const std::string hostId = module->entityList("host").at(0).id;
        module->vaultLock();
        tamper(vaultPath, c.sql, {hostId});
        module->vaultUnlock(vaultPath, module->keychainLocalKeyRef(), kPassword, kit.secretKey);
        try {
            const auto listed = module->entityList("host");
            ADD_FAILURE() << "altered row was read: " << listed.at(0).content;
        } catch (const VaultError &e) {
            EXPECT_NE(std::string(e.what()).find("damaged or was altered"), std::string::npos) << e.what();
        }
        // The other record types still read.
        EXPECT_EQ(module->entityList("identity").size(), 1u);
        module->vaultRemoveFromDevice(vaultPath, module->keychainLocalKeyRef());
    }
}

// A listing this long is opened on several threads: it keeps the rows' order, puts references in
// place of secrets wherever they are, and a damaged row is reported as the first one in row order.
TEST_F(VaultSecurityTest, LongListingsKeepOrderAndNameTheFirstDamagedRow)
{
    constexpr size_t kHosts = 3000;
    const NewKit kit = createVault();
    std::vector<NewEntity> hosts;
    for (size_t i = 0; i < kHosts; ++i) {
        std::string content = R"({"address":"10.0.)" + std::to_string(i / 256) + "." + std::to_string(i % 256) + '"';
        if (i % 7 == 0) content += R"(,"sv_root_password":"root-)" + std::to_string(i) + '"';
        hosts.push_back({"host", content + "}"});
    }
    const auto created = module->entityCreateMany({}, hosts);
    ASSERT_EQ(created.size(), kHosts);
    const auto listed = module->entityList("host");
    ASSERT_EQ(listed.size(), kHosts);
    for (size_t i = 0; i < kHosts; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(listed[i].id, created[i].id.value_or(""));
        const auto json = nlohmann::json::parse(listed[i].content);
        EXPECT_EQ(json.at("address"), "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
        if (i % 7 == 0)
            EXPECT_EQ(json.at("sv_root_password"), SecretReference::forField(listed[i].id, "sv_root_password"));
        else EXPECT_FALSE(json.contains("sv_root_password"));
        EXPECT_EQ(listed[i].content.find("root-"), std::string::npos);
    }

    module->vaultLock();
    const char *flip =
        "UPDATE entities SET sealed = substr(sealed, 1, 30) || x'00' || substr(sealed, 32) WHERE id = ?1";
    tamper(vaultPath, flip, {listed[2900].id});
    tamper(vaultPath, flip, {listed[1700].id});
    module->vaultUnlock(vaultPath, module->keychainLocalKeyRef(), kPassword, kit.secretKey);
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            module->entityList("host");
            ADD_FAILURE() << "a damaged row was listed";
        } catch (const VaultError &e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("the vault entry " + listed[1700].id + " (host) is damaged or was altered"),
                      std::string::npos)
                << what;
        }
    }
}

// A long listing is read in parts: rows of other types and deleted rows between them are passed
// over, and every field comes through in row order whatever part it fell in.
TEST_F(VaultSecurityTest, LongListingsPassOverOtherTypesAndDeletedRows)
{
    constexpr size_t kEach = 2600;
    createVault();
    std::vector<NewEntity> entities;
    for (size_t i = 0; i < kEach; ++i) {
        std::string host = R"({"label":"h)" + std::to_string(i) + '"';
        if (i % 5 == 0) host += R"(,"sv_root_password":"root-)" + std::to_string(i) + '"';
        entities.push_back({"host", host + "}"});
        entities.push_back({"ssh_config", R"({"port":)" + std::to_string(i) + "}"});
    }
    // A kind whose few rows stand far apart, among the others.
    constexpr size_t kTagEvery = 400;
    for (size_t i = 0; i < kEach; i += kTagEvery)
        entities.insert(entities.begin() + std::ptrdiff_t(2 * i + i / kTagEvery),
                        {"tag", R"({"label":"t)" + std::to_string(i) + "\"}"});
    const auto created = module->entityCreateMany({}, entities);
    ASSERT_EQ(created.size(), entities.size());
    // Each host's and configuration's place among the created, past the tags before it.
    const auto hostAt = [](size_t i) { return 2 * i + i / kTagEvery + 1; };
    std::set<size_t> deleted;
    for (size_t i = 3; i < kEach; i += 9) {
        module->entityDelete(created[hostAt(i)].id.value());
        deleted.insert(i);
    }
    const auto tags = module->entityList("tag");
    ASSERT_EQ(tags.size(), (kEach + kTagEvery - 1) / kTagEvery);
    for (size_t t = 0; t < tags.size(); ++t) {
        EXPECT_EQ(tags[t].id, created[2 * t * kTagEvery + t].id.value());
        EXPECT_EQ(tags[t].content, R"({"label":"t)" + std::to_string(t * kTagEvery) + "\"}");
    }
    const auto vaults = module->vaultList();
    ASSERT_FALSE(vaults.empty());
    const std::string personal = vaults.front().id;

    const auto hosts = module->entityList("host");
    const auto configs = module->entityList("ssh_config");
    ASSERT_EQ(hosts.size(), kEach - deleted.size());
    ASSERT_EQ(configs.size(), kEach);
    size_t at = 0;
    for (size_t i = 0; i < kEach; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(configs[i].id, created[hostAt(i) + 1].id.value());
        EXPECT_EQ(configs[i].vaultId, personal);
        EXPECT_EQ(configs[i].content, R"({"port":)" + std::to_string(i) + "}");
        if (deleted.count(i)) continue;
        const StoredEntity &host = hosts[at++];
        ASSERT_EQ(host.id, created[hostAt(i)].id.value());
        EXPECT_EQ(host.vaultId, personal);
        const auto json = nlohmann::json::parse(host.content);
        EXPECT_EQ(json.at("label"), "h" + std::to_string(i));
        if (i % 5 == 0) EXPECT_EQ(json.at("sv_root_password"), SecretReference::forField(host.id, "sv_root_password"));
        else EXPECT_FALSE(json.contains("sv_root_password"));
    }
}

// The parts of a listing read one moment of the vault: rows deleted while it is listed are in
// every part or in none, so a listing never fails halfway nor lists a row that was gone.
TEST_F(VaultSecurityTest, ListingsReadInPartsSeeOneMomentWhileRowsAreDeleted)
{
    constexpr size_t kHosts = 4000;
    createVault();
    std::vector<NewEntity> hosts;
    for (size_t i = 0; i < kHosts; ++i) hosts.push_back({"host", R"({"label":"h)" + std::to_string(i) + "\"}"});
    const auto created = module->entityCreateMany({}, hosts);
    ASSERT_EQ(created.size(), kHosts);
    std::map<std::string, size_t> indexOf;
    for (size_t i = 0; i < kHosts; ++i) indexOf[created[i].id.value()] = i;

    std::atomic<bool> deleting{true};
    std::thread deleter([&] {
        // From both ends and the middle, so that every part loses rows.
        for (size_t k = 0; k < 150; ++k) {
            for (const size_t i : {k, kHosts - 1 - k, kHosts / 2 + k})
                if (i < kHosts) module->entityDelete(created[i].id.value());
        }
        deleting = false;
    });
    size_t listings = 0;
    do {
        std::vector<StoredEntity> listed;
        try {
            listed = module->entityList("host");
        } catch (const std::exception &e) {
            ADD_FAILURE() << "a listing failed while rows were deleted: " << e.what();
            break;
        }
        ++listings;
        size_t last = 0;
        for (size_t j = 0; j < listed.size(); ++j) {
            const auto found = indexOf.find(listed[j].id);
            ASSERT_NE(found, indexOf.end());
            if (j > 0) {
                ASSERT_GT(found->second, last) << "out of order at " << j;
            }
            last = found->second;
            ASSERT_EQ(listed[j].content, R"({"label":"h)" + std::to_string(found->second) + "\"}");
        }
    } while (deleting);
    deleter.join();
    EXPECT_GT(listings, 0u);
}

TEST_F(VaultSecurityTest, OtherFilesAreRefusedClearly)
{
    const auto ref = module->keychainLocalKeyRef();
    EXPECT_EQ(codeOf([&] { module->vaultUnlock(vaultPath, ref, kPassword, std::nullopt); }),
              "message: there is no vault at " + vaultPath.string());
    std::filesystem::create_directories(supportFolder);
    std::ofstream(vaultPath) << "this is not a database, just some text of some length....";
    // Refused as damaged (the code the lock screen tells apart), with the reason in the text.
    EXPECT_EQ(codeOf([&] { module->vaultUnlock(vaultPath, ref, kPassword, std::nullopt); }), "local_database_damaged");
    EXPECT_EQ(codeOf([&] { module->vaultUnlockRemembered(vaultPath, ref, std::nullopt); }), "local_database_damaged");
    std::string text;
    try {
        module->vaultUnlock(vaultPath, ref, kPassword, std::nullopt);
    } catch (const VaultError &e) {
        text = e.what();
    }
    EXPECT_NE(text.find("not a Quorvane vault"), std::string::npos) << text;
    // Creating over an existing file never overwrites it.
    EXPECT_NE(codeOf([&] { createVault(); }).find("already exists"), std::string::npos);
    EXPECT_NE(fileBytes(vaultPath).find("just some text"), std::string::npos);
    // A database, but no vault.
    std::filesystem::remove(vaultPath);
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(vaultPath.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "CREATE TABLE notes(text TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(codeOf([&] { module->vaultUnlockRemembered(vaultPath, ref, std::nullopt); }), "local_database_damaged");
}

TEST_F(VaultSecurityTest, QuickUnlockAndPasswordChange)
{
    const NewKit kit = createVault();
    const auto ref = module->keychainLocalKeyRef();
    EXPECT_FALSE(module->vaultQuickUnlockNeedsPassword()) << "a vault made here opens here by itself";
    forgetQuickUnlock();
    EXPECT_TRUE(module->vaultQuickUnlockNeedsPassword());
    EXPECT_EQ(codeOf([&] { module->vaultRemember("wrong"); }), "wrong_login");
    module->vaultRemember(kPassword);
    EXPECT_FALSE(module->vaultQuickUnlockNeedsPassword());
    storeSecrets();

    module->vaultLock();
    module->vaultUnlockRemembered(vaultPath, ref, std::nullopt);
    EXPECT_EQ(module->entityList("host").size(), 1u);

    EXPECT_EQ(codeOf([&] { module->vaultChangePassword("wrong", "new password 2"); }), "wrong_login");
    module->vaultChangePassword(kPassword, "new password 2");
    module->vaultLock();
    EXPECT_EQ(codeOf([&] { module->vaultUnlock(vaultPath, ref, kPassword, kit.secretKey); }), "wrong_login");
    module->vaultUnlock(vaultPath, ref, "new password 2", kit.secretKey);
    EXPECT_EQ(module->entityList("identity").size(), 1u);
}

TEST_F(VaultSecurityTest, EveryWayThisDeviceProvesThePasswordKeepsQuickUnlock)
{
    const auto ref = module->keychainLocalKeyRef();
    struct Case {
        const char *name;
        // Puts a vault here whose password this device has just proved; gives its Secret Key.
        std::function<std::string()> prove;
    };
    const Case cases[] = {
        {"made here", [&] { return createVault().secretKey; }},
        {"an account's vault written here at its sign-in",
         [&] {
             const std::string secretKey = KitCodes::newSecretKey();
             module->vaultCreateForAccount(vaultPath, ref, "ada@example.org", kPassword, secretKey,
                                           crypto::SecureBytes::random(crypto::Sodium::kKeySize),
                                           "8d2c1b4e-0f7a-4c3e-9b21-5a6d7e8f9012");
             return secretKey;
         }},
        {"opened with the password",
         [&] {
             const NewKit kit = createVault();
             module->vaultLock();
             forgetQuickUnlock();
             EXPECT_EQ(opensByItself(ref), "not_remembered");
             // A wrong password proves nothing and keeps nothing.
             EXPECT_EQ(codeOf([&] { module->vaultUnlock(vaultPath, ref, "wrong", kit.secretKey); }), "wrong_login");
             EXPECT_EQ(opensByItself(ref), "not_remembered");
             module->vaultUnlock(vaultPath, ref, kPassword, kit.secretKey);
             return kit.secretKey;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string secretKey = c.prove();
        EXPECT_FALSE(module->vaultQuickUnlockNeedsPassword());
        storeSecrets();
        ASSERT_EQ(opensByItself(ref), "no failure");
        EXPECT_EQ(module->entityList("identity").size(), 1u);
        EXPECT_EQ(module->openVault()->secretKey(), KitCodes::normalizeSecretKey(secretKey));
        module->vaultRemoveFromDevice(vaultPath, ref);
        EXPECT_EQ(opensByItself(ref), "message: there is no vault at " + vaultPath.string());
    }
}

TEST_F(VaultSecurityTest, AQuickUnlockCopyOpensOnlyTheVaultItWasMadeFor)
{
    // A vault erased from this device and a new one made in its place: the erased vault's copy,
    // put into the new file, opens nothing.
    const auto ref = module->keychainLocalKeyRef();
    createVault();
    const auto metaOf = [&](const char *name) {
        sqlite3 *handle = nullptr;
        EXPECT_EQ(sqlite3_open_v2(vaultPath.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(handle, "SELECT hex(value) FROM meta WHERE name = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
        std::string value;
        if (sqlite3_step(st) == SQLITE_ROW) value = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(handle);
        return value;
    };
    const std::string erasedCopy = metaOf("wrap_device");
    const std::string erasedKey = metaOf("device_secret_key");
    ASSERT_FALSE(erasedCopy.empty());
    module->vaultRemoveFromDevice(vaultPath, ref);
    createVault();
    module->vaultLock();
    tamper(vaultPath, ("UPDATE meta SET value = x'" + erasedCopy + "' WHERE name = 'wrap_device'").c_str(), {});
    tamper(vaultPath, ("UPDATE meta SET value = x'" + erasedKey + "' WHERE name = 'device_secret_key'").c_str(), {});
    EXPECT_EQ(opensByItself(ref), "not_remembered");
}

TEST_F(VaultSecurityTest, ANewLocalKeyCannotOpenWhatTheOldOneSealed)
{
    const NewKit kit = createVault();
    const std::string keyId = storeSecrets();
    module->deviceOnlySet(keyId, R"({"private_key":"only here"})");
    module->vaultRemember(kPassword);
    module->vaultLock();

    // The keyring lost its item and a new local key was made.
    const auto oldRef = module->keychainLocalKeyRef();
    keys->remove();
    const auto newRef = module->keychainLocalKeyRef();
    EXPECT_NE(oldRef, newRef);
    EXPECT_THROW(module->vaultUnlock(vaultPath, oldRef, kPassword, kit.secretKey), VaultError);

    EXPECT_EQ(codeOf([&] { module->vaultUnlockRemembered(vaultPath, newRef, std::nullopt); }), "not_remembered");
    module->vaultUnlock(vaultPath, newRef, kPassword, kit.secretKey);
    EXPECT_EQ(module->entityList("ssh_key").size(), 1u); // the vault itself opens with the password
    const std::string code = codeOf([&] { module->deviceOnlyGet(keyId); });
    EXPECT_NE(code.find("another local key"), std::string::npos) << code;
    // The password proved under the new key: the device opens the vault by itself again.
    EXPECT_EQ(opensByItself(newRef), "no failure");
    const std::string stale = codeOf([&] { module->vaultUnlockRemembered(vaultPath, oldRef, std::nullopt); });
    EXPECT_NE(stale.find("no longer holds"), std::string::npos) << stale;
}

} // namespace
} // namespace zelvik::vault::test
