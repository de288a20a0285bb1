#include "VaultFixture.h"

#include "zelvik/vault/KitCodes.h"
#include "zelvik/vault/SecretReference.h"
#include "zelvik/vault/VaultError.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/stat.h>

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

TEST_F(VaultSecurityTest, OtherFilesAreRefusedClearly)
{
    const auto ref = module->keychainLocalKeyRef();
    EXPECT_EQ(codeOf([&] { module->vaultUnlock(vaultPath, ref, kPassword, std::nullopt); }),
              "message: there is no vault at " + vaultPath.string());
    std::filesystem::create_directories(supportFolder);
    std::ofstream(vaultPath) << "this is not a database, just some text of some length....";
    const std::string code = codeOf([&] { module->vaultUnlock(vaultPath, ref, kPassword, std::nullopt); });
    EXPECT_NE(code.find("not a Quorvane vault"), std::string::npos) << code;
    // Creating over an existing file never overwrites it.
    EXPECT_NE(codeOf([&] { createVault(); }).find("already exists"), std::string::npos);
    EXPECT_NE(fileBytes(vaultPath).find("just some text"), std::string::npos);
}

TEST_F(VaultSecurityTest, QuickUnlockAndPasswordChange)
{
    const NewKit kit = createVault();
    const auto ref = module->keychainLocalKeyRef();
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
}

} // namespace
} // namespace zelvik::vault::test
