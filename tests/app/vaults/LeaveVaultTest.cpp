// Leaving a vault: the winding-down steps in their order over a real vault of the real core,
// what a failure does, and the merge notice of the controller; the app lock locking that vault.

#include "app/vaults/LeaveVault.h"
#include "app/vaults/MergeNotice.h"

#include "app/keys/SshAgentService.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "data/DevicePrefs.h"
#include "data/account/AccountSwitch.h"
#include "data/containers/SudoPasswords.h"
#include "data/keys/SshAgentPrefs.h"
#include "data/keys/ZelvAgentRulesStore.h"
#include "data/vault/AppData.h"
#include "data/vault/Identity.h"
#include "data/vault/SyncService.h"
#include "data/vault/VaultStore.h"
#include "data/vault/ZelvikVaultCore.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using testing_support::awaitTask;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

keys::SshAgentPrefs &agentPrefs() { return app::SshAgentService::sharedPrefs(); }

// A store that refuses to set the secrets aside.
class RefusingStore final : public vault::ModelStore {
public:
    QCoro::Task<void> load(vault::AppData &) override { co_return; }
    QCoro::Task<void> save(vault::AppData &) override { co_return; }
    QCoro::Task<void> reload(vault::AppData &) override { co_return; }
    QCoro::Task<void> forgetSecrets(vault::AppData &) override
    {
        throw std::runtime_error("the store refuses");
        co_return;
    }
    QCoro::Task<void> restoreSecrets(vault::AppData &) override { co_return; }
};

class LeaveVault : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        char pattern[] = "/tmp/qv-leave.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        qputenv("QUORVANE_APP_SUPPORT", QByteArray::fromStdString(root.string()));
        const std::vector<uint8_t> localKey = awaitTask(core::vault::keychainLocalKeyRef());
        const std::string path = (root / "vault.db").string();
        awaitTask(core::vault::vaultCreate(path, localKey, "local@vault.invalid", "correct horse battery staple"),
                  30000);
    }
    void TearDown() override
    {
        awaitTask(core::vault::vaultLock());
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    bool agentFileHolds(const Json &document)
    {
        return spinUntil([&] {
            keys::ZelvAgentRulesStore store;
            const auto [text, status] = awaitTask(store.load(keys::SshAgentPrefs::file()));
            return text && Json::parse(text->toStdString()) == document;
        });
    }

    std::filesystem::path root;
};

TEST_F(LeaveVault, WindsDownInOrderThenRunsTheStepAndTellsTheLock)
{
    vault::VaultStore store(std::make_shared<vault::ZelvikVaultCore>());
    vault::AppData data(&store);
    awaitTask(data.load());
    auto login = std::make_shared<vault::Identity>();
    login->label = QStringLiteral("deploy");
    login->username = QStringLiteral("deploy");
    login->password = QStringLiteral("hunter2-staging");
    login->isVisible = true;
    data.identities.push_back(login);
    ASSERT_TRUE(awaitTask(data.flush()));

    app::AppController controller(data);
    // The hook a linked sync service puts on the model; this build has no account to link.
    data.afterWrite = [] {};
    app::AppLock lock;
    appdata::DevicePrefs::shared().change([](appdata::DevicePrefs &p) { p.appLockOffered = true; });
    awaitTask(agentPrefs().load());
    agentPrefs().change([](keys::SshAgentPrefs &p) {
        p.agentOn = true;
        p.rememberInTerminals = true;
        p.keys = {{"k", {true, keys::AgentPolicy::always, 30}}};
        p.always = {keys::AlwaysAllowed{"k", "com.example.git", "Git", "sshsig:git"}};
    });
    containers::SudoPasswords::keep(QStringLiteral("host-1"), QStringLiteral("sudo-secret"));

    // What has happened when each neighbour hears of it.
    QStringList seen;
    auto flags = [&] {
        return QStringLiteral("sync %1 offered %2 paused %3 ending %4 agent %5 sudo %6 secrets %7")
            .arg(data.afterWrite ? "on" : "off")
            .arg(appdata::DevicePrefs::shared().appLockOffered)
            .arg(data.writesPaused())
            .arg(controller.ending())
            .arg(agentPrefs().agentOn ? "on" : "off")
            .arg(containers::SudoPasswords::of(QStringLiteral("host-1")) ? "kept" : "gone")
            .arg(data.secretsForgotten() ? "aside" : "here");
    };
    QObject::connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed,
                     [&] { seen << "prefs: " + flags(); });
    QObject::connect(&agentPrefs(), &keys::SshAgentPrefs::changed, [&] { seen << "agent: " + flags(); });
    QObject::connect(&lock, &app::AppLock::changed, [&] { seen << "lock: " + flags(); });

    awaitTask(app::leaveVault(controller, lock,
                              [&]() -> QCoro::Task<void> {
                                  seen << "step: " + flags();
                                  co_return;
                              }),
              30000);
    QObject::disconnect(&appdata::DevicePrefs::shared(), nullptr, nullptr, nullptr);
    QObject::disconnect(&agentPrefs(), nullptr, nullptr, nullptr);

    EXPECT_EQ(seen,
              (QStringList{
                  "prefs: sync off offered 0 paused 0 ending 0 agent on sudo kept secrets here",
                  "agent: sync off offered 0 paused 1 ending 1 agent off sudo kept secrets here",
                  "step: sync off offered 0 paused 1 ending 1 agent off sudo gone secrets aside",
                  "lock: sync off offered 0 paused 1 ending 1 agent off sudo gone secrets aside",
              }));
    EXPECT_FALSE(login->password.has_value()) << "the stored login's secret is set aside";
    EXPECT_TRUE(controller.heldLogins().isEmpty());
    EXPECT_TRUE(agentFileHolds(Json::parse(R"({"agentOn":false,"rememberInTerminals":true,"keys":{},"always":[]})")));
}

TEST_F(LeaveVault, LockingTheAppHasLockedTheCoresVaultWhenItCompletes)
{
    // Read-only, and refused by the core while its vault is locked.
    ASSERT_NO_THROW((void)core::vault::vaultUnseenKit());
    app::AppLock lock;
    awaitTask(lock.lockNow());
    EXPECT_TRUE(lock.locked());
    try {
        (void)core::vault::vaultUnseenKit();
        ADD_FAILURE() << "the core's vault was still open once the app lock had locked";
    } catch (const std::exception &e) {
        EXPECT_NE(std::string(e.what()).find("vault_locked"), std::string::npos) << e.what();
    }
}

TEST_F(LeaveVault, AgentChoicesThatAreOffAndEmptyAreNotRewritten)
{
    awaitTask(agentPrefs().load());
    agentPrefs().agentOn = false;
    agentPrefs().keys.clear();
    agentPrefs().always.clear();
    vault::AppData data;
    app::AppController controller(data);
    app::SshAgentService &service = app::SshAgentService::of(controller);
    app::AppLock lock;
    int agentNotices = 0;
    QObject::connect(&agentPrefs(), &keys::SshAgentPrefs::changed, [&] { ++agentNotices; });

    awaitTask(app::leaveVault(controller, lock, []() -> QCoro::Task<void> { co_return; }));
    QObject::disconnect(&agentPrefs(), nullptr, nullptr, nullptr);
    // Give an unawaited save the time to show itself.
    spinUntil([] { return false; }, 300);

    EXPECT_TRUE(service.retired()) << "the controller's agent service is retired";
    EXPECT_EQ(agentNotices, 0);
    EXPECT_FALSE(std::filesystem::exists(keys::SshAgentPrefs::file().toStdString()));
}

TEST_F(LeaveVault, AFailingStepStillTellsTheLockAndReachesTheCaller)
{
    RefusingStore store;
    vault::AppData data(&store);
    app::AppController controller(data);
    app::AppLock lock;
    awaitTask(lock.lockNow());
    containers::SudoPasswords::keep(QStringLiteral("host-2"), QStringLiteral("sudo-secret"));
    bool stepRan = false;

    try {
        awaitTask(app::leaveVault(controller, lock, [&]() -> QCoro::Task<void> {
            stepRan = true;
            throw std::runtime_error("the vault could not be removed");
            co_return;
        }));
        ADD_FAILURE() << "the step's failure did not reach the caller";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "the vault could not be removed");
    }
    EXPECT_TRUE(stepRan) << "setting the secrets aside failed, and leaving went on";
    EXPECT_FALSE(lock.locked());
    EXPECT_FALSE(containers::SudoPasswords::of(QStringLiteral("host-2")));
}

TEST_F(LeaveVault, MergeNoticeWaitsForAnAccountStatusButTellsAFailureAtOnce)
{
    vault::AppData data;
    app::AppController controller(data);
    controller.setLanguage(QStringLiteral("it"));
    ASSERT_FALSE(controller.sync().accountStatus()) << "no account in this build";

    account::AccountSwitch::pendingMerge() = account::MergeOutcome{5, false};
    EXPECT_FALSE(app::mergeNoticeFor(controller));
    EXPECT_TRUE(account::AccountSwitch::pendingMerge());

    account::AccountSwitch::pendingMerge() = account::MergeOutcome{0, true};
    EXPECT_EQ(
        app::mergeNoticeFor(controller),
        QStringLiteral(
            "Non è stato possibile unire la cassaforte precedente. Si trova in Altre casseforti su questo dispositivo."));
    EXPECT_FALSE(app::mergeNoticeFor(controller));
}

} // namespace
