// The first-open wizard's screens over the real core and a real quorvane-sync, on a keyring of
// the test's own: an account made through the screens (the mailed code read from the server's
// outbox, the kit kept before going on), then the same account signed in to on a device without
// its vault (the wrong password told, the Secret Key asked for and typed), and the screens of a
// sign-in with another device in each phase; the approval sheet that hands the Secret Key to a new
// device that signed in with the password; the page of an account started over elsewhere, whose
// vault of before comes back with this device's password; and the start-over of an account whose
// vault cannot be opened any more, from the sign-in screen; a new account made with Google, the
// server playing the provider and a browser that follows its redirects; an account recovered
// with its pasted kit and a mailed code. Screenshots phone and desktop, dark and light.
#include "app/enrolment/service/FirstOpenController.h"
#include "app/enrolment/views/PhoneFirstOpenView.h"
#include "app/enrolment/views/PhoneKitView.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Enrol.h"
#include "core_api/modules/Team.h"
#include "core_api/modules/Vault.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vault/ZelvikSyncCore.h"
#include "mobile/account/PhoneDeviceSignInSection.h"
#include "mobile/enrolment/LinkDevicePage.h"
#include "mobile/enrolment/PhoneApproveSheet.h"
#include "mobile/enrolment/PhoneStartedOverView.h"
#include "mobile/kit/AlertBox.h"
#include "mobile/kit/HapticSwitch.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/Ws.h"
#include "support/ServerProcess.h"
#include "tests/mobile/kit/PhoneAndDesktopShots.h"
#include "tests/support/AwaitTask.h"

#include "app/kit/Field.h"
#include "core_api/Refusal.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace first_open_view_test {

using enrolment::DeviceSignInController;
using enrolment::FirstOpenController;
using enrolment::FirstOpenProblem;
using enrolment::FirstOpenStep;
using enrolment::PhoneFirstOpenView;
using testing_support::awaitTask;
using testing_support::spinUntil;

constexpr int kVaultWait = 120000;
const QString kEmail = QStringLiteral("mira@example.com");
const QString kPassword = QStringLiteral("Lantern orchard copper fjord 7");

void shoot(QWidget &view, const QString &name)
{
    qv::test::shootPhoneAndDesktop(view, QStringLiteral(QV_TEST_OUTPUT_DIR "/first-open"), name);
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

class FirstOpenViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        server = std::make_unique<qvsync::test::ServerProcess>(
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data",
                                     folder.filePath(QStringLiteral("sync.db")).toStdString()});
        ASSERT_GT(server->port(), 0) << server->banner();
        base = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
        location = shell::VaultLocation::in(folder.filePath(QStringLiteral("support")));
    }
    void TearDown() override
    {
        try {
            awaitTask(shell::SecretKeyFlow(location).removeLocal(), kVaultWait);
        } catch (const std::exception &) { }
    }

    std::unique_ptr<FirstOpenController> controller()
    {
        return std::make_unique<FirstOpenController>(shell::SecretKeyFlow(location).firstOpenApi(base));
    }

    QString mailedCode() const
    {
        const auto mails = server->get("/test/v1/outbox?to=" + kEmail.toStdString()).json()["mails"];
        if (mails.empty()) return {};
        const QString body = QString::fromStdString(mails.back()["body"].get<std::string>());
        const auto m = QRegularExpression(QStringLiteral(R"(\b(\d{6})\b)")).match(body);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    static QWidget *child(QWidget &view, const char *name)
    {
        return view.findChild<QWidget *>(QString::fromLatin1(name));
    }
    static void click(QWidget &view, const char *name)
    {
        QWidget *target = child(view, name);
        ASSERT_NE(target, nullptr) << name;
        QTest::mouseClick(target, Qt::LeftButton);
    }
    static void type(QWidget &view, const char *name, const QString &text)
    {
        auto *field = view.findChild<kit::Field *>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        field->editor()->clear();
        QTest::keyClicks(field->editor(), text);
    }

    QTemporaryDir folder;
    std::unique_ptr<qvsync::test::ServerProcess> server;
    QString base;
    shell::VaultLocation location;
};

TEST_F(FirstOpenViewTest, AnAccountIsMadeThroughTheScreensAndSignedInToOnANewDevice)
{
    auto c = controller();
    int done = 0;
    PhoneFirstOpenView view(*c, QStringLiteral("en"), [&] { ++done; });
    view.resize(390, 844);
    view.show();
    shoot(view, "welcome");
    click(view, "welcome-create-account");
    ASSERT_EQ(c->step(), FirstOpenStep::email);

    // An address that is not one is told on the screen, and nothing is sent.
    type(view, "create-email", QStringLiteral("mira.example.com"));
    click(view, "create-send-code");
    EXPECT_EQ(c->problem(), FirstOpenProblem::email);
    EXPECT_EQ(view.problemText(), "Enter an email address.");
    EXPECT_TRUE(view.findChild<QLabel *>(QStringLiteral("first-open-problem"))->isVisible());
    shoot(view, "email-problem");
    type(view, "create-email", kEmail);
    click(view, "create-send-code");
    ASSERT_TRUE(spinUntil([&] { return c->step() == FirstOpenStep::code; }, kVaultWait))
        << view.problemText().toStdString();
    EXPECT_GT(c->sendWait().left(), 0) << "another code waits a minute";
    shoot(view, "code");

    // Six digits submit themselves.
    const QString code = mailedCode();
    ASSERT_EQ(code.size(), 6);
    type(view, "create-code", code);
    ASSERT_EQ(c->step(), FirstOpenStep::password);
    QApplication::processEvents();
    const auto confirmAt = [&] { return child(view, "vault-confirm")->mapTo(&view, QPoint()); };
    const QPoint confirmBefore = confirmAt();
    // The score shows under the password without moving the form.
    type(view, "vault-password", kPassword);
    ASSERT_TRUE(spinUntil([&] { return c->strength() >= 3; }));
    QApplication::processEvents();
    EXPECT_FALSE(view.findChild<QLabel *>(QStringLiteral("password-strength"))->text().isEmpty());
    EXPECT_EQ(confirmAt(), confirmBefore) << "the form stays where it is as the score shows";
    type(view, "vault-password", QStringLiteral("short"));
    type(view, "vault-confirm", QStringLiteral("short"));
    click(view, "lock-submit");
    ASSERT_TRUE(spinUntil([&] { return !c->busy() && c->problem() != FirstOpenProblem::none; }));
    EXPECT_EQ(view.problemText(), "Use at least 8 characters.");
    type(view, "vault-password", kPassword);
    type(view, "vault-confirm", kPassword + "x");
    ASSERT_TRUE(spinUntil([&] { return c->strength() >= 3; })) << "the score follows the typing";
    click(view, "lock-submit");
    ASSERT_TRUE(spinUntil([&] { return c->problem() == FirstOpenProblem::differ; }));
    shoot(view, "password-differ");
    type(view, "vault-confirm", kPassword);
    click(view, "lock-submit");
    ASSERT_TRUE(spinUntil([&] { return c->step() == FirstOpenStep::kit; }, kVaultWait))
        << view.problemText().toStdString();
    EXPECT_TRUE(core::vault::accountIsLinked());

    // The kit, with the account's address, must be kept before the wizard ends.
    auto *kitView = view.findChild<enrolment::PhoneKitView *>();
    ASSERT_NE(kitView, nullptr);
    EXPECT_EQ(kitView->kit().email.value_or(QString()), kEmail);
    const QString secretKey = kitView->kit().secretKey;
    EXPECT_TRUE(secretKey.startsWith("Q1-"));
    // The painted page, as a screen reader reads it.
    EXPECT_EQ(kitView->accessibleName(), "Save your recovery kit");
    EXPECT_TRUE(kitView->accessibleDescription().contains(secretKey));
    EXPECT_EQ(child(*kitView, "kit-continue"), nullptr);
    shoot(view, "kit");
    click(*kitView, "kit-copy");
    ASSERT_TRUE(spinUntil([&] { return child(view, "kit-continue") != nullptr; }));
    click(view, "kit-continue");
    ASSERT_TRUE(spinUntil([&] { return done == 1; }));
    EXPECT_EQ(c->step(), FirstOpenStep::done);
    EXPECT_FALSE(core::vault::vaultUnseenKit().has_value()) << "the kit counts as kept";

    // The account uses an authenticator app from now on.
    const wire::TotpSetupInfo setup = awaitTask(core::vault::accountTotpSetup(), kVaultWait);
    const QString setupKey = QString::fromStdString(setup.setupKey);
    awaitTask(core::vault::accountTotpChange(kPassword.toStdString(), oathCode(setupKey, 0).toStdString(), true),
              kVaultWait);

    // A device without the vault (and without its stored Secret Key) signs in to the account.
    awaitTask(shell::SecretKeyFlow(location).removeLocal(), kVaultWait);
    ASSERT_FALSE(location.exists());
    auto again = controller();
    int signedIn = 0;
    PhoneFirstOpenView second(*again, QStringLiteral("en"), [&] { ++signedIn; });
    second.resize(390, 844);
    second.show();
    click(second, "welcome-sign-in");
    ASSERT_EQ(again->step(), FirstOpenStep::signIn);
    type(second, "login-email", kEmail);
    type(second, "vault-password", QStringLiteral("not the password at all"));
    click(second, "lock-submit");
    ASSERT_TRUE(spinUntil(
        [&] {
            return !again->busy() &&
                (again->step() != FirstOpenStep::signIn || again->problem() != FirstOpenProblem::none);
        },
        kVaultWait));
    // Without the Secret Key the server is not asked: the key comes first.
    ASSERT_EQ(again->step(), FirstOpenStep::secretKey) << second.problemText().toStdString();
    // The title's short last word never stands alone on its line.
    auto *keyTitle = second.findChild<QLabel *>(QStringLiteral("first-open-title"));
    EXPECT_EQ(keyTitle->text(), QStringLiteral("This device needs your Secret\u00A0Key"));
    EXPECT_EQ(keyTitle->accessibleName(), QStringLiteral("This device needs your Secret Key"));
    shoot(second, "secret-key");
    auto *keyField = second.findChild<kit::Field *>(QStringLiteral("secret-key-field"));
    ASSERT_NE(keyField, nullptr);
    EXPECT_EQ(keyField->editor()->accessibleName(), "Secret Key") << "named for a screen reader, not by its hint";
    type(second, "secret-key-field", QStringLiteral("Q1-NOT-A-KEY"));
    click(second, "secret-key-submit");
    EXPECT_EQ(again->problem(), FirstOpenProblem::secretKeyTypo);
    EXPECT_EQ(second.problemText(), "This Secret Key has a typo. Check it against your recovery kit.");
    // Can't sign in from here: a signed-in device sends the key, or it is typed from the kit.
    const auto shown = [&](const char *name) -> QWidget * {
        for (QWidget *w : second.findChildren<QWidget *>(QString::fromLatin1(name)))
            if (w->isVisible()) return w;
        return nullptr;
    };
    const auto choose = [&](const char *way) {
        QWidget *link = shown("secret-key-cant-sign-in");
        ASSERT_NE(link, nullptr);
        QTest::mouseClick(link, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return shown(way) != nullptr; })) << way;
        for (const char *offered : {"cant-sign-in-device", "cant-sign-in-kit", "cant-sign-in-neither"})
            EXPECT_NE(shown(offered), nullptr) << offered;
        QTest::mouseClick(shown(way), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return shown(way) == nullptr; })) << way;
    };
    choose("cant-sign-in-device");
    ASSERT_TRUE(spinUntil([&] { return shown("secret-key-approve-step") != nullptr; }));
    // The approval carries the way back to typing and the Secret Key screens' own links.
    ASSERT_TRUE(spinUntil([&] { return shown("secret-key-type") != nullptr; }));
    EXPECT_NE(shown("secret-key-cant-sign-in"), nullptr);
    QTest::mouseClick(shown("secret-key-type"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return shown("secret-key-submit") != nullptr; }));
    choose("cant-sign-in-kit");
    EXPECT_EQ(shown("secret-key-approve-step"), nullptr) << "the kit's key is typed here";
    EXPECT_NE(shown("secret-key-field"), nullptr);
    EXPECT_EQ(again->step(), FirstOpenStep::secretKey);
    type(second, "secret-key-field", secretKey);
    click(second, "secret-key-submit");
    ASSERT_TRUE(spinUntil(
        [&] {
            return !again->busy() &&
                (again->step() != FirstOpenStep::signIn || again->problem() != FirstOpenProblem::none);
        },
        kVaultWait));
    // The wrong password is told on the sign-in form, where the password can be fixed, and the
    // key typed before goes with the next try: it is not asked again.
    ASSERT_EQ(again->step(), FirstOpenStep::signIn) << second.problemText().toStdString();
    EXPECT_EQ(second.problemText(), "Email or password not recognized.");
    ASSERT_NE(child(second, "sign-in-step"), nullptr);
    EXPECT_TRUE(child(second, "sign-in-step")->isVisible());
    EXPECT_TRUE(second.findChild<QLabel *>(QStringLiteral("first-open-problem"))->isVisible());
    EXPECT_NE(child(second, "login-retype-key"), nullptr) << "the key can still be typed again";
    shoot(second, "sign-in-wrong-password");
    type(second, "vault-password", kPassword);
    click(second, "lock-submit");
    const auto answered = [&] {
        return spinUntil(
            [&] { return signedIn == 1 || (!again->busy() && again->problem() != FirstOpenProblem::none); },
            kVaultWait);
    };
    ASSERT_TRUE(answered());
    // The two-factor code is asked for on the form that has its field, the key still kept.
    ASSERT_EQ(again->step(), FirstOpenStep::signIn) << "the key was asked again";
    EXPECT_EQ(second.problemText(),
              "This account uses two-factor authentication. Enter the code from your authenticator app.");
    ASSERT_NE(child(second, "login-totp"), nullptr);
    EXPECT_TRUE(child(second, "login-totp")->isVisible());
    shoot(second, "sign-in-totp");
    type(second, "login-totp",
         QStringLiteral("000000") == oathCode(setupKey, 30) ? QStringLiteral("111111") : QStringLiteral("000000"));
    click(second, "lock-submit");
    ASSERT_TRUE(answered());
    EXPECT_EQ(again->step(), FirstOpenStep::signIn);
    EXPECT_EQ(second.problemText(), "That authenticator code is wrong.");
    EXPECT_TRUE(child(second, "login-totp")->isVisible());
    type(second, "login-totp", oathCode(setupKey, 30));
    click(second, "lock-submit");
    ASSERT_TRUE(spinUntil([&] { return signedIn == 1; }, kVaultWait)) << second.problemText().toStdString();
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_TRUE(location.exists());
}

// The app's own wizard, with no server named anywhere: no address means no account call, the
// person types the address of their own quorvane-sync on the first screens, the account lives
// there, and the device keeps that address.
TEST_F(FirstOpenViewTest, TheSyncServersAddressIsTypedOnTheFirstScreensAndKept)
{
    ASSERT_FALSE(vault::SyncService::serverFromEnvironment());
    appdata::DevicePrefs::shared().syncServer.clear();
    FirstOpenController c(shell::SecretKeyFlow(location).firstOpenApi());
    ASSERT_EQ(c.server(), QString()) << "no address: the vault is local";
    PhoneFirstOpenView view(c, QStringLiteral("en"), [] {});
    view.resize(390, 844);
    view.show();
    click(view, "welcome-create-account");
    ASSERT_EQ(c.step(), FirstOpenStep::email);
    auto *field = view.findChild<kit::Field *>(QStringLiteral("sync-server"));
    ASSERT_NE(field, nullptr) << "the address can be typed";
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->editor()->accessibleName(), QStringLiteral("Sync server"));
    type(view, "create-email", kEmail);
    click(view, "create-send-code");
    EXPECT_EQ(c.problem(), FirstOpenProblem::serverAddress);
    EXPECT_EQ(view.problemText(), "Enter the address of your sync server, such as https://sync.example.org.");
    type(view, "sync-server", QStringLiteral("ftp://%1").arg(QUrl(base).authority()));
    click(view, "create-send-code");
    EXPECT_EQ(c.problem(), FirstOpenProblem::serverAddress) << "not a web address";
    EXPECT_TRUE(server->get("/test/v1/outbox?to=" + kEmail.toStdString()).json()["mails"].empty())
        << "nothing was asked of the server";
    shoot(view, "server-address");
    type(view, "sync-server", base + QStringLiteral("/"));
    click(view, "create-send-code");
    ASSERT_TRUE(spinUntil([&] { return c.step() == FirstOpenStep::code; }, kVaultWait))
        << view.problemText().toStdString();
    EXPECT_EQ(appdata::DevicePrefs::shared().syncServer, base) << "the device keeps the address";
    EXPECT_EQ(vault::SyncService::defaultServer(), base);
    type(view, "create-code", mailedCode());
    ASSERT_EQ(c.step(), FirstOpenStep::password);
    type(view, "vault-password", kPassword);
    type(view, "vault-confirm", kPassword);
    ASSERT_TRUE(spinUntil([&] { return c.strength() >= 3; }));
    click(view, "lock-submit");
    ASSERT_TRUE(spinUntil([&] { return c.step() == FirstOpenStep::kit; }, kVaultWait))
        << view.problemText().toStdString();
    EXPECT_EQ(QString::fromStdString(core::team::accountServerUrl().value_or(std::string())), base)
        << "the account lives on the typed server";
    auto *kitView = view.findChild<enrolment::PhoneKitView *>();
    ASSERT_NE(kitView, nullptr);
    EXPECT_EQ(kitView->kit().server.value_or(QString()), base) << "the kit tells which server";
    appdata::DevicePrefs::shared().syncServer.clear();
}

// A core seam that stands still in the phase the test sets, for the device screens.
class StillSignIn final : public enrolment::DeviceSignInApi {
public:
    wire::SignInStep next;
    QCoro::Task<wire::SignInScreen> start(QString, QString, QString) override
    {
        wire::SignInScreen screen;
        screen.sessionId = "s1";
        screen.code = "7KQ2-M4XD-9PLA-3HVE";
        screen.qr.size = 25;
        for (uint32_t i = 0; i < 25 * 25; ++i) screen.qr.modules.push_back((i * 7 + i / 25) % 3 == 0);
        co_return screen;
    }
    QCoro::Task<wire::SignInStep> poll(QString) override { co_return next; }
    QCoro::Task<void> cancel(QString) override { co_return; }
    QCoro::Task<void> reject(QString) override { co_return; }
    QCoro::Task<void> confirm(QString, QString, std::vector<uint8_t>) override
    {
        throw core::Refusal(0, "network", "The server cannot be reached");
        co_return;
    }
    QCoro::Task<void> keepSecretKey() override { co_return; }
};

TEST_F(FirstOpenViewTest, TheDeviceScreensFollowTheSignInFromTheCodeToTheAccount)
{
    auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
    auto still = std::make_shared<StillSignIn>();
    api.deviceApi = still;
    FirstOpenController c(api);
    PhoneFirstOpenView view(c, QStringLiteral("en"), [] {});
    view.resize(390, 844);
    view.show();
    c.signIn();
    click(view, "lock-other-device");
    ASSERT_TRUE(spinUntil(
        [&] { return c.deviceSignIn() && c.deviceSignIn()->phase() == DeviceSignInController::Phase::showing; }));
    auto *code = view.findChild<QLabel *>(QStringLiteral("sign-in-device-code"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), "7KQ2-M4XD-9PLA-3HVE");
    EXPECT_NE(child(view, "sign-in-device-qr"), nullptr);
    // On the desktop, Link a device is in the settings.
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("first-open-text"))->text(),
              "On a device that's already signed in, open Settings › Link a device and scan this code.");
    shoot(view, "device-code");

    still->next.state = "answered";
    awaitTask(c.deviceSignIn()->pollOnce());
    EXPECT_NE(child(view, "sign-in-device-waiting"), nullptr);
    still->next.state = "confirm";
    still->next.account = "mira@example.com";
    awaitTask(c.deviceSignIn()->pollOnce());
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("first-open-title"))->text(), "Sign in as mira@example.com?");
    shoot(view, "device-account");
    // A failure of the last step says why and offers a new code.
    click(view, "sign-in-device-account-continue");
    ASSERT_TRUE(spinUntil([&] { return c.deviceSignIn()->phase() == DeviceSignInController::Phase::failed; }));
    EXPECT_EQ(c.deviceSignIn()->failure(), "network");
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("first-open-text"))->text(), "The server cannot be reached.");
    EXPECT_NE(child(view, "sign-in-device-new-code"), nullptr);
    shoot(view, "device-failed");
    click(view, "first-open-back");
    EXPECT_EQ(c.step(), FirstOpenStep::signIn);
    EXPECT_EQ(c.deviceSignIn(), nullptr);
}

TEST_F(FirstOpenViewTest, LinkADeviceApprovesATypedCodeAfterTheOwnersCheckThroughTheCore)
{
    // An account made here; signing in with another device is off until the account page's
    // switch turns it on.
    auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
    awaitTask(api.createVault(kPassword), kVaultWait);
    awaitTask(api.sendCode(kEmail), kVaultWait);
    awaitTask(api.registerAccount(kEmail, mailedCode(), kPassword), kVaultWait);

    int asked = 0;
    enrolment::OwnerCheck answer = enrolment::OwnerCheck::unavailable;
    const enrolment::OwnerAsk owner = [&](QString, QString) -> QCoro::Task<enrolment::OwnerCheck> {
        ++asked;
        co_return answer;
    };
    enrolment::LinkDevicePage page(enrolment::LinkDeviceApi::core(), owner, QStringLiteral("en"));
    page.resize(390, 844);
    page.show();
    const std::string server = base.toStdString(), token = "0123456789abcdef0123456789abcdef", name = "desk";

    // While it is off, a typed code is refused here, and the new device is told so at once
    // rather than left waiting for an approval.
    const wire::SignInScreen early = awaitTask(core::enrol::signInStart(server, token, name), kVaultWait);
    type(page, "device-code-field", QString::fromStdString(early.code));
    click(page, "device-code-submit");
    ASSERT_TRUE(spinUntil([&] { return !page.controller().busy() && !page.noteText().isEmpty(); }, kVaultWait));
    EXPECT_EQ(page.noteText(), "Sign-in with another device is turned off for this account.");
    const std::string earlySession = early.sessionId;
    EXPECT_EQ(awaitTask(core::enrol::signInPoll(earlySession), kVaultWait).state, "denied");

    // The account page's switch, with the vault password.
    mobile::accountpage::PhoneDeviceSignInSection section(QStringLiteral("en"), {}, owner);
    section.resize(390, 200);
    section.show();
    ASSERT_TRUE(spinUntil([&] { return section.setting().value().has_value(); }, kVaultWait))
        << section.errorText().toStdString();
    EXPECT_FALSE(*section.setting().value());
    auto *toggle = section.findChild<mobile::HapticSwitch *>(QStringLiteral("device-sign-in-switch"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Sign in with another device"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QPointer<QLineEdit> field;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *f = top->findChild<QLineEdit *>(QStringLiteral("device-sign-in-password-field"))) field = f;
        return field && field->isVisible();
    }));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    auto *alert = field->window()->findChild<QWidget *>(QStringLiteral("device-sign-in-password"));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->findChild<QLabel *>() != nullptr);
    QTest::keyClicks(field, kPassword);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(
        spinUntil([&] { return section.setting().value().value_or(false) && !section.setting().busy(); }, kVaultWait))
        << section.errorText().toStdString();
    EXPECT_TRUE(awaitTask(core::enrol::deviceSignInEnabled(), kVaultWait)) << "the account's switch is on";
    // Not a code: told under the field, nothing asked.
    type(page, "device-code-field", QStringLiteral("hello"));
    click(page, "device-code-submit");
    ASSERT_TRUE(spinUntil([&] { return !page.controller().busy(); }, kVaultWait));
    EXPECT_EQ(page.noteText(), "This is not a Quorvane sign-in code. Check it on the new device.");

    // A new device (the core's side of it: no vault needed) shows its code; it is typed here.
    const wire::SignInScreen shown = awaitTask(core::enrol::signInStart(server, token, name), kVaultWait);
    type(page, "device-code-field", QString::fromStdString(shown.code).toLower());
    click(page, "device-code-submit");
    ASSERT_TRUE(spinUntil([&] { return page.controller().request().has_value(); }, kVaultWait))
        << page.noteText().toStdString();
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("sign-in-approve-title"))->text(),
              "Sign in on \u201Cdesk\u201D?");
    // The request is answered in a sheet over the page, which goes once the device is let in.
    QPointer<QWidget> sheet = page.findChild<QWidget *>(QStringLiteral("sign-in-approve"));
    ASSERT_NE(mobile::PhoneOverlay::of(sheet), nullptr);
    shoot(page, "link-device-request");
    // Without an owner's check nothing is approved, and the page says what to do.
    click(page, "sign-in-approve-confirm");
    ASSERT_TRUE(spinUntil([&] { return asked == 1 && !page.controller().busy(); }));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("sign-in-approve-error"))->text(),
              "Set a passcode on this device first: it is asked before approving.");
    const std::string session = shown.sessionId;
    EXPECT_EQ(awaitTask(core::enrol::signInPoll(session), kVaultWait).state, "answered");
    answer = enrolment::OwnerCheck::ok;
    click(page, "sign-in-approve-confirm");
    ASSERT_TRUE(spinUntil([&] { return page.controller().added().has_value(); }, kVaultWait));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("link-device-added"))->text(), "\u201Cdesk\u201D was added.");
    EXPECT_TRUE(spinUntil([&] { return !sheet; }));
    shoot(page, "link-device-added");
    const wire::SignInStep step = awaitTask(core::enrol::signInPoll(session), kVaultWait);
    EXPECT_EQ(step.state, "confirm");
    EXPECT_EQ(step.account.value_or(""), kEmail.toStdString());
    awaitTask(core::enrol::signInRejectAccount(session), kVaultWait);
}

TEST_F(FirstOpenViewTest, TheApproveSheetHandsTheSecretKeyToANewDeviceAfterItsCodeAndTheOwnersCheck)
{
    auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
    const enrolment::KitInfo kit = awaitTask(api.createVault(kPassword), kVaultWait);
    awaitTask(api.sendCode(kEmail), kVaultWait);
    awaitTask(api.registerAccount(kEmail, mailedCode(), kPassword), kVaultWait);

    // Two requests of one new device (its core's side: no vault needed); the page lists the newer.
    const std::string server = base.toStdString(), email = kEmail.toStdString();
    const wire::EnrolStart older = awaitTask(core::enrol::enrolStart(server, email, "tablet", std::nullopt, false));
    const wire::EnrolStart asked = awaitTask(core::enrol::enrolStart(server, email, "tablet", std::nullopt, false));
    vault::AppData data;
    vault::SyncService sync(data, std::make_shared<vault::ZelvikSyncCore>());
    awaitTask(sync.refreshEnrolRequests(), kVaultWait);
    ASSERT_EQ(sync.enrolRequests().size(), 2u);

    int asked_ = 0;
    const enrolment::OwnerAsk owner = [&](QString, QString) -> QCoro::Task<enrolment::OwnerCheck> {
        ++asked_;
        co_return enrolment::OwnerCheck::ok;
    };
    enrolment::LinkDevicePage page(enrolment::LinkDeviceApi::core(), owner, QStringLiteral("en"), &sync);
    page.resize(390, 844);
    page.show();
    const QString id = QString::fromStdString(asked.requestId);
    ASSERT_NE(page.findChild<QWidget *>(QStringLiteral("add-device-request-") + id), nullptr);
    EXPECT_EQ(
        page.findChild<QWidget *>(QStringLiteral("add-device-request-") + QString::fromStdString(older.requestId)),
        nullptr);
    shoot(page, "add-device-requests");
    page.resize(390, 844);
    click(page, ("add-device-review-" + asked.requestId).c_str());
    ASSERT_TRUE(spinUntil([&] { return page.findChild<enrolment::PhoneApproveSheet *>() != nullptr; }));
    auto *sheet = page.findChild<enrolment::PhoneApproveSheet *>();
    enrolment::ApproveReview &review = sheet->review();
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("approve-title"))->text(),
              "Approve new device \u201Ctablet\u201D?");
    click(*sheet, "approve-review");
    ASSERT_TRUE(spinUntil([&] { return review.reviewing() && !review.busy(); }, kVaultWait));
    ASSERT_FALSE(review.error()) << review.error()->toStdString();
    EXPECT_TRUE(sheet->findChild<QWidget *>(QStringLiteral("approve-waiting"))->isVisible());
    shoot(page, "approve-sheet-waiting");

    // The new device sees the offer and answers with its nonce; the sheet, told at its next tick,
    // asks for the code, which the new device then shows.
    EXPECT_EQ(awaitTask(core::enrol::enrolPoll(asked.requestId), kVaultWait).state, "waiting");
    review.pollTimer()->appStateChanged(Qt::ApplicationHidden);
    review.pollTimer()->appStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(spinUntil([&] { return review.offerReady(); }, kVaultWait));
    const wire::EnrolStep shown = awaitTask(core::enrol::enrolPoll(asked.requestId), kVaultWait);
    ASSERT_EQ(shown.state, "compare");
    ASSERT_TRUE(shown.code);
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("approve-text"))->text(),
              "Type the code shown on \u201Ctablet\u201D.");
    // A wrong code burns a try and is cleared; the right one, typed with its blank, lets the
    // device in after the owner's check.
    const QString right = QString::fromStdString(*shown.code);
    const QString wrong = right.left(5) + QString::number((right.at(5).digitValue() + 1) % 10);
    type(*sheet, "approve-code-field", wrong);
    click(*sheet, "approve-confirm");
    ASSERT_TRUE(spinUntil([&] { return !review.busy(); }, kVaultWait));
    ASSERT_TRUE(review.error());
    EXPECT_TRUE(review.error()->startsWith("Wrong code.")) << review.error()->toStdString();
    EXPECT_TRUE(review.code().isEmpty());
    EXPECT_EQ(asked_, 0);
    type(*sheet, "approve-code-field", right.left(3) + " " + right.mid(3));
    shoot(page, "approve-sheet-code");
    QPointer<enrolment::PhoneApproveSheet> watched(sheet);
    click(*sheet, "approve-confirm");
    ASSERT_TRUE(spinUntil([&] { return !watched; }, kVaultWait)) << "the sheet closes once approved";
    EXPECT_EQ(asked_, 1);
    const wire::EnrolStep approved = awaitTask(core::enrol::enrolPoll(asked.requestId), kVaultWait);
    EXPECT_EQ(approved.state, "approved");
    EXPECT_EQ(QString::fromStdString(approved.secretKey.value_or("")), kit.secretKey);
    awaitTask(core::enrol::enrolCancel(older.requestId), kVaultWait);
}

TEST_F(FirstOpenViewTest, AnAccountStartedOverElsewhereComesBackWithThisDevicesPasswordFromItsPage)
{
    auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
    awaitTask(api.createVault(kPassword), kVaultWait);
    awaitTask(api.sendCode(kEmail), kVaultWait);
    awaitTask(api.registerAccount(kEmail, mailedCode(), kPassword), kVaultWait);
    // Another device, which knows neither password nor Secret Key, starts the account over.
    const std::string server = base.toStdString(), email = kEmail.toStdString();
    awaitTask(core::vault::accountSendStartOverCode(server, email), kVaultWait);
    const std::string code = mailedCode().toStdString();
    awaitTask(core::vault::accountStartOver(server, email, code, std::nullopt, email, "Quince harbour before the tide"),
              kVaultWait);

    QWidget host;
    host.resize(390, 844);
    host.show();
    int restarted = 0, leaving = 0;
    const auto signInAgain = [&]() -> QCoro::Task<void> {
        ++leaving;
        co_return;
    };
    const enrolment::OwnerAsk noOwnerCheck = [](QString, QString) -> QCoro::Task<enrolment::OwnerCheck> {
        co_return enrolment::OwnerCheck::unavailable;
    };
    std::optional<bool> restored;
    // Named, so that its captures outlive the page it waits for.
    const auto openPage = [&]() -> QCoro::Task<void> {
        QCoro::Task<bool> shown = enrolment::showPhoneStartedOverPage(
            &host, signInAgain, [&] { ++restarted; }, noOwnerCheck, QStringLiteral("en"));
        restored = co_await std::move(shown);
    };
    openPage();
    ASSERT_TRUE(spinUntil(
        [&] {
            auto *view = host.findChild<enrolment::PhoneStartedOverView *>();
            return view && !view->controller().loading();
        },
        kVaultWait));
    auto *view = host.findChild<enrolment::PhoneStartedOverView *>();
    enrolment::StartedOverController &c = view->controller();
    ASSERT_TRUE(c.restorable());
    EXPECT_TRUE(view->findChild<QLabel *>(QStringLiteral("started-over-text"))
                    ->text()
                    .startsWith("Your account started over with a new vault on "));
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("started-over-until"))->isVisible());
    shoot(host, "started-over");
    host.resize(390, 844);

    // Without an owner's check the restore asks for this device's vault password, which is only
    // checked: a wrong one is told, the right one brings the vault of before back.
    click(*view, "started-over-restore");
    const auto alert = [&](const char *name) { return host.findChild<mobile::AlertBox *>(QString::fromLatin1(name)); };
    ASSERT_TRUE(spinUntil([&] { return alert("started-over-restore-confirm") != nullptr; }));
    click(*alert("started-over-restore-confirm"), "started-over-restore-ok");
    ASSERT_TRUE(spinUntil([&] { return c.step() == enrolment::StartedOverStep::password && !c.busy(); }));
    type(*view, "started-over-password", QStringLiteral("not the password"));
    click(*view, "started-over-password-submit");
    ASSERT_TRUE(spinUntil([&] { return c.error().has_value() && !c.busy(); }, kVaultWait));
    EXPECT_EQ(view->errorText(), "This is not the vault password of this device.");
    shoot(host, "started-over-password");
    host.resize(390, 844);
    type(*view, "started-over-password", kPassword);
    click(*view, "started-over-password-submit");
    ASSERT_TRUE(spinUntil([&] { return restored.has_value(); }, kVaultWait)) << view->errorText().toStdString();
    EXPECT_TRUE(*restored);
    EXPECT_EQ(restarted, 1);
    EXPECT_FALSE(awaitTask(core::vault::accountStartedOverInfo(), kVaultWait).has_value());

    // With nothing left to restore the page offers only to sign in again, asked first.
    restored.reset();
    openPage();
    ASSERT_TRUE(spinUntil(
        [&] {
            auto *again = host.findChild<enrolment::PhoneStartedOverView *>();
            return again && !again->controller().loading();
        },
        kVaultWait));
    view = host.findChild<enrolment::PhoneStartedOverView *>();
    EXPECT_FALSE(view->controller().restorable());
    EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("started-over-restore"))->isVisible(), false);
    click(*view, "started-over-sign-in");
    ASSERT_TRUE(spinUntil([&] { return alert("started-over-leave-confirm") != nullptr; }));
    click(*alert("started-over-leave-confirm"), "started-over-leave-ok");
    ASSERT_TRUE(spinUntil([&] { return leaving == 1; }));
    EXPECT_TRUE(view->controller().busy()) << "on its way out with the vault it leaves";
    mobile::PhoneOverlay::of(view)->finish();
    ASSERT_TRUE(spinUntil([&] { return restored.has_value(); }));
    EXPECT_FALSE(*restored);
}

TEST_F(FirstOpenViewTest, AnAccountNobodyCanOpenIsStartedOverFromTheSignInScreenWithANewVault)
{
    {
        auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
        awaitTask(api.createVault(kPassword), kVaultWait);
        awaitTask(api.sendCode(kEmail), kVaultWait);
        awaitTask(api.registerAccount(kEmail, mailedCode(), kPassword), kVaultWait);
        // The Secret Key and the vault are gone from this device, as on a new one.
        awaitTask(shell::SecretKeyFlow(location).removeLocal(), kVaultWait);
    }
    auto c = controller();
    PhoneFirstOpenView view(*c, QStringLiteral("en"), [] {});
    view.resize(390, 844);
    view.show();
    c->signIn();
    QApplication::processEvents();
    click(view, "login-cant-sign-in");
    ASSERT_TRUE(spinUntil([&] { return child(view, "cant-sign-in-neither") != nullptr; }));
    click(view, "cant-sign-in-neither");
    ASSERT_TRUE(spinUntil([&] { return child(view, "start-over-send") != nullptr; }));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("first-open-title"))->text(), "Start over with a new vault");
    shoot(view, "start-over");
    view.resize(390, 844);
    // Not an address: told, nothing sent.
    type(view, "start-over-email", QStringLiteral("mira"));
    click(view, "start-over-send");
    ASSERT_TRUE(spinUntil([&] {
        return view.findChild<QLabel *>(QStringLiteral("first-open-problem")) &&
            view.findChild<QLabel *>(QStringLiteral("first-open-problem"))->isVisible();
    }));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("first-open-problem"))->text(),
              "Enter the email of your account.");
    type(view, "start-over-email", kEmail);
    click(view, "start-over-send");
    ASSERT_TRUE(spinUntil([&] { return child(view, "start-over-code") != nullptr; }, kVaultWait));
    // Six digits check the code by themselves; then the new password, typed twice.
    type(view, "start-over-code", mailedCode());
    ASSERT_TRUE(spinUntil(
        [&] { return child(view, "start-over-password") || child(view, "start-over-recent-continue"); }, kVaultWait));
    if (child(view, "start-over-recent-continue")) {
        click(view, "start-over-recent-continue");
        ASSERT_TRUE(spinUntil([&] { return child(view, "start-over-password") != nullptr; }));
    }
    const QString newPassword = QStringLiteral("Quince harbour before the tide");
    type(view, "start-over-password", newPassword);
    type(view, "start-over-repeat", newPassword + QStringLiteral("!"));
    click(view, "start-over-submit");
    ASSERT_TRUE(spinUntil(
        [&] {
            auto *problem = view.findChild<QLabel *>(QStringLiteral("first-open-problem"));
            return problem && problem->text() == QStringLiteral("The passwords do not match.");
        },
        kVaultWait));
    shoot(view, "start-over-password");
    view.resize(390, 844);
    type(view, "start-over-repeat", newPassword);
    click(view, "start-over-submit");
    ASSERT_TRUE(
        spinUntil([&] { return c->step() == FirstOpenStep::kit || c->step() == FirstOpenStep::done; }, kVaultWait))
        << view.problemText().toStdString();
    // Signed in to the new, empty vault of the account, on this device.
    EXPECT_TRUE(QFileInfo::exists(location.databasePath));
    EXPECT_TRUE(core::vault::accountIsLinked());
}

// A browser: follows every redirect, the last one to the app's listener.
struct FollowingBrowser {
    QNetworkAccessManager network;
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    void open(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        replies.emplace_back(network.get(request));
    }
};

TEST_F(FirstOpenViewTest, ANewAccountIsMadeWithGoogleAndTheVaultPasswordChosenHere)
{
    FollowingBrowser browser;
    auto &opener = shell::SecretKeyFlow::browserOpener();
    const auto systemBrowser = opener;
    opener = [&](const QUrl &url) { browser.open(url); };
    auto c = controller();
    PhoneFirstOpenView view(*c, QStringLiteral("en"), [] {});
    view.resize(390, 844);
    view.show();
    // Offered once the server says it signs in with Google.
    ASSERT_TRUE(spinUntil([&] { return child(view, "sso-google") != nullptr; }, kVaultWait));
    shoot(view, "welcome-google");
    view.resize(390, 844);
    click(view, "sso-google");
    ASSERT_TRUE(spinUntil([&] { return c->step() == FirstOpenStep::password && !c->busy(); }, kVaultWait))
        << view.problemText().toStdString();
    EXPECT_EQ(c->email(), QStringLiteral("person@example.com"));
    EXPECT_TRUE(c->ssoSignUp());
    type(view, "vault-password", kPassword);
    type(view, "vault-confirm", kPassword);
    click(view, "lock-submit");
    ASSERT_TRUE(
        spinUntil([&] { return c->step() == FirstOpenStep::kit || c->step() == FirstOpenStep::done; }, kVaultWait))
        << view.problemText().toStdString();
    opener = systemBrowser;
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_TRUE(QFileInfo::exists(location.databasePath));
    // The Secret Key was made here and kept here; the server holds none of it.
    const std::optional<std::string> key = awaitTask(core::vault::keychainSecretKeyRead(), kVaultWait);
    ASSERT_TRUE(key.has_value());
    for (const char *file : {"sync.db", "sync.db-wal"}) {
        std::ifstream database(folder.filePath(QString::fromLatin1(file)).toStdString(), std::ios::binary);
        const std::string stored((std::istreambuf_iterator<char>(database)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored.find(*key), std::string::npos) << file;
    }
}

TEST_F(FirstOpenViewTest, AnAccountIsRecoveredWithItsPastedKitAndAMailedCodeAndGivesANewKit)
{
    enrolment::KitInfo kit;
    {
        auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
        kit = awaitTask(api.createVault(kPassword), kVaultWait);
        awaitTask(api.sendCode(kEmail), kVaultWait);
        awaitTask(api.registerAccount(kEmail, mailedCode(), kPassword), kVaultWait);
        awaitTask(shell::SecretKeyFlow(location).removeLocal(), kVaultWait);
    }
    auto c = controller();
    PhoneFirstOpenView view(*c, QStringLiteral("en"), [] {});
    view.resize(390, 844);
    view.show();
    c->signIn();
    QApplication::processEvents();
    click(view, "login-cant-sign-in");
    ASSERT_TRUE(spinUntil([&] { return child(view, "cant-sign-in-kit") != nullptr; }));
    click(view, "cant-sign-in-kit");
    ASSERT_TRUE(spinUntil([&] { return child(view, "recover-submit") != nullptr; }));
    const QString newPassword = QStringLiteral("Quince harbour before the tide");
    type(view, "recover-email", kEmail);
    // Not a kit: told, nothing sent.
    auto *kitField = view.findChild<kit::Field *>(QStringLiteral("recover-kit"));
    ASSERT_NE(kitField, nullptr);
    kitField->setText(QStringLiteral("my kit is somewhere"));
    type(view, "recover-password", newPassword);
    type(view, "recover-repeat", newPassword);
    click(view, "recover-submit");
    const auto problem = [&] {
        auto *line = view.findChild<QLabel *>(QStringLiteral("first-open-problem"));
        return line ? line->text() : QString();
    };
    // The kit field tells what is wrong with the kit, in place of its help line.
    auto *kitProblem = view.findChild<QLabel *>(QStringLiteral("recover-kit-problem"));
    auto *kitHelp = view.findChild<QLabel *>(QStringLiteral("recover-kit-help"));
    ASSERT_TRUE(kitProblem && kitHelp);
    ASSERT_TRUE(spinUntil([&] { return kitProblem->isVisible(); }));
    EXPECT_EQ(kitProblem->text(), "This isn't a Quorvane recovery kit. Its codes start with SV1- and Q1-.");
    EXPECT_FALSE(kitHelp->isVisible());
    EXPECT_TRUE(problem().isEmpty()) << problem().toStdString();
    kitField->setText(kit.recoveryCode + QStringLiteral("\n") + kit.secretKey);
    shoot(view, "recover");
    view.resize(390, 844);
    click(view, "recover-submit");
    // The server mails a code that confirms the recovery; six digits finish it.
    ASSERT_TRUE(spinUntil([&] { return child(view, "recover-code") != nullptr; }, kVaultWait))
        << problem().toStdString();
    type(view, "recover-code", mailedCode());
    ASSERT_TRUE(spinUntil([&] { return c->step() == FirstOpenStep::kit; }, kVaultWait));
    ASSERT_TRUE(c->kit());
    EXPECT_NE(c->kit()->secretKey, kit.secretKey) << "a new kit";
    EXPECT_TRUE(QFileInfo::exists(location.databasePath));
    EXPECT_TRUE(core::vault::accountIsLinked());
}

} // namespace first_open_view_test
