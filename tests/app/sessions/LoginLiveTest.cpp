// Sessions through the controller and the real core: against a throw-away sshd, a password the
// server's own question asks for when none is saved (remembered once it worked), what a refused
// one says, and the app's locale sent beside the host's own variables; in a local shell and over
// SSH, the commands typed reaching the command history through the app's recording.
#include "SessionFakes.h"

#include "app/connections/tools/CommandHistory.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/connections/views/ConnectParts.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "data/DevicePrefs.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/sshd/TestSshd.h"

#include <QTemporaryDir>
#include <QtGlobal>

namespace login_live {

using app::AppController;
using testing_support::spinUntil;

// Trusts every server key and answers a login's password question with `typed`, choosing
// `remember`; every question is recorded.
class LoginAsker final : public app::ConnectAsker {
public:
    QString typed;
    bool remember = true;
    struct Asked {
        terminal::PromptQuestion question;
        std::optional<QString> note; // set when the choice to remember was offered
    };
    std::vector<Asked> asked;

    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion question) override
    {
        asked.push_back({question, std::nullopt});
        co_return QStringList(qsizetype(question.prompts.size()), typed);
    }
    QCoro::Task<std::optional<KeptAnswers>> askPasswordToKeep(terminal::PromptQuestion question, QString note) override
    {
        asked.push_back({question, note});
        co_return KeptAnswers{QStringList{typed}, remember};
    }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return true; }
    QCoro::Task<bool> askTelnet(QString) override { co_return true; }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }
};

struct LoginWorld {
    vault::AppData data;
    std::shared_ptr<LoginAsker> asker = std::make_shared<LoginAsker>();
    AppController c{data};

    LoginWorld()
    {
        if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
        c.setClock(std::make_shared<ManualClock>());
        c.setAsker(asker);
        appdata::DevicePrefs::shared().autoReconnect = false;
    }
    ~LoginWorld()
    {
        for (const auto &tab : std::vector(c.tabs())) c.closeTab(tab.get());
        QCoreApplication::processEvents();
    }
    std::shared_ptr<vault::Host> host(const qv::test::TestSshd &sshd, const QString &user, const QString &keyText = {})
    {
        auto identity = std::make_shared<vault::Identity>();
        identity->username = user;
        if (!keyText.isEmpty()) {
            auto key = std::make_shared<vault::SshKey>();
            key->privateKey = keyText;
            data.keys.push_back(key);
            identity->keyId = key->id;
        }
        data.identities.push_back(identity);
        auto h = std::make_shared<vault::Host>();
        h->label = QStringLiteral("loopback");
        h->address = QString::fromStdString(sshd.address());
        h->ssh.port = sshd.port();
        h->ssh.identityId = identity->id;
        data.hosts.push_back(h);
        return h;
    }
    // Connects and waits until the session signed in or ended.
    terminal::TerminalSession &open(const std::shared_ptr<vault::Host> &h)
    {
        c.connect(h);
        terminal::TerminalSession &session = c.tabs().back()->pane().session();
        spinUntil(
            [&] {
                return session.state() == terminal::SessionState::connected ||
                    session.state() == terminal::SessionState::closed;
            },
            30000);
        return session;
    }
};

QString loginScreenOf(const terminal::TerminalSession &session)
{
    QStringList rows;
    const terminal::TerminalRenderer &screen = session.renderer();
    for (int row = 0; row < screen.rows(); ++row) rows << screen.rowText(row);
    return rows.join(QLatin1Char('\n'));
}

} // namespace login_live

// Debian's default sshd: passwords, but no keyboard-interactive.
TEST(LoginLive, WithoutASavedPasswordTheServersQuestionIsAskedAndTheAnswerKeptOnceItWorked)
{
    using namespace login_live;
    qv::test::TestSshd::Options options;
    options.keyboardInteractive = false;
    qv::test::TestSshd sshd(options);
    sshd.start();
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    const auto account = *sshd.passwordUser();
    const QString user = QString::fromStdString(account.name);

    // A wrong password: refused, said so, and not kept.
    {
        LoginWorld w;
        auto h = w.host(sshd, user);
        w.asker->typed = QStringLiteral("not the password");
        terminal::TerminalSession &session = w.open(h);
        ASSERT_EQ(session.state(), terminal::SessionState::closed);
        ASSERT_EQ(w.asker->asked.size(), 1u);
        EXPECT_TRUE(w.asker->asked[0].note) << "the remember choice is offered";
        const auto explained = connections::connectFailureOf(QStringLiteral("en"), w.data, session, h.get(), h->label);
        ASSERT_TRUE(explained) << session.error().value_or(QString()).toStdString();
        EXPECT_EQ(explained->title, QStringLiteral("The server did not accept the password"));
        EXPECT_TRUE(session.error()->contains(QStringLiteral("the password was not accepted")))
            << session.error()->toStdString();
        EXPECT_FALSE(w.data.effectiveIdentity(*h)->password) << "a refused password is not remembered";
    }

    // The right one: the question is the server's, the answer logs in and is kept for the host,
    // and the next connection needs no question.
    LoginWorld w;
    auto h = w.host(sshd, user);
    w.asker->typed = QString::fromStdString(account.password);
    terminal::TerminalSession &first = w.open(h);
    ASSERT_EQ(first.state(), terminal::SessionState::connected) << first.error().value_or(QString()).toStdString();
    ASSERT_EQ(w.asker->asked.size(), 1u);
    const terminal::PromptQuestion &question = w.asker->asked[0].question;
    EXPECT_EQ(question.origin, QString::fromStdString(sshd.address()));
    ASSERT_EQ(question.prompts.size(), 1u);
    EXPECT_FALSE(question.prompts[0].echo);
    EXPECT_EQ(w.asker->asked[0].note, QStringLiteral("Kept encrypted in your vault as this server's login password."));
    EXPECT_EQ(w.data.effectiveIdentity(*h)->password, QString::fromStdString(account.password));

    terminal::TerminalSession &second = w.open(h);
    EXPECT_EQ(second.state(), terminal::SessionState::connected) << second.error().value_or(QString()).toStdString();
    EXPECT_EQ(w.asker->asked.size(), 1u) << "the kept password is used";

    // Not remembered when the user says so; an unsaved (quick) host is never offered the choice.
    LoginWorld other;
    auto plain = other.host(sshd, user);
    other.asker->typed = QString::fromStdString(account.password);
    other.asker->remember = false;
    EXPECT_EQ(other.open(plain).state(), terminal::SessionState::connected);
    EXPECT_FALSE(other.data.effectiveIdentity(*plain)->password);
    // Another name of the same server, so that the saved host is not taken for it.
    auto quick = other.c.quickConnectHost(user + QStringLiteral("@localhost -p ") + QString::number(sshd.port()));
    ASSERT_TRUE(quick);
    EXPECT_NE(quick, plain);
    EXPECT_EQ(other.open(quick).state(), terminal::SessionState::connected);
    ASSERT_EQ(other.asker->asked.size(), 2u);
    EXPECT_FALSE(other.asker->asked[1].note);
}

TEST(LoginLive, TheAppsLocaleGoesToTheServerAndTheHostsOwnVariablesWin)
{
    using namespace login_live;
    qv::test::TestSshd sshd; // AcceptEnv LANG LC_*
    sshd.start();
    struct Saved {
        const char *name;
        QByteArray value;
        bool had;
    };
    std::vector<Saved> saved;
    for (const char *name : {"LANG", "LC_MEASUREMENT", "LC_TIME", "LC_ALL"})
        saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_MEASUREMENT", "C.UTF-8");
    qputenv("LC_TIME", "C.UTF-8");
    qunsetenv("LC_ALL");
    {
        LoginWorld w;
        auto h = w.host(sshd, QString::fromStdString(sshd.userName()), QString::fromStdString(sshd.userPrivateKey()));
        vault::EnvVars env;
        env.set(QStringLiteral("LC_TIME"), QStringLiteral("POSIX"));
        h->ssh.env = env;
        terminal::TerminalSession &session = w.open(h);
        ASSERT_EQ(session.state(), terminal::SessionState::connected)
            << session.error().value_or(QString()).toStdString();
        session.write("echo \"L=$LANG\" \"M=$LC_MEASUREMENT\" \"T=$LC_TIME\" \"A=${LC_ALL-unset}\"\r");
        const QString expected = QStringLiteral("L=C.UTF-8 M=C.UTF-8 T=POSIX A=unset");
        EXPECT_TRUE(spinUntil([&] { return loginScreenOf(session).contains(expected); }, 20000))
            << loginScreenOf(session).toStdString();
    }
    for (const Saved &s : saved) {
        if (s.had) qputenv(s.name, s.value);
        else qunsetenv(s.name);
    }
}

// Plain shells, without shell integration: what the user types is recorded, under "local" for the
// local terminal and under the host over SSH.
TEST(LoginLive, TypedCommandsReachTheCommandHistoryFromALocalShellAndOverSsh)
{
    using namespace login_live;
    if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    appdata::DevicePrefs::shared().commandHistory = true;
    qv::test::TestSshd sshd;
    sshd.start();
    {
        // What the join adds for the sessions goes with the test.
        const app::SessionMadeScope joined;
        LoginWorld w;
        app::recordSessionCommands();
        app::CommandHistory &history = app::commandHistoryOf(w.c);
        const auto has = [&](const QString &command, const QString &server) {
            for (const auto &entry : history.entries())
                if (entry.command == command && entry.serverId == server) return entry.typed;
            return false;
        };

        w.c.openLocal();
        terminal::TerminalSession &local = w.c.tabs().back()->pane().session();
        ASSERT_TRUE(spinUntil([&] { return local.state() == terminal::SessionState::connected; }, 20000));
        // Typed once the shell is at its prompt: a login message still arriving would move the
        // line being typed, and a line typed before the prompt is drawn is taken from where the
        // cursor stood, ahead of the prompt the shell then prints. So the wait is for the mark's
        // output and, below it, the prompt with the cursor after it. The quotes keep the echo of
        // the line from reading as its output.
        const auto atPrompt = [&](terminal::TerminalSession &session) {
            session.write("echo rea''dy-mark\r");
            return spinUntil(
                [&] {
                    const terminal::TerminalRenderer &screen = session.renderer();
                    const int cursor = screen.cursorRow();
                    const QString prompt = screen.rowText(cursor).left(screen.cursorCol()).trimmed();
                    if (!prompt.endsWith(QLatin1Char('$')) && !prompt.endsWith(QLatin1Char('#'))) return false;
                    for (int row = 0; row < cursor; ++row)
                        if (screen.rowText(row).contains(QStringLiteral("ready-mark"))) return true;
                    return false;
                },
                20000);
        };
        ASSERT_TRUE(atPrompt(local)) << loginScreenOf(local).toStdString();
        local.write("echo history-test-local\r");
        EXPECT_TRUE(
            spinUntil([&] { return has(QStringLiteral("echo history-test-local"), QStringLiteral("local")); }, 20000))
            << loginScreenOf(local).toStdString();

        auto h = w.host(sshd, QString::fromStdString(sshd.userName()), QString::fromStdString(sshd.userPrivateKey()));
        terminal::TerminalSession &remote = w.open(h);
        ASSERT_EQ(remote.state(), terminal::SessionState::connected)
            << remote.error().value_or(QString()).toStdString();
        ASSERT_TRUE(atPrompt(remote)) << loginScreenOf(remote).toStdString();
        for (const char key : std::string("echo history-test-ssh\r")) remote.write(QByteArray(1, key));
        EXPECT_TRUE(spinUntil([&] { return has(QStringLiteral("echo history-test-ssh"), h->id); }, 20000))
            << loginScreenOf(remote).toStdString();
        testing_support::awaitTask(history.close());
    }
    qunsetenv("QUORVANE_APP_SUPPORT");
}
