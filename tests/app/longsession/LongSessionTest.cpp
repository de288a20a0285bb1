// A long session of the real app, as a user has it: the app library's own entry point (the
// composition root, the real core library, a vault made on a private keyring), then rounds of
// local and SSH tabs against a throw-away sshd, splits, the side panel's saved commands (a new
// one saved through its form and run from its row), the hosts page's editor, the files page, the
// vault sections, the settings window and theme switches. Under the sanitizers (./test.sh builds
// it with g++'s AddressSanitizer) a use after free or a double free anywhere on the way fails it.
#include "app/AppEntry.h"
#include "app/channels/BinaryMessenger.h"
#include "app/hosts/HostsPage.h"
#include "app/sessions/AppController.h"
#include "app/shell/Root.h"
#include "app/shell/RootGates.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/StartUp.h"
#include "app/themes/UiAppearance.h"
#include "core_api/modules/Vault.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/Snippet.h"
#include "data/vault/SshKey.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/TestSshd.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

constexpr const char *kSessionPassword = "violet anchor gravel thunder";
constexpr int kWait = 60000;

void settleSession()
{
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

template<class W = QWidget> W *visibleChild(QWidget *root, const QString &name)
{
    for (W *w : root->findChildren<W *>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Every top-level widget's visible child of that name (dialogs and settings windows are
// top-level widgets of their own).
template<class W = QWidget> W *anywhere(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (W *w = top->objectName() == name ? qobject_cast<W *>(top) : visibleChild<W>(top, name)) return w;
    return nullptr;
}

// Types into a field's editor as a user does: its text area when it has one, else its line.
void typeInto(QWidget *field, const QString &text)
{
    ASSERT_NE(field, nullptr);
    QWidget *editor = visibleChild<QPlainTextEdit>(field, QString());
    if (!editor) editor = visibleChild<QLineEdit>(field, QString());
    ASSERT_NE(editor, nullptr) << field->objectName().toStdString();
    editor->setFocus();
    QTest::keyClicks(editor, text);
    settleSession();
}

QString screenOf(const app::TerminalPane &pane) { return pane.session().screenRows().join('\n'); }

bool connected(const app::TerminalTab &tab)
{
    for (const auto &pane : tab.panes)
        if (pane->session().state() != terminal::SessionState::connected) return false;
    return !tab.panes.empty();
}

class LongSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("QV_TEST_KEYRING"), nullptr)
            << "run this test through tests/support/keyring/with-keyring.sh";
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        sshd.start();
        window = std::make_unique<QMainWindow>();
        window->resize(1280, 800);
        window->show();
        awaitTask(app::appMain({window.get(), &messenger}), kWait);
        root = window->findChild<shell::QuorvaneApp *>();
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override
    {
        if (root && root->controller())
            for (const auto &tab : std::vector(root->controller()->tabs())) root->controller()->closeTab(tab.get());
        settleSession();
        window.reset();
        settleSession();
        awaitTask(core::vault::vaultLock());
    }

    // First start: a vault on the keyring, its recovery kit kept, then the desktop shell.
    app::AppController &openVault()
    {
        auto *gate = qobject_cast<shell::VaultGate *>(root->lockView());
        EXPECT_NE(gate, nullptr);
        awaitTask(gate->create(QString::fromLatin1(kSessionPassword), QString::fromLatin1(kSessionPassword)), kWait);
        EXPECT_TRUE(spinUntil([&] { return root->lockView() && root->lockView()->objectName() == "unseen-kit"; }));
        QTest::mouseClick(root->lockView()->findChild<QWidget *>("kit-kept"), Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return root->controller() != nullptr; }, kWait));
        settleSession();
        return *root->controller();
    }

    // The test server with its key, as a user saves it.
    std::shared_ptr<vault::Host> saveServer(app::AppController &c)
    {
        vault::AppData &data = c.data();
        auto key = std::make_shared<vault::SshKey>();
        key->label = QStringLiteral("test key");
        key->privateKey = QString::fromStdString(sshd.userPrivateKey());
        data.keys.push_back(key);
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QString::fromStdString(sshd.userName());
        identity->keyId = key->id;
        data.identities.push_back(identity);
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("loopback");
        host->address = QStringLiteral("127.0.0.1");
        host->ssh.port = sshd.port();
        host->ssh.identityId = identity->id;
        data.hosts.push_back(host);
        data.changed();
        return host;
    }

    QTemporaryDir support;
    qv::test::TestSshd sshd;
    channels::BinaryMessenger messenger;
    std::unique_ptr<QMainWindow> window;
    shell::QuorvaneApp *root = nullptr;
};

} // namespace

TEST_F(LongSession, RoundsOfTabsSplitsSavedCommandsFilesSectionsSettingsAndThemes)
{
    app::AppController &c = openVault();
    ASSERT_FALSE(HasFailure());
    const std::shared_ptr<vault::Host> host = saveServer(c);
    themes::UiAppearance *appearance = shell::uiAppearance();
    ASSERT_NE(appearance, nullptr);
    const int rounds = qEnvironmentVariableIntValue("QV_LONG_SESSION_ROUNDS") > 0
        ? qEnvironmentVariableIntValue("QV_LONG_SESSION_ROUNDS")
        : 2;

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A local shell and an SSH tab, the SSH one split.
        c.openLocal();
        app::TerminalTab *local = c.tabs().back().get();
        ASSERT_TRUE(spinUntil([&] { return connected(*local); }, kWait));
        c.connect(host);
        app::TerminalTab *ssh = c.tabs().back().get();
        // The first time, the server's key is trusted as a user does, on its card.
        ASSERT_TRUE(spinUntil(
            [&] {
                for (const char *button : {"key-trust", "guard-accept"})
                    if (QWidget *b = anywhere(QString::fromLatin1(button))) QTest::mouseClick(b, Qt::LeftButton);
                return connected(*ssh);
            },
            kWait))
            << sshd.log();
        c.split(ssh, false);
        c.split(ssh, true);
        ASSERT_EQ(ssh->panes.size(), 3u);
        ASSERT_TRUE(spinUntil([&] { return connected(*ssh); }, kWait)) << sshd.log();
        settleSession();

        // On the local tab: the side panel, a new saved command through its form, then its run
        // button.
        c.showTab(0);
        settleSession();
        QWidget *toggle = visibleChild(window.get(), QStringLiteral("side-panel-toggle"));
        ASSERT_NE(toggle, nullptr);
        if (!visibleChild(window.get(), QStringLiteral("side-panel"))) QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return visibleChild(window.get(), QStringLiteral("saved-add")) != nullptr; }));
        const size_t before = c.data().snippets.size();
        QTest::mouseClick(visibleChild(window.get(), QStringLiteral("saved-add")), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([] { return anywhere(QStringLiteral("saved-form")) != nullptr; }));
        const QString word = QStringLiteral("long-session-%1").arg(round);
        typeInto(anywhere(QStringLiteral("saved-form-name")), QStringLiteral("Show %1").arg(word));
        typeInto(anywhere(QStringLiteral("saved-form-script")), QStringLiteral("echo %1-$((6*7))").arg(word));
        QTest::mouseClick(anywhere(QStringLiteral("saved-form-save")), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return c.data().snippets.size() == before + 1; }));
        const QString id = c.data().snippets.back()->id;
        ASSERT_TRUE(
            spinUntil([&] { return visibleChild(window.get(), QStringLiteral("saved-run-") + id) != nullptr; }));
        QTest::mouseClick(visibleChild(window.get(), QStringLiteral("saved-run-") + id), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return screenOf(local->pane()).contains(word + QStringLiteral("-42")); }, kWait))
            << screenOf(local->pane()).toStdString();
        QTest::mouseClick(toggle, Qt::LeftButton);
        settleSession();

        // The hosts page's editor for the saved server, from its menu, then closed.
        c.showVault(app::VaultSection::hosts);
        settleSession();
        auto *hosts = visibleChild<hosts::HostsPage>(window.get(), QStringLiteral("hosts-page"));
        ASSERT_NE(hosts, nullptr);
        hosts->hostMenu(host, hosts->mapToGlobal(QPoint(200, 200)));
        QAction *edit = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
                for (QAction *a : menu->actions())
                    if (a->objectName() == QLatin1String("edit")) edit = a;
            return edit != nullptr;
        }));
        edit->trigger();
        settleSession();
        awaitTask(hosts->closeEditor());

        // The vault's other sections, the files page, the settings window and both themes.
        for (const app::VaultSection section :
             {app::VaultSection::recent, app::VaultSection::logs, app::VaultSection::hosts}) {
            c.showVault(section);
            settleSession();
        }
        c.showSftp();
        settleSession();
        shell::showSettings(window.get(), c, shell::SettingsTab::general);
        settleSession();
        appearance->choose(round % 2 ? themes::UiTheme::light : themes::UiTheme::dark);
        settleSession();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != window.get() && top->isVisible() && top->inherits("shell::SettingsWindow")) top->close();
        settleSession();
        appearance->choose(round % 2 ? themes::UiTheme::dark : themes::UiTheme::light);
        settleSession();

        // The tabs end; the next round makes new ones.
        c.showTab(1);
        settleSession();
        for (const auto &tab : std::vector(c.tabs())) c.closeTab(tab.get());
        ASSERT_TRUE(spinUntil([&] { return c.tabs().empty(); }));
        settleSession();
    }
    // What was saved reached the vault file.
    ASSERT_TRUE(spinUntil([&] { return !c.data().hasUnsavedChanges(); }, kWait));
    EXPECT_EQ(c.data().snippets.size(), size_t(rounds));
}
