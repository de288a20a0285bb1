// The controller over the real core library: reconnection against a throw-away sshd (the
// server's side dropped, a password that stopped working), the tab snapshot through a real
// vault, and the session views offscreen with screenshots in the build tree, dark and light.
#include "SessionFakes.h"

#include "app/kit/Dialogs.h"
#include "app/kit/Field.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDialogs.h"
#include "app/sessions/SessionOpeners.h"
#include "app/sessions/TabRestore.h"
#include "app/sessions/TileView.h"
#include "app/sessions/TmuxTabs.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sessions/service/TmuxService.h"
#include "app/sessions/views/ActiveSessionsDialog.h"
#include "app/sessions/views/HistoryImportDialog.h"
#include "data/DevicePrefs.h"
#include "data/connections/ConnectionHistory.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "data/vault/VaultRef.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/TeamVault.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/sshd/TestSshd.h"
#include "tests/support/sshd/TmuxServerGuard.h"
#include "tests/zelvik/transport/LineFixtures.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

using namespace app;
using testing_support::spinUntil;

namespace {

QString sessionsLiveOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void sessionsLiveInitCore()
{
    if (!core::Zelvik::instance().isInitialised()) testing_support::awaitTask(core::Zelvik::instance().init());
}

// A controller over the real core with a clock moved by hand and dialogs that say yes.
struct LiveWorld {
    vault::AppData data;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    AppController c{data};

    LiveWorld()
    {
        sessionsLiveInitCore();
        c.setClock(clock);
        c.setAsker(asker);
        appdata::DevicePrefs::shared().autoReconnect = true;
    }
    ~LiveWorld()
    {
        const auto tabs = c.tabs();
        for (const auto &tab : tabs) c.closeTab(tab.get());
        QCoreApplication::processEvents();
    }
    std::shared_ptr<vault::Host> host(const qv::test::TestSshd &sshd, const QString &user,
                                      std::optional<QString> password, bool withKey)
    {
        auto identity = std::make_shared<vault::Identity>();
        identity->username = user;
        identity->password = std::move(password);
        if (withKey) {
            auto key = std::make_shared<vault::SshKey>();
            key->label = QStringLiteral("test key");
            key->privateKey = QString::fromStdString(sshd.userPrivateKey());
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
};

bool sessionsLiveConnected(const TerminalPane &pane)
{
    return pane.session().state() == terminal::SessionState::connected;
}

} // namespace

TEST(SessionsLive, ReconnectsAfterTheServerSideDropsByTheDelayTable)
{
    qv::test::TestSshd sshd;
    sshd.start();
    LiveWorld w;
    w.c.connect(w.host(sshd, QString::fromStdString(sshd.userName()), std::nullopt, true));
    TerminalTab *tab = w.c.tabs().front().get();
    ASSERT_TRUE(spinUntil(
        [&] {
            return sessionsLiveConnected(tab->pane()) ||
                tab->pane().session().state() == terminal::SessionState::closed;
        },
        20000));
    ASSERT_TRUE(sessionsLiveConnected(tab->pane())) << tab->pane().session().error().value_or(QString()).toStdString();
    ASSERT_EQ(w.data.knownHosts.size(), 1u) << "the accepted key is kept";
    TerminalPane *first = &tab->pane();

    sshd.killSessions();
    ASSERT_TRUE(spinUntil([&] { return first->reconnection != nullptr; }, 20000))
        << first->session().error().value_or(QStringLiteral("(open)")).toStdString();
    EXPECT_EQ(first->session().error(), QStringLiteral("the connection was lost"));
    EXPECT_EQ(w.clock->nextIn(), 1000) << "the first wait of the table";
    EXPECT_EQ(first->reconnection->secondsLeft(w.clock->nowMs() + 1), 1);

    w.clock->advance(1000);
    ASSERT_TRUE(first->reconnection && first->reconnection->attempting);
    ASSERT_TRUE(spinUntil([&] { return &tab->pane() != first; }, 20000)) << "the attempt connected in the background";
    EXPECT_TRUE(tab->pane().reconnected);
    EXPECT_TRUE(sessionsLiveConnected(tab->pane()));
    EXPECT_FALSE(tab->pane().reconnection);
    EXPECT_EQ(w.asker->keyQuestions.size(), 1u) << "the known key is accepted without a question";
}

TEST(SessionsLive, APasswordThatStoppedWorkingIsNotTriedAgain)
{
    qv::test::TestSshd sshd;
    sshd.start();
    if (!sshd.passwordUser()) GTEST_SKIP() << sshd.passwordSkipReason();
    LiveWorld w;
    const auto account = *sshd.passwordUser();
    auto host = w.host(sshd, QString::fromStdString(account.name), QString::fromStdString(account.password), false);
    w.c.connect(host);
    TerminalTab *tab = w.c.tabs().front().get();
    TerminalPane *pane = &tab->pane();
    ASSERT_TRUE(spinUntil(
        [&] { return sessionsLiveConnected(*pane) || pane->session().state() == terminal::SessionState::closed; },
        20000));
    ASSERT_TRUE(sessionsLiveConnected(*pane)) << pane->session().error().value_or(QString()).toStdString();

    w.data.identity(host->ssh.identityId)->password = QStringLiteral("not the password");
    sshd.killSessions();
    ASSERT_TRUE(spinUntil([&] { return pane->reconnection != nullptr; }, 20000));
    w.clock->advance(1000);
    // The server asks again for a password: the attempt stops for the user and ends.
    ASSERT_TRUE(
        spinUntil([&] { return pane->reconnection->stop.has_value() && !pane->reconnection->attempting; }, 30000))
        << "attempting: " << pane->reconnection->attempting;
    EXPECT_EQ(pane->reconnection->stop, ReconnectStop::login);
    EXPECT_FALSE(pane->reconnection->attempting);
    EXPECT_FALSE(w.clock->nextIn()) << "no further try is planned";
    EXPECT_EQ(&tab->pane(), pane);
}

class SessionsRealVault : public real_vault_test::RealVault { };

TEST_F(SessionsRealVault, TabsComeBackThroughTheVaultAfterARestart)
{
    auto fake = std::make_shared<FakeCore>();
    auto clock = std::make_shared<ManualClock>();
    appdata::DevicePrefs prefs;
    prefs.restoreTabs = true;

    auto model = open();
    auto identity = std::make_shared<vault::Identity>();
    identity->username = QStringLiteral("deploy");
    identity->label = QStringLiteral("deploy login");
    identity->isVisible = true;
    model->data.identities.push_back(identity);
    std::vector<std::shared_ptr<vault::Host>> made;
    for (const char *name : {"app", "db", "gone"}) {
        auto h = std::make_shared<vault::Host>();
        h->label = QString::fromLatin1(name);
        h->address = h->label + QStringLiteral(".internal");
        h->ssh.identityId = identity->id;
        model->data.hosts.push_back(h);
        made.push_back(h);
    }
    model->data.changed();
    ASSERT_TRUE(write(model->data));

    {
        AppController c(model->data);
        c.setSessionCore(fake);
        c.setControllerCore(std::make_shared<FakeControllerCore>());
        c.setClock(clock);
        c.connect(made[0]);
        c.split(c.tabs()[0].get(), true); // app above, app below
        auto local = c.openLocalPane();
        TerminalTab *first = c.tabs()[0].get();
        first->panes.push_back(local);
        first->splitFrom = first->panes[1].get();
        c.connect(made[1]);
        c.connect(made[2]);
        c.showTab(1);
        TabRestore restore(c, prefs);
        restore.storedIdOf = [&](const QString &id) {
            const auto *stored = model->store.stored(id);
            return stored ? stored->uuid : id;
        };
        restore.watch();
        c.refresh();
        clock->advance(TabRestore::saveDelayMs);
        ASSERT_TRUE(prefs.lastTabs);
        const auto &windows = (*prefs.lastTabs)["windows"];
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0]["tabs"].size(), 3u);
        EXPECT_EQ((*prefs.lastTabs)["active"], 1);
        // Without a hook the snapshot names hosts made in this run by the id the vault stored
        // them under, which is not the id they have now.
        appdata::DevicePrefs otherPrefs;
        TabRestore plain(c, otherPrefs);
        const auto shot = plain.snapshot();
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->dump(), prefs.lastTabs->dump());
        ASSERT_TRUE(model->store.stored(made[0]->id));
        EXPECT_NE(model->store.stored(made[0]->id)->uuid, made[0]->id);
        EXPECT_NE(shot->dump().find(model->store.stored(made[0]->id)->uuid.toStdString()), std::string::npos);
        c.closeTab(c.tabs().back().get());
        for (const auto &tab : std::vector(c.tabs())) c.closeTab(tab.get());
    }

    // The "gone" host is deleted before the next launch.
    auto between = open();
    for (const auto &h : std::vector(between->data.hosts))
        if (h->label == QStringLiteral("gone")) between->data.trash(h);
    between->data.purge(between->data.trashedHosts.front());
    ASSERT_TRUE(write(between->data));

    auto relaunched = open();
    AppController c(relaunched->data);
    c.setSessionCore(fake);
    c.setControllerCore(std::make_shared<FakeControllerCore>());
    c.setClock(clock);
    TabRestore restore(c, prefs);
    const auto saved = restore.saved();
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(saved[0].tabs.size(), 2u) << "the tab of the deleted host is not offered";
    EXPECT_EQ(restore.names(saved), (QStringList{QStringLiteral("app, app, This computer"), QStringLiteral("db")}));
    EXPECT_EQ(restore.reopen(saved), 2);
    ASSERT_EQ(c.tabs().size(), 2u);
    TerminalTab *again = c.tabs()[0].get();
    ASSERT_EQ(again->panes.size(), 3u);
    EXPECT_EQ(again->panes[0]->host()->label, QStringLiteral("app"));
    EXPECT_FALSE(again->panes[2]->host()) << "the local pane comes back as a local shell";
    const PaneTree &layout = again->layout();
    ASSERT_FALSE(layout.isLeaf());
    EXPECT_TRUE(layout.vertical());
    EXPECT_EQ(c.currentTab(), c.tabs()[1].get()) << "stored active 1 of two tabs";
    EXPECT_EQ(fake->opened[again->panes[0]->session().id()].ssh.hop.username, "deploy")
        << relaunched->data.identities.size() << " identities; the host names "
        << again->panes[0]->host()->ssh.identityId.value_or("none").toStdString();
    for (const auto &tab : std::vector(c.tabs())) c.closeTab(tab.get());
}

TEST(SessionsViews, ConnectDialogsAndTilesOffscreen)
{
    sessionsLiveInitCore();
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        // The controller's questions go through the kit's dialogs, with the server's texts
        // cleaned of escape sequences and controls; a changed key needs a second yes.
        QWidget window;
        window.resize(800, 600);
        window.show();
        DialogAsker asker([&window] { return &window; });
        auto cardLabel = [&](const QString &name) -> QString {
            const auto *host = kit::ModalHost::of(&window);
            const QWidget *card = host && host->top() ? host->top()->layer()->card() : nullptr;
            const auto *label = card ? card->findChild<kit::KitLabel *>(name) : nullptr;
            return label ? label->text() : QStringLiteral("(none)");
        };
        auto clickInCard = [&](const QString &name) {
            const auto *host = kit::ModalHost::of(&window);
            QWidget *card = host && host->top() ? host->top()->layer()->card() : nullptr;
            QWidget *button = card ? card->findChild<QWidget *>(name) : nullptr;
            ASSERT_TRUE(button) << name.toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
            for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        };
        const terminal::HostKeyQuestion key{
            QStringLiteral("db.internal"),      2222,
            QStringLiteral("ssh-ed25519"),      QStringLiteral("SHA256:n4bQgYhMfW\x1b[31mWaL\u202e+qgxVrQFaO"),
            QStringLiteral("ssh-ed25519 AAAA"), QString()};
        std::optional<bool> trusted;
        [](DialogAsker &a, terminal::HostKeyQuestion q, std::optional<bool> &out) -> QCoro::Task<void> {
            out = co_await a.askHostKey(std::move(q), true);
        }(asker, key, trusted);
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(cardLabel(QStringLiteral("key-now")), QStringLiteral("SHA256:n4bQgYhMfWWaL+qgxVrQFaO"));
        clickInCard(QStringLiteral("key-changed-accept"));
        EXPECT_FALSE(trusted) << "a changed key asks a second time";
        clickInCard(QStringLiteral("guard-accept"));
        ASSERT_TRUE(spinUntil([&] { return trusted.has_value(); }));
        EXPECT_TRUE(*trusted);
        window.hide();

        // A forwarded agent's sign request: only Allow allows; the requester's text is cleaned.
        window.show();
        std::optional<bool> allowed;
        [](DialogAsker &a, std::optional<bool> &out) -> QCoro::Task<void> {
            out = co_await a.askAgentUse(QStringLiteral("Signature in the namespace git"), QStringLiteral("Deploy key"),
                                         QStringLiteral("build-server\x1b[31m\u202e"));
        }(asker, allowed);
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(cardLabel(QStringLiteral("dialog-title")), QStringLiteral("Allow use of your key?"));
        {
            const auto *host = kit::ModalHost::of(&window);
            const QWidget *card = host && host->top() ? host->top()->layer()->card() : nullptr;
            ASSERT_TRUE(card);
            bool named = false;
            for (const auto *label : card->findChildren<kit::KitLabel *>()) {
                EXPECT_FALSE(label->text().contains(QChar(0x202e)) || label->text().contains(QChar(0x1b)));
                named = named ||
                    label->text().contains(QStringLiteral("build-server asks to sign with your key Deploy key."));
            }
            EXPECT_TRUE(named);
            const QString file = sessionsLiveOutputPath(
                QStringLiteral("agent-use") + (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"));
            EXPECT_TRUE(const_cast<QWidget *>(card)->grab().save(file));
        }
        EXPECT_FALSE(allowed);
        // The request waits on an answer: Escape does not close the question.
        if (QWidget *focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Escape);
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(allowed);
        clickInCard(QStringLiteral("ask-accept"));
        ASSERT_TRUE(spinUntil([&] { return allowed.has_value(); }));
        EXPECT_TRUE(*allowed);
        window.hide();

        // The server's question for a login's password, with the choice to remember the answer.
        window.show();
        std::optional<std::optional<ConnectAsker::KeptAnswers>> kept;
        terminal::PromptQuestion password;
        password.origin = QStringLiteral("db.internal");
        password.prompts.push_back({"Password:", false});
        [](DialogAsker &a, terminal::PromptQuestion q,
           std::optional<std::optional<ConnectAsker::KeptAnswers>> &out) -> QCoro::Task<void> {
            out = co_await a.askPasswordToKeep(std::move(q), QStringLiteral("Kept encrypted in your vault."));
        }(asker, password, kept);
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        {
            const auto *host = kit::ModalHost::of(&window);
            QWidget *card = host && host->top() ? host->top()->layer()->card() : nullptr;
            ASSERT_TRUE(card);
            auto *field = card->findChild<kit::Field *>(QStringLiteral("prompt-field-0"));
            ASSERT_TRUE(field);
            QTest::keyClicks(field->editor(), QStringLiteral("typed-pw"));
            EXPECT_EQ(cardLabel(QStringLiteral("prompt-remember-note")),
                      QStringLiteral("Kept encrypted in your vault."));
            const QString file = sessionsLiveOutputPath(
                QStringLiteral("password-to-keep") +
                (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"));
            EXPECT_TRUE(card->grab().save(file));
        }
        clickInCard(QStringLiteral("prompt-remember")); // switched off
        clickInCard(QStringLiteral("prompt-continue"));
        ASSERT_TRUE(spinUntil([&] { return kept.has_value(); }));
        ASSERT_TRUE(*kept);
        EXPECT_EQ((*kept)->answers, QStringList{QStringLiteral("typed-pw")});
        EXPECT_FALSE((*kept)->remember);
        window.hide();

        // Tiles of two live local shells, typing to all.
        vault::AppData data;
        AppController c(data);
        c.openLocal();
        c.openLocal();
        c.setTileWriting(true);
        TileView tiles(c);
        tiles.resize(900, 420);
        tiles.show();
        ASSERT_TRUE(spinUntil(
            [&] { return sessionsLiveConnected(c.tabs()[0]->pane()) && sessionsLiveConnected(c.tabs()[1]->pane()); }));
        tiles.composer()->setText(QStringLiteral("echo tiled-$((6*7))"));
        Q_EMIT tiles.composer()->returnPressed();
        ASSERT_TRUE(spinUntil([&] {
            return c.tabs()[0]->pane().session().screenRows().join('\n').contains(QStringLiteral("tiled-42")) &&
                c.tabs()[1]->pane().session().screenRows().join('\n').contains(QStringLiteral("tiled-42"));
        }));
        c.toggleTileLeftOut(c.tabs()[1].get());
        QCoreApplication::processEvents();
        EXPECT_TRUE(tiles.grab().save(sessionsLiveOutputPath(
            QStringLiteral("tiles") + (brightness == kit::Brightness::dark ? "-dark.png" : "-light.png"))));
        for (const auto &tab : std::vector(c.tabs())) c.closeTab(tab.get());
        QCoreApplication::processEvents();
    }
    kit::T::usePalette(kit::Brightness::dark);
}

namespace {

std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool sessionsLiveShows(TerminalPane &pane, const QString &text)
{
    return pane.session().screenRows().join('\n').contains(text);
}

// Runs a line in the pane's remote shell in `folder`; its exit status lands in `name`.status.
void runRemote(TerminalPane &pane, const std::string &folder, const std::string &name, const std::string &line)
{
    pane.session().write(
        QByteArray::fromStdString("cd '" + folder + "' && { " + line + " ; echo $? > " + name + ".status; }\r"));
}

std::optional<int> remoteStatus(const std::string &folder, const std::string &name)
{
    const std::string text = readText(folder + "/" + name + ".status");
    if (text.empty() || text.back() != '\n') return std::nullopt;
    return std::stoi(text);
}

} // namespace

TEST(SessionsLive, AfterConnectingTheSystemIsReadTheAgentAsksAndTheLockRefusesAndTheServerIsAudited)
{
    qv::test::TestSshd sshd;
    sshd.start();
    const std::string work = sshd.folder() + "/agent-work";
    std::filesystem::create_directories(work);
    std::ofstream(work + "/key.pub") << sshd.userPublicKey() << "\n";
    std::ofstream(work + "/data") << "sign me\n";

    LiveWorld w;
    app::AppLock lock;
    w.c.setAppLock(&lock);
    EXPECT_FALSE(w.c.locked());
    auto host = w.host(sshd, QString::fromStdString(sshd.userName()), std::nullopt, true);
    host->ssh.agentForwarding = true;
    w.c.connect(host);
    TerminalPane &pane = w.c.tabs().front()->pane();
    ASSERT_TRUE(spinUntil(
        [&] { return sessionsLiveConnected(pane) || pane.session().state() == terminal::SessionState::closed; },
        20000));
    ASSERT_TRUE(sessionsLiveConnected(pane)) << pane.session().error().value_or(QString()).toStdString();
    EXPECT_TRUE(w.c.listeningToAgent());

    // The core read the server's system over the session and the host keeps it.
    ASSERT_TRUE(spinUntil([&] { return host->os.has_value(); }, 20000));
    EXPECT_EQ(host->os->family, QStringLiteral("linux"));
    EXPECT_FALSE(host->os->kernel.isEmpty());

    // A program on the server signs with the forwarded key once the user allows it.
    runRemote(pane, work, "allowed", "ssh-keygen -q -Y sign -n file -f key.pub data");
    ASSERT_TRUE(spinUntil([&] { return remoteStatus(work, "allowed").has_value(); }, 30000));
    EXPECT_EQ(remoteStatus(work, "allowed"), 0);
    ASSERT_EQ(w.asker->agentQuestions.size(), 1u);
    EXPECT_EQ(w.asker->agentQuestions[0].keyLabel, QStringLiteral("test key"));
    EXPECT_EQ(w.asker->agentQuestions[0].detail, QStringLiteral("Signature in the namespace file"));
    EXPECT_TRUE(std::filesystem::exists(work + "/data.sig"));
    std::filesystem::remove(work + "/data.sig");

    // No window to ask in: refused.
    w.asker->available = false;
    runRemote(pane, work, "nowindow", "ssh-keygen -q -Y sign -n file -f key.pub data");
    ASSERT_TRUE(spinUntil([&] { return remoteStatus(work, "nowindow").has_value(); }, 30000));
    EXPECT_NE(remoteStatus(work, "nowindow"), 0);
    EXPECT_FALSE(std::filesystem::exists(work + "/data.sig"));
    w.asker->available = true;

    // While the app is locked the agent signs nothing and nobody is asked.
    testing_support::awaitTask(lock.lockNow());
    EXPECT_TRUE(w.c.locked());
    runRemote(pane, work, "locked", "ssh-keygen -q -Y sign -n file -f key.pub data");
    ASSERT_TRUE(spinUntil([&] { return remoteStatus(work, "locked").has_value(); }, 30000));
    EXPECT_NE(remoteStatus(work, "locked"), 0);
    EXPECT_EQ(w.asker->agentQuestions.size(), 1u);
    testing_support::awaitTask(lock.vaultGone());
    EXPECT_FALSE(w.c.locked());
    runRemote(pane, work, "unlocked", "ssh-keygen -q -Y sign -n file -f key.pub data");
    ASSERT_TRUE(spinUntil([&] { return remoteStatus(work, "unlocked").has_value(); }, 30000));
    EXPECT_EQ(remoteStatus(work, "unlocked"), 0);
    EXPECT_EQ(w.asker->agentQuestions.size(), 2u);

    // The audit reads the server's banner.
    testing_support::awaitTask(w.c.checkServer(host));
    ASSERT_TRUE(w.c.audits().contains(host->id));
    const HostAudit &audit = w.c.audits()[host->id];
    EXPECT_FALSE(audit.running);
    ASSERT_TRUE(audit.result) << audit.error.toStdString();
    EXPECT_NE(audit.result->banner.find("OpenSSH"), std::string::npos) << audit.result->banner;
}

TEST(SessionsLive, MoshTelnetAndSerialOpenThroughTheController)
{
    LiveWorld w;
    {
        qv::test::TestSshd sshd;
        sshd.start();
        auto host = w.host(sshd, QString::fromStdString(sshd.userName()), std::nullopt, true);
        host->ssh.useMosh = true;
        host->ssh.moshPredict = QStringLiteral("never");
        w.c.connect(host);
        TerminalPane &pane = w.c.tabs().back()->pane();
        ASSERT_TRUE(spinUntil(
            [&] { return sessionsLiveConnected(pane) || pane.session().state() == terminal::SessionState::closed; },
            60000));
        ASSERT_TRUE(sessionsLiveConnected(pane)) << pane.session().error().value_or(QString()).toStdString();
        pane.session().write("echo mosh-$((6*7))\r");
        EXPECT_TRUE(spinUntil([&] { return sessionsLiveShows(pane, QStringLiteral("mosh-42")); }, 30000));
        EXPECT_FALSE(host->os) << "a Mosh session gets no system detection";
    }
    {
        qv::test::TelnetDaemon telnetd;
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QString::fromUtf8(qv::test::TelnetDaemon::user);
        identity->password = QString::fromUtf8(qv::test::TelnetDaemon::password);
        w.data.identities.push_back(identity);
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("telnet box");
        host->protocol = vault::HostProtocol::telnet;
        host->address = QStringLiteral("127.0.0.1");
        host->telnetPort = telnetd.port();
        host->ssh.identityId = identity->id;
        w.data.hosts.push_back(host);
        w.c.connect(host);
        TerminalPane &pane = w.c.tabs().back()->pane();
        ASSERT_TRUE(spinUntil(
            [&] { return sessionsLiveConnected(pane) || pane.session().state() == terminal::SessionState::closed; },
            30000));
        ASSERT_TRUE(sessionsLiveConnected(pane)) << pane.session().error().value_or(QString()).toStdString();
        // The core signs in with the saved login; typing waits for the shell's prompt.
        ASSERT_TRUE(spinUntil([&] { return sessionsLiveShows(pane, QStringLiteral("Password:\n$")); }, 30000))
            << pane.session().screenRows().join('\n').toStdString();
        pane.session().write("echo telnet-$((6*7))\r");
        EXPECT_TRUE(spinUntil([&] { return sessionsLiveShows(pane, QStringLiteral("telnet-42")); }, 30000))
            << pane.session().screenRows().join('\n').toStdString();
        appdata::DevicePrefs::shared().telnetAccepted.removeAll(
            appdata::DevicePrefs::telnetKey(host->id, host->address));
    }
    {
        qv::test::SerialPair cable;
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("console");
        host->protocol = vault::HostProtocol::serial;
        w.data.hosts.push_back(host);
        appdata::DevicePrefs::shared().serialPaths[host->id] = QString::fromStdString(cable.nearPath());
        w.c.connect(host);
        TerminalPane &pane = w.c.tabs().back()->pane();
        ASSERT_TRUE(spinUntil(
            [&] { return sessionsLiveConnected(pane) || pane.session().state() == terminal::SessionState::closed; },
            30000));
        ASSERT_TRUE(sessionsLiveConnected(pane)) << pane.session().error().value_or(QString()).toStdString();
        cable.writeFar("router> ready\r\n");
        EXPECT_TRUE(spinUntil([&] { return sessionsLiveShows(pane, QStringLiteral("router> ready")); }, 20000));
        pane.session().write("show version\r");
        EXPECT_NE(cable.readFarUntil("show version").find("show version"), std::string::npos);
        appdata::DevicePrefs::shared().serialPaths.remove(host->id);
    }
}

namespace {

// A throw-away sshd whose logins keep tmux in a socket folder of the test's own.
struct TmuxSshd {
    QTemporaryDir tmuxDir{QDir::tempPath() + QStringLiteral("/qv-tmux-XXXXXX")};
    qv::test::TmuxServerGuard tmuxServer{tmuxDir.path().toStdString()};
    std::unique_ptr<qv::test::TestSshd> sshd;
    explicit TmuxSshd(std::string banner = {})
    {
        qv::test::TestSshd::Options options;
        options.banner = std::move(banner);
        options.userEnv = {"TMUX_TMPDIR=" + tmuxDir.path().toStdString()};
        sshd = std::make_unique<qv::test::TestSshd>(options);
        sshd->start();
    }
};

bool showsTmuxPanes(const TerminalTab &tab)
{
    return !tab.panes.empty() &&
        std::all_of(tab.panes.begin(), tab.panes.end(), [](const auto &p) { return p->tmuxPane.has_value(); });
}

QString screenOf(const TerminalPane &pane) { return pane.session().screenRows().join(QLatin1Char('\n')); }

} // namespace

// A kept session through the controller in real tmux: the placeholder tab becomes the first
// window's tab, a split and a new window arrive with tmux's layouts as a pane and a tab, closing a
// pane ends it on the server, closing the last tab detaches, and the session comes back by name.
TEST(SessionsLive, AKeptSessionShowsItsWindowsAndPanesAsTabs)
{
    TmuxSshd server;
    ASSERT_TRUE(server.tmuxDir.isValid());
    LiveWorld w;
    auto host = w.host(*server.sshd, QString::fromStdString(server.sshd->userName()), std::nullopt, true);
    TmuxLink *link = w.c.tmux().open(host, std::nullopt, 100, 30);
    ASSERT_EQ(w.c.tabs().size(), 1u);
    TerminalTab *home = w.c.tabs()[0].get();
    EXPECT_TRUE(home->hasTmuxLink);
    ASSERT_EQ(home->panes.size(), 1u) << "the placeholder shows the connection's stages";
    EXPECT_FALSE(home->pane().tmuxPane);
    EXPECT_EQ(w.c.active(), 0);
    ASSERT_TRUE(spinUntil([&] { return link->state != TmuxState::connecting; }, 20000));
    ASSERT_EQ(link->state, TmuxState::attached) << link->lastTrackError.value_or(QString()).toStdString();
    ASSERT_TRUE(spinUntil([&] { return showsTmuxPanes(*home); }, 20000));
    EXPECT_EQ(home->panes.size(), 1u);
    EXPECT_TRUE(home->pane().hasTmuxLink);
    ASSERT_TRUE(link->resume);
    EXPECT_EQ(home->keptSession, link->resume) << "tab restore saves this name";
    EXPECT_EQ(w.c.tmuxTabs().keepChoice(home), KeepChoice::kept);

    w.c.split(home, false);
    ASSERT_TRUE(spinUntil([&] { return home->panes.size() == 2 && showsTmuxPanes(*home); }, 20000));
    ASSERT_FALSE(home->layout().isLeaf());
    EXPECT_FALSE(home->layout().vertical()) << "side by side";
    TerminalPane *right = home->panes[1].get();
    ASSERT_TRUE(spinUntil([&] { return sessionsLiveConnected(*right); }, 20000));
    right->session().writeText(QStringLiteral("echo side-$((6*7))\r"));
    EXPECT_TRUE(spinUntil([&] { return screenOf(*right).contains(QStringLiteral("side-42")); }, 20000))
        << screenOf(*right).toStdString();

    ASSERT_TRUE(w.c.tmuxTabs().newWindow(home));
    ASSERT_TRUE(spinUntil([&] { return w.c.tabs().size() == 2 && showsTmuxPanes(*w.c.tabs()[1]); }, 20000));
    TerminalTab *second = w.c.tabs()[1].get();
    EXPECT_TRUE(second->hasTmuxLink);
    EXPECT_EQ(second->name, QStringLiteral("loopback 2"));
    EXPECT_EQ(w.c.active(), 1) << "a window asked for here is shown";
    EXPECT_EQ(second->keptSession, link->resume);

    const uint32_t closed = *right->tmuxPane;
    w.c.closePane(home, right);
    EXPECT_EQ(home->panes.size(), 1u);
    TmuxTab *homeWindow = w.c.tmuxTabs().tmuxTabOf(home);
    ASSERT_TRUE(homeWindow);
    ASSERT_TRUE(spinUntil([&] { return homeWindow->panes.size() == 1; }, 20000)) << "tmux ended the pane";
    EXPECT_NE(homeWindow->panes[0]->number, closed);
    EXPECT_EQ(home->panes.size(), 1u);

    const QString name = *link->resume;
    w.c.closeTab(second);
    EXPECT_EQ(w.c.tmux().attachedTo(*host, name), link) << "one of two windows is only hidden";
    w.c.closeTab(home);
    EXPECT_FALSE(w.c.tmux().attachedTo(*host, name)) << "the last tab detaches";
    EXPECT_TRUE(w.c.tabs().empty());

    TmuxLink *again = w.c.tmux().open(host, name, 100, 30);
    ASSERT_TRUE(spinUntil([&] { return again->state != TmuxState::connecting; }, 20000));
    ASSERT_EQ(again->state, TmuxState::attached) << again->lastTrackError.value_or(QString()).toStdString();
    EXPECT_TRUE(again->resumed);
    ASSERT_TRUE(spinUntil(
        [&] { return w.c.tabs().size() == 2 && showsTmuxPanes(*w.c.tabs()[0]) && showsTmuxPanes(*w.c.tabs()[1]); },
        20000))
        << "both windows are still on the server";
    w.c.tmux().killAttached(again);
    EXPECT_TRUE(w.c.tabs().empty());
}

// A kept session through the controller against real tmux is one entry of the connection log,
// ended when it detaches; its new server's key is asked for with the host's vault and kept there
// only, and the server's banner shows on the tab's placeholder.
TEST(SessionsLive, AKeptSessionIsLoggedAndKeepsItsKeyInTheHostsVault)
{
    TmuxSshd server("Authorised use only\n");
    ASSERT_TRUE(server.tmuxDir.isValid());
    LiveWorld w;
    const vault::VaultRef team = sessions_test::ownedTeamVault();
    w.data.setVaults({team});
    auto host = w.host(*server.sshd, QString::fromStdString(server.sshd->userName()), std::nullopt, true);
    host->vaultId = team.id;
    for (const auto &identity : w.data.identities) identity->vaultId = team.id;
    for (const auto &key : w.data.keys) key->vaultId = team.id;
    // The log may still be loading earlier entries: this host's are the ones to look at.
    const auto logged = [&] {
        std::vector<appdata::ConnectionEntry> out;
        for (const auto &entry : w.c.connectionHistory().entries())
            if (entry.hostKey == host->id) out.push_back(entry);
        return out;
    };

    TmuxLink *link = w.c.tmux().open(host, std::nullopt, 100, 30);
    TerminalTab *home = w.c.tabs().at(0).get();
    const std::shared_ptr<TerminalPane> placeholder = home->panes.at(0);
    ASSERT_TRUE(spinUntil([&] { return link->state != TmuxState::connecting; }, 20000));
    ASSERT_EQ(link->state, TmuxState::attached) << link->lastTrackError.value_or(QString()).toStdString();
    ASSERT_TRUE(spinUntil([&] { return showsTmuxPanes(*home); }, 20000));
    ASSERT_TRUE(placeholder->session().banner());
    EXPECT_TRUE(placeholder->session().banner()->contains(QStringLiteral("Authorised use only")));

    ASSERT_EQ(w.asker->keyQuestions.size(), 1u);
    EXPECT_EQ(w.asker->keyQuestions[0].vault, team.id);
    ASSERT_EQ(w.data.knownHosts.size(), 1u);
    EXPECT_FALSE(w.data.knownHosts[0]->vaultId) << "known in every vault of this person, not put in the team's";

    auto entries = logged();
    ASSERT_EQ(entries.size(), 1u) << "the link, not each pane";
    EXPECT_TRUE(w.c.connectionHistory().isActive(entries.front()));
    w.c.tmux().killAttached(link);
    EXPECT_TRUE(w.c.tabs().empty());
    entries = logged();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(w.c.connectionHistory().isActive(entries.front()));
    EXPECT_EQ(entries.front().outcome, appdata::ConnectionOutcome::success);
}

// A plain pane whose keep waited for tmux is kept in place when tmux arrives: its tab turns into
// the kept session's tab.
TEST(SessionsLive, APaneThatWaitedForTmuxIsKeptWhenItArrives)
{
    TmuxSshd server;
    ASSERT_TRUE(server.tmuxDir.isValid());
    LiveWorld w;
    auto host = w.host(*server.sshd, QString::fromStdString(server.sshd->userName()), std::nullopt, true);
    w.c.connect(host);
    TerminalTab *tab = w.c.tabs().front().get();
    ASSERT_TRUE(spinUntil(
        [&] {
            return sessionsLiveConnected(tab->pane()) ||
                tab->pane().session().state() == terminal::SessionState::closed;
        },
        20000));
    ASSERT_TRUE(sessionsLiveConnected(tab->pane())) << tab->pane().session().error().value_or(QString()).toStdString();
    EXPECT_EQ(w.c.tmuxTabs().keepChoice(tab), KeepChoice::offer);
    terminal::TerminalSession &plain = tab->pane().session();
    w.c.alerts().keepNeedsTmux(plain, *host, QStringLiteral("sudo apt-get install -y tmux"));
    ASSERT_TRUE(w.c.alerts().waitsForTmux(plain));

    w.c.alerts().tmuxArrived(*host);
    EXPECT_FALSE(w.c.alerts().waitsForTmux(plain));
    EXPECT_EQ(w.c.tmuxTabs().keepChoice(tab), KeepChoice::moving);
    EXPECT_FALSE(w.c.alerts().ready(host.get())) << "the kept-now notice replaces the ready one";
    ASSERT_TRUE(spinUntil([&] { return tab->hasTmuxLink && showsTmuxPanes(*tab); }, 20000));
    EXPECT_TRUE(tab->keptSession);
    EXPECT_EQ(w.c.tabs().front().get(), tab) << "kept in place";
    EXPECT_EQ(w.c.tmuxTabs().keepChoice(tab), KeepChoice::kept);
    if (TmuxLink *link = w.c.tmuxTabs().linkOf(tab)) w.c.tmux().killAttached(link);
}

// The workspace's openers over the controller and the real core: a command on a server over a
// connection of its own (a host without a login says "login" at once), the kept-sessions dialog
// of a host listing through it, and the keep line's action on a tab that cannot be kept.
TEST(SessionsLive, TheKeptSessionsDialogOfAHostOpensThroughTheController)
{
    TmuxSshd server;
    ASSERT_TRUE(server.tmuxDir.isValid());
    LiveWorld w;
    kit::buildTheme();
    auto nobody = std::make_shared<vault::Host>();
    nobody->label = QStringLiteral("nobody");
    nobody->address = QStringLiteral("127.0.0.1");
    const ServerRun refused = testing_support::awaitTask(runOnServer(w.c, nobody, QStringLiteral("true")));
    EXPECT_EQ(refused.error, QStringLiteral("login"));

    auto host = w.host(*server.sshd, QString::fromStdString(server.sshd->userName()), std::nullopt, true);
    const ServerRun ran = testing_support::awaitTask(runOnServer(w.c, host, QStringLiteral("echo listed-$((6*7))")),
                                                     30000);
    if (ran.error) EXPECT_TRUE(ran.error->contains(QStringLiteral("not available"))) << ran.error->toStdString();
    else EXPECT_TRUE(ran.output.contains(QStringLiteral("listed-42"))) << ran.output.toStdString();

    QWidget window;
    window.resize(860, 760);
    window.show();
    bool closed = false;
    [](QWidget *window, AppController *c, std::shared_ptr<vault::Host> host, bool *closed) -> QCoro::Task<void> {
        co_await showActiveSessions(window, *c, host);
        *closed = true;
    }(&window, &w.c, host, &closed);
    const auto dialog = [&]() -> ActiveSessionsDialog * {
        auto *modal = kit::ModalHost::of(&window);
        QWidget *card = modal && modal->top() ? modal->top()->layer()->card() : nullptr;
        return card ? card->findChild<ActiveSessionsDialog *>() : nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return dialog() != nullptr; }, 5000));
    ASSERT_TRUE(spinUntil([&] { return !dialog()->bodyText().contains(QStringLiteral("Asking the server")); }, 30000));
    if (ran.error)
        EXPECT_TRUE(dialog()->bodyText().startsWith(QStringLiteral("Could not list the sessions: ")))
            << dialog()->bodyText().toStdString();
    else EXPECT_EQ(dialog()->bodyText(), QStringLiteral("No sessions are running on this server."));
    auto *modal = kit::ModalHost::of(&window);
    modal->top()->close(QVariant());
    EXPECT_TRUE(spinUntil([&] { return closed; }, 5000));

    w.c.openLocal();
    EXPECT_FALSE(keepSessionAsking(w.c, w.c.currentTab())) << "a local shell is not kept";
    EXPECT_EQ(w.c.tmuxTabs().keepChoice(w.c.currentTab()), KeepChoice::none);
}

// The tab menu's "Shell integration" of an SSH pane opens the set-up for that pane's session with
// the shells to choose; the history import of a local pane only says that it needs SSH.
TEST(SessionsLive, ThePaneScreensOpenThroughTheController)
{
    qv::test::TestSshd sshd;
    sshd.start();
    LiveWorld w;
    kit::buildTheme();
    w.c.connect(w.host(sshd, QString::fromStdString(sshd.userName()), std::nullopt, true));
    TerminalTab *tab = w.c.tabs().front().get();
    ASSERT_TRUE(spinUntil(
        [&] {
            return sessionsLiveConnected(tab->pane()) ||
                tab->pane().session().state() == terminal::SessionState::closed;
        },
        20000));
    ASSERT_TRUE(sessionsLiveConnected(tab->pane()));
    QWidget window;
    window.resize(900, 760);
    window.show();
    const auto card = [&]() -> QWidget * {
        auto *modal = kit::ModalHost::of(&window);
        return modal && modal->top() ? modal->top()->layer()->card() : nullptr;
    };
    bool closed = false;
    [](QWidget *window, AppController *c, TerminalPane *pane, bool *closed) -> QCoro::Task<void> {
        co_await showShellIntegration(window, *c, *pane);
        *closed = true;
    }(&window, &w.c, &tab->pane(), &closed);
    ASSERT_TRUE(spinUntil(
        [&] { return card() && card()->findChild<QWidget *>(QStringLiteral("shell-integration-add")); }, 5000));
    EXPECT_TRUE(card()->findChild<QWidget *>(QStringLiteral("shell-choice-bash")));
    QTest::mouseClick(card()->findChild<QWidget *>(QStringLiteral("shell-integration-close")), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return closed; }, 5000));

    w.c.openLocal();
    closed = false;
    int added = 0;
    [](QWidget *window, AppController *c, TerminalPane *pane, int *added, bool *closed) -> QCoro::Task<void> {
        HistoryAdd add = [added](HistoryLines entries, QString, QString) -> QCoro::Task<int> {
            *added += int(entries.size());
            co_return int(entries.size());
        };
        HistoryImportLook look = desktopHistoryImportLook();
        auto importing = importPaneHistory(window, *c, *pane, std::move(look), std::move(add));
        co_await importing;
        *closed = true;
    }(&window, &w.c, &w.c.currentTab()->pane(), &added, &closed);
    ASSERT_TRUE(spinUntil([&] { return card() != nullptr; }, 5000));
    EXPECT_TRUE(kit::ModalHost::of(&window)->top()->layer()->card()->findChildren<QLabel *>().size() > 0);
    bool saysSsh = false;
    for (QLabel *label : card()->findChildren<QLabel *>())
        saysSsh = saysSsh || label->text().contains(QStringLiteral("SSH"));
    EXPECT_TRUE(saysSsh);
    kit::ModalHost::of(&window)->top()->close(QVariant());
    EXPECT_TRUE(spinUntil([&] { return closed; }, 5000));
    EXPECT_EQ(added, 0);
}
