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
#include "tests/app/longsession/RealApp.h"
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
using namespace qv::test::realapp;

namespace {

constexpr const char *kSessionPassword = "violet anchor gravel thunder";

// Types into a field's editor as a user does: its text area when it has one, else its line.
void typeInto(QWidget *field, const QString &text)
{
    ASSERT_NE(field, nullptr);
    QWidget *editor = visibleChild<QPlainTextEdit>(field, QString());
    if (!editor) editor = visibleChild<QLineEdit>(field, QString());
    ASSERT_NE(editor, nullptr) << field->objectName().toStdString();
    editor->setFocus();
    QTest::keyClicks(editor, text);
    settle();
}

QString screenOf(const app::TerminalPane &pane) { return pane.session().screenRows().join('\n'); }

class LongSession : public RealApp { };

} // namespace

TEST_F(LongSession, RoundsOfTabsSplitsSavedCommandsFilesSectionsSettingsAndThemes)
{
    app::AppController &c = openVault(kSessionPassword);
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
        ASSERT_TRUE(trustUntilConnected(*ssh)) << sshd.log();
        c.split(ssh, false);
        c.split(ssh, true);
        ASSERT_EQ(ssh->panes.size(), 3u);
        ASSERT_TRUE(spinUntil([&] { return connected(*ssh); }, kWait)) << sshd.log();
        settle();

        // On the local tab: the side panel, a new saved command through its form, then its run
        // button.
        c.showTab(0);
        settle();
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
        settle();

        // The hosts page's editor for the saved server, from its menu, then closed.
        hosts::HostsPage *hosts = openHostEditor(c, host);
        ASSERT_NE(hosts, nullptr);
        settle();
        awaitTask(hosts->closeEditor());

        // The vault's other sections, the files page, the settings window and both themes.
        for (const app::VaultSection section :
             {app::VaultSection::recent, app::VaultSection::logs, app::VaultSection::hosts}) {
            c.showVault(section);
            settle();
        }
        c.showSftp();
        settle();
        shell::showSettings(window.get(), c, shell::SettingsTab::general);
        settle();
        appearance->choose(round % 2 ? themes::UiTheme::light : themes::UiTheme::dark);
        settle();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != window.get() && top->isVisible() && top->inherits("shell::SettingsWindow")) top->close();
        settle();
        appearance->choose(round % 2 ? themes::UiTheme::dark : themes::UiTheme::light);
        settle();

        // The tabs end; the next round makes new ones.
        c.showTab(1);
        settle();
        for (const auto &tab : std::vector(c.tabs())) c.closeTab(tab.get());
        ASSERT_TRUE(spinUntil([&] { return c.tabs().empty(); }));
        settle();
    }
    // What was saved reached the vault file.
    ASSERT_TRUE(spinUntil([&] { return !c.data().hasUnsavedChanges(); }, kWait));
    EXPECT_EQ(c.data().snippets.size(), size_t(rounds));
}
