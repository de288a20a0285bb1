// The lock screen through the real core and a real quorvane-sync, on a keyring of the test's own:
// a locked account vault shows its account and gets back in with the pasted recovery kit and the
// code the server mailed (a new kit shown before the vault opens); signing out ends the device's
// session on the server before the vault leaves, and offline says the server was not told; a
// vault of no account is deleted here once "DELETE" is typed; starting the account over is
// offered for an account vault and leaving it comes back to the form; a vault whose Secret Key
// this device lost asks the account's laptop (a device process of its own) from the Secret Key
// box, "Can't sign in?" and the start-over's "Approve instead", gets it by the code shown here,
// and opens. Screenshots phone and desktop, dark and light.

#include "DeviceProcess.h"
#include "app/enrolment/UnlockHelp.h"
#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/views/PhoneFirstOpenView.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/shell/PhoneLock.h"
#include "app/shell/RootGates.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/AppLock.h"
#include "core_api/modules/Vault.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "support/ServerProcess.h"
#include "tests/mobile/kit/PhoneAndDesktopShots.h"
#include "tests/support/AwaitTask.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace lock_screen_test {

using testing_support::awaitTask;
using testing_support::spinUntil;

constexpr int kVaultWait = 120000;
const QString kEmail = QStringLiteral("ines@example.com");
const QString kPassword = QStringLiteral("Lantern orchard copper fjord 7");

void shoot(QWidget &view, const QString &name)
{
    qv::test::shootPhoneAndDesktop(view, QStringLiteral(QV_TEST_OUTPUT_DIR "/lock-screen"), name, view.window());
}

class LockScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        startServer();
        location = shell::VaultLocation::in(folder.filePath(QStringLiteral("support")));
    }
    void TearDown() override
    {
        try {
            awaitTask(shell::SecretKeyFlow(location).removeLocal(), kVaultWait);
        } catch (const std::exception &) { }
    }
    void startServer()
    {
        server = std::make_unique<qvsync::test::ServerProcess>(
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data",
                                     folder.filePath(QStringLiteral("sync.db")).toStdString()});
        ASSERT_GT(server->port(), 0) << server->banner();
        base = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
    }

    QString mailedCode() const
    {
        const auto mails = server->get("/test/v1/outbox?to=" + kEmail.toStdString()).json()["mails"];
        if (mails.empty()) return {};
        const QString body = QString::fromStdString(mails.back()["body"].get<std::string>());
        const auto m = QRegularExpression(QStringLiteral(R"(\b(\d{6})\b)")).match(body);
        return m.hasMatch() ? m.captured(1) : QString();
    }
    size_t mailCount() const
    {
        return server->get("/test/v1/outbox?to=" + kEmail.toStdString()).json()["mails"].size();
    }

    // A vault here, of an account on the server when `account`; then kept from opening by itself
    // (an app lock with no quick way in) and locked, as at the next start.
    enrolment::KitInfo lockedVault(bool account)
    {
        auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
        enrolment::KitInfo kit = awaitTask(api.createVault(kPassword), kVaultWait);
        if (account) {
            // The account takes the recovery escrow of the kit not yet marked kept.
            awaitTask(api.sendCode(kEmail), kVaultWait);
            awaitTask(api.registerAccount(kEmail, mailedCode(), kPassword), kVaultWait);
        }
        core::vault::vaultKitSeen();
        const std::optional<std::vector<uint8_t>> noKey;
        const std::optional<std::string> noPin;
        awaitTask(core::applock::appLockEnable(noKey, noPin), kVaultWait);
        awaitTask(core::vault::vaultLock(), kVaultWait);
        return kit;
    }

    int sessionsOnServer() const
    {
        sqlite3 *db = nullptr;
        const std::string path = folder.filePath(QStringLiteral("sync.db")).toStdString();
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return -1;
        }
        sqlite3_stmt *statement = nullptr;
        int count = -1;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sessions", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return count;
    }

    std::unique_ptr<shell::PhoneLock> lockScreen()
    {
        auto lock = std::make_unique<shell::PhoneLock>(
            location, [this](std::unique_ptr<shell::OpenedVault> vault) { opened = std::move(vault); }, [] {}, false);
        lock->resize(390, 844);
        lock->show();
        return lock;
    }

    static QWidget *child(QWidget &view, const char *name)
    {
        // Sheets and dialogs lie over the window, outside the view; one shown comes before one
        // of an earlier sheet not yet deleted.
        QWidget *hidden = nullptr;
        std::vector<QWidget *> tops = {view.window()};
        for (QWidget *top : QApplication::topLevelWidgets()) tops.push_back(top);
        for (QWidget *top : tops)
            for (QWidget *found : top->findChildren<QWidget *>(QString::fromLatin1(name))) {
                if (found->isVisible()) return found;
                if (!hidden) hidden = found;
            }
        return hidden;
    }
    static void click(QWidget &view, const char *name)
    {
        QWidget *target = child(view, name);
        ASSERT_NE(target, nullptr) << name;
        ASSERT_TRUE(target->isEnabled()) << name;
        QTest::mouseClick(target, Qt::LeftButton);
    }
    static void type(QWidget &view, const char *name, const QString &text)
    {
        auto *field = view.findChild<kit::Field *>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        if (!field->editor() || text.contains(QLatin1Char('\n'))) {
            field->setText(text);
            return;
        }
        field->editor()->clear();
        QTest::keyClicks(field->editor(), text);
    }
    static QString labelText(QWidget &view, const char *name)
    {
        auto *label = qobject_cast<QLabel *>(child(view, name));
        return label && label->isVisible() ? label->text() : QString();
    }
    // An alert's title shows over the window.
    static bool showsAlert(const QString &title)
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (auto *block : top->findChildren<mobile::TextBlock *>(QStringLiteral("alert-title")))
                if (block->isVisible() && block->text() == title) return true;
        return false;
    }

    QTemporaryDir folder;
    std::unique_ptr<qvsync::test::ServerProcess> server;
    QString base;
    shell::VaultLocation location;
    std::unique_ptr<shell::OpenedVault> opened;
};

TEST_F(LockScreenTest, ALockedAccountVaultIsRecoveredWithItsKitAndTheMailedCode)
{
    const enrolment::KitInfo kit = lockedVault(true);
    auto lock = lockScreen();
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "unlock" && lock->accountRead(); }, kVaultWait))
        << lock->step().toStdString();
    ASSERT_TRUE(lock->lockedAccount());
    EXPECT_EQ(lock->lockedAccount()->email, kEmail);
    EXPECT_NE(child(*lock, "unlock-account"), nullptr);
    shoot(*lock, "form");

    // A wrong password is told on the form.
    type(*lock, "vault-password", QStringLiteral("not the password at all"));
    click(*lock, "lock-submit");
    ASSERT_TRUE(spinUntil([&] { return !lock->busy() && !lock->error().isEmpty(); }, kVaultWait));
    EXPECT_EQ(lock->error(), "Wrong password, or the vault cannot be opened.");

    click(*lock, "unlock-cant-sign-in");
    ASSERT_TRUE(spinUntil([&] { return child(*lock, "cant-sign-in-kit") != nullptr; }));
    click(*lock, "cant-sign-in-kit");
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "recover"; }));
    const QString newPassword = QStringLiteral("Quince harbour before the tide");
    // Not a kit: the field says so and nothing is sent.
    type(*lock, "recover-kit", QStringLiteral("my kit is somewhere"));
    type(*lock, "recover-password", newPassword);
    type(*lock, "recover-repeat", newPassword);
    click(*lock, "recover-submit");
    ASSERT_TRUE(spinUntil([&] { return !labelText(*lock, "recover-kit-problem").isEmpty(); }));
    EXPECT_EQ(labelText(*lock, "recover-kit-problem"),
              "This isn't a Quorvane recovery kit. Its codes start with SV1- and Q1-.");
    type(*lock, "recover-kit", kit.recoveryCode + QStringLiteral("\n") + kit.secretKey);
    shoot(*lock, "recover");
    const size_t mailsBefore = mailCount();
    click(*lock, "recover-submit");
    // The server mails a code that confirms the recovery; the sixth digit finishes it.
    ASSERT_TRUE(spinUntil([&] { return child(*lock, "recovery-email-code") != nullptr; }, kVaultWait))
        << labelText(*lock, "recover-problem").toStdString();
    EXPECT_GT(mailCount(), mailsBefore);
    const QString code = mailedCode();
    ASSERT_EQ(code.size(), 6);
    type(*lock, "recovery-email-code", code);
    const auto state = [&] {
        enrolment::RecoverController *c = lock->recoverController();
        if (!c) return lock->step().toStdString();
        return lock->step().toStdString() + " busy " + std::to_string(c->busy()) + " step " +
            std::to_string(c->emailStep()) + " code '" + c->emailCode().toStdString() + "' problem " +
            std::to_string(c->problem() ? int(*c->problem()) : -1) + " " +
            c->detail().value_or(core::Failure{}).text.toStdString() + " " +
            labelText(*lock, "recover-kit-problem").toStdString();
    };
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "kit"; }, kVaultWait)) << state();
    const std::optional<std::string> stored = awaitTask(core::vault::keychainSecretKeyRead(), kVaultWait);
    ASSERT_TRUE(stored);
    EXPECT_NE(QString::fromStdString(*stored), kit.secretKey) << "the new kit's Secret Key is kept";
    // The new kit is kept (copied) before the vault opens with the new password.
    click(*lock, "kit-copy");
    ASSERT_TRUE(spinUntil([&] { return child(*lock, "kit-continue") != nullptr; }));
    click(*lock, "kit-continue");
    ASSERT_TRUE(spinUntil([&] { return opened != nullptr; }, kVaultWait));
    opened.reset();
    awaitTask(core::vault::vaultLock(), kVaultWait);
    awaitTask(shell::SecretKeyFlow(location).unlock(newPassword), kVaultWait);
}

TEST_F(LockScreenTest, SigningOutEndsTheSessionOnTheServerFirstAndOfflineSaysItWasNotTold)
{
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        if (!server) startServer();
        (void)lockedVault(true);
        ASSERT_EQ(sessionsOnServer(), 1);
        if (!online) server.reset();
        auto lock = lockScreen();
        ASSERT_TRUE(spinUntil([&] { return lock->step() == "unlock" && lock->accountRead(); }, kVaultWait));
        ASSERT_NE(child(*lock, "unlock-sign-out"), nullptr);
        click(*lock, "unlock-sign-out");
        ASSERT_TRUE(spinUntil([&] { return child(*lock, "sign-out-confirm") != nullptr; }));
        if (online) shoot(*lock, "sign-out");
        click(*lock, "sign-out-confirm");
        ASSERT_TRUE(spinUntil([&] { return lock->step() == "welcome"; }, kVaultWait)) << lock->step().toStdString();
        EXPECT_FALSE(QFileInfo::exists(location.databasePath));
        EXPECT_FALSE(core::vault::accountIsLinked());
        const QString notTold = QStringLiteral("Signed out on this device only");
        if (online) {
            EXPECT_EQ(sessionsOnServer(), 0) << "the server ended this device's session";
            EXPECT_FALSE(showsAlert(notTold));
        } else {
            ASSERT_TRUE(spinUntil([&] { return showsAlert(notTold); }));
            EXPECT_EQ(sessionsOnServer(), 1) << "nobody told the server";
        }
        lock.reset();
        QApplication::processEvents();
        // The next round starts from a fresh folder and server.
        server.reset();
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
    }
}

TEST_F(LockScreenTest, AVaultOfNoAccountIsDeletedHereOnceTheWordIsTyped)
{
    (void)lockedVault(false);
    auto lock = lockScreen();
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "unlock" && lock->accountRead(); }, kVaultWait));
    EXPECT_FALSE(lock->lockedAccount());
    EXPECT_EQ(child(*lock, "unlock-account"), nullptr) << "no account card for a vault of no account";
    click(*lock, "unlock-cant-sign-in");
    ASSERT_TRUE(spinUntil([&] { return child(*lock, "cant-sign-in-neither") != nullptr; }));
    click(*lock, "cant-sign-in-neither");
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "wipeLocal"; }));
    auto *confirm = qobject_cast<kit::ButtonFrame *>(child(*lock, "wipe-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_FALSE(confirm->isEnabled()) << "nothing typed";
    auto *word = qobject_cast<QLineEdit *>(child(*lock, "wipe-word"));
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->placeholderText(), "DELETE");
    word->setText(QStringLiteral("delet"));
    EXPECT_FALSE(confirm->isEnabled());
    word->setText(QStringLiteral("delete"));
    EXPECT_TRUE(confirm->isEnabled()) << "the word in lower case confirms";
    shoot(*lock, "delete-here");
    click(*lock, "wipe-confirm");
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "welcome"; }, kVaultWait)) << lock->step().toStdString();
    EXPECT_FALSE(QFileInfo::exists(location.databasePath));
}

TEST_F(LockScreenTest, StartingOverALockedAccountVaultIsOfferedAndLeavingItComesBackToTheForm)
{
    (void)lockedVault(true);
    auto lock = lockScreen();
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "unlock" && lock->accountRead(); }, kVaultWait));
    click(*lock, "unlock-cant-sign-in");
    ASSERT_TRUE(spinUntil([&] { return child(*lock, "cant-sign-in-neither") != nullptr; }));
    click(*lock, "cant-sign-in-neither");
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "startOver"; }));
    auto *known = qobject_cast<QLabel *>(child(*lock, "start-over-email-known"));
    ASSERT_NE(known, nullptr) << "the locked account's e-mail is known";
    EXPECT_EQ(known->text(), kEmail);
    const size_t mailsBefore = mailCount();
    click(*lock, "start-over-send");
    ASSERT_TRUE(spinUntil([&] { return mailCount() > mailsBefore; }, kVaultWait)) << "the server mails the code";
    shoot(*lock, "start-over");
    // Back before the account was started over: the form of the locked vault again.
    auto *view = lock->wizardView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(spinUntil([&] { return child(*lock, "first-open-back") != nullptr; }));
    click(*lock, "first-open-back");
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "unlock"; })) << lock->step().toStdString();
    EXPECT_TRUE(QFileInfo::exists(location.databasePath));
    EXPECT_TRUE(core::vault::accountIsLinked());
}

TEST_F(LockScreenTest, ASignedInDeviceSendsTheLostSecretKeyAndTheVaultOpens)
{
    const enrolment::KitInfo kit = lockedVault(true);
    // The account's laptop, signed in with the kit; this device's keyring lost the Secret Key.
    qv::e2e::DeviceProcess laptop(std::filesystem::path(folder.path().toStdString()), "laptop", server->port());
    ASSERT_TRUE(laptop.started());
    laptop.ok({{"cmd", "login"},
               {"email", kEmail.toStdString()},
               {"password", kPassword.toStdString()},
               {"secretKey", kit.secretKey.toStdString()},
               {"name", "laptop"}});
    awaitTask(core::vault::keychainSecretKeyDelete(), kVaultWait);
    const auto requests = [&] { return laptop.ok({{"cmd", "enrolRequests"}})["requests"]; };

    auto lock = lockScreen();
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "unlock" && lock->accountRead(); }, kVaultWait));
    EXPECT_EQ(child(*lock, "unlock-approve"), nullptr) << "no Secret Key asked for yet";
    type(*lock, "vault-password", kPassword);
    click(*lock, "lock-submit");
    ASSERT_TRUE(spinUntil([&] { return !lock->busy() && lock->secretKeyNeeded(); }, kVaultWait))
        << lock->error().toStdString();
    EXPECT_TRUE(lock->error().isEmpty()) << "no key was typed, so no error";
    ASSERT_TRUE(spinUntil([&] { return child(*lock, "unlock-approve") != nullptr; }));
    shoot(*lock, "secret-key-needed");

    // "Can't sign in?" offers the signed-in device too; leaving its view withdraws the request.
    click(*lock, "unlock-cant-sign-in");
    ASSERT_TRUE(spinUntil([&] { return child(*lock, "cant-sign-in-device") != nullptr; }));
    shoot(*lock, "cant-sign-in-device");
    click(*lock, "cant-sign-in-device");
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "newDevice"; })) << lock->step().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !requests().empty(); }, kVaultWait)) << "the laptop sees the request";
    ASSERT_TRUE(spinUntil([&] {
        QWidget *qr = child(*lock, "enrol-qr");
        return qr && qr->isVisible();
    }));
    shoot(*lock, "new-device");
    click(*lock, "new-device-back");
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "unlock"; })) << lock->step().toStdString();
    EXPECT_EQ(lock->newDeviceView(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return requests().empty(); }, kVaultWait)) << "the request was withdrawn";
    // The box's approval asks too.
    click(*lock, "unlock-approve");
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "newDevice"; }));
    ASSERT_TRUE(spinUntil([&] { return !requests().empty(); }, kVaultWait));
    click(*lock, "new-device-back");
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "unlock" && requests().empty(); }, kVaultWait));

    // Starting over finds the laptop active: "Approve instead" asks it, and it approves by the
    // code this device shows.
    click(*lock, "unlock-cant-sign-in");
    ASSERT_TRUE(spinUntil([&] { return child(*lock, "cant-sign-in-neither") != nullptr; }));
    click(*lock, "cant-sign-in-neither");
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "startOver"; }));
    const size_t mailsBefore = mailCount();
    click(*lock, "start-over-send");
    ASSERT_TRUE(spinUntil([&] { return mailCount() > mailsBefore && child(*lock, "start-over-code"); }, kVaultWait));
    // The sixth digit checks the code.
    type(*lock, "start-over-code", mailedCode());
    ASSERT_TRUE(spinUntil([&] { return child(*lock, "start-over-recent-approve") != nullptr; }, kVaultWait));
    click(*lock, "start-over-recent-approve");
    ASSERT_TRUE(spinUntil([&] { return lock->step() == "newDevice"; })) << lock->step().toStdString();
    EXPECT_TRUE(QFileInfo::exists(location.databasePath)) << "nothing was started over";
    std::string id;
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto listed = requests();
            if (listed.empty()) return false;
            id = listed[0].value("id", "");
            return true;
        },
        kVaultWait));
    laptop.ok({{"cmd", "enrolOffer"}, {"id", id}});
    ASSERT_TRUE(spinUntil(
        [&] {
            return laptop.ok({{"cmd", "enrolOfferReady"}, {"id", id}}).value("ready", false);
        },
        kVaultWait));
    QLabel *code = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            code = nullptr;
            for (auto *label : lock->findChildren<QLabel *>(QStringLiteral("enrol-code")))
                if (label->isVisible()) code = label;
            return code != nullptr;
        },
        kVaultWait));
    shoot(*lock, "new-device-code");
    EXPECT_EQ(
        laptop.ok({{"cmd", "enrolOfferCheck"}, {"id", id}, {"code", code->text().toStdString()}}).value("result", ""),
        "match");
    laptop.ok({{"cmd", "enrolOfferApprove"}, {"id", id}});

    // The key arrives with the password already typed: the vault opens at once and keeps it.
    ASSERT_TRUE(spinUntil([&] { return opened != nullptr; }, kVaultWait))
        << lock->step().toStdString() << " " << lock->error().toStdString();
    const std::optional<std::string> kept = awaitTask(core::vault::keychainSecretKeyRead(), kVaultWait);
    ASSERT_TRUE(kept);
    EXPECT_EQ(core::vault::secretKeyNormalize(*kept), core::vault::secretKeyNormalize(kit.secretKey.toStdString()));
    // The key travelled sealed: the server's database never held it.
    QFile stored(folder.filePath(QStringLiteral("sync.db")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    QByteArray all = stored.readAll();
    QFile wal(folder.filePath(QStringLiteral("sync.db-wal")));
    if (wal.open(QIODevice::ReadOnly)) all += wal.readAll();
    EXPECT_FALSE(all.contains(kit.secretKey.toUtf8()));
    opened.reset();
}

} // namespace lock_screen_test
