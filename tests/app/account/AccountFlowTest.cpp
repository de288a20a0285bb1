// The in-app account flow through the real root and core against one quorvane-sync, with a
// laptop of the account as a device process of its own: signing in from inside the app checks the
// sign-in, asks the account's Secret Key, then swaps the open vault for the account's and merges
// the vault of before into it; creating an account from the account-needed page keeps the vault
// here (a wrong vault password told first), links it and the page goes by itself. The server's
// database holds no Secret Key, password or item in the clear after either. A vault of no account
// is never asked for one without a sync server or when it was made to keep to this device.
// Screenshots phone and desktop, dark and light.

#include "mobile/account/AccountFlow.h"
#include "DeviceProcess.h"
#include "app/account/JoinAccount.h"
#include "app/enrolment/JoinEnrolment.h"
#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/views/PhoneFirstOpenView.h"
#include "app/kit/Field.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/sessions/AppController.h"
#include "app/shell/Root.h"
#include "app/shell/RootGates.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"
#include "app/shell/seams/ShellSeams.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "data/DevicePrefs.h"
#include "data/account/AccountSwitch.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "mobile/account/AccountPageHooks.h"
#include "mobile/kit/WindowCover.h"
#include "mobile/kit/Ws.h"
#include "support/ServerProcess.h"
#include "tests/mobile/kit/PhoneAndDesktopShots.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace account_flow_test {

using testing_support::awaitTask;
using testing_support::spinUntil;
using FlowPage = mobile::accountpage::PhoneAccountFlowPage;

constexpr int kVaultWait = 120000;
const QString kPassword = QStringLiteral("Lantern orchard copper fjord 7");
const QString kLocalPassword = QStringLiteral("Quiet harbour ferns and slate 42");

void shoot(QWidget &window, const QString &name)
{
    qv::test::shootPhoneAndDesktop(window, QStringLiteral(QV_TEST_OUTPUT_DIR "/account-flow"), name);
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

class AccountFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root() = std::make_unique<QTemporaryDir>();
        server = new qvsync::test::ServerProcess(std::vector<std::string>{
            "--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", databasePath().toStdString()});
        base = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
        // The sync server of every sign-in of this process: a configured one.
        qputenv(vault::SyncService::kServerVariable, base.toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        root().reset();
    }
    static std::unique_ptr<QTemporaryDir> &root()
    {
        static std::unique_ptr<QTemporaryDir> folder;
        return folder;
    }
    static QString databasePath() { return root()->filePath(QStringLiteral("sync.db")); }

    void SetUp() override
    {
        ASSERT_GT(server->port(), 0) << server->banner();
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        // The two areas' joins as the app runs them (what they add to every shown vault, once),
        // and the root's operations their flows end in.
        enrolment::joinEnrolment({});
        account::joinAccount({});
        shell::provideVaultRoot();
        appdata::DevicePrefs::shared().vaultKeepsToDevice = false;
        location = shell::VaultLocation::in(folder.filePath(QStringLiteral("support")));
    }
    void TearDown() override
    {
        window.reset();
        settle();
        try {
            awaitTask(shell::SecretKeyFlow(location).removeLocal(), kVaultWait);
        } catch (const std::exception &) { }
    }

    std::string mailedCode(const QString &to) const
    {
        const auto mails = server->get("/test/v1/outbox?to=" + to.toStdString()).json()["mails"];
        if (mails.empty()) return {};
        const QString body = QString::fromStdString(mails.back()["body"].get<std::string>());
        const auto m = QRegularExpression(QStringLiteral(R"(\b(\d{6})\b)")).match(body);
        return m.hasMatch() ? m.captured(1).toStdString() : std::string();
    }

    // An account made on the laptop, a device of its own, with one host synced into its vault.
    std::string laptopAccount(qv::e2e::DeviceProcess &laptop, const QString &email)
    {
        const nlohmann::json made = laptop.ok({{"cmd", "create"}, {"password", kPassword.toStdString()}});
        laptop.ok({{"cmd", "add"},
                   {"type", "host"},
                   {"content", nlohmann::json{{"label", "laptop-db"}, {"address", "10.4.0.9"}, {"port", 22}}.dump()}});
        laptop.ok({{"cmd", "sendCode"}, {"email", email.toStdString()}});
        laptop.ok({{"cmd", "register"},
                   {"email", email.toStdString()},
                   {"code", mailedCode(email)},
                   {"password", kPassword.toStdString()},
                   {"name", "laptop"}});
        laptop.ok({{"cmd", "sync"}});
        return made.value("secretKey", "");
    }

    // The app's root over a vault of no account made here, holding `hosts` hosts.
    shell::QuorvaneApp &openApp(int hosts)
    {
        // The root first, over no vault: its first-open screen waits while the vault is made.
        window = std::make_unique<QMainWindow>();
        window->resize(390, 844);
        auto *app = new shell::QuorvaneApp(location);
        window->setCentralWidget(app);
        window->show();
        const QString password = kLocalPassword;
        awaitTask(shell::SecretKeyFlow(location).create(password), kVaultWait);
        core::vault::vaultKitSeen();
        std::unique_ptr<shell::OpenedVault> opened = awaitTask(shell::OpenedVault::load(), kVaultWait);
        for (int i = 0; i < hosts; ++i) {
            auto host = std::make_shared<vault::Host>();
            host->label = QStringLiteral("here-%1").arg(i);
            host->address = QStringLiteral("10.9.0.%1").arg(i + 1);
            opened->data->hosts.push_back(host);
        }
        if (hosts > 0) {
            opened->data->changed();
            EXPECT_TRUE(spinUntil([&] { return !opened->data->hasUnsavedChanges(); }, kVaultWait));
        }
        app->openedFromLock(std::move(opened));
        EXPECT_TRUE(spinUntil([&] { return app->controller() != nullptr; }, kVaultWait));
        return *app;
    }

    template<class T = QWidget> T *shown(const QString &key) const
    {
        T *target = nullptr;
        spinUntil([&] {
            settle();
            target = nullptr;
            for (T *candidate : window->findChildren<T *>(key))
                if (candidate->isVisibleTo(window.get())) target = candidate;
            return target != nullptr;
        });
        return target;
    }
    void click(const QString &key)
    {
        QWidget *target = shown(key);
        ASSERT_NE(target, nullptr) << key.toStdString();
        ASSERT_TRUE(target->isEnabled()) << key.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
        QApplication::processEvents();
    }
    void type(const QString &key, const QString &text)
    {
        auto *field = shown<kit::Field>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->editor()->clear();
        QTest::keyClicks(field->editor(), text);
    }
    FlowPage *flow() const { return window->findChild<FlowPage *>(); }
    QString problem() const
    {
        auto *label = shown<QLabel>(QStringLiteral("first-open-problem"));
        return label ? label->text() : QString();
    }
    // Whether the server's database file holds the text anywhere, in any table or page.
    static bool stored(const std::string &text)
    {
        QFile file(databasePath());
        if (!file.open(QIODevice::ReadOnly)) return false;
        QByteArray all = file.readAll();
        QFile wal(databasePath() + QStringLiteral("-wal"));
        if (wal.open(QIODevice::ReadOnly)) all += wal.readAll();
        return all.contains(QByteArray::fromStdString(text));
    }

    static qvsync::test::ServerProcess *server;
    static QString base;
    QTemporaryDir folder;
    shell::VaultLocation location;
    std::unique_ptr<QMainWindow> window;
};

qvsync::test::ServerProcess *AccountFlowTest::server = nullptr;
QString AccountFlowTest::base;

TEST_F(AccountFlowTest, SigningInFromTheAppSwapsTheOpenVaultAndMergesTheVaultOfBefore)
{
    const QString email = QStringLiteral("odile@example.com");
    qv::e2e::DeviceProcess laptop(std::filesystem::path(root()->path().toStdString()), "laptop", server->port());
    ASSERT_TRUE(laptop.started());
    const std::string secretKey = laptopAccount(laptop, email);
    ASSERT_FALSE(secretKey.empty());

    shell::QuorvaneApp &app = openApp(1);
    app::AppController *before = app.controller();
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(before->sync().linked());

    // "Sign in" of the account page's no-account view.
    mobile::accountpage::AccountFlows *flows = mobile::accountpage::accountFlows().get();
    ASSERT_TRUE(flows);
    flows->open(&app, *before, false);
    ASSERT_TRUE(spinUntil([&] { return flow() != nullptr; }));
    FlowPage *page = flow();
    EXPECT_EQ(page->steps().step(), enrolment::FirstOpenStep::signIn);
    EXPECT_EQ(shown(QStringLiteral("lock-other-device")), nullptr) << "no sign-in with another device in the app";
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("login-cant-sign-in")), nullptr);
    type(QStringLiteral("login-email"), email);
    type(QStringLiteral("vault-password"), kPassword);
    shoot(*window, "sign-in");
    click(QStringLiteral("lock-submit"));
    // The account's Secret Key is not on this device: asked for, the open vault untouched.
    ASSERT_TRUE(spinUntil([&] { return page->steps().step() == enrolment::FirstOpenStep::secretKey; }, kVaultWait))
        << problem().toStdString();
    EXPECT_EQ(app.controller(), before);
    type(QStringLiteral("secret-key-field"), QString::fromStdString(secretKey));
    shoot(*window, "secret-key");
    click(QStringLiteral("secret-key-submit"));

    // Checked, then swapped: a new controller over the account's vault, the one of before merged.
    ASSERT_TRUE(spinUntil([&] { return app.controller() && app.controller() != before; }, kVaultWait))
        << problem().toStdString();
    ASSERT_TRUE(spinUntil([&] { return flow() == nullptr; }, kVaultWait)) << "the flow page closes at its end";
    EXPECT_TRUE(core::vault::accountIsLinked());
    vault::AppData &data = app.controller()->data();
    QStringList labels;
    for (const auto &host : data.hosts) labels << host->label;
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("here-0"), QStringLiteral("laptop-db")}));
    const auto notice = account::AccountSwitch::takeMergeNotice(QStringLiteral("en"), true);
    ASSERT_TRUE(notice.has_value());
    // The core counts every entry of the vault of before that went in (its settings too).
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^[1-9]\d* items? (is|are) now in your account\.$)"))
                    .match(*notice)
                    .hasMatch())
        << notice->toStdString();
    EXPECT_FALSE(account::AccountSwitch::asideToMerge().has_value());
    EXPECT_FALSE(stored(secretKey));
    EXPECT_FALSE(stored(kPassword.toStdString()));
    EXPECT_FALSE(stored("laptop-db"));
}

TEST_F(AccountFlowTest, AnAccountMadeFromTheAccountNeededPageKeepsTheVaultHere)
{
    const QString email = QStringLiteral("pavel@example.com");
    shell::QuorvaneApp &app = openApp(2);
    app::AppController *here = app.controller();
    // A configured server, a vault never linked and not made to keep to this device: the page
    // asks for an account, and cannot be closed.
    auto *needed = shown(QStringLiteral("account-needed"));
    ASSERT_NE(needed, nullptr);
    auto *entries = shown<QLabel>(QStringLiteral("account-needed-text"));
    ASSERT_NE(entries, nullptr);
    EXPECT_TRUE(entries->text().contains(QLatin1String("2"))) << entries->text().toStdString();
    QTest::keyClick(needed, Qt::Key_Escape);
    EXPECT_NE(shown(QStringLiteral("account-needed")), nullptr);
    shoot(*window, "account-needed");

    click(QStringLiteral("account-needed-create"));
    ASSERT_TRUE(spinUntil([&] { return flow() != nullptr; }));
    EXPECT_TRUE(flow()->steps().existingVault());
    type(QStringLiteral("create-email"), email);
    click(QStringLiteral("create-send-code"));
    ASSERT_TRUE(spinUntil([&] { return flow()->steps().step() == enrolment::FirstOpenStep::code; }, kVaultWait))
        << problem().toStdString();
    type(QStringLiteral("create-code"), QString::fromStdString(mailedCode(email)));
    ASSERT_TRUE(spinUntil([&] { return flow()->steps().step() == enrolment::FirstOpenStep::password; }, kVaultWait));
    // The vault already here: its own password, no repeat.
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("vault-confirm")), nullptr);
    type(QStringLiteral("vault-password"), QStringLiteral("not the vault password"));
    shoot(*window, "existing-vault-password");
    click(QStringLiteral("lock-submit"));
    ASSERT_TRUE(spinUntil([&] { return !flow()->steps().busy() && !problem().isEmpty(); }, kVaultWait));
    EXPECT_EQ(problem(), "This is not the vault password of this device.");
    EXPECT_FALSE(core::vault::accountIsLinked());
    type(QStringLiteral("vault-password"), kLocalPassword);
    click(QStringLiteral("lock-submit"));

    // Linked with no swap; the flow and the account-needed page under it both go.
    ASSERT_TRUE(spinUntil([&] { return flow() == nullptr; }, kVaultWait)) << problem().toStdString();
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_EQ(app.controller(), here);
    EXPECT_TRUE(here->sync().linked());
    ASSERT_TRUE(spinUntil([&] { return window->findChild<QWidget *>(QStringLiteral("account-needed")) == nullptr; }));
    EXPECT_EQ(here->data().hosts.size(), 2u);
    EXPECT_FALSE(stored(kLocalPassword.toStdString()));
}

TEST_F(AccountFlowTest, AVaultOfNoAccountIsNeverShutOutWhereNoServerTakesIt)
{
    using account::AccountSwitch;
    struct Case {
        bool configured, linked, hadAccount, keeps, needed;
    };
    for (const Case c : {Case{true, false, false, false, true}, Case{false, false, false, false, false},
                         Case{true, true, false, false, false}, Case{true, false, true, false, false},
                         Case{true, false, false, true, false}})
        EXPECT_EQ(AccountSwitch::needsAccount(c.configured, c.linked, c.hadAccount, c.keeps), c.needed)
            << c.configured << c.linked << c.hadAccount << c.keeps;

    shell::QuorvaneApp &app = openApp(0);
    app::AppController *here = app.controller();
    ASSERT_NE(shown(QStringLiteral("account-needed")), nullptr) << "a configured server asks";
    const std::shared_ptr<account::AccountApi> api = account::AccountApi::core();
    // Made on purpose as a vault of this device only: never asked.
    appdata::DevicePrefs::shared().vaultKeepsToDevice = true;
    EXPECT_FALSE(awaitTask(mobile::accountpage::vaultNeedsAccount(*here, api)));
    appdata::DevicePrefs::shared().vaultKeepsToDevice = false;
    EXPECT_TRUE(awaitTask(mobile::accountpage::vaultNeedsAccount(*here, api)));
    // No sync server configured: nothing could take the account, nothing asks for one.
    const QByteArray server = qgetenv(vault::SyncService::kServerVariable);
    qunsetenv(vault::SyncService::kServerVariable);
    EXPECT_FALSE(awaitTask(mobile::accountpage::vaultNeedsAccount(*here, api)));
    qputenv(vault::SyncService::kServerVariable, server);
}

TEST_F(AccountFlowTest, TheSecretKeyNoticeAfterANewKitElsewhereGetsTheKeyFromTheSignedInLaptop)
{
    const QString email = QStringLiteral("rosa@example.com");
    qv::e2e::DeviceProcess laptop(std::filesystem::path(root()->path().toStdString()), "laptop-kit", server->port());
    ASSERT_TRUE(laptop.started());
    const std::string secretKey = laptopAccount(laptop, email);

    // This device signs in to the account with its Secret Key, then the laptop makes a new kit.
    window = std::make_unique<QMainWindow>();
    window->resize(390, 844);
    auto *app = new shell::QuorvaneApp(location);
    window->setCentralWidget(app);
    window->show();
    const std::optional<QString> key = QString::fromStdString(secretKey);
    const std::optional<QString> noCode;
    awaitTask(shell::SecretKeyFlow(location).signIn(base, email, kPassword, key, noCode, false), kVaultWait);
    // Opened with its password at the next start, as the lock screen does: the core takes a new
    // Secret Key only from a vault its password opened.
    awaitTask(core::vault::vaultLock(), kVaultWait);
    const QString password = kPassword;
    awaitTask(shell::SecretKeyFlow(location).unlock(password), kVaultWait);
    app->openedFromLock(awaitTask(shell::OpenedVault::load(), kVaultWait));
    ASSERT_TRUE(spinUntil([&] { return app->controller() != nullptr; }, kVaultWait));
    const std::string newKey =
        laptop.ok({{"cmd", "newKit"}, {"password", kPassword.toStdString()}}).value("secretKey", "");
    ASSERT_FALSE(newKey.empty());
    laptop.ok({{"cmd", "sync"}});
    if (laptop.ok({{"cmd", "secretKeyState"}}).value("missing", false))
        laptop.ok({{"cmd", "provideSecretKey"}, {"secretKey", newKey}});
    awaitTask(app->controller()->sync().syncNow(), kVaultWait);

    // The notice, once: a typo is told, then the laptop approves this device.
    ASSERT_NE(shown(QStringLiteral("secret-key-notice")), nullptr);
    auto *body = shown<QLabel>(QStringLiteral("notice-text"));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->text().startsWith(QLatin1String("The Secret Key changed on another device.")))
        << body->text().toStdString();
    ASSERT_TRUE(spinUntil(
        [&] {
            QWidget *approve = shown(QStringLiteral("notice-approve"));
            return approve && approve->isEnabled();
        },
        kVaultWait))
        << "the account's server and e-mail are known";
    shoot(*window, "secret-key-notice");
    click(QStringLiteral("notice-type"));
    type(QStringLiteral("notice-secret-key"), QStringLiteral("Q1-NOT-A-KEY"));
    click(QStringLiteral("notice-secret-key-submit"));
    auto *typo = shown<QLabel>(QStringLiteral("notice-error"));
    ASSERT_NE(typo, nullptr);
    EXPECT_EQ(typo->text(), "This Secret Key has a typo. Check it against your recovery kit.");
    click(QStringLiteral("notice-back"));
    click(QStringLiteral("notice-approve"));

    std::string id;
    ASSERT_TRUE(spinUntil(
        [&] {
            const nlohmann::json listed = laptop.ok({{"cmd", "enrolRequests"}});
            if (listed["requests"].empty()) return false;
            id = listed["requests"][0].value("id", "");
            return true;
        },
        kVaultWait))
        << "the laptop sees the request";
    shoot(*window, "secret-key-notice-approve");
    laptop.ok({{"cmd", "enrolOffer"}, {"id", id}});
    ASSERT_TRUE(spinUntil(
        [&] {
            return laptop.ok({{"cmd", "enrolOfferReady"}, {"id", id}}).value("ready", false);
        },
        kVaultWait));
    QLabel *code = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (code = shown<QLabel>(QStringLiteral("enrol-code"))) != nullptr; }, kVaultWait));
    const nlohmann::json matched = laptop.ok(
        {{"cmd", "enrolOfferCheck"}, {"id", id}, {"code", code->text().toStdString()}});
    EXPECT_EQ(matched.value("result", ""), "match") << matched;
    laptop.ok({{"cmd", "enrolOfferApprove"}, {"id", id}});

    // The key arrives; a vault that needs its password once more asks for it, then the page goes.
    const auto seen = [&] {
        QString all;
        for (auto *label : window->findChildren<QLabel *>())
            if (label->isVisibleTo(window.get())) all += label->objectName() + "=" + label->text() + "; ";
        return all.toStdString();
    };
    ASSERT_TRUE(spinUntil(
        [&] {
            settle();
            return !window->findChild<QWidget *>(QStringLiteral("secret-key-notice")) ||
                window->findChild<QWidget *>(QStringLiteral("notice-password"));
        },
        kVaultWait))
        << seen();
    if (window->findChild<QWidget *>(QStringLiteral("notice-password"))) {
        type(QStringLiteral("notice-password"), kPassword);
        click(QStringLiteral("notice-remember"));
        ASSERT_TRUE(spinUntil(
            [&] {
                settle();
                return !window->findChild<QWidget *>(QStringLiteral("secret-key-notice"));
            },
            kVaultWait));
    }
    EXPECT_FALSE(core::vault::vaultMissingSecretKey());
    const std::optional<std::string> kept = awaitTask(core::vault::keychainSecretKeyRead());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(core::vault::secretKeyNormalize(*kept), core::vault::secretKeyNormalize(newKey));
    EXPECT_FALSE(stored(newKey));
    EXPECT_FALSE(stored(secretKey));
}

TEST_F(AccountFlowTest, AnInAppSignInTakesTheSecretKeyFromTheSignedInLaptop)
{
    const QString email = QStringLiteral("tomas@example.com");
    qv::e2e::DeviceProcess laptop(std::filesystem::path(root()->path().toStdString()), "laptop-approve",
                                  server->port());
    ASSERT_TRUE(laptop.started());
    ASSERT_FALSE(laptopAccount(laptop, email).empty());
    shell::QuorvaneApp &app = openApp(0);
    app::AppController *before = app.controller();
    ASSERT_TRUE(mobile::accountpage::accountFlows().get());
    mobile::accountpage::accountFlows().get()->open(&app, *before, false);
    ASSERT_TRUE(spinUntil([&] { return flow() != nullptr; }));
    FlowPage *page = flow();
    type(QStringLiteral("login-email"), email);
    type(QStringLiteral("vault-password"), kPassword);
    click(QStringLiteral("lock-submit"));
    ASSERT_TRUE(spinUntil([&] { return page->steps().step() == enrolment::FirstOpenStep::secretKey; }, kVaultWait));
    // The key is not typed: the laptop, signed in, approves this device by the code shown here.
    click(QStringLiteral("secret-key-approve"));
    std::string id;
    ASSERT_TRUE(spinUntil(
        [&] {
            const nlohmann::json listed = laptop.ok({{"cmd", "enrolRequests"}});
            if (listed["requests"].empty()) return false;
            id = listed["requests"][0].value("id", "");
            return true;
        },
        kVaultWait))
        << "the laptop sees the request";
    laptop.ok({{"cmd", "enrolOffer"}, {"id", id}});
    ASSERT_TRUE(spinUntil(
        [&] {
            return laptop.ok({{"cmd", "enrolOfferReady"}, {"id", id}}).value("ready", false);
        },
        kVaultWait));
    QLabel *code = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (code = shown<QLabel>(QStringLiteral("enrol-code"))) != nullptr; }, kVaultWait));
    shoot(*window, "sign-in-approve-code");
    EXPECT_EQ(
        laptop.ok({{"cmd", "enrolOfferCheck"}, {"id", id}, {"code", code->text().toStdString()}}).value("result", ""),
        "match");
    laptop.ok({{"cmd", "enrolOfferApprove"}, {"id", id}});
    ASSERT_TRUE(spinUntil([&] { return app.controller() && app.controller() != before; }, kVaultWait))
        << problem().toStdString();
    ASSERT_TRUE(spinUntil([&] { return flow() == nullptr; }, kVaultWait));
    EXPECT_TRUE(core::vault::accountIsLinked());
    // The empty vault of before was deleted, not merged; the account's items come with its sync.
    EXPECT_FALSE(account::AccountSwitch::takeMergeNotice(QStringLiteral("en"), true).has_value());
    awaitTask(app.controller()->sync().syncNow(), kVaultWait);
    QStringList labels;
    for (const auto &host : app.controller()->data().hosts) labels << host->label;
    EXPECT_EQ(labels, QStringList{QStringLiteral("laptop-db")});
}

} // namespace account_flow_test
