// The account page over the real core and a real quorvane-sync, on a keyring of the test's own:
// a new account's signed-in view; a password change (refused while the two new ones differ or the
// current one is wrong); two-factor on with the sheet's setup key and codes from oathtool (a wrong
// code told), then off; signing out and in again (a wrong password brings up the Secret Key, the
// account's two-factor asks for its code); the account deleted with the vault password and a last
// confirmation, and kept by a sign-in within its 30 days; the account secured from its row (a
// wrong current password told, then the new one in force); a new recovery kit from its row (a
// wrong password told, then the kit with the account's e-mail, after which the old Secret Key no
// longer opens the vault). Screenshots phone and desktop, dark and light.
#include "mobile/account/AccountPage.h"
#include "app/enrolment/views/PhoneKitView.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Enrol.h"
#include "core_api/modules/Vault.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vault/ZelvikSyncCore.h"
#include "mobile/account/AccountSectionHooks.h"
#include "mobile/account/PhoneDeleteAccountSheet.h"
#include "mobile/account/PhoneSignOut.h"
#include "mobile/account/PhoneTwoFactorSheet.h"
#include "mobile/enrolment/PhoneNewKit.h"
#include "mobile/enrolment/SecureAccountPage.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/FieldRow.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Tile.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "support/ServerProcess.h"
#include "tests/app/sessions/StandInVault.h"
#include "tests/mobile/account/AccountPointsDoubles.h"
#include "tests/mobile/kit/PhoneAndDesktopShots.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeptPoint.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace account_page_test {

using mobile::accountpage::AccountPage;
using testing_support::awaitTask;
using testing_support::spinUntil;

constexpr int kVaultWait = 120000;
const QString kPassword = QStringLiteral("Lantern orchard copper fjord 7");
const QString kNewPassword = QStringLiteral("Quiet harbour ferns and slate 42");

void shoot(QWidget &window, const QString &name)
{
    qv::test::shootPhoneAndDesktop(window, QStringLiteral(QV_TEST_OUTPUT_DIR "/account-page"), name);
}

// Views replaced by a rebuild go at the next turn of the loop; the current ones show by then.
// Calls queued to a sheet that just closed (its flow's next step) run before it goes.
void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

bool shows(const QWidget &root, const QString &text)
{
    settle();
    for (const auto *block : root.findChildren<mobile::TextBlock *>())
        if (block->isVisibleTo(&root) && block->text() == text) return true;
    return false;
}

// A code of the authenticator at a moment given in seconds from now.
QString oathCode(const QString &setupKey, qint64 secondsAhead)
{
    QProcess oath;
    const qint64 at = QDateTime::currentSecsSinceEpoch() + secondsAhead;
    oath.start(QStringLiteral("oathtool"),
               {QStringLiteral("--totp"), QStringLiteral("-b"), QStringLiteral("-N"), QStringLiteral("@%1").arg(at),
                setupKey});
    if (!oath.waitForFinished(10000) || oath.exitCode() != 0) return {};
    return QString::fromUtf8(oath.readAllStandardOutput()).trimmed();
}

class AccountPageTest : public ::testing::Test {
protected:
    static void startServer(int port)
    {
        server = new qvsync::test::ServerProcess(
            std::vector<std::string>{"--listen", "127.0.0.1:" + std::to_string(port), "--test-mode", "--threads", "2",
                                     "--data", databasePath().toStdString()});
    }
    static QString databasePath()
    {
        // A folder of the run's own, kept across the suite's server restarts: a name made of the
        // process id alone met an earlier run's database once the id came round again.
        static QTemporaryDir folder;
        return folder.filePath(QStringLiteral("sync.db"));
    }
    // The sessions the server holds for the account.
    static int sessionsOf(const QString &email)
    {
        sqlite3 *db = nullptr;
        int count = -1;
        if (sqlite3_open_v2(databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *statement = nullptr;
            const char *sql = "SELECT COUNT(*) FROM sessions JOIN accounts ON accounts.id = sessions.account_id "
                              "WHERE accounts.email = ?";
            const QByteArray address = email.toUtf8();
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(statement, 1, address.constData(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int(statement, 0);
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return count;
    }
    static void SetUpTestSuite()
    {
        QFile::remove(databasePath());
        startServer(0);
        base = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
        // The sync server of every sign-in of this process.
        qputenv(vault::SyncService::kServerVariable, base.toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_GT(server->port(), 0) << server->banner();
        ASSERT_EQ(QProcess::execute(QStringLiteral("oathtool"), {QStringLiteral("--version")}), 0)
            << "oathtool (Debian package oathtool) makes the authenticator's codes";
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        location = shell::VaultLocation::in(folder.filePath(QStringLiteral("support")));
        moveClock(0);
    }
    void TearDown() override
    {
        page.clear();
        window.reset();
        try {
            awaitTask(shell::SecretKeyFlow(location).removeLocal(), kVaultWait);
        } catch (const std::exception &) { }
    }

    static void moveClock(qint64 seconds) { server->post("/test/v1/clock", {{"offset_ms", seconds * 1000}}); }

    QString mailedCode(const QString &email) const
    {
        const auto mails = server->get("/test/v1/outbox?to=" + email.toStdString()).json()["mails"];
        if (mails.empty()) return {};
        const QString body = QString::fromStdString(mails.back()["body"].get<std::string>());
        const auto m = QRegularExpression(QStringLiteral(R"(\b(\d{6})\b)")).match(body);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    // A new account whose vault is open here, and the page over it in a phone-sized window.
    void signUp(const QString &email)
    {
        auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
        secretKey = awaitTask(api.createVault(kPassword), kVaultWait).secretKey;
        awaitTask(api.sendCode(email), kVaultWait);
        awaitTask(api.registerAccount(email, mailedCode(email), kPassword), kVaultWait);
        ASSERT_TRUE(core::vault::accountIsLinked());
        sync = std::make_unique<vault::SyncService>(data, std::make_shared<vault::ZelvikSyncCore>());
        vaultView = std::make_unique<qv::test::StandInVault>(data, *sync);
        awaitTask(sync->refreshAccount(), kVaultWait);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new mobile::PhoneNavigator;
        layout->addWidget(navigator);
        navigator->push(new QWidget);
        page = new AccountPage(*vaultView, QStringLiteral("en"));
        navigator->push(page);
        window->resize(390, 844);
        window->show();
    }

    template<class T = QWidget> T *find(const QString &key) const
    {
        settle();
        return window->findChild<T *>(key);
    }
    // The row or button shown now under the key; a rebuild (the sync service notifies as it
    // starts) may have just replaced the one there was.
    QWidget *shown(const QString &key) const
    {
        QWidget *target = nullptr;
        spinUntil([&] {
            settle();
            target = nullptr;
            for (QWidget *candidate : window->findChildren<QWidget *>(key))
                if (candidate->isVisibleTo(window.get())) target = candidate;
            return target != nullptr;
        });
        return target;
    }
    void tap(const QString &key)
    {
        QWidget *target = shown(key);
        ASSERT_NE(target, nullptr) << key.toStdString();
        if (auto *row = qobject_cast<mobile::ValueRow *>(target)) {
            ASSERT_TRUE(row->tile() && row->tile()->tappable()) << key.toStdString();
            row->tile()->click();
        } else if (auto *button = qobject_cast<QAbstractButton *>(target)) {
            ASSERT_TRUE(button->isEnabled()) << key.toStdString();
            button->click();
        } else {
            FAIL() << "not tappable: " << key.toStdString();
        }
        QApplication::processEvents();
    }
    void type(const QString &key, const QString &text)
    {
        auto *row = qobject_cast<mobile::FieldRow *>(shown(key));
        ASSERT_NE(row, nullptr) << key.toStdString();
        row->field()->clear();
        QTest::keyClicks(row->field(), text);
    }
    // The value a row shows beside its label.
    QString valueOf(const QString &key, const QString &label) const
    {
        auto *row = find<mobile::ValueRow>(key);
        if (!row) return QStringLiteral("<none>");
        for (auto *block : row->findChildren<mobile::TextBlock *>())
            if (block->text() != label) return block->text();
        return {};
    }

    static qvsync::test::ServerProcess *server;
    static QString base;
    QTemporaryDir folder;
    shell::VaultLocation location;
    vault::AppData data;
    std::unique_ptr<vault::SyncService> sync;
    std::unique_ptr<qv::test::StandInVault> vaultView;
    std::unique_ptr<QWidget> window;
    mobile::PhoneNavigator *navigator = nullptr;
    QPointer<AccountPage> page;
    QString secretKey;
};

qvsync::test::ServerProcess *AccountPageTest::server = nullptr;
QString AccountPageTest::base;

TEST_F(AccountPageTest, ARebuildKeepsWhereThePageIsScrolledTo)
{
    signUp(QStringLiteral("nils@example.com"));
    ASSERT_NE(shown(QStringLiteral("account-sign-out")), nullptr);
    // A low window: the page runs below its end.
    window->resize(390, 420);
    settle();
    auto *scroll = page->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page fits its window; nothing to scroll";
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    // The sync service notifies at every pass; the page rebuilds its sections each time.
    for (int pass = 0; pass < 3; ++pass) {
        Q_EMIT sync->changed();
        settle();
        settle();
        EXPECT_EQ(bar->value(), scrolled) << "after rebuild " << pass;
    }
}

TEST_F(AccountPageTest, PasswordAndTwoFactorThenSigningInAgain)
{
    const QString email = QStringLiteral("mira@example.com");
    signUp(email);
    ASSERT_EQ(page->view(), AccountPage::View::signedIn);
    EXPECT_TRUE(shows(*window, email));
    EXPECT_TRUE(find(QStringLiteral("account-sign-in-recovery")));
    EXPECT_TRUE(shows(*window, "Off")) << "two-factor starts off";
    shoot(*window, "signed-in");

    // The password: two new ones that differ are refused here, a wrong current one by the core.
    tap(QStringLiteral("account-change-password"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("password-sheet")) != nullptr; }));
    type(QStringLiteral("password-old"), kPassword);
    type(QStringLiteral("password-new"), kNewPassword);
    type(QStringLiteral("password-repeat"), kNewPassword + QLatin1Char(' '));
    tap(QStringLiteral("password-change"));
    EXPECT_TRUE(shows(*window, "The passwords do not match."));
    type(QStringLiteral("password-old"), QStringLiteral("not the vault password"));
    type(QStringLiteral("password-repeat"), kNewPassword);
    tap(QStringLiteral("password-change"));
    ASSERT_TRUE(
        spinUntil([&] { return shows(*window, "This is not the vault password of this device."); }, kVaultWait));
    shoot(*window, "change-password-wrong");
    type(QStringLiteral("password-old"), kPassword);
    tap(QStringLiteral("password-change"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("password-sheet")) == nullptr; }, kVaultWait));
    ASSERT_NE(mobile::PhoneToast::current(window.get()), nullptr);
    EXPECT_EQ(mobile::PhoneToast::current(window.get())->request().text, "Password changed");

    // Two-factor on: the setup key goes into the authenticator; a wrong code is told.
    tap(QStringLiteral("account-2fa-state"));
    auto *totp = find<mobile::accountpage::PhoneTwoFactorSheet>(QStringLiteral("totp-sheet"));
    ASSERT_NE(totp, nullptr);
    ASSERT_TRUE(spinUntil([&] { return totp->setup().has_value() || totp->error(); }, kVaultWait));
    ASSERT_FALSE(totp->error()) << totp->error()->toStdString();
    const QString setupKey = QString::fromStdString(totp->setup()->setupKey);
    const QString now = oathCode(setupKey, 0);
    ASSERT_EQ(now.size(), 6);
    shoot(*window, "two-factor-setup");
    type(QStringLiteral("totp-code"),
         now == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
    type(QStringLiteral("totp-password"), kNewPassword);
    tap(QStringLiteral("totp-submit"));
    ASSERT_TRUE(spinUntil([&] { return !totp->loading(); }, kVaultWait));
    EXPECT_EQ(totp->error().value_or(QString()), "That authenticator code is wrong.");
    type(QStringLiteral("totp-code"), now.left(3) + QLatin1Char(' ') + now.mid(3));
    tap(QStringLiteral("totp-submit"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("totp-sheet")) == nullptr; }, kVaultWait));
    // The page reads the account again before it says so.
    ASSERT_TRUE(spinUntil(
        [&] {
            auto *toast = mobile::PhoneToast::current(window.get());
            return toast && toast->request().text == "Two-factor authentication is on";
        },
        kVaultWait));
    EXPECT_TRUE(awaitTask(core::vault::accountStatus(), kVaultWait).twoFactor) << "on at the server";
    ASSERT_TRUE(sync->accountStatus() && sync->accountStatus()->twoFactor);
    ASSERT_TRUE(
        spinUntil([&] { return valueOf(QStringLiteral("account-2fa-state"), "Two-factor authentication") == "On"; }));

    // Signed out, the page offers to sign in again as the account of before.
    awaitTask(sync->signOut(), kVaultWait);
    ASSERT_TRUE(spinUntil([&] { return page->view() == AccountPage::View::signInAgain; }, kVaultWait));
    ASSERT_TRUE(spinUntil([&] { return shows(*window, "Sign in again as " + email); }));
    EXPECT_TRUE(shows(*window, "Sign in to " + email + " to sync this vault again."));
    EXPECT_EQ(find(QStringLiteral("again-key-section")), nullptr);
    shoot(*window, "sign-in-again");
    type(QStringLiteral("again-password"), QStringLiteral("not the vault password"));
    tap(QStringLiteral("again-submit"));
    ASSERT_TRUE(spinUntil([&] { return !page->busy(); }, kVaultWait));
    EXPECT_EQ(page->error().value_or(QString()), "Email or password not recognized.");
    EXPECT_TRUE(page->askSecretKey()) << "a login not recognised may be a new Secret Key";
    EXPECT_TRUE(find(QStringLiteral("again-key-section")));
    // The right password: the account's two-factor asks for a code, a fresh one signs in. The
    // server's clock moves on, so the code is not the one already taken.
    type(QStringLiteral("again-password"), kNewPassword);
    tap(QStringLiteral("again-submit"));
    ASSERT_TRUE(spinUntil([&] { return !page->busy(); }, kVaultWait));
    ASSERT_TRUE(page->askCode()) << page->error().value_or("").toStdString();
    shoot(*window, "sign-in-again-code");
    moveClock(60);
    type(QStringLiteral("again-totp"), oathCode(setupKey, 60));
    tap(QStringLiteral("again-submit"));
    ASSERT_TRUE(spinUntil([&] { return page->view() == AccountPage::View::signedIn; }, kVaultWait))
        << page->error().value_or("").toStdString();
    awaitTask(sync->refreshAccount(), kVaultWait);
    ASSERT_TRUE(
        spinUntil([&] { return valueOf(QStringLiteral("account-2fa-state"), "Two-factor authentication") == "On"; }));

    // Two-factor off with a code of later still.
    tap(QStringLiteral("account-2fa-state"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("totp-sheet")) != nullptr; }));
    moveClock(120);
    type(QStringLiteral("totp-code"), oathCode(setupKey, 120));
    type(QStringLiteral("totp-password"), kNewPassword);
    tap(QStringLiteral("totp-submit"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("totp-sheet")) == nullptr; }, kVaultWait));
    ASSERT_TRUE(spinUntil([&] { return sync->accountStatus() && !sync->accountStatus()->twoFactor; }, kVaultWait));
}

TEST_F(AccountPageTest, DeletingTheAccountAndKeepingIt)
{
    const QString email = QStringLiteral("ines@example.com");
    signUp(email);
    tap(QStringLiteral("account-delete"));
    auto *sheet = find<mobile::accountpage::PhoneDeleteAccountSheet>(QStringLiteral("delete-account-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->confirmTitle(), "Delete the account " + email + "?");
    // No password: told at once, no question and no call.
    tap(QStringLiteral("delete-account-submit"));
    EXPECT_EQ(sheet->error().value_or(QString()), "Enter your vault password to confirm.");
    EXPECT_EQ(find(QStringLiteral("delete-account-confirm")), nullptr);
    shoot(*window, "delete-account-empty");
    // A wrong password is the vault's, after the confirmation.
    type(QStringLiteral("delete-account-password"), QStringLiteral("not the vault password"));
    tap(QStringLiteral("delete-account-submit"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("delete-account-confirm")) != nullptr; }));
    shoot(*window, "delete-account-confirm");
    tap(QStringLiteral("delete-account-confirm"));
    ASSERT_TRUE(spinUntil([&] { return !sheet->busy() && sheet->error(); }, kVaultWait));
    EXPECT_EQ(*sheet->error(), "This is not the vault password of this device.");
    EXPECT_TRUE(core::vault::accountIsLinked());
    type(QStringLiteral("delete-account-password"), kPassword);
    tap(QStringLiteral("delete-account-submit"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("delete-account-confirm")) != nullptr; }));
    tap(QStringLiteral("delete-account-confirm"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("delete-account-sheet")) == nullptr; }, kVaultWait));
    EXPECT_FALSE(core::vault::accountIsLinked());
    EXPECT_TRUE(location.exists()) << "the vault stays on this device";
    // The page was pushed: it closed with the sheet.
    ASSERT_TRUE(spinUntil([&] { return !page || navigator->depth() == 1; }));

    // Within its 30 days the account is kept by a sign-in that says so ("Keep account").
    page.clear();
    awaitTask(shell::SecretKeyFlow(location).removeLocal(), kVaultWait);
    auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
    QString refusal;
    try {
        awaitTask(api.signIn(email, kPassword, secretKey, std::nullopt, false), kVaultWait);
    } catch (const std::exception &error) {
        refusal = QString::fromUtf8(error.what());
    }
    EXPECT_TRUE(refusal.contains("deletion_scheduled")) << refusal.toStdString();
    moveClock(29 * 24 * 3600);
    awaitTask(api.signIn(email, kPassword, secretKey, std::nullopt, true), kVaultWait);
    EXPECT_TRUE(core::vault::accountIsLinked());
    const wire::AccountStatus kept = awaitTask(core::vault::accountStatus(), kVaultWait);
    EXPECT_EQ(kept.field2, "active");
}

TEST_F(AccountPageTest, ASignOutTheServerDidNotHearIsSentAtTheNextConnection)
{
    const QString email = QStringLiteral("noor@example.com");
    signUp(email);
    ASSERT_EQ(sessionsOf(email), 1);
    const int port = server->port();
    delete server;
    server = nullptr;

    // The device signs out here and says the server did not hear it.
    std::optional<bool> result;
    auto run = [&]() -> QCoro::Task<void> {
        const auto here = [this]() -> QCoro::Task<bool> {
            const bool heard = co_await sync->signOut();
            co_return heard;
        };
        result = co_await mobile::accountpage::phoneSignOut(page, here, account::AccountApi::core(),
                                                            QStringLiteral("en"));
    };
    run();
    tap(QStringLiteral("sign-out-confirm"));
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }, kVaultWait));
    EXPECT_TRUE(*result);
    EXPECT_FALSE(core::vault::accountIsLinked());
    auto *toast = mobile::PhoneToast::current(window.get());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->request().text,
              "Signed out on this device. The server was not reached: the sign-out is sent at the next connection.");
    shoot(*window, "sign-out-not-heard");

    // Until the device reaches the server again the session stays; its next request ends it.
    startServer(port);
    ASSERT_EQ(server->port(), port) << server->banner();
    EXPECT_EQ(sessionsOf(email), 1);
    const std::string address = base.toStdString(), account = email.toStdString();
    awaitTask(core::enrol::enrolStart(address, account, "tablet", std::nullopt, false), kVaultWait);
    EXPECT_EQ(sessionsOf(email), 0) << "the sign-out went first at the next connection";
}

TEST_F(AccountPageTest, SecuringTheAccountFromItsRow)
{
    // The row opens the page as the app's join does, its owner check passed.
    const testing_support::KeptPoint<mobile::accountpage::SecureAccount> kept(mobile::accountpage::secureAccount());
    const auto runSecure = [](QWidget *context, app::OpenVault &vault) {
        enrolment::SecureAccountServices services;
        services.owner = [](QString, QString) -> QCoro::Task<enrolment::OwnerCheck> {
            co_return enrolment::OwnerCheck::ok;
        };
        services.newKit = [&vault](QWidget *over) {
            enrolment::createNewKit(over, vault, vault.language(), enrolment::NewKitServices{});
        };
        enrolment::openSecureAccount(context, vault, vault.language(), std::move(services));
    };
    mobile::accountpage::secureAccount().provide<account_test::HandedSecure>(
        runSecure, [] { return enrolment::SecureAccountApi::core()->pending(); });
    const QString email = QStringLiteral("sol@example.com");
    signUp(email);
    tap(QStringLiteral("account-secure"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("secure-account-page")) != nullptr; }));
    EXPECT_TRUE(shows(*window, "Use this if someone else may have got into your account. In one step:"));
    shoot(*window, "secure-account");
    type(QStringLiteral("secure-old"), QStringLiteral("not the vault password"));
    type(QStringLiteral("secure-new"), kNewPassword);
    type(QStringLiteral("secure-repeat"), kNewPassword);
    tap(QStringLiteral("secure-account-go"));
    QPointer<enrolment::SecureAccountPage> secure = find<enrolment::SecureAccountPage>(
        QStringLiteral("secure-account-page"));
    ASSERT_NE(secure, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !secure->busy() && secure->error(); }, kVaultWait));
    EXPECT_EQ(*secure->error(), "This is not the vault password of this device.");
    EXPECT_EQ(core::vault::vaultSecureAccountPending(), 0) << "nothing began";
    type(QStringLiteral("secure-old"), kPassword);
    tap(QStringLiteral("secure-account-go"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("secure-account-done")) != nullptr; }, kVaultWait))
        << (secure ? secure->error().value_or("").toStdString() : std::string());
    EXPECT_TRUE(shows(*window, "No other device was signed in."));
    EXPECT_EQ(find(QStringLiteral("secure-vaults-retry")), nullptr);
    shoot(*window, "secure-account-done");
    // The vault opens with the new password now, and only with it.
    EXPECT_NE(QString::fromStdString([] {
                  try {
                      awaitTask(core::vault::vaultRemember(kPassword.toStdString()), kVaultWait);
                  } catch (const std::exception &error) {
                      return std::string(error.what());
                  }
                  return std::string();
              }()),
              QString());
    awaitTask(core::vault::vaultRemember(kNewPassword.toStdString()), kVaultWait);
    // The first next step asks for the password of a new kit; cancelled, the done page stays.
    tap(QStringLiteral("secure-next-kit"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("kit-new-sheet")) != nullptr; }));
    tap(QStringLiteral("kit-new-cancel"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("kit-new-sheet")) == nullptr; }));
    EXPECT_NE(find(QStringLiteral("secure-account-done")), nullptr);
    tap(QStringLiteral("secure-done-close"));
    ASSERT_TRUE(spinUntil([&] { return navigator->top() == page.data(); }));
    EXPECT_TRUE(core::vault::accountIsLinked()) << "this device stays signed in";
}

TEST_F(AccountPageTest, ANewRecoveryKitFromItsRowReplacesTheSecretKey)
{
    // The row opens the page as the app's join does, its owner check passed; the kit is copied
    // to the test.
    const testing_support::KeptPoint<mobile::accountpage::RecoveryKits> kept(mobile::accountpage::recoveryKits());
    mobile::accountpage::recoveryKits().provide<account_test::HandedKits>(
        [](app::OpenVault &vault, const QString &language) -> QWidget * {
            enrolment::NewKitServices services;
            services.owner = [](QString, QString) -> QCoro::Task<enrolment::OwnerCheck> {
                co_return enrolment::OwnerCheck::ok;
            };
            services.copy = [](QString) -> QCoro::Task<void> { co_return; };
            return new enrolment::PhoneRecoveryKitPage(vault, language, std::move(services));
        });
    const QString email = QStringLiteral("kai@example.com");
    signUp(email);
    const QString oldKey = secretKey;
    EXPECT_TRUE(find(QStringLiteral("account-recovery-section")));
    shoot(*window, "signed-in-kit-row");
    tap(QStringLiteral("account-recovery-kit"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("recovery-kit-page")) != nullptr; }));
    shoot(*window, "recovery-kit-page");
    tap(QStringLiteral("kit-new"));
    QPointer<enrolment::PhoneNewKitSheet> sheet = find<enrolment::PhoneNewKitSheet>(QStringLiteral("kit-new-sheet"));
    ASSERT_NE(sheet, nullptr);
    type(QStringLiteral("kit-new-password"), QStringLiteral("not the vault password"));
    tap(QStringLiteral("kit-new-create"));
    ASSERT_TRUE(spinUntil([&] { return sheet && !sheet->busy() && sheet->error(); }, kVaultWait));
    EXPECT_EQ(*sheet->error(), "This is not the vault password of this device.");
    EXPECT_EQ(QString::fromStdString(core::vault::vaultProvideSecretKey(oldKey.toStdString())), oldKey)
        << "a refused password changes nothing";
    type(QStringLiteral("kit-new-password"), kPassword);
    tap(QStringLiteral("kit-new-create"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("new-kit")) != nullptr; }, kVaultWait))
        << (sheet ? sheet->error().value_or("").toStdString() : std::string());
    auto *view = window->findChild<enrolment::PhoneKitView *>();
    ASSERT_NE(view, nullptr);
    const enrolment::KitInfo kit = view->kit();
    EXPECT_EQ(kit.email, std::optional<QString>(email)) << "the PDF prints the account, not \"Your vault\"";
    EXPECT_TRUE(kit.secretKey.startsWith(QStringLiteral("Q1-")));
    EXPECT_NE(kit.secretKey, oldKey);
    EXPECT_FALSE(kit.recoveryCode.isEmpty());
    EXPECT_EQ(awaitTask(core::vault::keychainSecretKeyRead(), kVaultWait).value_or(""), kit.secretKey.toStdString())
        << "the keychain holds the new key";
    EXPECT_TRUE(core::vault::vaultUnseenKit().has_value()) << "unseen until it was kept";
    shoot(*window, "new-kit");

    // Only the kit's way on leaves it, once it was kept; then it counts as seen.
    tap(QStringLiteral("kit-copy"));
    ASSERT_TRUE(spinUntil([&] { return view->saved(); }));
    tap(QStringLiteral("kit-continue"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("new-kit")) == nullptr; }));
    EXPECT_FALSE(core::vault::vaultUnseenKit().has_value());
    EXPECT_EQ(navigator->top(), find(QStringLiteral("recovery-kit-page")));

    // The old Secret Key no longer opens the vault; the new one does.
    page.clear();
    window.reset();
    awaitTask(core::vault::vaultLock(), kVaultWait);
    const std::vector<uint8_t> localKey = awaitTask(location.localKeyRef(), kVaultWait);
    const std::string path = location.databasePath.toStdString(), password = kPassword.toStdString();
    EXPECT_ANY_THROW(awaitTask(core::vault::vaultUnlock(path, localKey, password, oldKey.toStdString()), kVaultWait));
    awaitTask(core::vault::vaultUnlock(path, localKey, password, kit.secretKey.toStdString()), kVaultWait);
    EXPECT_TRUE(core::vault::accountIsLinked());
}

} // namespace account_page_test
