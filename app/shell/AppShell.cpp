#include "app/shell/AppShell.h"

#include "app/channels/MethodChannel.h"
#include "app/keys/SshAgentService.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/ModalHost.h"
#include "app/kit/MotionViews.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabRestore.h"
#include "app/sessions/TerminalLook.h"
#include "app/shell/DesktopAppearance.h"
#include "app/shell/ShellKeys.h"
#include "app/shell/ShellRail.h"
#include "app/shell/ShellTexts.h"
#include "app/shell/seams/ShellSeams.h"
#include "app/vaults/MergeNotice.h"
#include "data/DevicePrefs.h"
#include "data/vault/SyncService.h"
#include "mobile/kit/Ws.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace shell {

namespace {

// A split tree of panes as nested splitters of terminal views.
QWidget *paneTreeView(const app::PaneTree &tree)
{
    if (tree.isLeaf()) {
        auto *view = new terminal::TerminalView(&tree.value()->session());
        view->setInsets({8, 6, 8, 6});
        view->setObjectName(QStringLiteral("pane-") + QString::number(tree.value()->session().id()));
        return view;
    }
    auto *splitter = new QSplitter(tree.vertical() ? Qt::Vertical : Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    for (const auto &child : tree.children()) splitter->addWidget(paneTreeView(child));
    return splitter;
}

// What a tab's view was built from: its panes and their view keys.
QString tabViewKey(app::TerminalTab &tab)
{
    QString key;
    for (const auto &pane : tab.panes)
        key += QString::number(quintptr(pane.get())) + QLatin1Char(':') + QString::number(pane->viewKey) +
            QLatin1Char(',');
    return key + QString::number(tab.layout().leaves().size());
}

} // namespace

namespace {
kit::ExtensionPoint<MenuBarView> menuBarPoint("shell::menuBarView");
kit::ExtensionPoint<SectionView> sectionPoint("shell::sectionView");
kit::ExtensionPoint<DeckPage> filesPagePoint("shell::filesPage");
kit::ExtensionPoint<DeckPage> newTabPagePoint("shell::newTabPage");
kit::ExtensionPoint<DeckPage> agentsPagePoint("shell::agentsPage");
kit::ExtensionPoint<TabBarView> tabBarPoint("shell::tabBarView");
kit::ExtensionPoint<TabDeck> tabDeckPoint("shell::tabDeck");
kit::ExtensionPoint<MainWrap> mainWrapPoint("shell::mainWrap");
kit::ExtensionPoint<MainNotices> mainNoticesPoint("shell::mainNotices");
kit::ExtensionPoint<WantedTheme> wantedThemePoint("shell::wantedTheme");
} // namespace

kit::ExtensionPoint<MenuBarView> &menuBarView() { return menuBarPoint; }
kit::ExtensionPoint<SectionView> &sectionView() { return sectionPoint; }
kit::ExtensionPoint<DeckPage> &filesPage() { return filesPagePoint; }
kit::ExtensionPoint<DeckPage> &newTabPage() { return newTabPagePoint; }
kit::ExtensionPoint<DeckPage> &agentsPage() { return agentsPagePoint; }
kit::ExtensionPoint<TabBarView> &tabBarView() { return tabBarPoint; }
kit::ExtensionPoint<TabDeck> &tabDeck() { return tabDeckPoint; }
kit::ExtensionPoint<MainWrap> &mainWrap() { return mainWrapPoint; }
kit::ExtensionPoint<MainNotices> &mainNotices() { return mainNoticesPoint; }
kit::ExtensionPoint<WantedTheme> &wantedTheme() { return wantedThemePoint; }

AppShell::AppShell(ShellServices services, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services.get<app::SessionTabs>()),
      _vault(services.get<app::OpenVault>()), _keys(new ShellKeys(services, this, this))
{
    setObjectName(QStringLiteral("app-shell"));
    // Phone-kit pages inside take the desktop palette's brightness.
    mobile::Ws::setBrightness(this, kit::T::palette().brightness);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (MenuBarView *menuBar = menuBarView().get())
        if (QWidget *menus = menuBar->make(services, this)) column->addWidget(menus);
    if (TabBarView *tabBar = tabBarView().get())
        if (QWidget *bar = tabBar->make(services)) column->addWidget(bar);

    _deck = tabDeck().get() ? tabDeck().get()->deck(services) : nullptr;
    if (!_deck) _deck = new QStackedWidget;
    _deck->setObjectName(QStringLiteral("session-deck"));
    // The vault section is built at once; files, the new-tab page and the agents page hold an empty
    // place in the deck until first shown, so an idle shell carries none of them.
    _pages[0] = pageFor(0);
    _deck->addWidget(_pages[0]);
    for (int i = 1; i < 4; ++i) _deck->addWidget(new QWidget);
    _panel = new kit::SidePanel(_deck, {kit::PanelFit::push, true});
    _panel->setObjectName(QStringLiteral("shell-side"));
    _rail = new ShellRail(services);
    _panel->setPanel(_rail, QStringLiteral("rail"));
    // Top to bottom: the vault's first notices, the keys waiting, the refused items, the main area.
    QWidget *main = _panel;
    MainNotices *notices = mainNotices().get();
    if (notices) main = notices->below(services, main);
    if (MainWrap *wrap = mainWrap().get()) main = wrap->wrap(services, main);
    if (notices) main = notices->above(services, main);
    column->addWidget(main, 1);

    // The deck shows the tabs and the page in front, and the rail follows the section.
    connect(&_tabs.tabsNotifier(), &app::Notifier::changed, this, [this] { rebuild(); });
    // A pane asks for the keyboard once its view exists: after the rebuild this turn brings.
    connect(&_tabs.paneFocus(), &app::PaneFocus::requested, this, [this](app::TerminalPane *pane) {
        if (!pane || pane->disposed()) return;
        const QString name = QStringLiteral("pane-") + QString::number(pane->session().id());
        QTimer::singleShot(0, this, [this, name] {
            if (auto *view = _deck->findChild<terminal::TerminalView *>(name); view && view->isVisible())
                view->setFocus(Qt::OtherFocusReason);
        });
    });
    rebuild();
}

AppShell::~AppShell()
{
    *_alive = false;
    for (const auto &listener : _syncListeners) disconnect(listener);
    if (_appearance) _appearance->dispose();
    delete _restore;
    _keys->remove();
    if (_started) app::SshAgentService::vaultLeft(_vault);
}

void AppShell::keepTabs(app::TabRestore *restore)
{
    if (_restore && _restore != restore) delete _restore;
    _restore = restore;
}

void AppShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started) return;
    _started = true;
    _keys->install();
    vault::SyncService &sync = _vault.sync();
    _syncListeners << connect(&sync, &vault::SyncService::changed, this, [this] { signInNotice(); });
    _syncListeners << connect(&sync, &vault::SyncService::changed, this, [this] { enrolNotice(); });
    _syncListeners << connect(&sync, &vault::SyncService::changed, this, [this] { startedOverNotice(); });
    sync.start();
    loadDevicePrefs();
}

QCoro::Task<void> AppShell::loadDevicePrefs()
{
    std::weak_ptr<bool> alive = _alive;
    co_await appdata::DevicePrefs::shared().load();
    if (alive.expired() || !isVisible()) co_return;
    if (!_appearance) {
        _appearance = std::make_unique<DesktopAppearance>(_services.get<app::TerminalLook>(),
                                                          appdata::DevicePrefs::shared());
        _appearance->wantTheme = [this](const QString &name) {
            if (WantedTheme *wanted = wantedTheme().get()) wanted->want(_services, name);
        };
    }
    _appearance->restore();
    _appearance->watch();
    co_await restoreTabs();
}

QCoro::Task<void> AppShell::restoreTabs()
{
    std::weak_ptr<bool> alive = _alive;
    if (!isVisible() || !_restore) co_return;
    QPointer<app::TabRestore> restore = _restore;
    co_await restore->atLaunch();
    if (alive.expired() || !restore || !isVisible()) co_return;
    restore->watch();
}

void AppShell::answerWindowCalls(channels::BinaryMessenger *messenger)
{
    if (!messenger) return;
    QPointer<AppShell> self(this);
    channels::MethodChannel(messenger, QStringLiteral("quorvane/window"))
        .setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
            if (self && call.method == QLatin1String("networkChanged"))
                self->_services.get<app::Openers>().connectionsMayHaveChanged();
            result.success();
        });
}

int AppShell::deckIndexOf(int active)
{
    switch (active) {
    case app::pageVault:
        return 0;
    case app::pageFiles:
        return 1;
    case app::pageNewTab:
        return 2;
    case app::pageAgents:
        return 3;
    default:
        return active + 4;
    }
}

int AppShell::deckIndex() const { return _deck->currentIndex(); }

QWidget *AppShell::front() const { return _deck->currentWidget(); }

QWidget *AppShell::pageFor(int index)
{
    // The joins give every page; a shell made without them (a test's) shows an empty deck.
    QWidget *page = nullptr;
    switch (index) {
    case 0: {
        const app::VaultSection section = _tabs.section();
        _sectionShown = section;
        if (SectionView *sections = sectionView().get()) page = sections->page(_services, section);
        if (!page) page = new QWidget;
        page->setProperty("section", int(section));
        break;
    }
    case 1:
        if (DeckPage *files = filesPage().get()) page = files->page(_services);
        break;
    case 2:
        if (DeckPage *newTab = newTabPage().get()) page = newTab->page(_services);
        break;
    default:
        if (DeckPage *agents = agentsPage().get()) page = agents->page(_services);
        break;
    }
    return page ? page : new QWidget;
}

QWidget *AppShell::viewOf(app::TerminalTab &tab)
{
    // A view given by the workspace follows its tab's panes itself; the plain one is made anew.
    TabDeck *given = tabDeck().get();
    const QString key = given ? QString() : tabViewKey(tab);
    QPointer<QWidget> &view = _tabViews[&tab];
    if (view && _tabViewKeys.value(&tab) == key) return view;
    if (view) {
        _deck->removeWidget(view);
        view->deleteLater();
    }
    QWidget *made = given ? given->tabView(_services, tab) : nullptr;
    if (!made) made = paneTreeView(tab.layout());
    made->setProperty("tab", QVariant::fromValue(quintptr(&tab)));
    view = made;
    _tabViewKeys.insert(&tab, key);
    return made;
}

void AppShell::rebuild()
{
    // The section page is made anew when the section changes.
    if (_sectionShown != _tabs.section()) {
        QWidget *old = _pages[0];
        _pages[0] = pageFor(0);
        _deck->insertWidget(0, _pages[0]);
        _deck->removeWidget(old);
        old->deleteLater();
    }
    // Tab views in tab order after the four pages; views of closed tabs go.
    QSet<const app::TerminalTab *> live;
    int at = 4;
    for (const auto &tab : _tabs.tabs()) {
        if (tab->panes.empty()) continue;
        live.insert(tab.get());
        QWidget *view = viewOf(*tab);
        if (_deck->indexOf(view) != at) {
            _deck->removeWidget(view);
            _deck->insertWidget(at, view);
        }
        ++at;
    }
    for (auto it = _tabViews.begin(); it != _tabViews.end();) {
        if (live.contains(it.key())) {
            ++it;
            continue;
        }
        if (*it) {
            _deck->removeWidget(*it);
            (*it)->deleteLater();
        }
        _tabViewKeys.remove(it.key());
        it = _tabViews.erase(it);
    }
    const int index = deckIndexOf(_tabs.active());
    if (index > 0 && index < 4 && !_pages[index]) {
        QWidget *place = _deck->widget(index);
        _pages[index] = pageFor(index);
        _deck->insertWidget(index, _pages[index]);
        _deck->removeWidget(place);
        delete place;
    }
    if (index < _deck->count()) _deck->setCurrentIndex(index);

    const bool onVault = _tabs.active() == app::pageVault;
    _panel->setShow(onVault);
    _panel->setOpen(onVault && !_tabs.railHidden());
    update();
}

void AppShell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        mobile::Ws::setBrightness(this, kit::T::palette().brightness);
}

void AppShell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::paper());
}

// --- notices of the sync service ---

void AppShell::signInNotice()
{
    vault::SyncService &sync = _vault.sync();
    if (!isVisible() || !sync.leftOldServer) return;
    sync.leftOldServer = false;
    QTimer::singleShot(0, this, [this] { askToSignIn(); });
}

QCoro::Task<void> AppShell::askToSignIn()
{
    const ShellTexts t(_vault.language());
    QPointer<AppShell> self(this);
    auto *later = new kit::FlatButton(t.t(QStringLiteral("later")), nullptr);
    later->setObjectName(QStringLiteral("sign-in-needed-later"));
    auto *open = new kit::PrimaryButton(t.t(QStringLiteral("signIn")), nullptr);
    open->setObjectName(QStringLiteral("sign-in-needed-open"));
    auto *card = new kit::DialogCard(t.t(QStringLiteral("signInTitle")),
                                     kit::dialogMessage(t.t(QStringLiteral("signInText")), 420),
                                     std::vector<QWidget *>{later, open});
    card->setObjectName(QStringLiteral("sign-in-needed"));
    QPointer<kit::ModalRoute> route = kit::pushModal(this, card, {});
    if (!route) co_return;
    later->setOnPressed([route] {
        if (route) route->close(false);
    });
    open->setOnPressed([route] {
        if (route) route->close(true);
    });
    const std::optional<QVariant> answer = co_await kit::ModalRoute::result(route);
    if (!self || !answer || !answer->toBool()) co_return;
    openSettings(self.data(), _services, SettingsTab::account);
}

void AppShell::enrolNotice()
{
    if (!isVisible() || _noticeOpen) return;
    vault::SyncService &sync = _vault.sync();
    const ShellTexts t(_vault.language());
    kit::ToastOptions options;
    options.life = std::chrono::seconds(8);
    if (const std::optional<QString> merged = app::mergeNoticeFor(_vault)) {
        if (kit::Toast *toast = kit::showToast(this, *merged, options))
            toast->setObjectName(QStringLiteral("merge-notice"));
    }
    if (sync.deviceAdded) {
        sync.deviceAdded = false;
        if (kit::Toast *toast = kit::showToast(this, t.t(QStringLiteral("deviceAdded")), options))
            toast->setObjectName(QStringLiteral("device-added"));
    }
    // New devices' requests, one sheet after the other.
    if (!enrolmentSheets().filled()) return;
    std::optional<wire::EnrolRequestItem> request = sync.takeEnrolRequest();
    if (!request) return;
    _noticeOpen = true;
    QPointer<AppShell> self(this);
    QTimer::singleShot(0, this, [self, request = std::move(*request)] {
        if (!self) return;
        if (!self->isVisible() || !enrolmentSheets().filled()) {
            self->_noticeOpen = false;
            return;
        }
        enrolmentSheets().get()->approveRequest(self, self->_vault, request, [self](const QString &toast) {
            if (!self) return;
            self->_noticeOpen = false;
            if (!toast.isEmpty()) {
                kit::ToastOptions toastOptions;
                toastOptions.life = std::chrono::seconds(8);
                if (kit::Toast *shown = kit::showToast(self, toast, toastOptions))
                    shown->setObjectName(QStringLiteral("approve-toast"));
            }
            self->enrolNotice();
        });
    });
}

void AppShell::startedOverNotice()
{
    const vault::SyncState state = _vault.sync().state();
    if (state == vault::SyncState::upToDate) _startedOverShown = false;
    if (state != vault::SyncState::startedOver || _startedOverShown || !isVisible() || !enrolmentSheets().filled())
        return;
    // Once each time the account turns out started over.
    _startedOverShown = true;
    QPointer<AppShell> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !enrolmentSheets().filled()) return;
        enrolmentSheets().get()->showStartedOver(self, self->_vault, [self](const QString &toast) {
            if (!self || toast.isEmpty()) return;
            kit::ToastOptions options;
            options.life = std::chrono::seconds(8);
            if (kit::Toast *shown = kit::showToast(self, toast, options))
                shown->setObjectName(QStringLiteral("started-over-toast"));
        });
    });
}

} // namespace shell
