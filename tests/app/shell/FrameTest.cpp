// The desktop shell over a real controller: a personal vault through the real core library on a
// private keyring, local shells in real tabs. The rail and its profile menu, the app-wide keys,
// the command palette used from the keyboard only, the terminal look kept across launches, and
// screenshots of the shell and the open palette in the build tree, dark and light.
#include "app/channels/BinaryMessenger.h"
#include "app/channels/MethodChannel.h"
#include "app/kit/HoverBox.h"
#include "app/kit/ModalHost.h"
#include "app/kit/MotionViews.h"
#include "app/kit/T.h"
#include "app/kit/Theme.h"
#include "app/kit/Toast.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/AppController.h"
#include "app/shell/AppShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/DesktopAppearance.h"
#include "app/shell/ProfileMenu.h"
#include "app/shell/ShellKeys.h"
#include "app/shell/ShellRail.h"
#include "app/shell/ShellTexts.h"
#include "app/shell/seams/ShellSeams.h"
#include "data/DevicePrefs.h"
#include "data/vault/Host.h"
#include "data/vault/Snippet.h"
#include "data/vault/SyncService.h"
#include "terminal/TerminalTheme.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"
#include "tests/app/shell/SettingsOpened.h"
#include "tests/data/RealVaultFixture.h"
#include "tests/support/Picture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <map>

using testing_support::spinUntil;

namespace {

QString frameOutputPath(const QString &name) { return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(name); }

void frameSettle()
{
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// A controller over the real vault with a few items, and the shell in a window of its own.
class Frame : public real_vault_test::RealVault {
protected:
    void SetUp() override
    {
        RealVault::SetUp();
        model = open();
        for (const auto &[label, address, tags] : std::vector<std::tuple<QString, QString, QStringList>>{
                 {QStringLiteral("web"),
                  QStringLiteral("web.internal"),
                  {QStringLiteral("prod"), QStringLiteral("eu")}},
                 {QStringLiteral("db"), QStringLiteral("db.internal"), {}},
                 {QStringLiteral("draft"), QString(), {}}}) {
            auto host = std::make_shared<vault::Host>();
            host->label = label;
            host->address = address;
            host->tags = tags;
            model->data.hosts.push_back(host);
        }
        auto snippet = std::make_shared<vault::Snippet>();
        snippet->label = QStringLiteral("disk usage");
        snippet->script = QStringLiteral("df -h");
        model->data.snippets.push_back(snippet);
        model->data.changed();
        // Written before the test begins, so that no write is under way when the model goes.
        ASSERT_TRUE(write(model->data));
        controller = std::make_unique<app::AppController>(model->data);
        earlierPalette = shell::paletteOpener().provide(nullptr);
        shell::installFrameSeams();
        settingsShown = std::make_unique<qv::test::SettingsOpened>();
    }
    void TearDown() override
    {
        window.reset();
        if (controller)
            for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        frameSettle();
        controller.reset();
        if (model) write(model->data);
        model.reset();
        settingsShown.reset();
        shell::paletteOpener().provide(std::move(earlierPalette));
        shell::paletteAsk().provide(std::unique_ptr<shell::PaletteAsk>());
        // A test that stopped early leaves no feedback dialog of its own behind.
        shell::railFeedback().provide(std::unique_ptr<shell::RailOpener>());
        RealVault::TearDown();
    }

    shell::AppShell &showShell(QSize size = QSize(1100, 680))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        shellView = new shell::AppShell(*controller);
        column->addWidget(shellView);
        window->show();
        window->activateWindow();
        frameSettle();
        return *shellView;
    }

    // A key pressed in the shell's window, through the application as a user would.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : shellView;
        QKeyEvent event(QEvent::KeyPress, key, mods, QString(), repeat);
        QApplication::sendEvent(target, &event);
        frameSettle();
    }

    void openLocalTabs(int count)
    {
        for (int i = 0; i < count; ++i) controller->openLocal();
        ASSERT_TRUE(spinUntil([&] {
            for (const auto &tab : controller->tabs())
                if (tab->pane().session().state() != terminal::SessionState::connected) return false;
            return int(controller->tabs().size()) == count;
        }));
    }

    std::unique_ptr<real_vault_test::Model> model;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<QWidget> window;
    shell::AppShell *shellView = nullptr;
    std::unique_ptr<qv::test::SettingsOpened> settingsShown;
    std::unique_ptr<shell::PaletteOpener> earlierPalette;
};

kit::HoverBox *railItem(shell::AppShell &shell, const QString &key)
{
    return shell.rail()->findChild<kit::HoverBox *>(key);
}

shell::CommandPalette *openPalette(QWidget *window)
{
    const auto *host = kit::ModalHost::of(window);
    if (!host || !host->top()) return nullptr;
    return qobject_cast<shell::CommandPalette *>(host->top()->content());
}

} // namespace

TEST_F(Frame, TheRailShowsTheSectionsAndTakesTheShellThere)
{
    shell::AppShell &shell = showShell();
    EXPECT_EQ(controller->active(), app::pageVault);
    EXPECT_EQ(shell.deckIndex(), 0);
    EXPECT_TRUE(shell.sidePanel()->open()) << "a vault section shows the rail";
    for (const char *key : {"rail-search", "rail-servers", "rail-keys", "rail-commands", "rail-tunnels",
                            "rail-fingerprints", "rail-workgroups", "rail-trash", "rail-commandHistory",
                            "rail-recordings", "rail-connectionLog", "rail-profile"})
        EXPECT_TRUE(railItem(shell, QString::fromLatin1(key))) << key;
    // The painted rows, as a screen reader reads them.
    EXPECT_EQ(railItem(shell, QStringLiteral("rail-trash"))->accessibleName(), QStringLiteral("Trash"));
    EXPECT_EQ(railItem(shell, QStringLiteral("rail-keys"))->accessibleName(), QStringLiteral("Keys"));
    EXPECT_FALSE(railItem(shell, QStringLiteral("rail-sends"))) << "only a linked device has the sends page";
    EXPECT_FALSE(railItem(shell, QStringLiteral("rail-sync"))) << "sync is off without an account";
    shell.keys().cycle(1);
    EXPECT_EQ(controller->active(), app::pageVault) << "without tabs cycling does nothing";

    // Each item brings its section to the front; with no section view joined its page is blank.
    const std::vector<std::pair<QString, app::VaultSection>> items{
        {QStringLiteral("rail-keys"), app::VaultSection::keychain},
        {QStringLiteral("rail-tunnels"), app::VaultSection::portForwarding},
        {QStringLiteral("rail-commandHistory"), app::VaultSection::logs},
        {QStringLiteral("rail-trash"), app::VaultSection::trash},
        {QStringLiteral("rail-servers"), app::VaultSection::hosts}};
    for (const auto &[key, section] : items) {
        kit::HoverBox *item = railItem(shell, key);
        ASSERT_TRUE(item) << key.toStdString();
        QTest::mouseClick(item, Qt::LeftButton);
        frameSettle();
        EXPECT_EQ(controller->section(), section) << key.toStdString();
        EXPECT_EQ(shell.deckIndex(), 0);
        ASSERT_TRUE(shell.front());
        EXPECT_EQ(shell.front()->property("section").toInt(), int(section));
        EXPECT_EQ(shell.front()->metaObject(), &QWidget::staticMetaObject) << key.toStdString();
    }

    // The rows stay what they were through page switches and model changes: a press on one that
    // such a change remade lost its release, and the click with it.
    QPointer<kit::HoverBox> commands = railItem(shell, QStringLiteral("rail-commands"));
    ASSERT_TRUE(commands);
    const QPoint middle = commands->rect().center();
    QTest::mousePress(commands, Qt::LeftButton, {}, middle);
    QTest::mouseClick(railItem(shell, QStringLiteral("rail-keys")), Qt::LeftButton);
    auto added = std::make_shared<vault::Host>();
    added->label = QStringLiteral("rail host");
    added->address = QStringLiteral("192.0.2.7");
    controller->data().add(added);
    frameSettle();
    ASSERT_EQ(railItem(shell, QStringLiteral("rail-commands")), commands.data()) << "the row was made again";
    QTest::mouseRelease(commands, Qt::LeftButton, {}, middle);
    frameSettle();
    EXPECT_EQ(controller->section(), app::VaultSection::snippets) << "the press made before the changes still clicks";
    controller->data().remove(added);
    QTest::mouseClick(railItem(shell, QStringLiteral("rail-servers")), Qt::LeftButton);
    frameSettle();

    // The rows show once each, none over another.
    std::vector<std::pair<QString, QRect>> shown;
    for (QWidget *row : shell.rail()->findChildren<QWidget *>()) {
        const QString key = row->objectName();
        if (!row->isVisibleTo(shell.rail()) ||
            !(qobject_cast<kit::HoverBox *>(row) || key.startsWith(QLatin1String("rail-section-"))))
            continue;
        const QRect place(row->mapTo(shell.rail(), QPoint()), row->size());
        for (const auto &[other, otherPlace] : shown)
            EXPECT_FALSE(place.intersects(otherPlace)) << key.toStdString() << " over " << other.toStdString();
        shown.emplace_back(key, place);
    }
    EXPECT_GT(shown.size(), 12u);

    // A terminal tab takes the rail away; the vault page brings it back as it was left.
    openLocalTabs(1);
    EXPECT_EQ(controller->active(), 0);
    EXPECT_EQ(shell.deckIndex(), 4) << "the first tab follows the four pages";
    EXPECT_FALSE(shell.sidePanel()->open());
    EXPECT_TRUE(shell.front()->findChild<terminal::TerminalView *>() ||
                qobject_cast<terminal::TerminalView *>(shell.front()));
    // A split tab shows both panes' terminals side by side.
    controller->split(controller->currentTab(), false);
    ASSERT_TRUE(spinUntil([&] { return shell.front()->findChildren<terminal::TerminalView *>().size() == 2; }));
    EXPECT_TRUE(qobject_cast<QSplitter *>(shell.front()));
    controller->toggleRail();
    controller->showVault();
    frameSettle();
    EXPECT_EQ(controller->section(), app::VaultSection::hosts) << "showVault without a section keeps the last one";
    EXPECT_FALSE(shell.sidePanel()->open()) << "the rail stays hidden until shown again";
    controller->toggleRail();
    frameSettle();
    EXPECT_TRUE(shell.sidePanel()->open());

    // The search box opens the palette.
    QTest::mouseClick(railItem(shell, QStringLiteral("rail-search")), Qt::LeftButton);
    frameSettle();
    EXPECT_TRUE(openPalette(window.get()));
}

TEST_F(Frame, FilesNewTabAndAgentsPagesAreBuiltWhenFirstShownAndKept)
{
    std::map<QString, int> built;
    auto page = [&built](const QString &name) {
        return [&built, name](shell::ShellServices) -> QWidget * {
            ++built[name];
            auto *made = new QWidget;
            made->setObjectName(name);
            return made;
        };
    };
    auto keptFiles = shell::filesPage().provide(shell::deckPage(page(QStringLiteral("files"))));
    auto keptNewTab = shell::newTabPage().provide(shell::deckPage(page(QStringLiteral("newTab"))));
    auto keptAgents = shell::agentsPage().provide(shell::deckPage(page(QStringLiteral("agents"))));
    shell::AppShell &shell = showShell();
    EXPECT_TRUE(built.empty()) << "the shell starts with the vault section only";

    const std::vector<std::tuple<std::function<void()>, QString, int>> steps{
        {[&] { controller->showSftp(); }, QStringLiteral("files"), 1},
        {[&] { controller->showNewTab(); }, QStringLiteral("newTab"), 2},
        {[&] { controller->showAgents(); }, QStringLiteral("agents"), 3}};
    for (int round = 0; round < 2; ++round) {
        for (const auto &[show, name, index] : steps) {
            show();
            frameSettle();
            EXPECT_EQ(shell.deckIndex(), index) << name.toStdString();
            ASSERT_TRUE(shell.front());
            EXPECT_EQ(shell.front()->objectName(), name);
            EXPECT_EQ(built[name], 1) << name.toStdString() << ": a page once built is kept";
            controller->showVault();
            frameSettle();
            EXPECT_EQ(shell.deckIndex(), 0);
        }
    }
    window.reset();
    shell::filesPage().provide(std::move(keptFiles));
    shell::newTabPage().provide(std::move(keptNewTab));
    shell::agentsPage().provide(std::move(keptAgents));
}

TEST_F(Frame, AppWideKeysCycleRealTabsAndRespectTheirConditions)
{
    shell::AppShell &shell = showShell();
    openLocalTabs(4);
    controller->showTab(3);
    frameSettle();

    // Ctrl+Page Down on the last tab shows the first; a repeat of the chord does nothing more.
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(controller->active(), 0);
    press(Qt::Key_PageDown, Qt::ControlModifier, true);
    EXPECT_EQ(controller->active(), 0) << "key repeats are never used";
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(controller->active(), 3) << "back from the first is the last";
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(controller->active(), 0);
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->active(), 3);
    press(Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(controller->active(), 1);
    EXPECT_EQ(shell.deckIndex(), 5);
    EXPECT_TRUE(spinUntil([&] {
        auto *view = qobject_cast<terminal::TerminalView *>(QApplication::focusWidget());
        return view && view->session() == &controller->currentTab()->pane().session();
    })) << "the shown tab's terminal takes the keyboard";

    // Alt+5 with four tabs is not used.
    QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::AltModifier);
    EXPECT_FALSE(shell.keys().handle(five, shellView));

    // A prompt jump in a pane without shell integration reaches the terminal.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(controller->currentTab()->pane().session().hasShellIntegration());
    EXPECT_FALSE(shell.keys().handle(up, shellView));

    // The tile view, and typing to all tiles only while tiled.
    QKeyEvent typeAll(QEvent::KeyPress, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(shell.keys().handle(typeAll, shellView)) << "not tiled";
    press(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(controller->tiled());
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(controller->tileWriting());
    press(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(controller->tiled());

    // Font size and tab-bound toggles act on the front tab.
    const double size = controller->font().size;
    press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(controller->font().size, size + 1);
    press(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(controller->font().size, size);
    press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(controller->currentTab()->findOpen);
    press(Qt::Key_Period, Qt::ControlModifier);
    EXPECT_TRUE(controller->currentTab()->sidePanel);
    EXPECT_TRUE(controller->currentTab()->sideMounted);

    // Closing the front tab, then reopening it as a local shell again.
    press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->tabs().size(), 3u);
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(controller->tabs().size(), 4u);
    press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->tabs().size(), 5u);
    EXPECT_EQ(controller->active(), 4);

    // With the vault page in front: the first tab comes with Ctrl+Page Down, Ctrl+Shift+W and
    // Ctrl+Shift+F are not used, Ctrl+Shift+Y opens the command history page.
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->active(), app::pageVault);
    EXPECT_EQ(controller->section(), app::VaultSection::snippets);
    QKeyEvent closeTab(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(shell.keys().handle(closeTab, shellView));
    QKeyEvent find(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(shell.keys().handle(find, shellView));
    press(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->section(), app::VaultSection::logs);
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(controller->active(), 0);
    press(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_EQ(settingsShown->asked().size(), 1u);
    EXPECT_EQ(settingsShown->asked()[0], shell::SettingsTab::general);
    press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller->active(), app::pageNewTab);
    EXPECT_EQ(shell.deckIndex(), 2);

    // A menu shortcut on the same chord does not fire as well: the shell claims it first.
    int menuFired = 0;
    auto *menuAction = new QAction(window.get());
    menuAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QObject::connect(menuAction, &QAction::triggered, [&] { ++menuFired; });
    window->addAction(menuAction);
    controller->showTab(0);
    frameSettle();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shellView, Qt::Key_S,
                    Qt::ControlModifier | Qt::ShiftModifier);
    frameSettle();
    EXPECT_EQ(controller->active(), app::pageVault);
    EXPECT_EQ(controller->section(), app::VaultSection::snippets);
    EXPECT_EQ(menuFired, 0);

    // Plain Ctrl chords stay the terminal's.
    controller->showTab(0);
    QKeyEvent plainW(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(shell.keys().handle(plainW, shellView));

    // A key typed into another window is not the shell's.
    QWidget other;
    other.show();
    QKeyEvent next(QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_FALSE(shell.keys().handle(next, &other));
    other.hide();

    // While the app is locked no shortcut acts.
    app::AppLock lock;
    controller->setAppLock(&lock);
    testing_support::awaitTask(lock.lockNow());
    ASSERT_TRUE(lock.locked());
    const int before = controller->active();
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(controller->active(), before);
    testing_support::awaitTask(lock.vaultGone());
    controller->setAppLock(nullptr);
}

TEST_F(Frame, PaletteMatchingByWords)
{
    showShell();
    struct Case {
        const char *query;
        std::vector<const char *> titles; // the first matches, in list order
        size_t count;                     // how many match in all
    };
    // With the vault page in front there are no session entries and no asking entry, even with
    // the assistant there.
    struct Ask final : shell::PaletteAsk {
        explicit Ask(std::function<void(const std::optional<QString> &)> asked) : _asked(std::move(asked)) { }
        void ask(QWidget *, const std::optional<QString> &question) override { _asked(question); }
        std::function<void(const std::optional<QString> &)> _asked;
    };
    shell::paletteAsk().provide<Ask>([](const std::optional<QString> &) {});
    const std::vector<Case> cases{
        {"#prod", {"web  #prod #eu"}, 1},
        {"prod web", {"web  #prod #eu"}, 1},
        {"EU", {"web  #prod #eu"}, 1},
        {"db.internal", {"db"}, 1},
        {"security", {"Check security of web", "Check security of db", "Settings"}, 3},
        {"draft", {}, 0},
        {"go to keys", {"Keys"}, 1},
        {"   ", {}, 25},
        {"zzz", {}, 0},
        {"open", {"Settings", "Check for updates"}, 2},
    };
    const auto all = shell::paletteEntries(*controller, shellView);
    for (const Case &c : cases) {
        const auto found = shell::paletteMatches(*controller, shellView, all, QString::fromLatin1(c.query));
        if (std::string(c.query) == "   ") {
            EXPECT_EQ(found.size(), all.size()) << "only spaces list everything";
            continue;
        }
        EXPECT_EQ(found.size(), c.count) << c.query;
        for (size_t i = 0; i < c.titles.size() && i < found.size(); ++i)
            EXPECT_EQ(found[i].title, QString::fromUtf8(c.titles[i])) << c.query;
    }
    for (const auto &entry : all) {
        EXPECT_NE(entry.hint, QStringLiteral("Run in this session")) << "no front tab, no snippets";
        EXPECT_FALSE(entry.title.contains(QStringLiteral("draft"))) << "a host without an address is not listed";
    }

    EXPECT_EQ(shell::paletteMatches(*controller, shellView, all, QStringLiteral("zzz")).size(), 0u)
        << "no asking entry without a session tab";

    // With a session tab in front: its snippets, and the asking entry when the assistant is on.
    openLocalTabs(1);
    std::optional<QString> asked;
    shell::paletteAsk().provide<Ask>([&](const std::optional<QString> &question) { asked = question; });
    const auto withTab = shell::paletteEntries(*controller, shellView);
    const auto disk = shell::paletteMatches(*controller, shellView, withTab, QStringLiteral("disk"));
    ASSERT_EQ(disk.size(), 3u);
    EXPECT_EQ(disk[0].hint, QStringLiteral("Run in this session"));
    EXPECT_EQ(disk[1].hint, QStringLiteral("Paste in session"));
    EXPECT_EQ(disk[2].title, QStringLiteral("Ask: disk")) << "the asking entry comes last";
    disk[2].action();
    EXPECT_EQ(asked, QStringLiteral("disk"));
    appdata::DevicePrefs::shared().commandAssist = false;
    EXPECT_EQ(shell::paletteMatches(*controller, shellView, withTab, QStringLiteral("disk")).size(), 2u);
    appdata::DevicePrefs::shared().commandAssist = true;
    EXPECT_EQ(shell::paletteMatches(*controller, shellView, withTab, QStringLiteral("  ")).size(), withTab.size())
        << "a blank query adds no asking entry";
}

TEST_F(Frame, PaletteFromTheKeyboardOnly)
{
    shell::AppShell &shell = showShell(QSize(1000, 640));
    openLocalTabs(1);
    press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    shell::CommandPalette *palette = openPalette(window.get());
    ASSERT_TRUE(palette);
    frameSettle();
    EXPECT_EQ(QApplication::focusWidget(), palette->field()) << "the field takes the keys at once";
    EXPECT_EQ(palette->y(), int(0.225 * (palette->parentWidget()->height() - palette->height())));

    // Down past the end stops on the last entry; Up then selects the last but one.
    QTest::keyClicks(palette->field(), QStringLiteral("go to"));
    frameSettle();
    const int count = int(palette->matches().size());
    ASSERT_EQ(count, 9) << "the nine places";
    for (int i = 0; i < count + 3; ++i) QTest::keyClick(palette->field(), Qt::Key_Down);
    EXPECT_EQ(palette->selected(), count - 1);
    QTest::keyClick(palette->field(), Qt::Key_Up);
    EXPECT_EQ(palette->selected(), count - 2);
    // Typing starts the selection over.
    palette->field()->clear();
    QTest::keyClicks(palette->field(), QStringLiteral("keys"));
    EXPECT_EQ(palette->selected(), 0);

    // Return with nothing matching does nothing and leaves the palette open.
    palette->field()->setText(QStringLiteral("nothing like this"));
    appdata::DevicePrefs::shared().commandAssist = true;
    ASSERT_TRUE(palette->matches().empty());
    EXPECT_TRUE(palette->findChild<QWidget *>(QStringLiteral("palette-nothing"))->isVisible());
    QTest::keyClick(palette->field(), Qt::Key_Return);
    frameSettle();
    EXPECT_EQ(openPalette(window.get()), palette);

    // Return runs the selected entry after the palette has gone, on the window behind it.
    palette->field()->setText(QStringLiteral("fingerprints"));
    QTest::keyClick(palette->field(), Qt::Key_Return);
    frameSettle();
    EXPECT_EQ(controller->active(), app::pageVault);
    EXPECT_EQ(controller->section(), app::VaultSection::knownHosts);
    EXPECT_TRUE(spinUntil([&] { return openPalette(window.get()) == nullptr; }));
    EXPECT_TRUE(shell.sidePanel()->open());

    // Escape closes it without running anything.
    press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    palette = openPalette(window.get());
    ASSERT_TRUE(palette);
    frameSettle();
    QTest::keyClicks(palette->field(), QStringLiteral("new local"));
    QTest::keyClick(palette->field(), Qt::Key_Escape);
    frameSettle();
    EXPECT_TRUE(spinUntil([&] { return openPalette(window.get()) == nullptr; }));
    EXPECT_EQ(controller->tabs().size(), 1u);

    // A local terminal from the palette: a real tab with a live shell.
    press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    palette = openPalette(window.get());
    ASSERT_TRUE(palette);
    QTest::keyClicks(palette->field(), QStringLiteral("new local"));
    QTest::keyClick(palette->field(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return controller->tabs().size() == 2u; }));
    EXPECT_EQ(controller->active(), 1);
    EXPECT_EQ(shell.deckIndex(), 5);
}

TEST_F(Frame, TheHostsWindowCalls)
{
    shell::AppShell &shell = showShell();
    channels::BinaryMessenger hostEnd, appEnd;
    channels::BinaryMessenger::pair(hostEnd, appEnd);
    shell.answerWindowCalls(&appEnd);
    const channels::MethodChannel window(&hostEnd, QStringLiteral("quorvane/window"));
    EXPECT_TRUE(testing_support::awaitTask(window.invokeMethod(QStringLiteral("networkChanged"))).isNull());
    EXPECT_TRUE(testing_support::awaitTask(window.invokeMethod(QStringLiteral("somethingElse"))).isNull())
        << "other methods are answered with nothing";
}

TEST_F(Frame, SyncNoticesOpenOnceInTheShell)
{
    shell::AppShell &shell = showShell();
    vault::SyncService &sync = controller->sync();
    // The device left an old sync server while linked: one question, which leads to the account.
    sync.leftOldServer = true;
    Q_EMIT sync.changed();
    frameSettle();
    EXPECT_FALSE(sync.leftOldServer) << "the flag is taken";
    const auto *host = kit::ModalHost::of(window.get());
    ASSERT_TRUE(host && host->top());
    QWidget *card = host->top()->content();
    EXPECT_EQ(card->objectName(), QStringLiteral("sign-in-needed"));
    Q_EMIT sync.changed();
    frameSettle();
    EXPECT_EQ(host->depth(), 1) << "asked once";
    QTest::mouseClick(card->findChild<QWidget *>(QStringLiteral("sign-in-needed-open")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !settingsShown->asked().empty(); }));
    EXPECT_EQ(settingsShown->asked()[0], shell::SettingsTab::account);

    // The server told of a new device: an 8 s message.
    sync.deviceAdded = true;
    Q_EMIT sync.changed();
    frameSettle();
    EXPECT_FALSE(sync.deviceAdded);
    ASSERT_TRUE(kit::Toast::current());
    EXPECT_EQ(kit::Toast::current()->objectName(), QStringLiteral("device-added"));
    EXPECT_EQ(kit::Toast::current()->life(), std::chrono::seconds(8));
    EXPECT_TRUE(kit::Toast::current()->text().startsWith(QStringLiteral("A new device was added to your account.")));
    (void)shell;
}

// The profile menu widens to its longest entry ("Rate and send feedback"): every row holds its
// whole text beside its icon with the paddings it paints with (4 and 10 on each side, 25 for the
// icon), in each language.
TEST_F(Frame, TheProfileMenuShowsEveryEntryWhole)
{
    shell::AppShell &shell = showShell();
    // With feedback offered, its entry is the menu's longest.
    auto feedback = shell::railFeedback().provide(shell::railOpener([](QWidget *, app::OpenVault &) {}));
    for (const char *language : {"en", "es", "fr", "it"}) {
        controller->setLanguage(QLatin1String(language));
        frameSettle();
        QMenu *menu = shell.rail()->openProfileMenu();
        ASSERT_TRUE(menu);
        frameSettle();
        const shell::ShellTexts t{QLatin1String(language)};
        shell::ProfileState state;
        state.feedback = true;
        for (const shell::ProfileMenuEntry &entry : shell::profileMenuEntries(state, t)) {
            const auto *row = menu->findChild<QWidget *>(entry.key);
            ASSERT_TRUE(row) << entry.key.toStdString();
            const double needed = 2 * (4 + 10) + (entry.icon ? 25 : 0) +
                QFontMetricsF(kit::T::font(13)).horizontalAdvance(entry.text);
            EXPECT_GE(row->width(), needed) << language << ": " << entry.text.toStdString() << " is cut off";
        }
        menu->close();
        frameSettle();
    }
    shell::railFeedback().provide(std::move(feedback));
}

TEST(ProfileMenu, EntriesFollowTheAccountAndSyncState)
{
    using Kind = shell::ProfileMenuEntry::Kind;
    using vault::SyncState;
    struct Case {
        const char *name;
        shell::ProfileState state;
        std::vector<QString> keys;
    };
    const auto signedIn = [](SyncState s) {
        shell::ProfileState state;
        state.email = QStringLiteral("ada@example.org");
        state.state = s;
        state.linked = true;
        return state;
    };
    shell::ProfileState conflicted = signedIn(SyncState::upToDate);
    conflicted.conflicts = 1;
    shell::ProfileState update = signedIn(SyncState::syncing);
    update.updateReady = true;
    update.teamAttention = 2;
    const std::vector<Case> cases{
        {"no account",
         shell::ProfileState{},
         {"profile-menu-account", "profile-menu-team", "profile-menu-settings", "profile-menu-feedback"}},
        {"signed in, up to date",
         signedIn(SyncState::upToDate),
         {"profile-menu-email", "profile-menu-account", "profile-menu-linkDevice", "profile-menu-syncNow",
          "profile-menu-team", "profile-menu-settings", "profile-menu-feedback", "profile-menu-signOut"}},
        {"one conflict",
         conflicted,
         {"profile-menu-conflicts", "profile-menu-email", "profile-menu-account", "profile-menu-linkDevice",
          "profile-menu-syncNow", "profile-menu-team", "profile-menu-settings", "profile-menu-feedback",
          "profile-menu-signOut"}},
        {"started over",
         signedIn(SyncState::startedOver),
         {"profile-menu-email", "profile-menu-account", "profile-menu-linkDevice", "profile-menu-team",
          "profile-menu-settings", "profile-menu-feedback", "profile-menu-signOut"}},
        {"update while syncing",
         update,
         {"profile-menu-update", "profile-menu-email", "profile-menu-account", "profile-menu-linkDevice",
          "profile-menu-syncNow", "profile-menu-team", "profile-menu-settings", "profile-menu-feedback",
          "profile-menu-signOut"}},
    };
    const shell::ShellTexts t(QStringLiteral("en"));
    for (const Case &c : cases) {
        const auto entries = shell::profileMenuEntries(c.state, t);
        std::vector<QString> keys;
        for (const auto &entry : entries) keys.push_back(entry.key);
        EXPECT_EQ(keys, c.keys) << c.name;
        for (const auto &entry : entries) {
            if (entry.kind == Kind::syncNow) {
                EXPECT_EQ(entry.enabled, c.state.state != SyncState::syncing) << c.name << ": busy while syncing";
            }
            if (entry.kind == Kind::conflicts) {
                EXPECT_EQ(entry.text, QStringLiteral("1 conflict"));
            }
            if (entry.kind == Kind::team) {
                EXPECT_EQ(entry.teamDot, c.state.teamAttention > 0) << c.name;
            }
            if (entry.kind == Kind::email) {
                EXPECT_FALSE(entry.enabled);
            }
        }
    }

    // The sync mark: conflicts override every state; off shows none.
    EXPECT_EQ(shell::syncShowOf(SyncState::upToDate, 1), shell::SyncShow::alert);
    EXPECT_EQ(shell::syncShowOf(SyncState::off, 0), shell::SyncShow::none);
    EXPECT_EQ(shell::syncShowOf(SyncState::syncing, 0), shell::SyncShow::syncing);
    EXPECT_EQ(shell::syncShowOf(SyncState::upToDate, 0), shell::SyncShow::good);
    EXPECT_EQ(shell::syncShowOf(SyncState::offline, 0), shell::SyncShow::offline);
    EXPECT_EQ(shell::syncShowOf(SyncState::failed, 0), shell::SyncShow::alert);
    EXPECT_EQ(shell::syncShowOf(SyncState::startedOver, 0), shell::SyncShow::alert);
}

TEST_F(Frame, TheProfileBlockOfADeviceWithoutAnAccount)
{
    shell::AppShell &shell = showShell();
    kit::HoverBox *profile = railItem(shell, QStringLiteral("rail-profile"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->toolTip(), QStringLiteral("3 servers only on this device"));
    EXPECT_EQ(profile->accessibleName(), QStringLiteral("Account, Sign in"));
    EXPECT_FALSE(shell.rail()->findChild<QWidget *>(QStringLiteral("rail-sync-mark")));

    // Without the feedback dialog the menu has no feedback entry.
    QTest::mouseClick(profile, Qt::LeftButton);
    frameSettle();
    ASSERT_TRUE(shell.rail()->profileMenu());
    EXPECT_FALSE(shell.rail()->profileMenu()->findChild<QWidget *>(QStringLiteral("profile-menu-feedback")));
    shell.rail()->profileMenu()->close();
    int feedbackOpened = 0;
    auto before = shell::railFeedback().provide(
        shell::railOpener([&](QWidget *, app::OpenVault &) { ++feedbackOpened; }));

    QTest::mouseClick(profile, Qt::LeftButton);
    frameSettle();
    QPointer<QMenu> menu = shell.rail()->profileMenu();
    ASSERT_TRUE(menu);
    QStringList keys;
    QWidget *settings = nullptr;
    for (QAction *action : menu->actions())
        if (auto *row = qobject_cast<QWidgetAction *>(action)) {
            keys << row->defaultWidget()->objectName();
            if (keys.back() == QStringLiteral("profile-menu-settings")) settings = row->defaultWidget();
        }
    EXPECT_EQ(keys,
              (QStringList{QStringLiteral("profile-menu-account"), QStringLiteral("profile-menu-team"),
                           QStringLiteral("profile-menu-settings"), QStringLiteral("profile-menu-feedback")}));
    ASSERT_TRUE(settings);
    QTest::mouseClick(settings, Qt::LeftButton);
    frameSettle();
    ASSERT_EQ(settingsShown->asked().size(), 1u);
    EXPECT_EQ(settingsShown->asked()[0], shell::SettingsTab::general);
    EXPECT_TRUE(!menu || !menu->isVisible()) << "choosing closes the menu";

    QTest::mouseClick(profile, Qt::LeftButton);
    frameSettle();
    QWidget *feedback = shell.rail()->profileMenu()->findChild<QWidget *>(QStringLiteral("profile-menu-feedback"));
    ASSERT_TRUE(feedback);
    QTest::mouseClick(feedback, Qt::LeftButton);
    frameSettle();
    EXPECT_EQ(feedbackOpened, 1);
    shell::railFeedback().provide(std::move(before));
}

TEST_F(Frame, TheTerminalLookIsKeptOnlyOnceChanged)
{
    appdata::DevicePrefs prefs;
    shell::DesktopAppearance appearance(*controller, prefs);
    appearance.restore();
    appearance.watch();
    controller->refresh();
    EXPECT_FALSE(prefs.terminalFontSize);
    EXPECT_FALSE(prefs.terminalFont);
    EXPECT_FALSE(prefs.terminalTheme) << "a first launch with the defaults writes nothing";

    const auto &themes = terminal::terminal_theme::loadTerminalThemes();
    ASSERT_GE(themes.size(), 2u);
    const terminal::TerminalTheme &other = themes[0].name == controller->theme().name ? themes[1] : themes[0];
    controller->setTheme(other);
    EXPECT_EQ(prefs.terminalTheme, other.name);
    EXPECT_EQ(prefs.terminalFont, controller->font().family);
    EXPECT_FALSE(prefs.terminalFontSize) << "the size never changed";
    controller->changeFontSize(2);
    EXPECT_EQ(prefs.terminalFontSize, controller->font().size);

    // The next launch restores both; a name that is no built-in theme waits for the user's own.
    app::AppController again(model->data);
    appdata::DevicePrefs stored;
    stored.terminalFontSize = prefs.terminalFontSize;
    stored.terminalTheme = prefs.terminalTheme;
    shell::DesktopAppearance next(again, stored);
    next.restore();
    EXPECT_EQ(again.theme().name, other.name);
    EXPECT_EQ(again.font().size, *prefs.terminalFontSize);
    std::optional<QString> wanted;
    stored.terminalTheme = QStringLiteral("My own theme");
    next.wantTheme = [&](const QString &name) { wanted = name; };
    next.restore();
    EXPECT_EQ(wanted, QStringLiteral("My own theme"));
    appearance.dispose();
    controller->changeFontSize(1);
    EXPECT_NE(prefs.terminalFontSize, controller->font().size) << "nothing is written once disposed";
}

TEST_F(Frame, Screenshots)
{
    openLocalTabs(1);
    controller->showVault(app::VaultSection::keychain);
    for (const kit::Brightness brightness : {kit::Brightness::dark, kit::Brightness::light}) {
        kit::T::usePalette(brightness);
        kit::buildTheme();
        const QString suffix = brightness == kit::Brightness::dark ? QStringLiteral("-dark.png")
                                                                   : QStringLiteral("-light.png");
        shell::AppShell &shell = showShell(QSize(1100, 680));
        ASSERT_TRUE(spinUntil([&] { return shell.sidePanel()->value() == 1.0; }));
        EXPECT_TRUE(qv::test::savedReadable(window.get(), frameOutputPath(QStringLiteral("desktop-shell") + suffix)));

        press(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        shell::CommandPalette *palette = openPalette(window.get());
        ASSERT_TRUE(palette);
        QTest::keyClicks(palette->field(), QStringLiteral("o"));
        QTest::keyClick(palette->field(), Qt::Key_Down);
        const auto *host = kit::ModalHost::of(window.get());
        ASSERT_TRUE(spinUntil([&] { return host->top() && host->top()->layer()->opacity() == 1.0; }));
        frameSettle();
        EXPECT_TRUE(qv::test::savedReadable(window.get(), frameOutputPath(QStringLiteral("command-palette") + suffix)));
        QTest::keyClick(palette->field(), Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return window->findChildren<kit::ModalLayer *>().isEmpty(); }));

        // A terminal tab: the rail gives way to the live shell.
        controller->showTab(0);
        ASSERT_TRUE(spinUntil([&] { return shell.sidePanel()->value() == 0.0; }));
        controller->tabs()[0]->pane().session().write("echo shell-$((6*7))\r");
        ASSERT_TRUE(spinUntil([&] {
            return controller->tabs()[0]->pane().session().screenRows().join('\n').contains(QStringLiteral("shell-42"));
        }));
        frameSettle();
        EXPECT_TRUE(
            qv::test::savedReadable(window.get(), frameOutputPath(QStringLiteral("desktop-shell-terminal") + suffix)));
        controller->showVault();
        window.reset();
        frameSettle();
    }
    kit::T::usePalette(kit::Brightness::dark);
    kit::buildTheme();
}
