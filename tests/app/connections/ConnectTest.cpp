// The connect curtain and the desktop connect screen: the failure texts in the four languages,
// the address and log lines, the curtain's pace over a fake core, the sign-in form, and each
// stage and failure against a throw-away sshd through the real core; screenshots in the build
// tree, dark and light.
#include "tests/app/sessions/SessionFakes.h"

#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/connections/connect/ConnectScreen.h"
#include "app/connections/connect/JoinConnect.h"
#include "app/connections/connect/ProtocolPrompts.h"
#include "app/connections/connect/ServerBanner.h"
#include "app/connections/connect/SshLinkDialog.h"
#include "app/connections/views/ConnectCurtain.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/Motion.h"
#include "app/kit/SystemAppearance.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/AppController.h"
#include "app/sessions/SessionTracking.h"
#include "app/workspace/TabView.h"
#include "core_api/Zelvik.h"
#include "core_api/wire/records/ConnectionHistoryRecords.h"
#include "data/BannerPrefs.h"
#include "data/DevicePrefs.h"
#include "data/connections/ConnectionHistory.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/KnownHost.h"
#include "data/vault/SshKey.h"
#include "mobile/connections/connect/MobileServerBanner.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneToast.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Readable values in failure messages.

using namespace connections;
using testing_support::spinUntil;

namespace {

QString outputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void settle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

template<class W = QWidget> W *child(QWidget *root, const QString &key) { return root->findChild<W *>(key); }

bool shown(QWidget *root, const QString &key)
{
    QWidget *w = child(root, key);
    return w && w->isVisibleTo(root);
}

QString textOf(QWidget *root, const QString &key)
{
    if (auto *e = child<kit::ElidedText>(root, key)) return e->text();
    if (auto *l = child<QLabel>(root, key)) return l->text();
    return {};
}

std::shared_ptr<vault::Host> sshHost(vault::AppData &data, const QString &address, int port, const QString &user,
                                     std::optional<QString> password = std::nullopt, bool save = true)
{
    auto identity = std::make_shared<vault::Identity>();
    identity->username = user;
    identity->password = std::move(password);
    data.identities.push_back(identity);
    auto host = std::make_shared<vault::Host>();
    host->address = address;
    host->ssh.port = port;
    host->ssh.identityId = identity->id;
    if (save) data.hosts.push_back(host);
    return host;
}

// Answers the Telnet question only when released.
class GateAsker final : public app::ConnectAsker {
public:
    bool answer = true;
    int telnetAsked = 0;
    GateAsker() { _gate.setSingleShot(true); }
    void release() { _gate.start(0); }
    bool canAsk() const override { return true; }
    QCoro::Task<bool> askHostKey(terminal::HostKeyQuestion, bool) override { co_return false; }
    QCoro::Task<std::optional<QStringList>> askPrompts(terminal::PromptQuestion) override { co_return std::nullopt; }
    QCoro::Task<bool> askBeforeInput(QString, QString, QStringList, QString) override { co_return false; }
    QCoro::Task<bool> askTelnet(QString) override
    {
        ++telnetAsked;
        co_await qCoro(&_gate, &QTimer::timeout);
        co_return answer;
    }
    QCoro::Task<bool> askRestoreTabs(QStringList) override { co_return false; }

private:
    QTimer _gate;
};

} // namespace

TEST(ConnectTexts, EachFailureHasItsTitleAndHintInEveryLanguage)
{
    struct Case {
        ConnectProblem problem;
        bool byKey;
        const char *en;
        const char *fr;
    } cases[] = {
        {ConnectProblem::refused, false, "The server refused the connection on port 2222",
         "Le serveur a refusé la connexion sur le port 2222"},
        {ConnectProblem::timeout, false, "db did not answer", "db n’a pas répondu"},
        {ConnectProblem::notFound, false, "db was not found", "db est introuvable"},
        {ConnectProblem::hostKey, false, "The server's key was not accepted", "La clé du serveur n’a pas été acceptée"},
        {ConnectProblem::login, true, "The server did not accept the key", "Le serveur n’a pas accepté la clé"},
        {ConnectProblem::login, false, "The server did not accept the password",
         "Le serveur n’a pas accepté le mot de passe"},
        {ConnectProblem::network, false, "No network connection", "Pas de connexion réseau"},
        {ConnectProblem::moshMissing, false, "Mosh is not installed on db", "Mosh n’est pas installé sur db"},
        {ConnectProblem::other, false, "Could not connect to db", "Impossible de se connecter à db"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.en);
        EXPECT_EQ(connectFailureText(ConnectTexts("en"), k.problem, k.byKey, "db", 2222).title,
                  QString::fromUtf8(k.en));
        EXPECT_EQ(connectFailureText(ConnectTexts("fr"), k.problem, k.byKey, "db", 2222).title,
                  QString::fromUtf8(k.fr));
        for (const char *language : {"es", "it"}) {
            const FailureText words = connectFailureText(ConnectTexts(language), k.problem, k.byKey, "db", 2222);
            const FailureText english = connectFailureText(ConnectTexts("en"), k.problem, k.byKey, "db", 2222);
            EXPECT_NE(words.title, english.title) << language;
            EXPECT_NE(words.hint, english.hint) << language;
            EXPECT_FALSE(words.title.contains('{')) << language;
        }
    }
    EXPECT_EQ(connectFailureText(ConnectTexts("en"), ConnectProblem::timeout, false, "db", 2222).hint,
              QStringLiteral("The server may be off, or a firewall may block port 2222."));
}

TEST(ConnectParts, AddressLineLogTextAndKeyLogins)
{
    vault::AppData data;
    struct Case {
        const char *what;
        QString user;
        int port;
        vault::HostProtocol protocol;
        QString line;
    } cases[] = {
        {"user and a port", "root", 2222, vault::HostProtocol::ssh, "root@db:2222"},
        {"port 22 is left out", "root", 22, vault::HostProtocol::ssh, "root@db"},
        {"no user", "", 2222, vault::HostProtocol::ssh, "db:2222"},
        {"telnet shows its user and no port", "root", 2323, vault::HostProtocol::telnet, "root@db"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        auto host = sshHost(data, "db", k.port, k.user);
        host->protocol = k.protocol;
        host->telnetPort = k.port;
        EXPECT_EQ(connectAddressOf(data, host.get()), k.line);
    }
    auto serial = std::make_shared<vault::Host>();
    serial->protocol = vault::HostProtocol::serial;
    EXPECT_EQ(connectAddressOf(data, serial.get()), serial->serial.summary());
    EXPECT_EQ(std::get<kit::QvGlyph>(serverMarkOf(serial.get())).name(), QStringLiteral("terminal"));
    EXPECT_EQ(connectAddressOf(data, nullptr), QString());

    // A key and no password: the key texts for any refused login; with a password, the password
    // texts unless the error names the key.
    auto withKey = sshHost(data, "db", 22, "root");
    auto key = std::make_shared<vault::SshKey>();
    data.keys.push_back(key);
    data.effectiveIdentity(*withKey)->keyId = key->id;
    EXPECT_TRUE(connectLoginByKey(data, *withKey, QStringLiteral("Authentication failed")));
    data.effectiveIdentity(*withKey)->password = QStringLiteral("pw");
    EXPECT_FALSE(connectLoginByKey(data, *withKey, QStringLiteral("Authentication failed")));
    EXPECT_TRUE(connectLoginByKey(data, *withKey, QStringLiteral("Private KEY NOT VALID here")));

    // The failure names what failed: a refused password, a question nobody answered, or a server
    // that takes none of the ways there were (a host with a key and no password: its key).
    auto plain = sshHost(data, "web", 22, "deploy");
    const QString prefix = QStringLiteral("Authentication failed for deploy on web: ");
    const struct {
        const vault::Host *host;
        const char *error;
        LoginProblem problem;
        const char *title;
    } logins[] = {
        {plain.get(), "the password was not accepted", LoginProblem::password,
         "The server did not accept the password"},
        {withKey.get(), "the password was not accepted", LoginProblem::password,
         "The server did not accept the password"},
        {plain.get(), "the sign-in questions were not answered", LoginProblem::unanswered,
         "The server's sign-in question was not answered"},
        {plain.get(), "the server accepted none of the ways offered (it takes publickey)", LoginProblem::noWay,
         "The server accepted none of the ways to sign in"},
        {nullptr, "the server accepted none of the ways offered (it takes publickey)", LoginProblem::noWay,
         "The server accepted none of the ways to sign in"},
    };
    for (const auto &k : logins) {
        SCOPED_TRACE(k.error);
        const LoginProblem problem = connectLoginProblem(data, k.host, prefix + QString::fromUtf8(k.error));
        EXPECT_EQ(problem, k.problem);
        EXPECT_EQ(connectFailureText(ConnectTexts("en"), ConnectProblem::login, problem, "web", 22).title,
                  QString::fromUtf8(k.title));
        for (const char *language : {"es", "fr", "it"}) {
            const FailureText words = connectFailureText(ConnectTexts(language), ConnectProblem::login, problem, "web",
                                                         22);
            EXPECT_NE(words.title, QString::fromUtf8(k.title)) << language;
            EXPECT_FALSE(words.hint.isEmpty()) << language;
        }
    }

    // The log: hh:mm:ss.mmm, two spaces, the text cleaned of controls; the error once.
    auto fake = std::make_shared<FakeCore>();
    terminal::TerminalSession session(QStringLiteral("db"), {}, terminal::TerminalTheme::defaultTheme(), fake);
    session.openLocal();
    const uint64_t id = session.id();
    fake->streams.at(id).push(wire::TerminalEventStage{"Looking up db"});
    ASSERT_TRUE(spinUntil([&] { return !session.connectLog().empty(); }));
    fake->closeWith(id,
                    std::string("Connection refused\x1b[31m by \xe2\x80\xae"
                                "db\x07"));
    ASSERT_TRUE(spinUntil([&] { return session.state() == terminal::SessionState::closed; }));
    const QStringList lines = connectLogText(session).split('\n');
    ASSERT_EQ(lines.size(), 2) << "the error is not repeated after the log's last line";
    const QDateTime at = session.connectLog().front().at;
    EXPECT_EQ(lines[0], at.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  Looking up db"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("  Connection refused by db"))) << lines[1].toStdString();
    EXPECT_EQ(QTime(9, 5, 3, 7).toString(QStringLiteral("HH:mm:ss.zzz")), QStringLiteral("09:05:03.007"));
}

// --- The curtain's pace, over a fake core ---

namespace {

struct FakeWorld {
    vault::AppData data;
    std::shared_ptr<FakeCore> fake = std::make_shared<FakeCore>();
    app::AppController c{data};
    FakeWorld()
    {
        c.setSessionCore(fake);
        c.setControllerCore(std::make_shared<FakeControllerCore>());
        joinConnectScreens();
    }
    ~FakeWorld()
    {
        const auto tabs = c.tabs();
        for (const auto &tab : tabs) c.closeTab(tab.get());
        settle();
        // No store call of the history is left in flight when the controller goes.
        testing_support::awaitTask(c.connectionHistory().flushed(), 30000);
        workspace::paneConnectViews().provide(nullptr);
    }
    void stage(uint64_t id, const char *text) { fake->streams.at(id).push(wire::TerminalEventStage{text}); }
};

} // namespace

TEST(ConnectCurtainPace, StepsTickOneAtATimeAndTheCurtainWaitsForAllOfThem)
{
    FakeWorld w;
    auto host = sshHost(w.data, "db", 22, "root");
    w.c.connect(host);
    app::TerminalTab *tab = w.c.tabs().back().get();
    const uint64_t id = tab->pane().session().id();
    workspace::TerminalTabView view(w.c, *tab);
    view.resize(800, 600);
    view.show();
    settle();
    auto *curtain = view.findChild<ConnectCurtain *>(QStringLiteral("connect-curtain"));
    ASSERT_TRUE(curtain);
    EXPECT_TRUE(curtain->isVisible());
    EXPECT_EQ(curtain->shown(), 0) << "an empty stage shows find";
    auto *screen = curtain->findChild<ConnectScreen *>();
    ASSERT_TRUE(screen);

    w.stage(id, "Connecting to db:22");
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().stage().startsWith("Connecting"); }));
    settle();
    EXPECT_EQ(curtain->shown(), 1) << "the first step is ticked at once";
    curtain->tickNow();
    EXPECT_FALSE(curtain->ticking()) << "caught up: the ticker stops";
    w.stage(id, "Authenticating as root");
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().stage().startsWith("Authenticating"); }));
    settle();
    EXPECT_EQ(curtain->shown(), 2) << "verify is current; never more than one step a tick";
    EXPECT_EQ(screen->steps()->markKeys().join(','),
              QStringLiteral("connect-step-done-find,connect-step-done-connect,connect-step-now-verify,"
                             "connect-step-later-login,connect-step-later-open"));
    curtain->tickNow();
    EXPECT_EQ(curtain->shown(), 3);
    EXPECT_FALSE(curtain->ticking()) << "caught up with the session";
    child<QAbstractButton>(screen, "connect-log-toggle")->click();
    settle();
    EXPECT_TRUE(screen->logShown());
    curtain->endFadeNow();
    EXPECT_TRUE(view.grab().save(outputPath(QStringLiteral("connect-connecting-dark.png"))));

    w.fake->connect(id);
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }));
    settle();
    EXPECT_TRUE(curtain->finishing());
    EXPECT_TRUE(curtain->isVisible());
    for (int i = 0; i < 4; ++i) curtain->tickNow();
    EXPECT_EQ(curtain->shown(), 5);
    EXPECT_TRUE(curtain->isVisible()) << "the minimum time holds the curtain";
    EXPECT_TRUE(curtain->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the terminal takes the pointer";
    curtain->endMinimumNow();
    curtain->tickNow();
    EXPECT_FALSE(curtain->finishing());
    EXPECT_EQ(screen->steps()->current(), 5) << "every step shows done while it fades";
    // The fade out starts slowly and drops at its end.
    const struct {
        double at;
        double opacity;
    } fadeOut[] = {{0.10, 0.988}, {0.25, 0.933}, {0.50, 0.760}};
    for (const auto &point : fadeOut) {
        curtain->seekFade(point.at);
        EXPECT_NEAR(curtain->fade(), point.opacity, 0.005) << "at " << point.at << " of the fade out";
    }
    curtain->endFadeNow();
    EXPECT_FALSE(curtain->isVisible());
}

TEST(ConnectCurtainPace, LocalTerminalsLeaveAtOnceFailuresStayAndReducedMotionJumps)
{
    FakeWorld w;
    {
        w.c.openLocal();
        app::TerminalTab *tab = w.c.tabs().back().get();
        workspace::TerminalTabView view(w.c, *tab);
        view.resize(800, 600);
        view.show();
        settle();
        auto *curtain = view.findChild<ConnectCurtain *>(QStringLiteral("connect-curtain"));
        ASSERT_TRUE(curtain && curtain->isVisible());
        w.fake->connect(tab->pane().session().id());
        ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }));
        settle();
        EXPECT_FALSE(curtain->finishing()) << "a local terminal does not wait";
        curtain->endFadeNow();
        EXPECT_FALSE(curtain->isVisible());
    }
    {
        auto host = sshHost(w.data, "db", 22, "root");
        w.c.connect(host);
        app::TerminalTab *tab = w.c.tabs().back().get();
        const uint64_t id = tab->pane().session().id();
        workspace::TerminalTabView view(w.c, *tab);
        view.resize(800, 600);
        view.show();
        settle();
        auto *curtain = view.findChild<ConnectCurtain *>(QStringLiteral("connect-curtain"));
        w.stage(id, "Connecting to db:22");
        w.fake->closeWith(id, "Connection refused");
        ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::closed; }));
        settle();
        EXPECT_TRUE(curtain->isVisible());
        EXPECT_FALSE(curtain->ticking());
        auto *screen = curtain->findChild<ConnectScreen *>();
        EXPECT_EQ(screen->objectName(), QStringLiteral("connect-failed"));
        EXPECT_EQ(screen->steps()->markKeys()[1], QStringLiteral("connect-step-failed-connect"));
        EXPECT_NEAR(*screen->route()->failedAt(), 0.3, 1e-9);
        EXPECT_FALSE(screen->route()->running()) << "the light stops on a failure";
    }
    {
        kit::Motion::setReduced(true);
        auto host = sshHost(w.data, "db2", 22, "root");
        w.c.connect(host);
        app::TerminalTab *tab = w.c.tabs().back().get();
        const uint64_t id = tab->pane().session().id();
        workspace::TerminalTabView view(w.c, *tab);
        view.resize(800, 600);
        view.show();
        settle();
        auto *curtain = view.findChild<ConnectCurtain *>(QStringLiteral("connect-curtain"));
        w.stage(id, "Authenticating as root");
        ASSERT_TRUE(spinUntil([&] { return tab->pane().session().stage().startsWith("Authenticating"); }));
        settle();
        EXPECT_EQ(curtain->shown(), 3) << "the shown step equals the target";
        EXPECT_FALSE(curtain->ticking());
        w.fake->connect(id);
        ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }));
        settle();
        EXPECT_FALSE(curtain->isVisible()) << "no finishing wait and no fade";
        kit::Motion::setReduced(false);
    }
}

TEST(ConnectScreenActions, SignInFormOpensTheHostWithTheTypedLoginAndTelnetHidesCancel)
{
    FakeWorld w;
    auto host = sshHost(w.data, "db", 22, "");
    w.c.connect(host);
    app::TerminalTab *tab = w.c.tabs().back().get();
    EXPECT_EQ(tab->pane().session().stage(), QStringLiteral("Login needed"));
    auto view = std::make_unique<workspace::TerminalTabView>(w.c, *tab);
    view->resize(800, 600);
    view->show();
    settle();
    auto *screen = view->findChild<ConnectScreen *>();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->signInShown());
    EXPECT_TRUE(shown(screen, "connect-sign-in"));
    EXPECT_FALSE(shown(screen, "connect-steps")) << "no steps beside the form";
    view->findChild<ConnectCurtain *>(QStringLiteral("connect-curtain"))->endFadeNow();
    for (auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        settle();
        EXPECT_TRUE(view->grab().save(outputPath(
            QStringLiteral("connect-sign-in-%1.png").arg(brightness == kit::Brightness::dark ? "dark" : "light"))));
    }
    kit::applyAppearance(kit::Brightness::dark);
    QTest::keyClicks(child<kit::Field>(screen, "stage-user")->editor(), QStringLiteral("admin"));
    QTest::keyClicks(child<kit::Field>(screen, "stage-password")->editor(), QStringLiteral("s3cret"));
    const size_t before = w.fake->opened.size();
    child<QAbstractButton>(screen, "stage-connect")->click();
    settle();
    ASSERT_EQ(w.fake->opened.size(), before + 1);
    const wire::SshOpenOptions &opened = w.fake->opened.rbegin()->second.ssh;
    EXPECT_EQ(opened.hop.username, "admin");
    ASSERT_EQ(w.c.tabs().size(), 1u) << "the form's pane closed, a new tab opened";
    view.reset();

    // While the Telnet warning is open neither the log button nor Cancel shows; refusing it
    // leaves the failure "Could not connect to" the address.
    auto gate = std::make_shared<GateAsker>();
    w.c.setAsker(gate);
    auto telnet = sshHost(w.data, "router", 23, "");
    telnet->protocol = vault::HostProtocol::telnet;
    auto &prefs = appdata::DevicePrefs::shared();
    w.c.connect(telnet);
    app::TerminalTab *telnetTab = w.c.tabs().back().get();
    ASSERT_TRUE(telnetTab->pane().session().awaitingConfirmation());
    workspace::TerminalTabView telnetView(w.c, *telnetTab);
    telnetView.resize(800, 600);
    telnetView.show();
    settle();
    auto *telnetScreen = telnetView.findChild<ConnectScreen *>();
    ASSERT_TRUE(telnetScreen);
    EXPECT_FALSE(shown(telnetScreen, "connect-cancel"));
    EXPECT_FALSE(shown(telnetScreen, "connect-log-toggle"));
    EXPECT_FALSE(shown(telnetScreen, "connect-steps")) << "Telnet has no steps list";
    gate->answer = false;
    gate->release();
    ASSERT_TRUE(spinUntil([&] { return telnetTab->pane().session().state() == terminal::SessionState::closed; }));
    settle();
    EXPECT_EQ(textOf(telnetScreen, "connect-error-title"), QStringLiteral("Could not connect to router"));
    EXPECT_TRUE(shown(telnetScreen, "banner-close"));
    EXPECT_EQ(telnetTab->pane().session().error(), QStringLiteral("Not connected: Telnet was not confirmed."));

    // Trust is kept for the host at its address: the same host at a new address is asked again.
    const auto opens = [&] {
        gate->answer = true;
        const int asked = gate->telnetAsked;
        w.c.connect(telnet);
        gate->release();
        const uint64_t id = w.c.tabs().back()->pane().session().id();
        EXPECT_TRUE(spinUntil([&] { return w.fake->opened.count(id) > 0; }));
        return gate->telnetAsked > asked;
    };
    EXPECT_TRUE(opens()) << "asked the first time";
    EXPECT_FALSE(opens()) << "accepted for this host and address";
    telnet->address = QStringLiteral("router-new");
    EXPECT_TRUE(opens()) << "a changed address is asked again";
    for (const QString &address : {QStringLiteral("router"), QStringLiteral("router-new")})
        prefs.telnetAccepted.removeAll(appdata::DevicePrefs::telnetKey(telnet->id, address));
}

// --- Against a throw-away sshd through the real core ---

namespace {

void initCore()
{
    if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
}

// Refuses every host-key question, as a user who does not trust a changed key.
struct LiveWorld {
    vault::AppData data;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    app::AppController c{data};
    LiveWorld()
    {
        initCore();
        asker->answer = false;
        c.setAsker(asker);
        joinConnectScreens();
    }
    ~LiveWorld()
    {
        const auto tabs = c.tabs();
        for (const auto &tab : tabs) c.closeTab(tab.get());
        settle();
        // No store call of the history is left in flight when the controller goes.
        testing_support::awaitTask(c.connectionHistory().flushed(), 30000);
        workspace::paneConnectViews().provide(nullptr);
    }
};

uint16_t closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const uint16_t port = server.serverPort();
    server.close();
    return port;
}

} // namespace

TEST(ConnectScreenLive, EachStageShowsAndEachFailureIsExplained)
{
    qv::test::TestSshd sshd;
    sshd.start();
    LiveWorld w;
    struct Case {
        const char *what;
        std::function<std::shared_ptr<vault::Host>()> host;
        QString title;
        QString failedMark;
        const char *shot;
    };
    const QString address = QString::fromStdString(sshd.address());
    std::vector<Case> cases;
    cases.push_back({"a refused port", [&] { return sshHost(w.data, address, closedPort(), "root"); }, QString(),
                     QStringLiteral("connect-step-failed-connect"), "refused"});
    cases.push_back({"an unknown name",
                     [&] { return sshHost(w.data, QStringLiteral("no-such-host.invalid"), 22, "root"); },
                     QStringLiteral("no-such-host.invalid was not found"), QStringLiteral("connect-step-failed-find"),
                     "not-found"});
    cases.push_back({"a changed host key",
                     [&] {
                         auto known = std::make_shared<vault::KnownHost>();
                         known->host = address;
                         known->port = sshd.port();
                         known->algorithm = QStringLiteral("ssh-ed25519");
                         known->openssh = QStringLiteral(
                             "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIDus9UZO9Eyu7/lLASmIt9t8Im9Btd5GRqx2LmJsW2it");
                         w.data.knownHosts.push_back(known);
                         return sshHost(w.data, address, sshd.port(), QString::fromStdString(sshd.userName()));
                     },
                     QStringLiteral("The server's key was not accepted"), QStringLiteral("connect-step-failed-verify"),
                     "host-key"});
    if (const auto &user = sshd.passwordUser()) {
        cases.push_back({"a wrong password",
                         [&] {
                             w.data.knownHosts.clear();
                             w.asker->answer = true;
                             return sshHost(w.data, address, sshd.port(), QString::fromStdString(user->name),
                                            QStringLiteral("not-the-password"));
                         },
                         QStringLiteral("The server did not accept the password"),
                         QStringLiteral("connect-step-failed-login"), "wrong-password"});
    }
    for (Case &k : cases) {
        SCOPED_TRACE(k.what);
        auto host = k.host();
        const int port = w.data.effectivePort(*host);
        if (k.title.isEmpty())
            k.title = QStringLiteral("The server refused the connection on port ") + QString::number(port);
        w.c.connect(host);
        app::TerminalTab *tab = w.c.tabs().back().get();
        workspace::TerminalTabView view(w.c, *tab);
        view.resize(760, 620);
        view.show();
        auto *curtain = view.findChild<ConnectCurtain *>(QStringLiteral("connect-curtain"));
        ASSERT_TRUE(curtain);
        auto *screen = curtain->findChild<ConnectScreen *>();
        ASSERT_TRUE(screen);
        // Every stage the session reports shows as the steps list's current step.
        QStringList seen;
        QObject::connect(&tab->pane().session(), &terminal::TerminalSession::changed, screen, [&] {
            const QString stage = tab->pane().session().stage();
            if (!stage.isEmpty() && (seen.isEmpty() || seen.back() != stage)) seen << stage;
        });
        ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::closed; }, 30000));
        settle();
        EXPECT_FALSE(seen.isEmpty());
        EXPECT_TRUE(curtain->isVisible());
        EXPECT_EQ(screen->objectName(), QStringLiteral("connect-failed"));
        EXPECT_EQ(textOf(screen, "connect-error-title"), k.title)
            << tab->pane().session().error().value_or(QString()).toStdString();
        EXPECT_TRUE(screen->steps()->markKeys().contains(k.failedMark))
            << screen->steps()->markKeys().join(',').toStdString();
        EXPECT_TRUE(shown(screen, "banner-reconnect"));
        EXPECT_TRUE(shown(screen, "banner-edit"));
        EXPECT_TRUE(screen->helpAddress().contains(QStringLiteral("/docs/troubleshooting/")));
        curtain->endFadeNow();
        if (kit::Toast::current()) kit::Toast::current()->hide();
        for (auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
            kit::T::usePalette(brightness);
            kit::applyAppearance(brightness);
            screen->refresh();
            view.update();
            settle();
            const QString name = QStringLiteral("connect-failed-%1-%2.png")
                                     .arg(QLatin1String(k.shot),
                                          brightness == kit::Brightness::dark ? QLatin1String("dark")
                                                                              : QLatin1String("light"));
            EXPECT_TRUE(view.grab().save(outputPath(name)));
        }
        QUrl opened;
        helpOpener() = [&opened](const QUrl &url) { opened = url; };
        child<QAbstractButton>(screen, "connect-help")->click();
        EXPECT_EQ(opened.toString(), screen->helpAddress());
        child<QAbstractButton>(screen, "connect-details")->click();
        settle();
        auto *log = child<QPlainTextEdit>(screen, "connect-log-text");
        ASSERT_TRUE(log && log->isVisibleTo(screen));
        for (const QString &stage : seen) EXPECT_TRUE(log->toPlainText().contains(stage)) << stage.toStdString();
        child<QAbstractButton>(screen, "connect-log-copy")->click();
        EXPECT_EQ(QApplication::clipboard()->text(), connectLogText(tab->pane().session()));
        child<QAbstractButton>(screen, "connect-details")->click();
        settle();
        kit::applyAppearance(kit::Brightness::dark);
        w.c.closeTab(tab);
        settle();
    }
    helpOpener() = nullptr;
}

// --- ssh:// links ---

TEST(SshLinks, OnlyPlainServerAddressesAreRead)
{
    struct Case {
        const char *text;
        std::optional<SshLink> link;
        const char *display;
        const char *url;
    } cases[] = {
        {"ssh://host", SshLink{"host", "", std::nullopt}, "host", "ssh://host"},
        {"  ssh://me@host:22  ", SshLink{"host", "me", 22}, "me@host", "ssh://me@host:22"},
        {"ssh://me;fingerprint=abc@host", SshLink{"host", "me", std::nullopt}, "me@host", "ssh://me@host"},
        {"ssh://[::1]:2222", SshLink{"::1", "", 2222}, "[::1]:2222", "ssh://[::1]:2222"},
        {"ssh://host/", SshLink{"host", "", std::nullopt}, "host", "ssh://host"},
        {"quorvane://connect/me@host", SshLink{"host", "me", std::nullopt}, "me@host", "ssh://me@host"},
        {"ssh://me:secret@host", std::nullopt, "", ""},
        {"ssh://me;x=a:b@host", std::nullopt, "", ""},
        {"ssh://host:", std::nullopt, "", ""},
        {"ssh://host:0", std::nullopt, "", ""},
        {"ssh://host:65536", std::nullopt, "", ""},
        {"ssh://host/etc/passwd", std::nullopt, "", ""},
        {"ssh://host?command=rm", std::nullopt, "", ""},
        {"ssh://host#x", std::nullopt, "", ""},
        {"ssh://bad_name", std::nullopt, "", ""},
        {"ssh://-oProxyCommand=x", std::nullopt, "", ""},
        {"ssh://me%20you@host", std::nullopt, "", ""},
        {"ssh://me%09@host", std::nullopt, "", ""},
        {"ssh://me%E2%80%AE@host", std::nullopt, "", ""},
        {"http://host", std::nullopt, "", ""},
        {"quorvane://connect", std::nullopt, "", ""},
        {"not a link", std::nullopt, "", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        const auto link = SshLink::parse(QString::fromUtf8(k.text));
        ASSERT_EQ(link.has_value(), k.link.has_value());
        if (!link) continue;
        EXPECT_EQ(*link, *k.link);
        EXPECT_EQ(link->display(), QString::fromUtf8(k.display));
        EXPECT_EQ(link->url(), QString::fromUtf8(k.url));
    }
}

TEST(SshLinks, SavedHostsMatchAndSavingAddsOneHostAndOneHiddenLogin)
{
    FakeWorld w;
    auto other = sshHost(w.data, "db", 2222, "root");
    auto first = sshHost(w.data, "DB", 22, "admin");
    auto second = sshHost(w.data, "db", 22, "root");
    const auto userOf = [&](const vault::Host &h) -> std::optional<QString> {
        return w.data.effectiveIdentity(h)->username;
    };
    const auto portOf = [&](const vault::Host &h) { return w.data.effectivePort(h); };
    EXPECT_EQ(SshLink::parse("ssh://db")->savedIn(w.data.hosts, userOf, portOf), first) << "any login, any case";
    EXPECT_EQ(SshLink::parse("ssh://root@db:22")->savedIn(w.data.hosts, userOf, portOf), second);
    EXPECT_EQ(SshLink::parse("ssh://db:2222")->savedIn(w.data.hosts, userOf, portOf), other);
    EXPECT_EQ(SshLink::parse("ssh://nobody@db")->savedIn(w.data.hosts, userOf, portOf), nullptr);

    const size_t hosts = w.data.hosts.size(), identities = w.data.identities.size();
    connectFromLink(w.c, *SshLink::parse("ssh://me@new.example:2200"), SshLinkChoice::save, nullptr);
    ASSERT_EQ(w.data.hosts.size(), hosts + 1);
    ASSERT_EQ(w.data.identities.size(), identities + 1);
    EXPECT_FALSE(w.data.identities.back()->isVisible);
    EXPECT_EQ(w.data.identities.back()->username, QStringLiteral("me"));
    EXPECT_EQ(w.data.hosts.back()->address, QStringLiteral("new.example"));
    EXPECT_EQ(w.data.effectivePort(*w.data.hosts.back()), 2200);
    EXPECT_EQ(w.fake->opened.rbegin()->second.ssh.hop.username, "me");
}

TEST(SshLinks, TheDialogAsksBeforeAnythingConnectsAndBadLinksOnlySaySo)
{
    FakeWorld w;
    QWidget window;
    window.resize(800, 600);
    window.show();
    const auto card = [&]() -> QWidget * {
        const auto *host = kit::ModalHost::of(&window);
        return host && host->top() ? host->top()->layer()->card() : nullptr;
    };
    bool done = false;
    [](QWidget *window, app::AppController &c, bool &done) -> QCoro::Task<void> {
        co_await openSshLink(window, c, QStringLiteral("ssh://me@link.example:2201"));
        done = true;
    }(&window, w.c, done);
    settle();
    ASSERT_TRUE(card());
    EXPECT_TRUE(w.fake->opened.empty()) << "nothing is sent before the choice";
    EXPECT_EQ(card()->findChild<kit::KitLabel *>(QStringLiteral("dialog-title"))->text(),
              QStringLiteral("Open me@link.example:2201?"));
    for (auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        settle();
        EXPECT_TRUE(window.grab().save(
            outputPath(QStringLiteral("ssh-link-%1.png").arg(brightness == kit::Brightness::dark ? "dark" : "light"))));
    }
    kit::applyAppearance(kit::Brightness::dark);
    QTest::mouseClick(card()->findChild<QWidget *>(QStringLiteral("ssh-link-once")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    ASSERT_EQ(w.fake->opened.size(), 1u);
    EXPECT_EQ(w.fake->opened.begin()->second.ssh.hop.username, "me");
    EXPECT_EQ(w.fake->opened.begin()->second.ssh.hop.port, 2201);
    EXPECT_TRUE(w.data.hosts.empty()) << "connect once saves nothing";

    done = false;
    [](QWidget *window, app::AppController &c, bool &done) -> QCoro::Task<void> {
        co_await openSshLink(window, c, QStringLiteral("ssh://me:pw@link.example"));
        done = true;
    }(&window, w.c, done);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(card());
    ASSERT_TRUE(kit::Toast::current());
    EXPECT_EQ(kit::Toast::current()->text(), QStringLiteral("This link is not a server address."));
    EXPECT_EQ(w.fake->opened.size(), 1u);
}

TEST(SshLinks, LinksFromTheHostOpenTheDialogAndOthersAreLeftAlone)
{
    FakeWorld w;
    QWidget window;
    window.resize(800, 600);
    window.show();
    channels::BinaryMessenger hostEnd, appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    listenForSshLinks(&appEnd, w.c, &window);
    std::vector<QVariant> answers;
    const auto send = [&](const QString &link) {
        [](channels::BinaryMessenger *m, QString link, std::vector<QVariant> &out) -> QCoro::Task<void> {
            out.push_back(co_await channels::MethodChannel(m, QStringLiteral("quorvane/links"))
                              .invokeMethod(QStringLiteral("link"), link));
        }(&hostEnd, link, answers);
    };
    send(QStringLiteral("https://quorvane.com/share/abc"));
    ASSERT_TRUE(spinUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], QVariant(true)) << "taken, and dropped without a message";
    settle();
    EXPECT_FALSE(kit::ModalHost::of(&window) && kit::ModalHost::of(&window)->top()) << "no dialog for it";
    send(QStringLiteral("quorvane://connect/ops@db.example"));
    ASSERT_TRUE(spinUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1], QVariant(true));
    settle();
    const auto *modal = kit::ModalHost::of(&window);
    ASSERT_TRUE(modal && modal->top());
    EXPECT_EQ(modal->top()->layer()->card()->findChild<kit::KitLabel *>(QStringLiteral("dialog-title"))->text(),
              QStringLiteral("Open ops@db.example?"));
    EXPECT_TRUE(w.fake->opened.empty());
    modal->top()->dismiss();
    settle();
}

TEST(SshLinks, TheDefaultHandlerRowReadsAndMakesTheDefault)
{
    channels::BinaryMessenger messenger;
    bool isDefault = false;
    int made = 0;
    channels::MethodChannel(&messenger, QStringLiteral("quorvane/links"))
        .setMethodCallHandler([&](const channels::MethodCall &call, channels::MethodResult result) {
            if (call.method == QLatin1String("sshDefault")) return result.success(isDefault);
            if (call.method == QLatin1String("makeSshDefault")) {
                ++made;
                isDefault = true;
                return result.success(QVariant());
            }
            result.notImplemented();
        });
    SshDefaultSetting row(&messenger, QStringLiteral("es"));
    row.show();
    ASSERT_TRUE(spinUntil([&] { return row.read(); }));
    EXPECT_EQ(row.isDefault(), false);
    auto *use = row.findChild<QAbstractButton *>(QStringLiteral("ssh-default-use"));
    ASSERT_TRUE(use && use->isVisible());
    use->click();
    ASSERT_TRUE(spinUntil([&] { return row.isDefault() == true && !row.busy(); }));
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(use->isVisible());
    EXPECT_TRUE(row.findChild<QWidget *>(QStringLiteral("ssh-default-value"))->isVisible());

    channels::BinaryMessenger bare; // a host without the channel: unknown, no button
    SshDefaultSetting unknown(&bare, QStringLiteral("en"));
    unknown.show();
    ASSERT_TRUE(spinUntil([&] { return unknown.read(); }));
    EXPECT_FALSE(unknown.isDefault().has_value());
    EXPECT_FALSE(unknown.findChild<QWidget *>(QStringLiteral("ssh-default-use"))->isVisible());
}

// --- Protocol prompts and server banners ---

TEST(ProtocolPrompts, KeyUseAndTelnetQuestionsAndTheNoticeShowCleanTexts)
{
    QWidget window;
    window.resize(900, 640);
    window.show();
    const auto card = [&]() -> QWidget * {
        const auto *host = kit::ModalHost::of(&window);
        return host && host->top() ? host->top()->layer()->card() : nullptr;
    };
    std::optional<bool> allowed;
    [](QWidget *w, std::optional<bool> &out) -> QCoro::Task<void> {
        out = co_await askAgentUse(w, QStringLiteral("fr"), QStringLiteral("git\x1b[2J signature"),
                                   QStringLiteral("Deploy\u202e key"), QStringLiteral("build\x07-server"));
    }(&window, allowed);
    settle();
    ASSERT_TRUE(card());
    QStringList texts;
    for (auto *label : card()->findChildren<QLabel *>()) texts << label->text();
    EXPECT_TRUE(texts.join('|').contains(QStringLiteral("build-server demande à signer avec votre clé Deploy key.")))
        << texts.join('|').toStdString();
    EXPECT_EQ(card()->findChild<QLabel *>(QStringLiteral("agent-detail"))->text(), QStringLiteral("git signature"));
    QTest::mouseClick(card()->findChild<QWidget *>(QStringLiteral("agent-deny")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return allowed.has_value(); }));
    EXPECT_FALSE(*allowed);

    std::optional<bool> telnet;
    [](QWidget *w, std::optional<bool> &out) -> QCoro::Task<void> {
        out = co_await askTelnetWarning(w, QStringLiteral("en"), QStringLiteral("router"));
    }(&window, telnet);
    settle();
    ASSERT_TRUE(card());
    EXPECT_EQ(card()->findChild<kit::KitLabel *>(QStringLiteral("dialog-title"))->text(),
              QStringLiteral("Connect without encryption?"));
    for (auto brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::applyAppearance(brightness);
        settle();
        EXPECT_TRUE(window.grab().save(outputPath(
            QStringLiteral("telnet-warning-%1.png").arg(brightness == kit::Brightness::dark ? "dark" : "light"))));
    }
    kit::applyAppearance(kit::Brightness::dark);
    QTest::mouseClick(card()->findChild<QWidget *>(QStringLiteral("telnet-accept")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return telnet.has_value(); }));
    EXPECT_TRUE(*telnet);

    // Two notices: only the second shows.
    showAgentNotice(&window, QStringLiteral("a signed with your key k"));
    QPointer<QWidget> first = currentAgentNotice();
    showAgentNotice(&window, QStringLiteral("b\x1b[31m signed with your key k"));
    settle();
    EXPECT_TRUE(!first || first->isHidden());
    ASSERT_TRUE(currentAgentNotice());
    EXPECT_EQ(currentAgentNotice()->findChild<QLabel *>()->text(), QStringLiteral("b signed with your key k"));
    EXPECT_EQ(currentAgentNotice()->geometry().top(), 62);
    EXPECT_EQ(currentAgentNotice()->geometry().right(), window.width() - 16 - 1);
}

// The banner tests' world: a temporary app-support folder and the saved host "Prod DB".
struct BannerWorld {
    QTemporaryDir support;
    bool supportSet = qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    FakeWorld w;
    std::shared_ptr<vault::Host> host = [this] {
        auto made = sshHost(w.data, "db", 22, "root");
        made->label = QStringLiteral("Prod DB");
        return made;
    }();
    ~BannerWorld() { qunsetenv("QUORVANE_APP_SUPPORT"); }
};

TEST(ServerBanners, TheMessageShowsCleanAndCanBeHiddenPerServer)
{
    BannerWorld b;
    FakeWorld &w = b.w;
    const auto &host = b.host;
    w.c.connect(host);
    w.c.connect(host);
    std::vector<std::unique_ptr<workspace::TerminalTabView>> views;
    std::vector<ServerBannerBar *> bars;
    for (const auto &tab : w.c.tabs()) {
        const uint64_t id = tab->pane().session().id();
        w.fake->connect(id);
        w.fake->streams.at(id).push(wire::TerminalEventBanner{"db", "Authorised\x1b[1m use\xe2\x80\xae only\x07"});
        views.push_back(std::make_unique<workspace::TerminalTabView>(w.c, *tab));
        views.back()->resize(700, 400);
        views.back()->show();
    }
    ASSERT_TRUE(spinUntil([&] {
        for (const auto &tab : w.c.tabs())
            if (!tab->pane().session().banner()) return false;
        return true;
    }));
    settle();
    for (const auto &view : views) {
        bars.push_back(view->findChild<ServerBannerBar *>(QStringLiteral("server-banner")));
        ASSERT_TRUE(bars.back() && bars.back()->isVisible());
    }
    EXPECT_EQ(bars[0]->text(), QStringLiteral("Authorised use only"));
    EXPECT_EQ(textOf(bars[0], "server-banner-title"), QStringLiteral("Message from Prod DB"));
    EXPECT_TRUE(
        views[0]
            ->findChild<QWidget *>(QStringLiteral("pane-") + QString::number(w.c.tabs()[0]->pane().session().id()))
            ->geometry()
            .top() >= bars[0]->height());
    EXPECT_TRUE(bars[0]->grab().save(outputPath(QStringLiteral("server-banner-dark.png"))));
    child<QAbstractButton>(bars[0], "server-banner-hide")->click();
    settle();
    EXPECT_FALSE(bars[0]->isVisible());
    EXPECT_FALSE(bars[1]->isVisible()) << "hidden for this server in every pane";
    ASSERT_TRUE(kit::Toast::current());
    EXPECT_EQ(kit::Toast::current()->text(),
              QStringLiteral("Messages before login from Prod DB are hidden on this device."));
    auto *again = kit::Toast::current()->findChild<QAbstractButton *>(QStringLiteral("server-banner-show-again"));
    ASSERT_TRUE(again);
    again->click();
    ASSERT_TRUE(spinUntil([&] { return bars[1]->isVisible(); }));
    EXPECT_FALSE(appdata::BannerPrefs::shared().hiddenFor(host->id));
    child<QAbstractButton>(bars[1], "server-banner-close")->click();
    settle();
    EXPECT_FALSE(bars[1]->isVisible()) << "closed for this session";
    EXPECT_TRUE(bars[0]->isVisible());
    views.clear();
}

// The phone's banner: the same message and title on the accent's tint, "Don't show for this
// server" with a toast that takes it back, the close button for this session; a pane without a
// host offers no hiding, and a long message scrolls within 150.
TEST(ServerBanners, ThePhoneBannerShowsHidesAndCloses)
{
    BannerWorld b;
    FakeWorld &w = b.w;
    const auto &host = b.host;
    w.c.connect(host);
    const auto &tab = w.c.tabs().front();
    const uint64_t id = tab->pane().session().id();
    w.fake->connect(id);
    w.fake->streams.at(id).push(wire::TerminalEventBanner{"db", "Authorised\x1b[1m use\xe2\x80\xae only\x07"});
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().banner().has_value(); }));
    QWidget window;
    window.resize(390, 700);
    auto *banner = new mobile::connections::MobileServerBanner(tab->pane().session(), host, QStringLiteral("en"),
                                                               Qt::white, Qt::gray, Qt::blue, &window);
    window.show();
    settle();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_GT(banner->heightAt(390), 0);
    EXPECT_EQ(banner->title(), QStringLiteral("Message from Prod DB"));
    EXPECT_EQ(banner->text(), QStringLiteral("Authorised use only"));
    child<QAbstractButton>(banner, "server-banner-hide")->click();
    settle();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(banner->heightAt(390), 0);
    EXPECT_TRUE(appdata::BannerPrefs::shared().hiddenFor(host->id));
    mobile::PhoneToast *toast = mobile::PhoneToast::current(&window);
    ASSERT_TRUE(toast && toast->actionButton());
    EXPECT_EQ(toast->request().text, QStringLiteral("Messages before login from Prod DB are hidden on this device."));
    EXPECT_EQ(toast->request().actionLabel, QStringLiteral("Show again"));
    toast->actionButton()->click();
    ASSERT_TRUE(spinUntil([&] { return banner->isVisible(); }));
    EXPECT_FALSE(appdata::BannerPrefs::shared().hiddenFor(host->id));
    child<QAbstractButton>(banner, "server-banner-close")->click();
    settle();
    EXPECT_FALSE(banner->isVisible()) << "closed for this session";

    // Without a host: no hiding; a long message stops at 150 and scrolls.
    w.c.openLocal();
    const auto &local = w.c.tabs().back();
    const uint64_t localId = local->pane().session().id();
    w.fake->connect(localId);
    w.fake->streams.at(localId).push(wire::TerminalEventBanner{"", std::string(40 * 80, 'y')});
    ASSERT_TRUE(spinUntil([&] { return local->pane().session().banner().has_value(); }));
    auto *plain = new mobile::connections::MobileServerBanner(local->pane().session(), nullptr, QStringLiteral("en"),
                                                              Qt::white, Qt::gray, Qt::blue, &window);
    plain->show();
    settle();
    EXPECT_FALSE(plain->findChild<QAbstractButton *>(QStringLiteral("server-banner-hide")));
    plain->heightAt(390);
    EXPECT_EQ(child<QPlainTextEdit>(plain, "server-banner-text")->height(), 150);
}

// A long line wraps inside the box instead of scrolling in a box one line high; a long message
// stops at the box's most and scrolls.
TEST(ServerBanners, TheBoxTakesTheWrappedLinesUpToItsMost)
{
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    FakeWorld w;
    w.c.connect(sshHost(w.data, "db", 22, "root"));
    const auto &tab = w.c.tabs().front();
    const uint64_t id = tab->pane().session().id();
    w.fake->connect(id);
    const std::string line(300, 'x');
    w.fake->streams.at(id).push(wire::TerminalEventBanner{"db", "Authorised use only. " + line});
    workspace::TerminalTabView view(w.c, *tab);
    view.resize(700, 400);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().banner().has_value(); }));
    settle();
    auto *bar = view.findChild<ServerBannerBar *>(QStringLiteral("server-banner"));
    ASSERT_TRUE(bar && bar->isVisible());
    auto *text = child<QPlainTextEdit>(bar, "server-banner-text");
    EXPECT_GT(text->height(), 2 * text->fontMetrics().lineSpacing());
    EXPECT_LE(text->height(), 132);
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0) << "the wrapped line scrolls in its box";

    w.fake->streams.at(id).push(wire::TerminalEventBanner{"db", std::string(40 * 80, 'y')});
    ASSERT_TRUE(spinUntil([&] { return text->toPlainText().startsWith(QLatin1Char('y')); }));
    settle();
    EXPECT_EQ(text->height(), 132);
    EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
    qunsetenv("QUORVANE_APP_SUPPORT");
}

// --- The connection history ---

namespace {

// Records in memory, as the core's store keeps them.
class MemoryStore final : public appdata::ConnectionStore {
public:
    std::vector<wire::ConnectionRecord> records;
    int opened = 0;
    bool failOpen = false;
    QCoro::Task<void> open() override
    {
        ++opened;
        if (failOpen) throw std::runtime_error("no store");
        co_return;
    }
    QCoro::Task<std::vector<wire::ConnectionRecord>> list() override { co_return records; }
    QCoro::Task<void> put(wire::ConnectionRecord record) override
    {
        for (auto &r : records)
            if (r.id == record.id) {
                r = record;
                co_return;
            }
        records.push_back(record);
    }
    QCoro::Task<void> clear() override
    {
        records.clear();
        co_return;
    }
};

} // namespace

TEST(ConnectionHistory, OutcomesOfErrorTexts)
{
    using appdata::ConnectionOutcome;
    struct Case {
        std::optional<QString> error;
        ConnectionOutcome outcome;
    } cases[] = {
        {std::nullopt, ConnectionOutcome::cancelled},
        {QString(), ConnectionOutcome::cancelled},
        {"Host key and Authentication failed", ConnectionOutcome::hostKey},
        {"The server's identity was not accepted", ConnectionOutcome::hostKey},
        {"The server's identity was not accepted: the server key of 127.0.0.1 changed and the new key was refused",
         ConnectionOutcome::hostKey},
        {"The server's identity was not accepted: the server key of 127.0.0.1 was refused",
         ConnectionOutcome::keyRefused},
        {"AUTHENTICATION FAILED", ConnectionOutcome::authFailed},
        {"Timed out; connection refused", ConnectionOutcome::timeout},
        {"Connection refused", ConnectionOutcome::unreachable},
        {"Name or service not known", ConnectionOutcome::unreachable},
        {"something odd", ConnectionOutcome::other},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.error.value_or("(none)").toStdString());
        EXPECT_EQ(appdata::outcomeOfError(k.error), k.outcome);
    }
    appdata::ConnectionEntry entry;
    entry.outcome = ConnectionOutcome::authFailed;
    EXPECT_EQ(ConnectTexts("it").t(*entry.resultKey()), QStringLiteral("Non riuscita, password o chiave errata"));
    entry.outcome = ConnectionOutcome::keyRefused;
    EXPECT_TRUE(entry.failed());
    EXPECT_EQ(ConnectTexts("en").t(*entry.resultKey()), QStringLiteral("Failed, server key not accepted"))
        << "a key never trusted is not told as a changed one";
    entry.interrupted = true;
    EXPECT_FALSE(entry.resultKey()) << "an interrupted entry shows no result";
}

TEST(ConnectionHistory, TracksEndOnceTrimKeepsLiveEntriesAndReadBackOpenIsInterrupted)
{
    auto store = std::make_shared<MemoryStore>();
    {
        appdata::ConnectionHistory history(store);
        auto track = history.begin(appdata::ConnectionKind::ssh, QStringLiteral("h1"), QStringLiteral("db"));
        ASSERT_TRUE(track);
        track->end(QStringLiteral("Connection refused"));
        track->end();
        EXPECT_EQ(history.entries().front().outcome, appdata::ConnectionOutcome::unreachable) << "the first end counts";
        auto up = history.begin(appdata::ConnectionKind::mosh, QStringLiteral("h2"), QStringLiteral("web"));
        up->connected();
        up->recorded();
        up->end(QStringLiteral("the connection was lost"));
        EXPECT_EQ(history.entries().front().outcome, appdata::ConnectionOutcome::success);
        EXPECT_TRUE(history.entries().front().recorded);
        auto open = history.begin(appdata::ConnectionKind::telnet, QStringLiteral("u@r:23"), QStringLiteral("r"));
        EXPECT_TRUE(history.entries().front().isQuick());
        testing_support::awaitTask(history.flushed());
        EXPECT_EQ(store->records.size(), 3u);
        EXPECT_EQ(store->opened, 1) << "prepared once";
    }
    // The app ended while the Telnet connection ran: it reads back interrupted.
    appdata::ConnectionHistory again(store);
    testing_support::awaitTask(again.prepare());
    ASSERT_EQ(again.entries().size(), 3u);
    EXPECT_TRUE(again.entries().front().interrupted);
    EXPECT_FALSE(again.entries()[1].interrupted);

    // 205 entries, 3 of them live: the 5 oldest finished ones go from memory.
    appdata::ConnectionHistory big(std::make_shared<MemoryStore>());
    std::vector<std::shared_ptr<appdata::ConnectionTrack>> live;
    for (int i = 0; i < 205; ++i) {
        auto t = big.begin(appdata::ConnectionKind::ssh, QString::number(i), QString::number(i));
        if (i < 3) live.push_back(t);
        else t->end(QStringLiteral("x"));
    }
    ASSERT_EQ(big.entries().size(), 200u);
    EXPECT_EQ(big.active().size(), 3u);
    QStringList labels;
    for (const auto &e : big.entries()) labels << e.label;
    for (const char *gone : {"3", "4", "5", "6", "7"}) EXPECT_FALSE(labels.contains(gone)) << gone;
    EXPECT_TRUE(labels.contains("0") && labels.contains("8"));

    big.forget();
    EXPECT_FALSE(big.begin(appdata::ConnectionKind::ssh, "x", "x")) << "closed after forget";
    EXPECT_TRUE(big.entries().empty());
}

TEST(ConnectionHistory, TheControllerFollowsSessionsAndAutomaticRetriesLeaveNoFailedEntry)
{
    FakeWorld w;
    auto host = sshHost(w.data, "db", 22, "root");
    w.c.connect(host);
    app::TerminalTab *tab = w.c.tabs().back().get();
    auto entries = w.c.connectionHistory().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].hostKey, host->id);
    EXPECT_TRUE(w.c.connectionHistory().isActive(entries[0]));
    w.fake->connect(tab->pane().session().id());
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }));
    w.fake->closeWith(tab->pane().session().id(), std::string("the connection was lost"));
    ASSERT_TRUE(spinUntil([&] { return w.c.connectionHistory().entries().front().durationMs.has_value(); }));
    EXPECT_EQ(w.c.connectionHistory().entries().front().outcome, appdata::ConnectionOutcome::success);

    // A quick connection is logged by its typed target; a session disposed while connecting is
    // cancelled.
    auto quick = sshHost(w.data, "10.0.0.9", 2222, "ops", std::nullopt, false);
    w.c.connect(quick);
    EXPECT_EQ(w.c.connectionHistory().entries().front().hostKey, QStringLiteral("ops@10.0.0.9:2222"));
    w.c.closeTab(w.c.tabs().back().get());
    settle();
    EXPECT_EQ(w.c.connectionHistory().entries().front().outcome, appdata::ConnectionOutcome::cancelled);

    // Only-when-connected: a failed attempt leaves nothing, a connected one begins then.
    auto fake = std::make_shared<FakeCore>();
    terminal::TerminalSession attempt(QStringLiteral("db"), {}, terminal::TerminalTheme::defaultTheme(), fake);
    const size_t before = w.c.connectionHistory().entries().size();
    EXPECT_FALSE(app::trackSession(w.c.connectionHistory(), attempt, appdata::ConnectionKind::ssh, true, "k", "l"));
    attempt.openLocal();
    fake->closeWith(attempt.id(), std::string("Connection refused"));
    ASSERT_TRUE(spinUntil([&] { return attempt.state() == terminal::SessionState::closed; }));
    EXPECT_EQ(w.c.connectionHistory().entries().size(), before);
}

TEST(ConnectionHistory, ThroughTheRealCoreTheLogIsSealedAndReadBack)
{
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    initCore();
    {
        appdata::ConnectionHistory history;
        auto track = history.begin(appdata::ConnectionKind::ssh, QStringLiteral("host-1"), QStringLiteral("db"));
        track->end(QStringLiteral("Authentication failed"));
        testing_support::awaitTask(history.flushed());
        testing_support::awaitTask(history.close());
    }
    appdata::ConnectionHistory history;
    testing_support::awaitTask(history.prepare());
    ASSERT_EQ(history.entries().size(), 1u);
    EXPECT_EQ(history.entries()[0].outcome, appdata::ConnectionOutcome::authFailed);
    EXPECT_EQ(history.entries()[0].label, QStringLiteral("db"));
    EXPECT_TRUE(QFileInfo::exists(support.path() + QStringLiteral("/history/connections.db")));
    testing_support::awaitTask(history.clear());
    appdata::ConnectionHistory cleared;
    testing_support::awaitTask(cleared.prepare());
    EXPECT_TRUE(cleared.entries().empty());
    qunsetenv("QUORVANE_APP_SUPPORT");
}
