// The compose field at a real sudo prompt on the test sshd: it turns secure, the password reaches
// sudo and nothing keeps it (the field's undo, the session's typed line, the command history);
// the password hint types the saved password at the next prompt.
#include "app/connections/tools/CommandHistory.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/sessions/ConnectDelegates.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "mobile/sessions/PasswordHint.h"
#include "mobile/terminal/ComposeField.h"
#include "tests/mobile/terminal/PageWorld.h"
#include "tests/support/sshd/TestSshd.h"

#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

using namespace pageworld;

namespace {

// Trusts the test server's key; asks nothing else.
class TrustingAsker final : public app::ConnectAsker {
public:
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return true; }
    QCoro::Task<bool> askTelnet(QString) override { co_return true; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

// A sudo rule for the test server's password account, removed again at the end.
struct SudoRule {
    QString path;
    explicit SudoRule(const std::string &user)
        : path(QStringLiteral("/etc/sudoers.d/qv-phone-%1").arg(QString::fromStdString(user)))
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(QByteArray::fromStdString(user) + " ALL=(ALL:ALL) ALL\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::ReadGroup);
    }
    ~SudoRule() { QFile::remove(path); }
    bool written() const { return QFile::exists(path); }
};

bool sudoLineShown(const terminal::TerminalSession &session, const QString &text)
{
    for (const QString &row : pageScreenText(session).split(u'\n'))
        if (row.trimmed() == text) return true;
    return false;
}

} // namespace

TEST(PhoneComposeSudo, TurnsSecureAtARealSudoPromptAndKeepsNoTraceOfThePassword)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sudo")).isEmpty()) GTEST_SKIP() << "sudo is not installed";
    qv::test::TestSshd sshd;
    sshd.start();
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    const auto &account = *sshd.passwordUser();
    SudoRule rule(account.name);
    ASSERT_TRUE(rule.written());

    appdata::DevicePrefs::shared().compose = true;
    mobile::term::KeyboardInset::shared().report(300);
    PageWorld w;
    w.controller.setAsker(std::make_shared<TrustingAsker>());
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QString::fromStdString(account.name);
    identity->password = QString::fromStdString(account.password);
    w.data.identities.push_back(identity);
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("sudo box");
    host->address = QString::fromStdString(sshd.address());
    host->ssh.port = sshd.port();
    host->ssh.identityId = identity->id;
    w.data.hosts.push_back(host);
    w.controller.connect(host);
    app::TerminalTab *tab = w.controller.tabs().back().get();
    w.routes->openTerminal(tab);
    w.endSlides();
    TerminalPage *page = w.shown();
    ASSERT_TRUE(page);
    terminal::TerminalSession &session = tab->pane().session();
    ASSERT_TRUE(testing_support::spinUntil([&] { return session.state() == terminal::SessionState::connected; }, 20000))
        << session.error().value_or(QString()).toStdString();
    // Typed before the shell reads its terminal, the command could be lost.
    ASSERT_TRUE(shellprompt::waitForPrompt(session)) << pageScreenText(session).toStdString();
    pageSettle();
    mobile::term::ComposeField *compose = page->composeField();
    ASSERT_TRUE(compose && compose->isVisible());

    // The command goes from the plain field; sudo asks; the field turns secure.
    compose->field()->setText(QStringLiteral("sudo -k; sudo echo sudo-ok-$((6*7))"));
    QTest::keyClick(compose->field(), Qt::Key_Return);
    ASSERT_TRUE(testing_support::spinUntil([&] { return compose->secure(); }, 15000))
        << pageScreenText(session).toStdString();
    EXPECT_EQ(compose->field()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(compose->field()->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_TRUE(compose->field()->inputMethodHints() & Qt::ImhNoPredictiveText);
    EXPECT_EQ(compose->field()->placeholderText(), QStringLiteral("Password: protected field"));
    EXPECT_TRUE(page->grab().save(pageShot(QStringLiteral("phone-compose-secure-dark.png"))));

    // A wrong password first: sudo says so and asks again.
    const QString wrong = QStringLiteral("not-the-password-%1").arg(QCoreApplication::applicationPid());
    QTest::keyClicks(compose->field(), wrong);
    QTest::keyClick(compose->field(), Qt::Key_Return);
    EXPECT_TRUE(compose->field()->text().isEmpty());
    EXPECT_FALSE(compose->field()->isUndoAvailable()) << "the field's undo keeps no password";
    ASSERT_TRUE(testing_support::spinUntil(
        [&] { return pageScreenText(session).contains(QStringLiteral("Sorry, try again.")); }, 15000))
        << pageScreenText(session).toStdString();
    // Secure again once sudo asks again (between its two lines there is no prompt).
    EXPECT_TRUE(testing_support::spinUntil([&] { return compose->secure(); }, 15000));

    // The hint offers the saved password and types it: sudo runs the command.
    mobile::PasswordHint *hint = page->passwordHint();
    ASSERT_TRUE(testing_support::spinUntil([&] {
        pageSettle();
        return hint->isVisible() && hint->findChild<QWidget *>(QStringLiteral("pw-hint-saved"));
    })) << "the hint shows at the prompt";
    QTest::mouseClick(hint->findChild<QWidget *>(QStringLiteral("pw-hint-saved")), Qt::LeftButton);
    ASSERT_TRUE(testing_support::spinUntil([&] { return sudoLineShown(session, QStringLiteral("sudo-ok-42")); }, 15000))
        << pageScreenText(session).toStdString();
    ASSERT_TRUE(testing_support::spinUntil([&] { return !compose->secure(); }, 5000)) << "plain again after the prompt";

    // Nothing kept the passwords: the screen, the session's typed line, the command history.
    const QString password = QString::fromStdString(account.password);
    EXPECT_FALSE(pageScreenText(session).contains(wrong));
    EXPECT_FALSE(session.typedLine().contains(wrong));
    for (const app::HistoryEntry &entry : app::commandHistoryOf(w.controller).entries()) {
        EXPECT_FALSE(entry.command.contains(wrong)) << entry.command.toStdString();
        EXPECT_FALSE(entry.command.contains(password)) << entry.command.toStdString();
    }
    appdata::DevicePrefs::shared().compose = false;
}
