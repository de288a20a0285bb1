#include "app/AppEntry.h"
#include "app/channels/MethodChannel.h"
#include "app/connections/LoginsTexts.h"
#include "app/connections/NearbyDevice.h"
#include "app/connections/NearbySheet.h"
#include "app/connections/RepeatedLogins.h"
#include "app/connections/connect/ConnectJoin.h"
#include "app/connections/connect/SshLinkDialog.h"
#include "app/connections/history/ConnectionDetails.h"
#include "app/connections/history/HistoryActions.h"
#include "app/connections/history/HistoryPage.h"
#include "app/connections/history/HistoryPicker.h"
#include "app/connections/history/RecentConnectionsPage.h"
#include "app/connections/history/SideHistoryPage.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/files/actions/FileListHooks.h"
#include "app/files/page/FilesChannel.h"
#include "app/files/page/SftpPage.h"
#include "app/files/panel/TerminalFilesPanel.h"
#include "app/files/panel/TerminalUpload.h"
#include "app/forms/DeskForm.h"
#include "app/forms/DeskForms.h"
#include "app/forms/EditJoin.h"
#include "app/hosts/HostsPage.h"
#include "app/hosts/ImportHosts.h"
#include "app/hosts/TilesJoin.h"
#include "app/kit/Inspector.h"
#include "app/kit/Toast.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ScreenAwake.h"
#include "app/shell/AppShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/LaunchSplash.h"
#include "app/shell/MenuBar.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellKeys.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/StartUp.h"
#include "app/shell/UpdatePages.h"
#include "app/shell/WindowManager.h"
#include "app/themes/MyThemes.h"
#include "app/workspace/NewTabPage.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/SessionDeck.h"
#include "app/workspace/SessionTab.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabClosing.h"
#include "app/workspace/TabMenuHooks.h"
#include "app/workspace/TabStates.h"
#include "app/workspace/TabView.h"
#include "app/workspace/TerminalSidePanel.h"
#include "app/workspace/WindowStrip.h"
#include "mobile/files/browse/BrowseJoin.h"
#include "mobile/files/browse/FolderPage.h"
#include "mobile/files/sheets/PhoneDrops.h"
#include "mobile/files/sheets/SelectionOps.h"
#include "mobile/forms/FormPages.h"
#include "mobile/forms/PagesJoin.h"
#include "mobile/forms/ServerForm.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/shell/FormFactor.h"
#include "mobile/shell/PhoneShell.h"
#include "terminal/TerminalTheme.h"

#include <QApplication>
#include <QMainWindow>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
    connections::joinConnectPrompts(controller, host.window);
    connections::listenForSshLinks(host.messenger, controller, host.window);
    connhistory::followFocusedPanes(controller);
    // The files channel is served from the start (drops onto terminals); the files page it hands
    // drags over the page to is built when first shown. Both end with the shell.
    auto *filesChannel = new files::FilesChannel(controller, host.messenger);
    auto *appShell = new shell::AppShell(controller, parent);
    filesChannel->setParent(appShell);
    appShell->answerWindowCalls(host.messenger);
    return appShell;
}

// The phone host form's nearby search: the sheet on the form's navigator, its bar offering to look
// again once a scan is over; a picked device goes back to the form.
void pushNearbySheet(QWidget *context, AppController &controller,
                     std::function<void(mobile::forms::NearbyDevice)> chosen)
{
    QPointer<mobile::PhoneNavigator> navigator(mobile::PhoneNavigator::of(context));
    if (!navigator) return;
    const connections::LoginsTexts t(controller.language());
    auto bar = [t, navigator](QWidget *, std::function<void()> again, bool) -> QWidget * {
        mobile::SheetBar::Options options;
        options.onCancel = [navigator] {
            if (navigator) navigator->pop();
        };
        options.cancelLabel = t.t("cancel");
        if (again) {
            options.onDone = std::move(again);
            options.doneLabel = t.t("nearbyAgain");
        }
        return new mobile::SheetBar(t.t("nearbyTitle"), options);
    };
    auto *sheet = new connections::NearbySheet(controller.language(), bar);
    QObject::connect(sheet, &connections::NearbySheet::picked, sheet,
                     [navigator, chosen](const connections::NearbyDevice &device) {
                         if (navigator) navigator->pop();
                         if (chosen) chosen({device.name, device.host, device.port});
                     });
    navigator->push(sheet);
}

// The heap's policy once a vault's model is loaded. The load and the core build and free tens of
// MiB on worker threads, each thread with a glibc arena of its own, and much of it is freed after
// the shell is built. glibc hands a worker arena's free top back only when a large free reaches
// it and the top exceeds a trim threshold that grows with every large block freed; small blocks
// freed through the fast bins join the top with no such check, and `malloc_trim` gives back none
// of a worker arena's top. Left so, an open vault of 10,000 hosts kept 25-35 MiB of free heap
// resident. A fixed threshold and no fast bins (the per-thread caches still take small blocks)
// hand each top back as it is freed, keeping glibc's default pad above it. Set once the first
// vault is open: its load keeps the start-up's settings.
void giveBackFreedHeapTops()
{
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 128 * 1024);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_MXFAST, 0);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

// The openers the shell's areas reach each other through, set once for the process.
void joinShellAreas(HostContext host)
{
    mobile::forms::joinFormPages();
    mobile::forms::FormPages::instance().findNearby = &pushNearbySheet;
    mobile::files::joinBrowseScreens();
    shell::installFrameSeams();
    shell::SettingsServices services;
    services.messenger = host.messenger;
    services.sshLinksRow = [messenger = host.messenger](const QString &language) -> QWidget * {
        return new connections::SshDefaultSetting(messenger, language);
    };
    services.showRepeatedSignIns = [](QWidget *context, AppController &controller) {
        connections::showRepeatedSignIns(context, controller);
    };
    shell::installSettingsSeams(std::move(services));
    shell::MacUpdates::instance().start(host.messenger, [] { return shell::WindowManager::currentController(); });
    app::recordSessionCommands();

    workspace::joinPaneCommands();
    shell::frameViews().menuBar = [](AppController &controller, QWidget *appShell) -> QWidget * {
        return new shell::MenuBar(controller, appShell);
    };
    shell::frameViews().tabView = [](AppController &controller, TerminalTab &tab) -> QWidget * {
        return new workspace::SessionTile(controller, tab, new workspace::TerminalTabView(controller, tab));
    };
    shell::frameViews().deck = [](AppController &controller) -> QStackedWidget * {
        return new workspace::SessionDeck(controller);
    };
    workspace::tabBarHooks().tileButtons = [](AppController &controller) -> QWidget * {
        return new workspace::TileBarButtons(controller);
    };
    connections::joinConnectScreens();
    workspace::tabViewHooks().sidePanel = [](AppController &controller, TerminalTab &tab) -> QWidget * {
        return new workspace::TerminalSidePanel(controller, tab);
    };
    workspace::deckHooks().stateColour = [](AppController &controller, TerminalTab &tab) {
        return workspace::sessionStateOf(controller, tab).colour();
    };
    shell::frameViews().filesPage = [](AppController &controller) -> QWidget * {
        auto *page = new files::SftpPage(controller);
        if (files::FilesChannel *channel = files::FilesChannel::of(controller)) channel->setPage(page);
        return page;
    };
    // The desktop's trash, through the host's files channel.
    files::fileListHooks().moveToTrash = [messenger = host.messenger](const QString &path) -> QCoro::Task<void> {
        const channels::MethodChannel channel(messenger, QStringLiteral("quorvane/files"));
        const QString method = QStringLiteral("trash");
        const QVariant argument = path;
        auto calling = channel.invokeMethod(method, argument);
        co_await std::move(calling);
    };
    shell::frameViews().newTabPage = [](AppController &controller) -> QWidget * {
        return new workspace::NewTabPage(controller);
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
    // The hosts section, and the hosts page's actions for the menu bar.
    shell::frameViews().sectionPage = [](AppController &controller, VaultSection section) -> QWidget * {
        if (section == VaultSection::logs) return new connhistory::HistoryPage(controller);
        if (section == VaultSection::recent) return new connhistory::RecentConnectionsPage(controller);
        return section == VaultSection::hosts ? new hosts::HostsPage(controller) : nullptr;
    };
    workspace::tabMenuHooks().connectionDetails = [](QWidget *context, AppController &controller, TerminalPane &pane) {
        connhistory::showConnectionDetails(context, controller, pane);
    };
    // The command history's picker over a tab's focused pane.
    menus.historyPicker = [](QWidget *context, app::TerminalTab *tab) {
        AppController *controller = shell::WindowManager::currentController();
        if (controller && tab && !tab->panes.empty())
            connhistory::showHistoryPicker(context, *controller, tab->pane().shared_from_this());
    };
    // The files panel beside a terminal, and local files sent into a terminal.
    files::installTerminalFilesPanel();
    files::installTerminalUploads();
    files::TerminalUpload::setMessenger(host.messenger);
    files::TerminalUpload::notice() = [window = host.window](const QString &text) {
        kit::showToast(QApplication::activeWindow() ? QApplication::activeWindow() : window, text);
    };
    workspace::sidePageHooks().history = [](AppController &controller, TerminalTab &,
                                            app::TerminalPane &pane) -> QWidget * {
        return new connhistory::SideHistoryPage(controller, pane.shared_from_this());
    };
    menus.serversPage = [](const QString &action) {
        AppController *controller = shell::WindowManager::currentController();
        if (!controller) return;
        hosts::PageLink::of(*controller).onServersPage([action](const hosts::HostsPageActions &page) {
            if (action == QLatin1String("new")) page.newServer();
            else if (action == QLatin1String("sshConfig")) page.importSshConfig();
            else if (action == QLatin1String("csv")) page.importCsv();
            else if (action == QLatin1String("putty")) page.importPutty();
            else if (action.startsWith(QLatin1String("cloud:"))) page.connectCloud(action.mid(6));
        });
    };
    // The inspectors take no keys while the app is locked.
    kit::Inspector::lockTest() = [] {
        AppController *controller = shell::WindowManager::currentController();
        return controller && controller->locked();
    };
    // The hosts page's tiles, list options, add menu, imports, security cells and marks.
    hosts::joinTilesToPage();
    // The inspector edits hosts and groups in a ServerEdit.
    forms::joinServerEditToPage();
    // The host and group forms in the hosts page's inspector.
    hosts::pageHooks().inspectorForm = &forms::inspectorForm;
    // Nearby hosts over the host's channel; repeated sign-ins offered after an import.
    connections::Nearby::setMessenger(host.messenger);
    hosts::importSeams().afterImport = [](QWidget *context, std::optional<QString> vaultId) {
        if (AppController *controller = shell::WindowManager::currentController())
            connections::showRepeatedSignIns(context, *controller, true, connections::VaultFilter(vaultId));
    };
    hosts::pageHooks().detachLastTab = [](AppController &controller) -> QCoro::Task<void> {
        auto *windows = dynamic_cast<shell::WindowManager *>(controller.windows());
        if (windows && !controller.tabs().empty()) co_await windows->detachTab(controller.tabs().back().get());
    };
    // The workspace's tab strips: the main window's bar, the detached windows' strips, renaming
    // from the menu bar, and closing tabs with the questions that go with it.
    shell::frameViews().tabBar = [](AppController &controller) -> QWidget * {
        return new workspace::SessionTabBar(controller);
    };
    shell::WindowManager::tabStripMaker() = [](AppController &controller, shell::DetachedWindow &window) -> QWidget * {
        return new workspace::WindowStrip(controller, window);
    };
    shell::WindowManager::tabViewMaker() = [](AppController &controller, TerminalTab &tab) -> QWidget * {
        return new workspace::TerminalTabView(controller, tab);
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
    shell::setShellFactory([host](AppController &controller, QWidget *parent) -> QWidget * {
        giveBackFreedHeapTops();
        // The desktop shell unless the phone form factor is asked for.
        if (mobile::FormFactor::forced() == mobile::UiLayout::phone) {
            mobile::PhoneShell::Pages pages;
            // The phone host form, opened by the servers page.
            mobile::hosts::ServersHooks::instance().showServerForm = [](QWidget *context, AppController &c, auto host,
                                                                        auto groupId) {
                mobile::forms::showServerForm(context, c, std::move(host), std::move(groupId));
            };
            pages.vaults = [](mobile::PhoneShell &phone) -> QWidget * {
                return new mobile::hosts::ServersPage(phone.controller());
            };
            // A browsing session's files beside the terminal, or on a page of their own.
            pages.folder = [&controller](QObject *session, const QString &title) -> QWidget * {
                return mobile::files::shellFolder(controller, session, title);
            };
            auto *phone = new mobile::PhoneShell(controller, std::move(pages), parent);
            mobile::files::joinPhoneFiles(host.messenger, controller, phone);
            mobile::files::folderPageHooks().followDrops = [](mobile::files::FolderPage &page) {
                QObject::connect(&mobile::files::PhoneDrops::instance(), &mobile::files::PhoneDrops::changed, &page,
                                 [&page] { page.dropsChanged(); });
            };
            return phone;
        }
        return desktopShell(host, controller, parent);
    });
}

} // namespace

// The heap's policy while the app starts. Its first vault load builds tens of MiB on the main
// thread and on short-lived workers, and glibc grows each heap by little more than the request: a
// fresh page fault for nearly every 4 KiB, and on the launcher's transparent huge pages a heap
// grown in small steps seldom spans a whole 2 MiB page. Taking 64 MiB at a time (one whole worker
// heap) let a start of 10,000 hosts fault about 6,500 pages instead of 18,000. Setting the pad also
// fixes glibc's mmap threshold at 128 KiB, so that every larger block of the load (the core's
// replies, the listings' rows, the model's tables) was mapped and faulted afresh and unmapped when
// freed. Taken from the heap up to 4 MiB, they reuse its pages: about 4,500 faults instead of
// 7,000, and the shell is up 10-30 ms sooner. Only address space is taken ahead; the defaults
// come back once the model is loaded. glibc sizes a thread's heap by the pad in force when the
// heap is made, and the load's threads share the heaps of threads made before it (the bus
// connections' own): the host sets the policy before any thread starts, which took a start from
// about 5,000 faults to 1,200.
void takeLargeHeapSteps()
{
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
}

QCoro::Task<void> appMain(HostContext host, std::function<void(const QString &)> seen)
{
    // Again, for a host that did not set it first.
    takeLargeHeapSteps();
    // The launch icon decodes on a worker while the steps before it run; its step takes it.
    shell::decodeLaunchIconAhead();
    shell::loadCoreAhead();
    shell::populateFontsAhead();
    joinShellAreas(host);
    shell::StartUpContext context;
    context.host = host;
    co_await shell::runStartUp(shell::startUpSteps(context), std::move(seen));
}

} // namespace app
