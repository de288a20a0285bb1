// The app's SSH agent service over the real core library: the vault's keys reach ssh-add and ssh
// through the agent's socket, the app lock withdraws them, and the approval dialog answers a
// signature against a throw-away sshd. Refusal pauses run on the service's clock seam.

#include "app/keys/SshAgentService.h"
#include "app/keys/AgentApprovalDialog.h"
#include "app/keys/SecurityKeyDialogs.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "core_api/Zelvik.h"
#include "data/keys/KeyAgentChoice.h"
#include "data/keys/SshAgentPrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/SshKey.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/KeptPoint.h"
#include "tests/support/OwnerAnswers.h"
#include "tests/support/securitykey/SoftAuthenticator.h"
#include "tests/support/sshd/TestSshd.h"
#include "zelvik/securitykey/SecurityKeys.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace app {
namespace {

using qv::test::TestSshd;

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// A program run while the event loop turns (the agent asks the app on its way).
struct Ran {
    int exitCode = -1;
    QString output;
};

// The agent's screens as a test sets them; one it leaves unset shows nothing and answers as a
// prompt closed unanswered.
class TestScreens final : public AgentScreens {
public:
    using Ask = std::function<QCoro::Task<std::optional<bool>>(QWidget *, uint64_t, AgentApproval, bool,
                                                               std::function<QCoro::Task<bool>()>,
                                                               std::function<void(std::function<void()>)>)>;
    using Touch = std::function<void(QWidget *, uint64_t, QString, std::function<void(std::function<void()>)>)>;
    std::function<QWidget *()> shownIn;
    std::function<void()> fronted;
    Ask asked;
    std::function<QCoro::Task<void>(QWidget *)> toldTampered;
    Touch touched;

    QWidget *window() override { return shownIn ? shownIn() : nullptr; }
    void front() override
    {
        if (fronted) fronted();
    }
    QCoro::Task<std::optional<bool>> ask(QWidget *window, uint64_t requestId, AgentApproval approval, bool touch,
                                         std::function<QCoro::Task<bool>()> onAllow,
                                         std::function<void(std::function<void()>)> closer) override
    {
        if (!asked) return noAnswer();
        return asked(window, requestId, std::move(approval), touch, std::move(onAllow), std::move(closer));
    }
    QCoro::Task<void> tellTampered(QWidget *window) override
    {
        if (!toldTampered) return nothing();
        return toldTampered(window);
    }
    QCoro::Task<std::optional<QString>> askPin(QWidget *, QString, bool) override { return noPin(); }
    void touch(QWidget *window, uint64_t requestId, QString message,
               std::function<void(std::function<void()>)> closer) override
    {
        if (touched) touched(window, requestId, std::move(message), std::move(closer));
    }

private:
    static QCoro::Task<std::optional<bool>> noAnswer() { co_return std::nullopt; }
    static QCoro::Task<void> nothing() { co_return; }
    static QCoro::Task<std::optional<QString>> noPin() { co_return std::nullopt; }
};

class SshAgentServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(runtime.isValid());
        // The agent's socket lies in a runtime folder of the test's own.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("QUORVANE_APP_SUPPORT", runtime.filePath(QStringLiteral("support")).toUtf8());
        QDir().mkpath(runtime.filePath(QStringLiteral("support")));
        kit::Motion::setReduced(true); // dialogs come and go at once
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        sshd = new TestSshd;
        sshd->start();
        const std::string file = runtime.filePath(QStringLiteral("id_test")).toStdString();
        ASSERT_EQ(
            TestSshd::runProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "laptop", "-f", file}),
            0);
        privateKey = readAll(QString::fromStdString(file));
        publicKey = readAll(QString::fromStdString(file) + QStringLiteral(".pub")).trimmed();
        sshd->authorizeKey(publicKey.toStdString());
        // The choices as a fresh install has them, the agent turned on.
        testing_support::awaitTask(SshAgentService::sharedPrefs().load());
    }
    static void TearDownTestSuite()
    {
        delete sshd;
        sshd = nullptr;
    }
    void SetUp() override
    {
        keys::SshAgentPrefs &prefs = SshAgentService::sharedPrefs();
        prefs.change([](keys::SshAgentPrefs &p) {
            p.agentOn = true;
            p.keys.clear();
            p.always.clear();
        });
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("laptop");
        key->privateKey = privateKey;
        key->publicKey = publicKey;
        keyId = key->id;
        data.keys.push_back(key);
        controller = std::make_unique<AppController>(data);
        lock = new AppLock(controller.get());
        window = std::make_unique<QWidget>();
        window->resize(900, 640);
        window->show();
        screens = &agentScreens().provide<TestScreens>();
        screens->shownIn = [this]() -> QWidget * { return window.get(); };
        screens->fronted = [this] { ++fronts; };
        screens->asked = [](QWidget *w, uint64_t id, AgentApproval approval, bool touch,
                            std::function<QCoro::Task<bool>()> onAllow,
                            std::function<void(std::function<void()>)> closer) {
            return keys::askApproval(w, id, std::move(approval), touch, std::move(onAllow), std::move(closer),
                                     QStringLiteral("en"));
        };
        SshAgentService::hasTouchId = []() -> QCoro::Task<bool> { co_return false; };
        keys::ownerConfirmation().provide<testing_support::OwnerAnswers>([this](QString reason) -> QCoro::Task<bool> {
            reasons << reason;
            co_return confirmAnswer;
        });
        SshAgentService::clock = [this] { return now; };
    }
    void TearDown() override
    {
        testing_support::awaitTask(SshAgentService::vaultLeft(*controller));
        window.reset();
        controller.reset();
        data.keys.clear();
    }

    SshAgentService &service() { return SshAgentService::of(*controller); }
    void start()
    {
        testing_support::awaitTask(SshAgentService::startKeyServices(*controller, lock));
        ASSERT_TRUE(service().running()) << service().error().value_or(QString()).toStdString();
    }
    QProcess *launch(const QStringList &arguments, const QString &program = QStringLiteral("/usr/bin/ssh"))
    {
        auto *process = new QProcess(window.get());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SSH_AUTH_SOCK"), *service().socketPath());
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(program, arguments);
        return process;
    }
    Ran finish(QProcess *process)
    {
        EXPECT_TRUE(testing_support::spinUntil([process] { return process->state() == QProcess::NotRunning; }, 60000));
        Ran run{process->exitCode(), QString::fromUtf8(process->readAll())};
        process->deleteLater();
        return run;
    }
    QProcess *signIn()
    {
        return launch({QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-o"),
                       QStringLiteral("IdentityAgent=") + *service().socketPath(), QStringLiteral("-o"),
                       QStringLiteral("IdentityFile=none"), QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                       QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"), QStringLiteral("-o"),
                       QStringLiteral("UserKnownHostsFile=/dev/null"), QStringLiteral("-p"),
                       QString::number(sshd->port()), QString::fromStdString(sshd->userName() + "@" + sshd->address()),
                       QStringLiteral("true")});
    }
    // The approval dialog shown now, once its Allow is armed.
    keys::AgentApprovalDialog *dialog()
    {
        keys::AgentApprovalDialog *found = nullptr;
        testing_support::spinUntil([&] {
            found = shownDialog();
            return found != nullptr;
        });
        return found;
    }
    kit::PrimaryButton *armedAllow(keys::AgentApprovalDialog *d)
    {
        auto *allow = d->findChild<kit::PrimaryButton *>(QStringLiteral("ssh-agent-allow"));
        EXPECT_TRUE(allow);
        EXPECT_TRUE(testing_support::spinUntil([allow] { return allow->isEnabled(); }));
        return allow;
    }
    void deny(keys::AgentApprovalDialog *d)
    {
        auto *button = d->findChild<kit::FlatButton *>(QStringLiteral("ssh-agent-deny"));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    keys::AgentApprovalDialog *shownDialog()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto *d : window->findChildren<keys::AgentApprovalDialog *>(QStringLiteral("ssh-agent-approval")))
            if (d->isVisible()) return d;
        return nullptr;
    }
    bool noDialog() { return shownDialog() == nullptr; }
    Ran sshAdd(const QString &flag) { return finish(launch({flag}, QStringLiteral("/usr/bin/ssh-add"))); }
    void useChoice(keys::AgentPolicy policy)
    {
        keys::KeyAgentChoice choice;
        choice.policy = policy;
        service().setChoice(keyId, choice);
    }

    static inline QTemporaryDir runtime;
    static inline TestSshd *sshd = nullptr;
    static inline QString privateKey, publicKey;
    testing_support::KeptPoint<keys::OwnerConfirmation> keptOwner{keys::ownerConfirmation()};
    testing_support::KeptPoint<AgentScreens> keptScreens{agentScreens()};
    TestScreens *screens = nullptr;
    vault::AppData data;
    std::unique_ptr<AppController> controller;
    AppLock *lock = nullptr;
    std::unique_ptr<QWidget> window;
    QString keyId;
    QStringList reasons;
    bool confirmAnswer = true;
    std::chrono::milliseconds now{1'000'000};
    int fronts = 0;
};

TEST_F(SshAgentServiceTest, TheVaultsKeysReachSshAddAndTheLockWithdrawsThem)
{
    start();
    EXPECT_TRUE(service().socketPath()->startsWith(runtime.path()));
    Ran listed = sshAdd(QStringLiteral("-L"));
    EXPECT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    EXPECT_TRUE(listed.output.contains(publicKey.section(QLatin1Char(' '), 0, 1))) << listed.output.toStdString();

    // A key left out is not offered; the list follows the choice.
    keys::KeyAgentChoice off;
    off.offered = false;
    service().setChoice(keyId, off);
    testing_support::awaitTask(service().pushKeys());
    EXPECT_NE(sshAdd(QStringLiteral("-l")).exitCode, 0); // no identities
    useChoice(keys::AgentPolicy::ask);
    testing_support::awaitTask(service().pushKeys());
    EXPECT_EQ(sshAdd(QStringLiteral("-l")).exitCode, 0);
    // A key moved to the trash is withdrawn, and offered again once restored.
    data.key(keyId)->trashedAt = QDateTime::currentDateTimeUtc();
    testing_support::awaitTask(service().pushKeys());
    EXPECT_NE(sshAdd(QStringLiteral("-l")).exitCode, 0);
    data.key(keyId)->trashedAt.reset();
    testing_support::awaitTask(service().pushKeys());
    EXPECT_EQ(sshAdd(QStringLiteral("-l")).exitCode, 0);

    // Locked: the public key is still listed, and a signature waits for the unlock.
    testing_support::awaitTask(lock->lockNow());
    EXPECT_EQ(sshAdd(QStringLiteral("-l")).exitCode, 0);
    QProcess *ssh = signIn();
    // The request waits for the unlock, having asked the app to come to the front.
    ASSERT_TRUE(testing_support::spinUntil([&] { return fronts > 0; }, 30000));
    EXPECT_TRUE(noDialog()); // nothing is asked while locked
    testing_support::awaitTask(lock->unlocked());
    keys::AgentApprovalDialog *asked = dialog();
    ASSERT_TRUE(asked);
    QTest::mouseClick(armedAllow(asked), Qt::LeftButton);
    EXPECT_EQ(finish(ssh).exitCode, 0);
    EXPECT_TRUE(testing_support::spinUntil([&] { return noDialog(); }));
    ASSERT_FALSE(service().recentUses().empty());
    EXPECT_TRUE(service().recentUses().front().signedIt);

    // Turned off: the socket goes; turned on again: the same keys are back.
    testing_support::awaitTask(service().setOn(false));
    EXPECT_FALSE(service().running());
    EXPECT_FALSE(QFile::exists(*service().socketPath()));
    testing_support::awaitTask(service().setOn(true));
    EXPECT_EQ(sshAdd(QStringLiteral("-l")).exitCode, 0);
}

TEST_F(SshAgentServiceTest, SshSignsInOnceTheDialogIsAnsweredAndRefusalsPauseTheProgram)
{
    start();
    useChoice(keys::AgentPolicy::ask);

    // Allow asks the owner first; a refused confirmation leaves the dialog open.
    confirmAnswer = false;
    QProcess *ssh = signIn();
    keys::AgentApprovalDialog *asked = dialog();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->findChild<QWidget *>(QStringLiteral("ssh-agent-ask-what")));
    QTest::mouseClick(armedAllow(asked), Qt::LeftButton);
    ASSERT_TRUE(testing_support::spinUntil([&] { return !reasons.isEmpty() && !asked->busy(); }));
    EXPECT_EQ(reasons.front(), QStringLiteral("allow ssh to use the key laptop"));
    EXPECT_FALSE(noDialog());
    confirmAnswer = true;
    QTest::mouseClick(armedAllow(asked), Qt::LeftButton);
    EXPECT_EQ(finish(ssh).exitCode, 0);
    ASSERT_TRUE(testing_support::spinUntil([&] { return noDialog(); }));

    // Three refusals in a row pause the program for two minutes: the fourth is refused unasked.
    for (int i = 0; i < 3; ++i) {
        ssh = signIn();
        keys::AgentApprovalDialog *d = dialog();
        ASSERT_TRUE(d) << i;
        deny(d);
        EXPECT_NE(finish(ssh).exitCode, 0);
        ASSERT_TRUE(testing_support::spinUntil([&] { return noDialog(); }));
    }
    ASSERT_EQ(service().pauses().size(), 1u);
    EXPECT_EQ(service().pauses().front().left, std::chrono::minutes(2));
    EXPECT_NE(finish(signIn()).exitCode, 0);
    EXPECT_TRUE(noDialog());
    EXPECT_EQ(service().pauses().front().refused, 1);

    // After the pause the program is asked again; "Ask again" ends a pause at once.
    now += std::chrono::minutes(2);
    EXPECT_TRUE(service().pauses().empty());
    ssh = signIn();
    keys::AgentApprovalDialog *again = dialog();
    ASSERT_TRUE(again);
    deny(again);
    finish(ssh);
    ASSERT_EQ(service().pauses().size(), 1u);
    EXPECT_EQ(service().pauses().front().left, std::chrono::minutes(4)); // the 4th refusal in a row
    service().resume(service().pauses().front().asker);
    EXPECT_TRUE(service().pauses().empty());
}

// From a shell (a terminal, a script) the key's Remember rule holds only with the setting on: the
// dialog says what the next ssh will get, for each setting.
TEST_F(SshAgentServiceTest, TheDialogPromisesWhatTheNextSshGets)
{
    start();
    useChoice(keys::AgentPolicy::remember);
    testing_support::awaitTask(service().pushKeys());
    const auto fromShell = [&] {
        QStringList words{QStringLiteral("ssh -F /dev/null -o IdentityFile=none -o BatchMode=yes -o "
                                         "StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null")};
        words << QStringLiteral("-o IdentityAgent=") + *service().socketPath()
              << QStringLiteral("-p %1 %2 true")
                     .arg(sshd->port())
                     .arg(QString::fromStdString(sshd->userName() + "@" + sshd->address()))
              << QStringLiteral("&& :"); // the shell stays, the asker's parent
        return launch({QStringLiteral("-c"), words.join(QLatin1Char(' '))}, QStringLiteral("/bin/sh"));
    };
    const auto policyShown = [&](keys::AgentApprovalDialog *d) {
        auto *line = d->findChild<QLabel *>(QStringLiteral("ssh-agent-ask-policy"));
        return line ? line->text() : QStringLiteral("(no policy line)");
    };
    struct Case {
        bool remember;
        QString line;
        bool asksNext;
    };
    const std::vector<Case> cases{
        {false,
         QStringLiteral("Quorvane will ask again next time. For terminals, scripts and AI tools Quorvane asks every "
                        "time."),
         true},
        {true, QStringLiteral("ssh can use this key for 5 minutes without asking. Only for this server and user."),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.remember ? "remember for terminals" : "asks every time");
        service().setRememberInTerminals(c.remember);
        QProcess *ssh = fromShell();
        keys::AgentApprovalDialog *asked = dialog();
        ASSERT_TRUE(asked);
        EXPECT_EQ(policyShown(asked), c.line);
        QTest::mouseClick(armedAllow(asked), Qt::LeftButton);
        Ran first = finish(ssh);
        EXPECT_EQ(first.exitCode, 0) << first.output.toStdString();
        ASSERT_TRUE(testing_support::spinUntil([&] { return noDialog(); }));
        ssh = fromShell();
        if (c.asksNext) {
            keys::AgentApprovalDialog *again = dialog();
            ASSERT_TRUE(again) << "asked again, as promised";
            QTest::mouseClick(armedAllow(again), Qt::LeftButton);
        }
        Ran next = finish(ssh);
        EXPECT_EQ(next.exitCode, 0) << next.output.toStdString();
        if (!c.asksNext) {
            EXPECT_TRUE(noDialog()) << "signed without asking, as promised";
        }
        ASSERT_TRUE(testing_support::spinUntil([&] { return noDialog(); }));
    }
    service().setRememberInTerminals(false);
}

TEST_F(SshAgentServiceTest, TheDialogSaysWhoAsksForWhatAndWhatAllowingMeans)
{
    AgentApproval a;
    a.app = QStringLiteral("git");
    a.key = QStringLiteral("laptop");
    a.policy = QStringLiteral("remember");
    a.minutes = 15;
    a.scope = QStringLiteral("login");
    struct Case {
        std::function<void(AgentApproval &)> change;
        QString line;
    };
    const std::vector<Case> cases{
        {[](AgentApproval &) {},
         QStringLiteral("git can use this key for 15 minutes without asking. Only for this server and user.")},
        {[](AgentApproval &x) { x.scope = QStringLiteral("other"); },
         QStringLiteral("git can use this key for 15 minutes without asking.")},
        {[](AgentApproval &x) {
             x.policy = QStringLiteral("always");
             x.scope = QStringLiteral("signature");
         },
         QStringLiteral("git can always use this key from now on. Change it in Settings > SSH Agent. Only for this "
                        "kind of signature.")},
        {[](AgentApproval &x) {
             x.policy = QStringLiteral("ask");
             x.interactive = true;
         },
         QStringLiteral("Quorvane will ask again next time. For terminals, scripts and AI tools Quorvane asks every "
                        "time.")},
        {[](AgentApproval &x) { x.locked = true; }, QStringLiteral("Unlock Quorvane to use this key.")},
    };
    for (const Case &c : cases) {
        AgentApproval changed = a;
        c.change(changed);
        EXPECT_EQ(keys::AgentApprovalDialog::policyLine(changed, QStringLiteral("en")), c.line);
    }

    // The dialog as a request shows it, dark and light, on a desktop and a phone width.
    a.purpose = QStringLiteral("sign in to build-01 as deploy");
    a.fingerprint = QStringLiteral("SHA256:6m0uQ8OlR8j8W1XJvZcYrOf1Q2rG9Zl0k3mXoE7Bq4s");
    a.process = QStringLiteral("ssh (pid 4242)  /usr/bin/ssh");
    a.chain = QStringLiteral("ssh ← git ← bash ← gnome-terminal-server");
    a.signer = QStringLiteral("No developer signature");
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        for (const auto &[name, size] : {std::pair{QStringLiteral("desktop"), QSize(900, 640)},
                                         std::pair{QStringLiteral("phone"), QSize(390, 760)}}) {
            window->resize(size);
            ASSERT_TRUE(testing_support::spinUntil([&] { return window->size() == size; }));
            std::optional<bool> answer;
            std::function<void()> close;
            auto asking = keys::askApproval(
                window.get(), 7, a, false, []() -> QCoro::Task<bool> { co_return true; },
                [&close](std::function<void()> c) { close = std::move(c); }, QStringLiteral("en"));
            keys::AgentApprovalDialog *shown = dialog();
            ASSERT_TRUE(shown);
            EXPECT_LE(shown->width(), size.width());
            // Allow is disarmed at first: a press does nothing.
            auto *allow = shown->findChild<kit::PrimaryButton *>(QStringLiteral("ssh-agent-allow"));
            EXPECT_FALSE(allow->isEnabled());
            armedAllow(shown);
            EXPECT_TRUE(window->grab().save(outputPath(QStringLiteral("ssh-agent-approval-") + name + suffix)));
            // Removed from outside (the request ended): no answer.
            ASSERT_TRUE(close);
            close();
            EXPECT_FALSE(testing_support::awaitTask(std::move(asking)).has_value());
            ASSERT_TRUE(testing_support::spinUntil([&] { return noDialog(); }));
        }
    }
}

TEST_F(SshAgentServiceTest, ChoicesChangedByAnotherProgramAreToldOnceAWindowShows)
{
    keys::SshAgentPrefs &prefs = SshAgentService::sharedPrefs();
    screens->toldTampered = [](QWidget *w) { return keys::tellRulesTampered(w, QStringLiteral("es")); };

    // No window to show it in: after its looks the notice gives up and the page's banner tells.
    int looks = 0;
    screens->shownIn = [&looks]() -> QWidget * {
        ++looks;
        return nullptr;
    };
    const auto every = SshAgentService::tamperLookEvery;
    SshAgentService::tamperLookEvery = std::chrono::milliseconds(0);
    prefs.markTampered();
    testing_support::awaitTask(SshAgentService::startKeyServices(*controller, lock));
    EXPECT_TRUE(testing_support::spinUntil([&] { return looks >= 50; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(looks, 50);
    EXPECT_TRUE(prefs.tampered);
    testing_support::awaitTask(SshAgentService::vaultLeft(*controller));
    SshAgentService::tamperLookEvery = every;

    // With the window: the alert in the vault's language, then the state cleared and told.
    screens->shownIn = [this]() -> QWidget * { return window.get(); };
    controller = std::make_unique<AppController>(data);
    lock = new AppLock(controller.get());
    int told = 0;
    QObject::connect(&service(), &SshAgentService::changed, [&told] { ++told; });
    testing_support::awaitTask(SshAgentService::startKeyServices(*controller, lock));
    QWidget *card = nullptr;
    ASSERT_TRUE(testing_support::spinUntil([&] {
        card = window->findChild<QWidget *>(QStringLiteral("ssh-agent-rules-tampered"));
        return card && card->isVisible();
    }));
    QStringList texts;
    for (auto *label : card->findChildren<QLabel *>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ajustes del agente SSH restablecidos")))
        << texts.join(" | ").toStdString();
    EXPECT_FALSE(service().running()) << "the safe choices keep the agent off";
    EXPECT_TRUE(prefs.tampered);
    auto *ok = card->findChild<kit::PrimaryButton *>(QStringLiteral("ssh-agent-rules-tampered-ok"));
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(testing_support::spinUntil([&] { return !prefs.tampered; }));
    EXPECT_GE(told, 1);
    prefs.change([](keys::SshAgentPrefs &p) { p.askByDefault = false; });

    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        auto telling = keys::tellRulesTampered(window.get(), QStringLiteral("en"));
        QWidget *shown = nullptr;
        ASSERT_TRUE(testing_support::spinUntil([&] {
            for (auto *card : window->findChildren<QWidget *>(QStringLiteral("ssh-agent-rules-tampered")))
                if (card->isVisible()) shown = card;
            return shown != nullptr;
        }));
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        EXPECT_TRUE(window->grab().save(outputPath(QStringLiteral("ssh-agent-rules-tampered") + suffix)));
        QTest::mouseClick(shown->findChild<kit::PrimaryButton *>(QStringLiteral("ssh-agent-rules-tampered-ok")),
                          Qt::LeftButton);
        testing_support::awaitTask(std::move(telling));
    }
}

// A security key's prompts: the PIN dialog gives the PIN as typed (an empty one is a cancel), and
// through the real core a signature with a security key shows the touch prompt until the request
// ends (this machine has no authenticator, so libfido2 finds none and the sign-in fails).
TEST_F(SshAgentServiceTest, SecurityKeysAskTheirPinAndTouch)
{
    const auto typePin = [this](const QString &pin) {
        kit::Field *field = nullptr;
        EXPECT_TRUE(testing_support::spinUntil([&] {
            for (auto *f : window->findChildren<kit::Field *>(QStringLiteral("security-key-pin")))
                if (f->isVisible()) field = f;
            return field != nullptr;
        }));
        if (!field) return;
        field->setText(pin);
        kit::PrimaryButton *ok = nullptr;
        for (auto *b : window->findChildren<kit::PrimaryButton *>(QStringLiteral("security-key-pin-ok")))
            if (b->isVisible()) ok = b;
        ASSERT_TRUE(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    };
    auto asking = keys::askSecurityKeyPin(window.get(), QStringLiteral("en"), QStringLiteral("git asks to sign"), true);
    ASSERT_TRUE(testing_support::spinUntil(
        [&] { return window->findChild<QWidget *>(QStringLiteral("security-key-pin-wrong")) != nullptr; }));
    EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("security-key-pin-message")));
    typePin(QStringLiteral(" 0042 "));
    EXPECT_EQ(testing_support::awaitTask(std::move(asking)), std::optional<QString>(QStringLiteral(" 0042 ")));
    auto empty = keys::askSecurityKeyPin(window.get(), QStringLiteral("en"));
    typePin(QString());
    EXPECT_FALSE(testing_support::awaitTask(std::move(empty)).has_value());

    // Screenshots of both prompts, dark and light.
    for (const auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        auto pin = keys::askSecurityKeyPin(window.get(), QStringLiteral("en"),
                                           QStringLiteral("git asks to sign with Work key."), true);
        ASSERT_TRUE(testing_support::spinUntil([&] {
            for (auto *f : window->findChildren<kit::Field *>(QStringLiteral("security-key-pin")))
                if (f->isVisible()) return true;
            return false;
        }));
        EXPECT_TRUE(window->grab().save(outputPath(QStringLiteral("security-key-pin") + suffix)));
        typePin(QString());
        testing_support::awaitTask(std::move(pin));
        std::function<void()> close;
        keys::showSecurityKeyTouch(window.get(), QStringLiteral("touch-shot"), QStringLiteral("en"),
                                   QStringLiteral("ssh asks to sign with Work key."),
                                   [&close](std::function<void()> c) { close = std::move(c); });
        ASSERT_TRUE(testing_support::spinUntil([&] {
            for (auto *d : window->findChildren<keys::SecurityKeyTouchDialog *>())
                if (d->isVisible()) return true;
            return false;
        }));
        EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("security-key-touch-cancel")));
        EXPECT_TRUE(window->grab().save(outputPath(QStringLiteral("security-key-touch") + suffix)));
        ASSERT_TRUE(close);
        close();
        ASSERT_TRUE(testing_support::spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window->findChild<keys::SecurityKeyTouchDialog *>() == nullptr;
        }));
    }

    // A security key in the vault (made on the software authenticator, only to have its files).
    auto device = std::make_shared<qv::test::SoftAuthenticator>();
    zelvik::securitykey::setAuthenticator(device);
    const auto outcome = zelvik::securitykey::createSecurityKey("Work key", "ssh:", "ed25519", false, false, {});
    zelvik::securitykey::setAuthenticator(nullptr);
    ASSERT_TRUE(std::holds_alternative<wire::SecurityKeyOutcomeCreated>(outcome));
    const auto &made = std::get<wire::SecurityKeyOutcomeCreated>(outcome);
    sshd->authorizeKey(made.publicKey);
    data.keys.front()->label = QStringLiteral("Work key");
    data.keys.front()->privateKey = QString::fromStdString(made.privateKey);
    data.keys.front()->publicKey = QString::fromStdString(made.publicKey);
    std::vector<uint64_t> touches;
    int closed = 0;
    screens->touched = [&](QWidget *w, uint64_t id, QString message,
                           std::function<void(std::function<void()>)> closer) {
        touches.push_back(id);
        EXPECT_EQ(message, QStringLiteral("ssh asks to sign with Work key."));
        keys::showSecurityKeyTouch(w, QStringLiteral("ssh-agent-touch-") + QString::number(id), QStringLiteral("en"),
                                   message, [&closed, closer](std::function<void()> close) {
                                       closer([&closed, close] {
                                           ++closed;
                                           close();
                                       });
                                   });
    };
    start();
    EXPECT_EQ(sshAdd(QStringLiteral("-l")).output.count(QStringLiteral("Work key")), 1); // offered
    useChoice(keys::AgentPolicy::ask);
    QProcess *ssh = signIn();
    keys::AgentApprovalDialog *asked = dialog();
    ASSERT_TRUE(asked);
    QTest::mouseClick(armedAllow(asked), Qt::LeftButton);
    EXPECT_NE(finish(ssh).exitCode, 0); // no authenticator here: no signature
    ASSERT_TRUE(testing_support::spinUntil([&] { return closed == 1; }));
    EXPECT_EQ(touches.size(), 1u);
    screens->touched = nullptr;
}

} // namespace
} // namespace app
