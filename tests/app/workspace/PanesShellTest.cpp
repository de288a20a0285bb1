// The workspace inside the desktop shell, over a real vault, the real core and local shells: the
// shell's deck is the workspace's, its tab views are the workspace's tab views, the app-wide keys
// reach the pane shortcuts, a split keeps the terminals already shown, the search opens from the
// shell's chord, and the tile view lays every tab out.
#include "app/sessions/AppController.h"
#include "app/sessions/PaneViews.h"
#include "app/shell/AppShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/ShellKeys.h"
#include "app/shell/seams/ShellSeams.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/SearchBar.h"
#include "app/workspace/SessionDeck.h"
#include "app/workspace/TabView.h"
#include "data/DevicePrefs.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "tests/data/RealVaultFixture.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

using testing_support::spinUntil;

namespace {

void settleShell()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

class InShell : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        model = open();
        ASSERT_TRUE(write(model->data));
        controller = std::make_unique<app::AppController>(model->data);
        controller->fillFromOpenTabs = false;
        shell::installFrameSeams();
        struct Deck final : shell::TabDeck {
            QStackedWidget *deck(shell::ShellServices services) override
            {
                return new workspace::SessionDeck(services);
            }
            QWidget *tabView(shell::ShellServices services, app::TerminalTab &tab) override
            {
                return new workspace::SessionTile(services, tab, new workspace::TerminalTabView(services, tab));
            }
        };
        earlierDeck = shell::tabDeck().provide(std::make_unique<Deck>());
    }
    void TearDown() override
    {
        window.reset();
        if (controller)
            for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        settleShell();
        controller.reset();
        if (model) write(model->data);
        model.reset();
        shell::tabDeck().provide(std::move(earlierDeck));
        RealVault::TearDown();
    }
    std::unique_ptr<shell::TabDeck> earlierDeck;
    void press(int key, Qt::KeyboardModifiers mods)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : shellView;
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &event);
        settleShell();
    }

    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
    shell::AppShell *shellView = nullptr;
};

} // namespace

TEST_F(InShell, TheShellShowsTheWorkspacesDeckAndTabViews)
{
    app::AppController &c = *controller;
    window = std::make_unique<QWidget>();
    window->resize(1100, 700);
    auto *column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    shellView = new shell::AppShell(c);
    shellView->keys().paneKeys = [&c](const QKeyEvent &event) {
        app::TerminalTab *tab = c.currentTab();
        return tab && !tab->panes.empty() && workspace::handlePaneKeys(c, *tab, event);
    };
    column->addWidget(shellView);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    settleShell();
    auto *deck = shellView->findChild<workspace::SessionDeck *>();
    ASSERT_TRUE(deck) << "the shell's stack is the workspace's deck";

    c.openLocal();
    app::TerminalTab *tab = c.tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 15000));
    settleShell();
    auto *tile = qobject_cast<workspace::SessionTile *>(shellView->front());
    ASSERT_TRUE(tile) << "a tab's view in the deck is its tile";
    auto *view = qobject_cast<workspace::TerminalTabView *>(tile->view());
    ASSERT_TRUE(view);
    app::TerminalPane *first = &tab->pane();
    QPointer<terminal::TerminalView> firstTerminal = app::terminalViewOf(first);
    ASSERT_TRUE(firstTerminal && firstTerminal->isVisible());
    EXPECT_TRUE(spinUntil([&] { return firstTerminal->hasFocus(); })) << "the shell focuses the new pane";

    // The shell's keys reach the pane shortcuts: a split keeps the terminal already shown.
    press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(tab->panes.size(), 2u);
    settleShell();
    EXPECT_EQ(shellView->front(), tile) << "the same tab view";
    EXPECT_EQ(app::terminalViewOf(first), firstTerminal.data()) << "the first pane's terminal lives on";
    EXPECT_TRUE(app::terminalViewOf(tab->panes[1].get())->isVisible());

    // The shell's find chord opens the search bar of the tab in front.
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(view->searchBar());
    EXPECT_TRUE(spinUntil([&] { return view->searchBar()->field()->hasFocus(); }));

    // A second tab, then the tile view of both: the search of the tab left behind closes.
    c.openLocal();
    ASSERT_TRUE(spinUntil(
        [&] { return c.tabs().back()->pane().session().state() == terminal::SessionState::connected; }, 15000));
    settleShell();
    EXPECT_FALSE(tab->findOpen) << "leaving the tab closed its search";
    press(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(deck->tiled());
    const auto tiles = deck->tiles();
    ASSERT_EQ(tiles.size(), 2u);
    const std::vector<QRect> rects = workspace::tileRects(2, deck->size());
    EXPECT_EQ(tiles[0]->geometry(), rects[0]);
    EXPECT_EQ(tiles[1]->geometry(), rects[1]);
    EXPECT_TRUE(tiles[0]->isVisible() && tiles[1]->isVisible());
    press(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(deck->tiled());
}

namespace {

QString shellScreen(const terminal::TerminalSession &session)
{
    QString text;
    for (int row = 0; row < session.renderer().rows(); ++row) text += session.renderer().rowText(row) + u'\n';
    return text;
}

// A row that ends with the text and is not the command line that printed it (a prompt may stand
// before output that the shell printed after typed-ahead input).
bool shellShows(const terminal::TerminalSession &session, const QString &text)
{
    for (const QString &row : shellScreen(session).split(u'\n')) {
        const QString line = row.trimmed();
        if (line.endsWith(text) && !line.contains(QLatin1String("echo"))) return true;
    }
    return false;
}

} // namespace

TEST_F(InShell, AltActsAsMetaInBashAndItsDigitChordsSendFunctionKeys)
{
    auto &prefs = appdata::DevicePrefs::shared();
    const nlohmann::ordered_json saved = prefs.toJson();
    app::AppController &c = *controller;
    window = std::make_unique<QWidget>();
    window->resize(1100, 700);
    auto *column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    shellView = new shell::AppShell(c);
    column->addWidget(shellView);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    settleShell();
    c.openLocal();
    app::TerminalTab *tab = c.tabs().back().get();
    ASSERT_TRUE(spinUntil([&] { return tab->pane().session().state() == terminal::SessionState::connected; }, 15000));
    settleShell();
    QPointer<terminal::TerminalView> view = app::terminalViewOf(&tab->pane());
    ASSERT_TRUE(view && spinUntil([&] { return view->hasFocus(); }));
    terminal::TerminalSession &session = tab->pane().session();
    const auto run = [&](const QString &line, const QString &marker) {
        session.write(line.toUtf8() + '\r');
        ASSERT_TRUE(spinUntil([&] { return shellShows(session, marker); }, 15000))
            << shellScreen(session).toStdString();
    };
    // A plain bash with readline's own key map, which says when its first prompt comes.
    run(QStringLiteral("exec env -i PATH=\"$PATH\" TERM=xterm-256color PS1='$ ' "
                       "PROMPT_COMMAND='echo BASHUP; unset PROMPT_COMMAND' bash --norc --noprofile"),
        QStringLiteral("BASHUP"));

    // Alt as Meta, as the settings page sets it: Alt+B is readline's back one word.
    prefs.change([](appdata::DevicePrefs &p) { p.optionIsMeta = true; });
    c.applyKeyboardSettings();
    EXPECT_TRUE(session.settings().optionIsMeta);
    session.write("echo one two");
    ASSERT_TRUE(spinUntil([&] { return shellScreen(session).contains(QLatin1String("$ echo one two")); }));
    QKeyEvent altB(QEvent::KeyPress, Qt::Key_B, Qt::AltModifier, QStringLiteral("b"));
    QApplication::sendEvent(view.data(), &altB);
    session.write("X\r");
    EXPECT_TRUE(spinUntil([&] { return shellShows(session, QStringLiteral("one Xtwo")); }))
        << shellScreen(session).toStdString();

    // The chords: Alt and the key of 1 is F1, ESC O P, read back by od; it does not go to the tab
    // of that number.
    prefs.change([](appdata::DevicePrefs &p) { p.optionFKeys = true; });
    c.applyKeyboardSettings();
    run(QStringLiteral("f=$(mktemp); stty raw -echo; echo RAW; head -c 8 > $f; stty sane; od -An -c $f; rm $f; "
                       "echo DONE"),
        QStringLiteral("RAW"));
    for (const uint32_t scanCode : {10u, 19u}) {
        const int key = scanCode == 10 ? Qt::Key_1 : Qt::Key_0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier, scanCode, 0, 0, QString(QChar(key)));
        QApplication::sendEvent(view.data(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::AltModifier, scanCode, 0, 0, QString(QChar(key)));
        QApplication::sendEvent(view.data(), &release);
    }
    ASSERT_TRUE(spinUntil([&] { return shellShows(session, QStringLiteral("DONE")); }, 15000))
        << shellScreen(session).toStdString();
    const QString screen = shellScreen(session);
    EXPECT_TRUE(screen.contains(QRegularExpression(QStringLiteral("033\\s+O\\s+P\\s+033\\s+\\[\\s+2\\s+1\\s+~"))))
        << "F1 then F10: " << screen.toStdString();
    prefs.apply(saved);
}
