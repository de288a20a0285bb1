// Session services through the real core library against a throw-away sshd on loopback, in a
// home of its own: shell integration added to and removed from the server's start-up file,
// the server's shell history imported, and a session kept in real tmux that survives a dropped
// connection and comes back with its panes.
#include "app/sessions/service/ShellSetup.h"
#include "app/sessions/service/TmuxService.h"

#include "core_api/Zelvik.h"
#include "data/vault/Host.h"
#include "terminal/session/SessionDelegate.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"
#include "tests/support/sshd/TmuxServerGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace app;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

void servicesLiveInitCore()
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
}

class TrustingDelegate final : public terminal::SessionDelegate {
public:
    QCoro::Task<std::optional<bool>> trustHostKey(terminal::HostKeyQuestion) override { co_return true; }
    QCoro::Task<std::optional<QStringList>> answerPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
};

wire::SshHop hopOf(const qv::test::TestSshd &sshd)
{
    wire::SshHop hop;
    hop.address = sshd.address();
    hop.port = sshd.port();
    hop.username = sshd.userName();
    hop.auths = {wire::SshAuthKey{sshd.userPrivateKey(), std::nullopt}};
    return hop;
}

QString screen(terminal::TerminalSession &s) { return s.screenRows().join(QLatin1Char('\n')); }

struct CoreReady {
    CoreReady() { servicesLiveInitCore(); }
};

struct LiveSsh : CoreReady {
    qv::test::TestSshd sshd;
    terminal::TerminalSession session{QStringLiteral("sshd")};

    LiveSsh()
    {
        sshd.start();
        session.hooks().delegate = std::make_shared<TrustingDelegate>();
        wire::SshOpenOptions options;
        options.hop = hopOf(sshd);
        options.cols = 100;
        options.rows = 30;
        session.openSsh(options);
    }
    bool connected()
    {
        return spinUntil([&] { return session.state() != terminal::SessionState::connecting; }, 20000) &&
            session.state() == terminal::SessionState::connected;
    }
    QString home() const { return QString::fromStdString(sshd.home()); }
};

QString servicesLiveReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(SessionServicesLive, ShellIntegrationIsAddedAndRemovedOverTheSession)
{
    LiveSsh live;
    ASSERT_TRUE(live.connected()) << live.session.error().value_or(QString()).toStdString();
    const QString rc = live.home() + QStringLiteral("/.bashrc");
    QFile::remove(rc);
    {
        QFile f(rc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alias ll='ls -l'\n");
    }
    ShellSetup setup(live.session.id(), QStringLiteral("bash"), QStringLiteral("en"));
    ASSERT_TRUE(setup.plan()) << "the core has a plan for bash";
    awaitTask(setup.apply(false), 30000);
    ASSERT_FALSE(setup.failed()) << setup.result().value_or(QString()).toStdString();
    EXPECT_TRUE(setup.result()->startsWith(QStringLiteral("Added to "))) << setup.result()->toStdString();
    EXPECT_TRUE(setup.result()->endsWith(QStringLiteral(". Open a new session to use it.")));
    const QString added = servicesLiveReadFile(rc);
    EXPECT_TRUE(added.startsWith(QStringLiteral("alias ll='ls -l'\n"))) << added.toStdString();
    EXPECT_TRUE(added.contains(QStringLiteral(">>> Quorvane"))) << added.toStdString();
    EXPECT_TRUE(added.contains(QStringLiteral("<<< Quorvane")));
    EXPECT_TRUE(QFile::exists(rc + QStringLiteral(".quorvane-backup")));

    awaitTask(setup.apply(false), 30000);
    EXPECT_TRUE(setup.result()->endsWith(QStringLiteral(" already has it."))) << setup.result()->toStdString();
    awaitTask(setup.apply(true), 30000);
    EXPECT_TRUE(setup.result()->startsWith(QStringLiteral("Removed from "))) << setup.result()->toStdString();
    EXPECT_FALSE(servicesLiveReadFile(rc).contains(QStringLiteral("Quorvane")));
    EXPECT_TRUE(servicesLiveReadFile(rc).contains(QStringLiteral("alias ll='ls -l'")));
    live.session.dispose();
}

TEST(SessionServicesLive, TheServersShellHistoryIsImportedWithEachShellsTimes)
{
    LiveSsh live;
    ASSERT_TRUE(live.connected()) << live.session.error().value_or(QString()).toStdString();
    const struct {
        const char *file, *text;
    } files[] = {
        {"/.bash_history",
         "#1700000000\nls -la\n#1700000060\nmake -j4\n#1700000120\nexport "
         "API_TOKEN=abcd1234efgh5678\n#1700000180\ngit status\n"},
        {"/.zsh_history", ": 1700007200:3;htop\n"},
        {"/.local/share/fish/fish_history", "- cmd: df -h\n  when: 1700010800\n"},
    };
    for (const auto &f : files) {
        const QString path = live.home() + QString::fromLatin1(f.file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.text);
    }
    std::vector<std::pair<QString, std::optional<QDateTime>>> history;
    const auto add = [&](HistoryLines entries, QString, QString) -> QCoro::Task<int> {
        int fresh = 0;
        for (const auto &entry : entries)
            if (std::find_if(history.begin(), history.end(), [&](const auto &e) { return e.first == entry.first; }) ==
                history.end()) {
                history.push_back(entry);
                ++fresh;
            }
        co_return fresh;
    };
    const ShellHistoryResult result = awaitTask(
        importShellHistory(add, QStringLiteral("h1"), QStringLiteral("sshd"), live.session.id()), 30000);
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.added, 5) << importReport(QStringLiteral("en"), result).toStdString();
    EXPECT_EQ(result.leftOut, 1u) << "the token line stays on the server";
    const struct {
        QString command;
        qint64 seconds;
    } times[] = {
        {QStringLiteral("ls -la"), 1700000000},     {QStringLiteral("make -j4"), 1700000060},
        {QStringLiteral("git status"), 1700000180}, {QStringLiteral("htop"), 1700007200},
        {QStringLiteral("df -h"), 1700010800},
    };
    for (const auto &t : times) {
        const auto it = std::find_if(history.begin(), history.end(),
                                     [&](const auto &e) { return e.first == t.command; });
        ASSERT_NE(it, history.end()) << t.command.toStdString();
        EXPECT_EQ(it->second, QDateTime::fromSecsSinceEpoch(t.seconds)) << t.command.toStdString();
    }
    const ShellHistoryResult again = awaitTask(
        importShellHistory(add, QStringLiteral("h1"), QStringLiteral("sshd"), live.session.id()), 30000);
    EXPECT_EQ(again.added, 0);
    live.session.dispose();
}

// A throw-away sshd whose logins keep tmux in a socket folder of the test's own, and a tmux
// service over the real core that trusts its host keys and opens one link to it.
struct KeptSessionRig {
    QTemporaryDir tmuxDir{QDir::tempPath() + QStringLiteral("/qv-tmux-XXXXXX")};
    qv::test::TmuxServerGuard tmuxServer{tmuxDir.path().toStdString()};
    std::unique_ptr<qv::test::TestSshd> sshd;
    std::shared_ptr<vault::Host> host = std::make_shared<vault::Host>();
    std::unique_ptr<TmuxService> tmux;
    // Ways to sign in offered before the user's key.
    std::vector<wire::SshAuth> firstAuths;

    explicit KeptSessionRig(const QString &label, bool autoReconnect)
    {
        qv::test::TestSshd::Options options;
        options.userEnv = {"TMUX_TMPDIR=" + tmuxDir.path().toStdString()};
        sshd = std::make_unique<qv::test::TestSshd>(options);
        sshd->start();
        host->label = label;
        host->address = QString::fromStdString(sshd->address());
        TmuxService::Hooks hooks;
        hooks.optionsFor = [this](const vault::Host &) {
            wire::TmuxOpenOptions o;
            o.hop = hopOf(*sshd);
            o.hop.auths.insert(o.hop.auths.begin(), firstAuths.begin(), firstAuths.end());
            return std::optional(o);
        };
        hooks.delegate = [] { return std::make_shared<TrustingDelegate>(); };
        if (autoReconnect) {
            hooks.unattendedDelegate = [](TmuxLink &) { return std::make_shared<TrustingDelegate>(); };
            hooks.autoReconnect = [] { return true; };
        }
        tmux = std::make_unique<TmuxService>(hooks);
    }
};

// A kept session in real tmux on the server: the connection is cut on the server's side, the
// service reconnects by itself and re-attaches to the same tmux session, whose shell still holds
// what ran before, in the same panes.
TEST(SessionServicesLive, AKeptSessionSurvivesADroppedConnection)
{
    servicesLiveInitCore();
    KeptSessionRig rig(QStringLiteral("kept"), true);
    ASSERT_TRUE(rig.tmuxDir.isValid());
    TmuxService &tmux = *rig.tmux;
    qv::test::TestSshd &sshd = *rig.sshd;
    TmuxLink *link = tmux.open(rig.host, std::nullopt, 100, 30);
    TmuxTab *home = link->homeTab;
    ASSERT_TRUE(spinUntil([&] { return link->state != TmuxState::connecting; }, 20000));
    ASSERT_EQ(link->state, TmuxState::attached) << link->lastTrackError.value_or(QString()).toStdString();
    ASSERT_TRUE(spinUntil([&] { return !home->panes.empty(); }, 20000));
    tmux.split(home, false);
    ASSERT_TRUE(spinUntil([&] { return home->panes.size() == 2; }, 20000));
    auto first = home->panes[0];
    ASSERT_TRUE(spinUntil([&] { return first->session->state() == terminal::SessionState::connected; }, 20000));
    first->session->writeText(QStringLiteral("echo kept-$((6*7))\r"));
    ASSERT_TRUE(spinUntil([&] { return screen(*first->session).contains(QStringLiteral("kept-42")); }, 20000));
    const QString name = *link->resume;

    sshd.killSessions();
    ASSERT_TRUE(spinUntil([&] { return link->reconnection != nullptr || link->state == TmuxState::lost; }, 20000));
    ASSERT_TRUE(spinUntil([&] { return link->state == TmuxState::attached && !link->reconnection; }, 30000));
    EXPECT_EQ(link->resume, name) << "the same tmux session";
    EXPECT_TRUE(link->resumed);
    ASSERT_TRUE(spinUntil([&] { return home->panes.size() == 2 && home->panes[0]->reconnected; }, 20000));
    auto back = home->panes[0];
    EXPECT_TRUE(spinUntil([&] { return screen(*back->session).contains(QStringLiteral("kept-42")); }, 20000))
        << screen(*back->session).toStdString();
    tmux.killAttached(link);
}

// A kept session's sign-in that offers a device key first: nothing here signs with one yet, so the
// answer is none at once and the sign-in goes on with the user's key instead of waiting.
TEST(SessionServicesLive, ADeviceKeyNobodySignsForIsPassedOver)
{
    servicesLiveInitCore();
    KeptSessionRig rig(QStringLiteral("device"), false);
    ASSERT_TRUE(rig.tmuxDir.isValid());
    rig.firstAuths = {wire::SshAuthDeviceKey{rig.sshd->userPublicKey(), "phone-key"}};
    TmuxLink *link = rig.tmux->open(rig.host, std::nullopt, 100, 30);
    ASSERT_TRUE(spinUntil([&] { return link->state != TmuxState::connecting; }, 20000))
        << "the sign-in still waits for a signature";
    ASSERT_EQ(link->state, TmuxState::attached) << link->lastTrackError.value_or(QString()).toStdString();
    rig.tmux->killAttached(link);
}

// Eight panes of one kept session printing at once: tmux gives each pane a size of its own, which
// need not be its view's, and every pane's screen shows all of its rows, down to the last output.
TEST(SessionServicesLive, EightPanesPrintingAtOnceShowTheirLastRows)
{
    servicesLiveInitCore();
    KeptSessionRig rig(QStringLiteral("panes"), false);
    ASSERT_TRUE(rig.tmuxDir.isValid());
    TmuxService &tmux = *rig.tmux;
    TmuxLink *link = tmux.open(rig.host, std::nullopt, 240, 64);
    TmuxTab *home = link->homeTab;
    ASSERT_TRUE(spinUntil([&] { return link->state != TmuxState::connecting; }, 20000));
    ASSERT_EQ(link->state, TmuxState::attached) << link->lastTrackError.value_or(QString()).toStdString();
    ASSERT_TRUE(spinUntil([&] { return !home->panes.empty(); }, 20000));
    for (size_t count = 2; count <= 8; ++count) {
        tmux.split(home, count % 2 == 1);
        ASSERT_TRUE(spinUntil([&] { return home->panes.size() == count; }, 20000));
    }
    for (const auto &pane : home->panes)
        ASSERT_TRUE(spinUntil([&] { return pane->session->state() == terminal::SessionState::connected; }, 20000));
    for (size_t i = 0; i < home->panes.size(); ++i)
        // The marker is computed by the shell, so the echoed command line does not hold it.
        home->panes[i]->session->writeText(QStringLiteral("seq 1 2000; echo done-$((%1*1))\r").arg(100 + i));
    for (size_t i = 0; i < home->panes.size(); ++i) {
        const QString marker = QStringLiteral("done-%1").arg(100 + i);
        EXPECT_TRUE(spinUntil([&] { return screen(*home->panes[i]->session).contains(marker); }, 20000))
            << "pane " << home->panes[i]->number << ": " << screen(*home->panes[i]->session).toStdString();
    }
    tmux.killAttached(link);
}

} // namespace
