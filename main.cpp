#include "app/AppEntry.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ScreenAwake.h"
#include "app/shell/AppShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/MenuBar.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/StartUp.h"
#include "app/shell/UpdatePages.h"
#include "app/shell/WindowManager.h"
#include "app/themes/MyThemes.h"
#include "app/workspace/SessionTab.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabClosing.h"
#include "app/workspace/WindowStrip.h"
#include "terminal/TerminalTheme.h"

#include <QMainWindow>

namespace app {

namespace {

// The desktop shell of an open vault with what it owns for that vault's life: the window
// manager and its detached windows, the menu bar, keeping the screen awake, the host's calls on
// the window channel. All of it ends with the controller or the shell.
QWidget *desktopShell(HostContext host, AppController &controller, QWidget *parent)
{
    // The appearance exists once the start-up's appearance step has run, before any vault opens.
    shell::settingsServices().appearance = shell::uiAppearance();
    auto *windows = new shell::WindowManager(controller, host.messenger);
    windows->setMainWindow(host.window);
    ScreenAwake::overWindowChannel(controller, host.messenger);
    // The user's themes own the terminal theme; the controller follows them.
    std::vector<terminal::TerminalTheme> included;
    try {
        included = terminal::terminal_theme::loadTerminalThemes();
    } catch (const std::exception &) {
        // Without the built-in list only the default and the user's own themes are offered.
    }
    controller.followThemes(new themes::MyThemes(controller.data(), std::move(included), &controller));
    auto *appShell = new shell::AppShell(controller, parent);
    appShell->answerWindowCalls(host.messenger);
    return appShell;
}

// The openers the shell's areas reach each other through, set once for the process.
void joinShellAreas(HostContext host)
{
    shell::installFrameSeams();
    shell::SettingsServices services;
    services.messenger = host.messenger;
    shell::installSettingsSeams(std::move(services));
    shell::MacUpdates::instance().start(host.messenger, [] { return shell::WindowManager::currentController(); });

    shell::frameViews().menuBar = [](AppController &controller, QWidget *appShell) -> QWidget * {
        return new shell::MenuBar(controller, appShell);
    };
    shell::frameViews().wantTheme = [](AppController &controller, const QString &name) {
        if (auto *mine = controller.findChild<themes::MyThemes *>()) mine->setWanted(name);
    };
    auto &menus = shell::MenuBar::hooks();
    menus.railHidden = [] {
        AppController *controller = shell::WindowManager::currentController();
        return controller && controller->railHidden();
    };
    menus.toggleRail = [] {
        if (AppController *controller = shell::WindowManager::currentController()) controller->toggleRail();
    };
    // The workspace's tab strips: the main window's bar, the detached windows' strips, renaming
    // from the menu bar, and closing tabs with the questions that go with it.
    shell::frameViews().tabBar = [](AppController &controller) -> QWidget * {
        return new workspace::SessionTabBar(controller);
    };
    shell::WindowManager::tabStripMaker() = [](AppController &controller, shell::DetachedWindow &window) -> QWidget * {
        return new workspace::WindowStrip(controller, window);
    };
    shell::WindowManager::tabCloser() = [](QWidget *context, std::vector<TerminalTab *> tabs) -> QCoro::Task<bool> {
        AppController *controller = shell::WindowManager::currentController();
        if (!controller) co_return false;
        co_return co_await workspace::closeTabsAsking(context, *controller, std::move(tabs));
    };
    menus.rename = [](TerminalTab *tab) { workspace::RenameRequests::instance().request(tab); };
    shell::seams().closeTab = [](QWidget *context, AppController &controller, TerminalTab *tab) {
        workspace::closeTabAsking(context, controller, tab);
    };
    shell::setShellFactory(
        [host](AppController &controller, QWidget *parent) { return desktopShell(host, controller, parent); });
}

} // namespace

QCoro::Task<void> appMain(HostContext host, std::function<void(const QString &)> seen)
{
    joinShellAreas(host);
    shell::StartUpContext context;
    context.host = host;
    co_await shell::runStartUp(shell::startUpSteps(context), std::move(seen));
}

} // namespace app
