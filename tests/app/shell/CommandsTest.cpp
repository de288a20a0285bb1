// The command table walked whole, with the workspace's pane commands joined: every chord belongs
// to one command, the menu bar and the palette show the same chord text (the Linux one), the
// palette finds the menus' commands, and while the app is locked no command runs by any road:
// the table, the menu bar's actions, the main window's keys, the palette. Over a real vault on
// a private keyring and a local shell in a real tab.
#include "app/shell/Commands.h"
#include "app/kit/ModalHost.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/shell/AppShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/MenuBar.h"
#include "app/shell/ShellKeys.h"
#include "app/shell/seams/ShellSeams.h"
#include "app/workspace/PaneGrid.h"
#include "data/DevicePrefs.h"
#include "data/vault/Host.h"
#include "data/vault/ServerOs.h"
#include "terminal/view/TerminalView.h"
#include "tests/app/shell/SettingsOpened.h"
#include "tests/data/RealVaultFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <set>

using shell::CommandEntry;
using shell::CommandId;

namespace {

void commandsSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// Two commands may share a chord only where they are never enabled at once.
const std::set<std::pair<CommandId, CommandId>> sharedChords = {
    // The settings window in front closes on the chord of closing a tab.
    {CommandId::closeTab, CommandId::closeSettings},
    // The context menus' search only shows the chord of find, which no key road gives it.
    {CommandId::find, CommandId::search},
};

class Commands : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        if (HasFatalFailure()) return;
        workspace::joinPaneCommands();
        model = open();
        controller = std::make_unique<app::AppController>(model->data);
        earlierPalette = shell::paletteOpener().provide(nullptr);
        shell::installFrameSeams();
        settings = std::make_unique<qv::test::SettingsOpened>();
        // The hosts page's actions, as the app gives them.
        struct Page final : shell::ServersPageActions {
            explicit Page(int &count) : opened(count) { }
            void run(const QString &) override { ++opened; }
            int &opened;
        };
        earlierPage = shell::serversPageActions().provide(std::make_unique<Page>(opened));
        window = std::make_unique<QWidget>();
        window->resize(1000, 640);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        bar = new shell::MenuBar(*controller, window.get());
        column->addWidget(bar);
        shellView = new shell::AppShell(*controller);
        column->addWidget(shellView);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        appdata::DevicePrefs::shared().commandAssist = true;
        controller->openLocal();
        controller->split(controller->currentTab(), false);
        commandsSettle();
    }
    void TearDown() override
    {
        if (controller) {
            controller->setAppLock(nullptr);
            for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        }
        commandsSettle();
        window.reset();
        controller.reset();
        settings.reset();
        shell::paletteOpener().provide(std::move(earlierPalette));
        shell::serversPageActions().provide(std::move(earlierPage));
        model.reset();
        RealVault::TearDown();
    }

    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
    shell::MenuBar *bar = nullptr;
    shell::AppShell *shellView = nullptr;
    int opened = 0;
    std::unique_ptr<qv::test::SettingsOpened> settings;
    std::unique_ptr<shell::PaletteOpener> earlierPalette;
    std::unique_ptr<shell::ServersPageActions> earlierPage;
};

TEST(CommandTable, EveryChordBelongsToOneCommand)
{
    workspace::joinPaneCommands();
    std::map<QKeySequence, CommandId> owners;
    for (const CommandEntry &each : shell::commands()) {
        EXPECT_EQ(int(each.id), int(&each - shell::commands().data())) << "the table is in the order of its ids";
        if (each.places & (shell::inMenu | shell::inPalette)) {
            EXPECT_TRUE(each.run) << "a command offered has a handler: " << int(each.id);
            EXPECT_TRUE(each.label || *each.textKey || each.paletteKey) << "and a text: " << int(each.id);
        }
        for (const QKeySequence &chord : each.chords) {
            ASSERT_EQ(chord.count(), 1) << "one chord, not a sequence: " << int(each.id);
            const auto [at, fresh] = owners.emplace(chord, each.id);
            if (fresh) continue;
            EXPECT_TRUE(sharedChords.contains({at->second, each.id}))
                << chord.toString().toStdString() << " is the chord of " << int(at->second) << " and " << int(each.id);
        }
    }
    EXPECT_GE(owners.size(), 50u);
    // What the review found listed apart: the shell's own chords are in the table.
    for (const auto &[chord, id] : std::vector<std::pair<QKeySequence, CommandId>>{
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), CommandId::tunnels},
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), CommandId::snippets},
             {QKeySequence(Qt::CTRL | Qt::Key_PageDown), CommandId::nextTab},
             {QKeySequence(Qt::ALT | Qt::Key_9), CommandId::tab9},
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up), CommandId::previousPrompt},
             {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left), CommandId::focusLeft},
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return), CommandId::focusMode}}) {
        ASSERT_TRUE(owners.contains(chord)) << chord.toString().toStdString();
        EXPECT_EQ(owners[chord], id) << chord.toString().toStdString();
    }
}

TEST_F(Commands, TheMenuAndThePaletteShowTheSameChords)
{
    const shell::CommandState state = shell::commandState(*controller);
    ASSERT_TRUE(state.tab);
    // Shown text is the Linux one: no glyph of another platform's keys.
    const QString foreign = QStringLiteral("⌘⌥⇧⌃↑↓←→↩⌫");
    const auto plain = [&](const QString &text) {
        return std::none_of(foreign.begin(), foreign.end(), [&](QChar c) { return text.contains(c); });
    };
    bar->rebuild();
    for (const CommandEntry &each : shell::commands()) {
        const QString shown = shell::chordText(each.id);
        EXPECT_TRUE(plain(shown)) << shown.toStdString();
        if (!(each.places & shell::inMenu)) continue;
        QAction *action = bar->action(each.id);
        ASSERT_TRUE(action) << int(each.id);
        EXPECT_EQ(action->shortcut().toString(QKeySequence::NativeText), shown) << int(each.id);
        EXPECT_EQ(action->shortcuts(), each.chords) << int(each.id);
    }
    const auto entries = shell::paletteEntries(*controller, shellView);
    std::set<CommandId> listed;
    for (const shell::PaletteEntry &entry : entries) {
        EXPECT_TRUE(plain(entry.hint)) << entry.title.toStdString() << ": " << entry.hint.toStdString();
        if (!entry.command) continue;
        EXPECT_TRUE(listed.insert(*entry.command).second) << "listed once: " << entry.title.toStdString();
        const QString chord = shell::chordText(*entry.command);
        if (chord.isEmpty()) continue;
        EXPECT_EQ(entry.hint, chord) << entry.title.toStdString();
        if (shell::command(*entry.command).places & shell::inMenu) {
            EXPECT_EQ(bar->action(*entry.command)->shortcut().toString(QKeySequence::NativeText), entry.hint)
                << entry.title.toStdString();
        }
    }
    // Every command the palette offers and that may run now is listed.
    for (const CommandEntry &each : shell::commands())
        if ((each.places & shell::inPalette) && shell::commandEnabled(each.id, state)) {
            EXPECT_TRUE(listed.contains(each.id)) << "missing from the palette: " << int(each.id);
        }

    // What a user looked for in the palette and found nothing.
    for (const auto &[query, title] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("split"), QStringLiteral("Split side by side")},
             {QStringLiteral("theme"), QStringLiteral("Settings")},
             {QStringLiteral("New server"), QStringLiteral("New server")},
             {QStringLiteral("Ctrl+Shift+D"), QStringLiteral("Split side by side")}}) {
        const auto found = shell::paletteMatches(*controller, shellView, entries, query);
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const auto &e) { return e.title == title; }))
            << query.toStdString();
    }
    // A menu command run from the palette runs through the table.
    const auto found = shell::paletteMatches(*controller, shellView, entries, QStringLiteral("split side"));
    ASSERT_FALSE(found.empty());
    const size_t panes = controller->currentTab()->panes.size();
    found.front().action();
    EXPECT_EQ(controller->currentTab()->panes.size(), panes + 1);
}

// The palette's "Enable shell integration" opens the set-up of the front pane with its server's
// shell offered first, as the tab menu does.
TEST_F(Commands, ThePalettesShellIntegrationOffersTheServersShellFirst)
{
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("zsh box");
    host->address = QStringLiteral("127.0.0.1");
    vault::ServerOs os;
    os.family = QStringLiteral("linux");
    os.shell = QStringLiteral("zsh");
    host->os = os;
    controller->connect(host);
    commandsSettle();
    ASSERT_EQ(controller->currentTab()->pane().host(), host);
    const auto entries = shell::paletteEntries(*controller, shellView);
    const auto entry = std::find_if(entries.begin(), entries.end(), [](const auto &e) {
        return e.title == QStringLiteral("Enable shell integration");
    });
    ASSERT_NE(entry, entries.end());
    entry->action();
    const auto chip = [&](const char *shell) {
        auto *modal = kit::ModalHost::of(shellView);
        QWidget *card = modal && modal->top() ? modal->top()->layer()->card() : nullptr;
        return card ? card->findChild<QAbstractButton *>(QStringLiteral("shell-choice-") + QLatin1String(shell))
                    : nullptr;
    };
    ASSERT_TRUE(testing_support::spinUntil([&] { return chip("zsh") != nullptr; }, 5000));
    EXPECT_TRUE(chip("zsh")->isChecked()) << "the server's shell is the one chosen";
    EXPECT_FALSE(chip("bash")->isChecked());
    EXPECT_LT(chip("zsh")->mapTo(shellView->window(), QPoint()).x(),
              chip("bash")->mapTo(shellView->window(), QPoint()).x())
        << "and offered first";
    kit::ModalHost::of(shellView)->top()->close(QVariant());
    commandsSettle();
}

// A menu of the bar closed with one Escape gives the keyboard back to where it was (a terminal):
// typing goes on there, not into the bar.
TEST_F(Commands, OneEscapeOutOfAMenuGivesTheKeyboardBack)
{
    auto *view = shellView->findChild<terminal::TerminalView *>();
    ASSERT_TRUE(view);
    view->setFocus(Qt::OtherFocusReason);
    commandsSettle();
    // The terminal in front has the keyboard (the shell may give it to the focused pane's view).
    QWidget *typing = QApplication::focusWidget();
    ASSERT_TRUE(typing);
    ASSERT_TRUE(qobject_cast<terminal::TerminalView *>(typing) || typing->inherits("terminal::TerminalView") ||
                (typing->parentWidget() && typing->parentWidget()->inherits("terminal::TerminalView")))
        << typing->metaObject()->className();
    QMenu *file = bar->findChild<QMenu *>(QStringLiteral("menu-file"));
    ASSERT_TRUE(file);
    bar->setActiveAction(file->menuAction());
    ASSERT_TRUE(testing_support::spinUntil([&] { return QApplication::activePopupWidget() == file; }));
    QTest::keyClick(file, Qt::Key_Escape);
    ASSERT_TRUE(testing_support::spinUntil([&] { return !QApplication::activePopupWidget(); }));
    commandsSettle();
    EXPECT_FALSE(bar->hasFocus()) << "the bar does not keep the keyboard";
    EXPECT_EQ(window->focusWidget(), typing) << "the terminal has it again";
}

TEST_F(Commands, TheLockIsInTheMenuAndThePaletteBeforeAnyPinIsSet)
{
    app::AppLock lock;
    controller->setAppLock(&lock);
    ASSERT_FALSE(lock.info()) << "no PIN, no lock info: a manual lock still works";
    bar->rebuild();
    ASSERT_TRUE(bar->action(CommandId::lock));
    EXPECT_TRUE(bar->action(CommandId::lock)->isEnabled());
    EXPECT_EQ(bar->action(CommandId::lock)->text(), QStringLiteral("Lock Quorvane"));
    const auto entries = shell::paletteEntries(*controller, shellView);
    for (const auto &[query, title] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("lock"), QStringLiteral("Lock Quorvane")},
                                                  {QStringLiteral("pin"), QStringLiteral("Lock Quorvane")},
                                                  {QStringLiteral("security"), QStringLiteral("Lock Quorvane")},
                                                  {QStringLiteral("pin"), QStringLiteral("Settings")},
                                                  {QStringLiteral("security"), QStringLiteral("Settings")}}) {
        const auto found = shell::paletteMatches(*controller, shellView, entries, query);
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const auto &e) { return e.title == title; }))
            << query.toStdString() << " finds " << title.toStdString();
    }
    const auto locking = shell::paletteMatches(*controller, shellView, entries, QStringLiteral("lock quorvane"));
    ASSERT_EQ(locking.size(), 1u);
    locking.front().action();
    ASSERT_TRUE(testing_support::spinUntil([&] { return lock.locked(); }, 5000));
    bar->rebuild();
    EXPECT_FALSE(bar->action(CommandId::lock)->isEnabled()) << "locked: the item stays, disabled";
    testing_support::awaitTask(lock.vaultGone());
    controller->setAppLock(nullptr);
}

TEST_F(Commands, NothingRunsWhileTheAppIsLocked)
{
    app::AppLock lock;
    controller->setAppLock(&lock);
    testing_support::awaitTask(lock.lockNow());
    ASSERT_TRUE(lock.locked());
    commandsSettle();
    app::TerminalTab *tab = controller->currentTab();
    ASSERT_TRUE(tab);
    const auto snapshot = [&] {
        return QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8/%9")
            .arg(controller->tabs().size())
            .arg(tab->panes.size())
            .arg(controller->active())
            .arg(controller->font().size)
            .arg(tab->findOpen)
            .arg(tab->sidePanel)
            .arg(tab->zoomed)
            .arg(controller->tiled())
            .arg(opened + int(settings->asked().size()));
    };
    const QString before = snapshot();
    const shell::CommandState state = shell::commandState(*controller);
    for (const CommandEntry &each : shell::commands()) {
        if (each.id == CommandId::quit) continue;
        EXPECT_FALSE(shell::commandEnabled(each.id, state)) << int(each.id);
        EXPECT_FALSE(shell::runCommand(each.id, *controller, shellView)) << int(each.id);
        EXPECT_FALSE(shell::runCommand(each.id, *controller, shellView, tab)) << "nor for a given tab " << int(each.id);
        if (QAction *action = bar->action(each.id)) {
            EXPECT_FALSE(action->isEnabled()) << int(each.id);
            action->trigger();
        }
        // Every chord, through the main window's keys and the pane keys.
        for (const QKeySequence &chord : each.chords) {
            const QKeyCombination keys = chord[0];
            QKeyEvent press(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
            EXPECT_FALSE(shellView->keys().handle(press, shellView)) << chord.toString().toStdString();
            EXPECT_FALSE(workspace::handlePaneKeys(*controller, *tab, press)) << chord.toString().toStdString();
        }
    }
    for (const shell::PaletteEntry &entry : shell::paletteEntries(*controller, shellView))
        EXPECT_TRUE(!entry.command || *entry.command == CommandId::quit)
            << "the palette offers no command but quitting: " << entry.title.toStdString();
    commandsSettle();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(shell::commandEnabled(CommandId::quit, shell::commandState(*controller))) << "quitting stays";
    testing_support::awaitTask(lock.vaultGone());
}

} // namespace
