// Secrets over the real core: setting them aside and back, and where they must never appear
// (the vault file, the app's messages, the process's standard error, other files of the
// application-support folder).

#include "RealVaultWorld.h"

#include "data/vault/SyncService.h"
#include "data/vault/ZelvikSyncCore.h"

namespace real_vault_test {

using namespace vault;

TEST_F(RealVault, SecretsSetAsideComeBackAndPendingEditsStay)
{
    auto model = open();
    fillEveryKind(model->data);
    ASSERT_TRUE(write(model->data));
    // Made and written since the last load, so still under its app id.
    auto made = std::make_shared<Identity>();
    made->label = QStringLiteral("made");
    made->username = QStringLiteral("made");
    made->password = QStringLiteral("aside-made-password");
    made->isVisible = true;
    model->data.identities.push_back(made);
    ASSERT_TRUE(write(model->data));
    const QString madeUuid = model->uuidOf(made->id);
    ASSERT_NE(madeUuid, made->id);
    // Edited and not written yet.
    const auto pending = named(model->data.identities, QStringLiteral("ops"));
    pending->password = QStringLiteral("aside-pending-password");

    const auto host = named(model->data.hosts, QStringLiteral("app"));
    const auto group = named(model->data.groups, QStringLiteral("production"));
    const auto key = named(model->data.keys, QStringLiteral("deploy"));
    const auto local = named(model->data.keys, QStringLiteral("this device only"));
    struct Secret {
        const char *what;
        std::function<std::optional<QString>()> value;
        const char *plain;
    };
    const std::vector<Secret> aside = {
        {"made login", [&] { return made->password; }, "aside-made-password"},
        {"root password", [&] { return host->rootPassword; }, "round-trip-root-password"},
        {"host proxy", [&] { return host->ssh.proxy->password; }, "round-trip-host-proxy-password"},
        {"group proxy", [&] { return group->ssh.proxy->password; }, "round-trip-group-proxy-password"},
        {"cloud token", [&] { return std::optional<QString>(group->cloud->token); }, "round-trip-cloud-token"},
        {"private key", [&] { return std::optional<QString>(key->privateKey); }, kDeployPrivateKey},
        {"passphrase", [&] { return key->passphrase; }, "round-trip-passphrase"},
        {"device-only key", [&] { return std::optional<QString>(local->privateKey); }, "round-trip-local-private"},
    };

    awaitTask(model->data.forgetSecrets());
    awaitTask(model->data.forgetSecrets()); // a second lock changes nothing
    for (const Secret &s : aside)
        EXPECT_FALSE(reveal(s.value()).value_or("").size()) << s.what << " is held while locked";
    EXPECT_EQ(pending->password, QStringLiteral("aside-pending-password")) << "an unwritten edit keeps its secret";
    const uint64_t failures = model->store.failureCount();
    EXPECT_FALSE(write(model->data));
    EXPECT_EQ(model->store.failureCount(), failures + 1);
    EXPECT_EQ(model->store.lastError(), QStringLiteral("vault locked"));

    awaitTask(model->data.restoreSecrets());
    for (const Secret &s : aside) EXPECT_EQ(reveal(s.value()), std::optional<std::string>(s.plain)) << s.what;
    EXPECT_EQ(model->uuidOf(made->id), madeUuid) << "an item made since the load keeps its entity";

    const size_t identities = entities("identity").size();
    ASSERT_TRUE(write(model->data));
    EXPECT_EQ(entities("identity").size(), identities) << "nothing is made anew after unlocking";
    const auto back = open();
    EXPECT_EQ(reveal(named(back->data.identities, QStringLiteral("ops"))->password), "aside-pending-password");
    EXPECT_EQ(reveal(named(back->data.identities, QStringLiteral("made"))->password), "aside-made-password");
    for (const ItemType &type : itemTypes()) EXPECT_EQ(type.render(*back), type.render(*model)) << type.name;
}

TEST_F(RealVault, NoSecretInTheVaultFileOrAnyLog)
{
    std::vector<std::string> secrets(std::begin(kSecrets), std::end(kSecrets));
    {
        auto model = open();
        fillEveryKind(model->data);
        ASSERT_TRUE(write(model->data));
    }
    auto model = open();
    const auto login = named(model->data.identities, QStringLiteral("ops"));
    const auto localLogin = named(model->data.identities, QStringLiteral("local login"));
    login->password = QStringLiteral("logs-edited-password");
    secrets.push_back("logs-edited-password");
    ASSERT_TRUE(write(model->data));
    SyncService sync(model->data, std::make_shared<ZelvikSyncCore>());
    awaitTask(sync.syncNow(), 30000); // without an account: nothing to sync
    EXPECT_NE(sync.state(), SyncState::syncing);
    EXPECT_NE(sync.state(), SyncState::failed);
    awaitTask(model->data.forgetSecrets());
    EXPECT_FALSE(write(model->data)) << "locked";
    awaitTask(model->data.restoreSecrets());

    // Writes that fail in the core: the vault file is closed under the model. An update the
    // core refuses is listed; a device-only copy it cannot store fails the whole write.
    awaitTask(core::vault::vaultLock());
    login->password = QStringLiteral("logs-refused-password");
    secrets.push_back("logs-refused-password");
    write(model->data);
    EXPECT_FALSE(model->data.refused().empty());
    localLogin->password = QStringLiteral("logs-refused-local-password");
    secrets.push_back("logs-refused-local-password");
    EXPECT_FALSE(awaitTask(model->data.flush()));
    EXPECT_TRUE(model->data.writeProblem());

    const std::string logged = logs();
    EXPECT_NE(logged.find("Changes not written: "), std::string::npos) << "the failures were logged:\n" << logged;
    for (const std::string &secret : secrets)
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret << " in\n" << logged;

    // The search reads what is stored: entity ids are kept in the clear.
    const auto files = supportFiles();
    ASSERT_TRUE(
        std::any_of(files.begin(), files.end(), [](const auto &file) { return file.filename() == "vault.db"; }));
    const std::string someId = model->uuidOf(login->id).toStdString();
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const auto &file) { return fileHolds(file, someId); }));
    for (const auto &file : files)
        for (const std::string &secret : secrets) EXPECT_FALSE(fileHolds(file, secret)) << secret << " in " << file;
}

} // namespace real_vault_test
