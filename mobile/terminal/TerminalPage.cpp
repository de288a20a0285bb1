#include "mobile/terminal/TerminalPage.h"
#include "mobile/sharing/PhoneSharing.h"

#include "app/assistant/service/AskHome.h"
#include "app/assistant/service/PaneSuggestions.h"
#include "app/kit/Rows.h"
#include "app/recordings/service/RecordingService.h"
#include "app/sessions/KeptSessions.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TerminalLook.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sessions/service/TmuxService.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "l10n/KeptTexts.h"
#include "mobile/assistant/AskSheet.h"
#include "mobile/assistant/SuggestionStrip.h"
#include "mobile/connections/connect/MobileServerBanner.h"
#include "mobile/connections/connect/PhoneConnectView.h"
#include "mobile/forms/ServerForm.h"
#include "mobile/hosts/ServerPickerSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/sessions/PasswordHint.h"
#include "mobile/sessions/PhoneOpeners.h"
#include "mobile/shell/HardwareKeyboardState.h"
#include "mobile/terminal/CommandsSheet.h"
#include "mobile/terminal/ComposeField.h"
#include "mobile/terminal/KeyBar.h"
#include "mobile/terminal/KeyboardInset.h"
#include "mobile/terminal/PageBars.h"
#include "mobile/terminal/PageKeepNotice.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/terminal/PageSearchBar.h"
#include "mobile/terminal/PageSelection.h"
#include "mobile/terminal/StageView.h"
#include "mobile/terminal/TerminalPagePoints.h"
#include "mobile/terminal/TerminalPageTexts.h"
#include "terminal/completion/CompletionModel.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/SharePointerArea.h"
#include "terminal/view/TerminalView.h"

#include <QHBoxLayout>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace mobile::term {

namespace {

constexpr char32_t iconBack = 0xe5cb; // chevron_left

// The dock's place while the session dock is not there: "Back" (on a page of its own) and the
// session's title.
class PlainDock final : public QWidget {
public:
    PlainDock(TerminalPage &page, const PageChrome &chrome, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("plain-dock"));
        const PageTexts t(page.language());
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 0, 12, 0);
        row->setSpacing(6);
        if (!page.embedded()) {
            QPointer<TerminalPage> guard(&page);
            auto *back = new IconButton(
                iconBack, t.t("back"), chrome.text(), QSize(44, 44),
                [guard] {
                    if (guard) guard->back();
                },
                this);
            back->setObjectName(QStringLiteral("session-back"));
            row->addWidget(back);
        }
        _title = new QLabel(this);
        _title->setObjectName(QStringLiteral("dock-title"));
        _title->setTextFormat(Qt::PlainText);
        _title->setFont(kit::T::font(15, 600));
        QPalette palette = _title->palette();
        palette.setColor(QPalette::WindowText, chrome.text());
        _title->setPalette(palette);
        row->addWidget(_title, 1);
        _hairline = chrome.hairline();
    }
    void setTitle(const QString &title) { _title->setText(title); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, width(), 1), _hairline);
    }

private:
    QLabel *_title;
    QColor _hairline;
};

terminal::TouchOptions phoneTouch()
{
    const appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared();
    terminal::TouchOptions options;
    options.swipe = static_cast<terminal::TouchSwipe>(prefs.swipe);
    options.capsLock = static_cast<terminal::CapsLockAs>(prefs.capsLock);
    options.arrowSpeed = terminal::ArrowSpeed::normal;
    options.threeFingerTap = true;
    options.doubleTapTab = true;
    return options;
}

bool stageLogin(const app::TerminalPane &pane)
{
    const terminal::TerminalSession &session = pane.session();
    return session.state() == terminal::SessionState::connecting && session.stage() == QLatin1String("Login needed") &&
        pane.host();
}

kit::ExtensionPoint<SessionPieces> sessionPiecesPoint("mobile::term::sessionPieces");
kit::ExtensionPoint<SidePanel> sidePanelPoint("mobile::term::sidePanel");
kit::ExtensionPoint<WorkgroupSaving> workgroupSavingPoint("mobile::term::workgroupSaving");
kit::ExtensionPoint<PaneUploads> paneUploadsPoint("mobile::term::paneUploads");
kit::ExtensionPoint<sharing::PhoneSharing> phoneSharingPoint("mobile::sharing::phoneSharing");

} // namespace

kit::ExtensionPoint<SessionPieces> &sessionPieces() { return sessionPiecesPoint; }
kit::ExtensionPoint<SidePanel> &sidePanel() { return sidePanelPoint; }
kit::ExtensionPoint<WorkgroupSaving> &workgroupSaving() { return workgroupSavingPoint; }
kit::ExtensionPoint<PaneUploads> &paneUploads() { return paneUploadsPoint; }

} // namespace mobile::term

namespace mobile::sharing {

kit::ExtensionPoint<PhoneSharing> &phoneSharing() { return term::phoneSharingPoint; }

} // namespace mobile::sharing

namespace mobile::term {

TerminalPage::TerminalPage(PageServices services, app::TerminalTab &tab, bool embedded, bool focus, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services.get<app::SessionTabs>()), _tab(&tab), _embedded(embedded),
      _focus(focus), _compose(appdata::DevicePrefs::shared().compose),
      _composePref(appdata::DevicePrefs::shared().compose)
{
    setObjectName(QStringLiteral("terminal-page"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    app::SessionTabs &tabs = services;
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, &TerminalPage::follow);
    connect(&appdata::DevicePrefs::shared(), &appdata::DevicePrefs::changed, this, &TerminalPage::prefsChanged);
    connect(&HardwareKeyboardState::shared(), &HardwareKeyboardState::changed, this, &TerminalPage::refresh);
    connect(&KeyboardInset::shared(), &KeyboardInset::changed, this, &TerminalPage::refresh);
    app::TerminalLook &look = services;
    connect(&look.lookNotifier(), &app::Notifier::changed, this, &TerminalPage::refresh);
    app::KeptSessions &kept = services;
    connect(&kept.alerts(), &app::SessionAlerts::changed, this, &TerminalPage::refresh, Qt::QueuedConnection);
    connect(&kept.tmux(), &app::TmuxService::changed, this, &TerminalPage::refresh, Qt::QueuedConnection);

    _header = new QWidget(this);
    _header->setObjectName(QStringLiteral("page-header"));
    auto *column = new QVBoxLayout(_header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _stageArea = new QWidget(this);
    _stageArea->setObjectName(QStringLiteral("page-stage"));
    _hint = new PasswordHint(
        services.get<app::OpenVault>().data(),
        [this]() -> std::shared_ptr<vault::Host> {
            const app::TerminalPane *p = pane();
            return p ? p->host() : nullptr;
        },
        [this] { return language(); }, _stageArea);
    _hint->hide();
    connect(&_hint->watch(), &app::PasswordPromptWatch::shownChanged, this, &TerminalPage::refresh,
            Qt::QueuedConnection);

    follow();
    if (TerminalRoutes *routes = TerminalRoutes::current()) {
        routes->noteFront(_tab);
        // Another route over the page (or gone from over it) moves the claim on dropped files.
        connect(&routes->navigator(), &PhoneNavigator::pushed, this, [this] { claimDrops(); });
        connect(&routes->navigator(), &PhoneNavigator::popped, this, [this] { claimDrops(); });
    }
    if (_focus) {
        QPointer<TerminalPage> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->focusIfConnected();
        });
    }
}

TerminalPage::~TerminalPage()
{
    // The session followed is marked seen after the frame, unless it went meanwhile.
    QPointer<terminal::TerminalSession> session = _session;
    QTimer::singleShot(0, [session] {
        if (session && !session->disposed()) session->markSeen();
    });
    if (_stripModel) disconnect(_stripModel, nullptr, this, nullptr);
    files::PhoneDrops::instance().release(this);
}

bool TerminalPage::tabAlive() const
{
    if (!_tabs) return false;
    for (const auto &tab : _tabs->tabs())
        if (tab.get() == _tab) return true;
    return false;
}

app::TerminalPane *TerminalPage::pane() const
{
    if (!tabAlive() || _tab->panes.empty()) return nullptr;
    return &_tab->pane();
}

terminal::TerminalView *TerminalPage::view() const { return pane() ? _view.data() : nullptr; }

StageView *TerminalPage::stageView() const { return _stage.data(); }

::connections::ConnectCurtain *TerminalPage::curtain() const { return _curtain.data(); }

KeyBar *TerminalPage::keyBar() const { return _keyBar.data(); }

PageSearchBar *TerminalPage::searchBar() const { return _search.data(); }

ComposeField *TerminalPage::composeField() const { return _composeField.data(); }

Measured *TerminalPage::noticeCard() const { return _notice.data(); }

PageChrome TerminalPage::chrome() const { return PageChrome(_services.get<app::TerminalLook>().theme().background); }

const QString &TerminalPage::language() const { return _services.get<app::SessionTabs>().language(); }

bool TerminalPage::keyboardUp() const { return KeyboardInset::shared().up(); }

bool TerminalPage::touchOnly()
{
    if (HardwareKeyboardState::shared().inUse()) return false;
    const QList<const QInputDevice *> devices = QInputDevice::devices();
    return std::any_of(devices.begin(), devices.end(), [](const QInputDevice *device) {
        return device->type() == QInputDevice::DeviceType::TouchScreen;
    });
}

bool TerminalPage::curtainShown() const
{
    const app::TerminalPane *p = pane();
    if (!p) return false;
    const terminal::TerminalSession &session = p->session();
    const bool connecting = session.state() == terminal::SessionState::connecting;
    const bool closed = session.state() == terminal::SessionState::closed;
    return connecting || (closed && session.error() && !session.lost() && !p->reconnection);
}

bool TerminalPage::closedBannerShown() const
{
    const app::TerminalPane *p = pane();
    return p && p->session().state() == terminal::SessionState::closed && !curtainShown();
}

bool TerminalPage::keyBarShown() const
{
    const app::TerminalPane *p = pane();
    if (!p) return false;
    const terminal::SessionState state = p->session().state();
    if (state != terminal::SessionState::connected) return false;
    if (auto *pieces = sessionPieces().get(); pieces && pieces->writingHere(*const_cast<TerminalPage *>(this)))
        return false;
    return keyboardUp() || touchOnly() || (HardwareKeyboardState::shared().inUse() && !keyBarAway());
}

double TerminalPage::dockHeight() const { return 56; }

double TerminalPage::keyBarHeight() const { return keyBarShown() ? KeyBar::barHeight : 0; }

bool TerminalPage::composeShown() const
{
    const app::TerminalPane *p = pane();
    return _compose && p && p->session().state() == terminal::SessionState::connected;
}

double TerminalPage::bottomChrome() const
{
    double height = dockHeight() + keyBarHeight();
    if (composeShown()) height += ComposeField::fieldHeight;
    if (_strip && !_strip->isHidden()) height += assistant::SuggestionStrip::stripHeight;
    return height;
}

bool TerminalPage::hasKeys() const
{
    const app::TerminalPane *p = pane();
    if (!p || !_view) return false;
    return _view->hasFocus() || (_composeField && _composeField->hasFieldFocus());
}

bool TerminalPage::typing() const { return hasKeys() && keyboardUp(); }

app::TerminalTab *TerminalPage::previous() const
{
    const TerminalRoutes *routes = TerminalRoutes::current();
    if (!routes || !_tabs) return nullptr;
    for (app::TerminalTab *tab : routes->recent()) {
        if (tab == _tab) continue;
        for (const auto &open : _tabs->tabs())
            if (open.get() == tab && !tab->panes.empty()) return tab;
    }
    return nullptr;
}

// --- following ---

void TerminalPage::follow()
{
    if (!tabAlive() || _tab->panes.empty()) {
        emptiedNow();
        return;
    }
    app::TerminalPane &pane = _tab->pane();
    terminal::TerminalSession *session = &pane.session();
    if (session != _session) {
        if (_session) disconnect(_session, nullptr, this, nullptr);
        _session = session;
        _sessionState = session->state();
        connect(session, &terminal::TerminalSession::changed, this, &TerminalPage::onSession);
        terminal::completion::CompletionModel *model = ::assistant::completionOf(*session);
        if (model != _stripModel) {
            if (_stripModel) disconnect(_stripModel, nullptr, this, nullptr);
            _stripModel = model;
            if (model)
                connect(model, &terminal::completion::CompletionModel::changed, this, &TerminalPage::updateStrip);
        }
        if (pane.reconnected) {
            pane.reconnected = false;
            const bool kept = pane.hasTmuxLink;
            QPointer<TerminalPage> self(this);
            QTimer::singleShot(0, this, [self, kept] {
                if (!self) return;
                ToastRequest request;
                request.text = kept ? appdata::KeptTexts(self->language()).t(QStringLiteral("keptBack"))
                                    : PageTexts(self->language()).t("reconnectedNew");
                PhoneToast::show(self, std::move(request));
            });
        }
        _suggestionsOn = false;
        updateStrip();
    }
    refresh();
}

void TerminalPage::emptiedNow()
{
    if (_embedded || _leaving) return;
    _leaving = true;
    Q_EMIT emptied();
    QPointer<TerminalPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        TerminalRoutes *routes = TerminalRoutes::current();
        if (!routes || !routes->holds(self)) return;
        if (routes->isTop(self)) {
            app::TerminalTab *active = self->_tabs ? self->_tabs->currentTab() : nullptr;
            if (active && active != self->_tab && !active->panes.empty()) {
                routes->switchTerminal(active, self->_focus);
                return;
            }
            routes->popPage(self);
            return;
        }
        // Something is above the page: it goes from under it.
        routes->removePage(self);
    });
}

void TerminalPage::onSession()
{
    if (!_session) return;
    const terminal::SessionState state = _session->state();
    if (_sessionState != state) {
        _sessionState = state;
        if (state == terminal::SessionState::connected) {
            Haptic::success();
            focusIfConnected();
        } else if (state == terminal::SessionState::closed && _session->error() && !_session->lost()) {
            Haptic::error();
        }
        updateStrip();
    } else if (_session->tellsOfFramesOnly()) {
        // News of frames alone: the view repaints its rows itself, and nothing the page builds
        // follows the screen's contents. Building again would make the header's bars anew about
        // ten times a second while the program prints.
        return;
    }
    refresh();
}

void TerminalPage::prefsChanged()
{
    const bool compose = appdata::DevicePrefs::shared().compose;
    if (compose != _composePref) {
        _composePref = compose;
        _compose = compose;
    }
    updateStrip();
    refresh();
}

void TerminalPage::updateStrip()
{
    bool on = false;
    if (_stripModel) {
        const std::optional<bool> session = _stripModel->sessionOn();
        on = session ? *session : appdata::DevicePrefs::shared().suggestions;
    }
    if (on == _suggestionsOn) return;
    _suggestionsOn = on;
    refresh();
}

void TerminalPage::focusIfConnected()
{
    app::TerminalPane *p = pane();
    if (!p || p->session().state() != terminal::SessionState::connected || !_view) return;
    if (_compose && _composeField) _composeField->focusField();
    else _view->setFocus(Qt::OtherFocusReason);
}

void TerminalPage::toggleCompose()
{
    Haptic::light();
    _compose = !_compose;
    refresh();
    if (_compose && _composeField) _composeField->focusField();
    else if (_view) _view->setFocus(Qt::OtherFocusReason);
}

void TerminalPage::runCommand(const QString &command)
{
    if (!_view || !pane()) return;
    _view->setFocus(Qt::OtherFocusReason);
    _view->runChecked(command);
}

void TerminalPage::pasteCommand(const QString &command)
{
    if (!_view || !pane()) return;
    _view->setFocus(Qt::OtherFocusReason);
    static const QRegularExpression endings(QStringLiteral("[\\r\\n]+$"));
    QString rest = command;
    rest.remove(endings);
    if (!rest.isEmpty()) _view->pasteChecked(rest);
}

void TerminalPage::commands(std::function<void(const QString &id)> sendKey)
{
    QPointer<TerminalPage> self(this);
    CommandsSheet::Actions actions;
    actions.run = [self](const QString &command) {
        if (self) self->runCommand(command);
    };
    actions.paste = [self](const QString &command) {
        if (self) self->pasteCommand(command);
    };
    if (appdata::DevicePrefs::shared().commandAssist)
        actions.ask = [self] {
            if (self) self->askSheet();
        };
    actions.key = std::move(sendKey);
    CommandsSheet::open(this, _services.get<app::OpenVault>().data(), std::move(actions), language());
}

bool TerminalPage::onShortcut(int key)
{
    app::TerminalPane *p = pane();
    if (!p || !_tabs) return false;
    app::TerminalLook &look = _services;
    switch (key) {
    case Qt::Key_F:
        _tab->findOpen = !_tab->findOpen;
        _tabs->refresh();
        return true;
    case Qt::Key_K:
        openPanel(0);
        return true;
    case Qt::Key_Period:
        openPanel();
        return true;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        look.changeFontSize(1);
        return true;
    case Qt::Key_Minus:
        look.changeFontSize(-1);
        return true;
    case Qt::Key_R: {
        app::Openers &openers = _services;
        openers.reconnect(_tab, p);
        return true;
    }
    default:
        return false;
    }
}

bool TerminalPage::onTerminalTap()
{
    // A tap with the selection menu open only closes it.
    if (dismissSelection()) return true;
    // With the compose field on, typing goes there.
    if (_compose && _composeField) {
        _composeField->focusField();
        return true;
    }
    return false;
}

bool TerminalPage::onDoubleTap()
{
    if (dismissSelection()) return true;
    app::TerminalPane *p = pane();
    if (!p || !_stripModel) return false;
    const std::optional<QString> line = p->session().typedCommand();
    if (!line) return false;
    if (!_stripModel->canComplete(line)) {
        Haptic::warning();
        return true;
    }
    [](QPointer<TerminalPage> self, QPointer<terminal::completion::CompletionModel> model) -> QCoro::Task<void> {
        auto task = model->complete();
        const terminal::completion::CompleteOutcome outcome = co_await task;
        if (!self) co_return;
        switch (terminal::completion::completeHaptic(outcome)) {
        case terminal::completion::CompleteHaptic::light:
            Haptic::light();
            break;
        case terminal::completion::CompleteHaptic::medium:
            Haptic::medium();
            break;
        case terminal::completion::CompleteHaptic::warning:
            Haptic::warning();
            break;
        }
        self->updateStrip();
    }(this, _stripModel);
    return true;
}

void TerminalPage::askSheet()
{
    app::TerminalPane *p = pane();
    if (!p || !_tabs) return;
    std::optional<vault::ServerOs> os = p->host() ? p->host()->os : std::nullopt;
    QPointer<TerminalPage> self(this);
    assistant::showAskSheet(this, ::assistant::AskHome::of(_tabs->lifetime()), os, language(),
                            [self](const QString &command) {
                                if (self) self->pasteCommand(command);
                            });
}

void TerminalPage::setCompose(bool on)
{
    if (_compose == on) return;
    _compose = on;
    refresh();
}

// --- actions ---

QCoro::Task<void> TerminalPage::newSession()
{
    const bool wasTyping = typing();
    app::TerminalPane *p = pane();
    std::optional<QString> current;
    if (p && p->host()) current = p->host()->id;
    QPointer<TerminalPage> self(this);
    app::OpenVault &vault = _services;
    const QString empty = PageTexts(language()).t("noServersYet");
    std::shared_ptr<vault::Host> host = co_await hosts::pickServerForFiles(this, vault, current, empty);
    if (!self || !host || !self->_tabs) co_return;
    const size_t before = self->_tabs->tabs().size();
    app::Openers &openers = self->_services;
    openers.connect(host);
    if (!self || !self->_tabs || self->_tabs->tabs().size() <= before) co_return;
    Haptic::light();
    self->bringIn(*self->_tabs->tabs().back(), wasTyping);
}

QWidget *TerminalPage::pushContext()
{
    if (PhoneNavigator::of(this)) return this;
    TerminalRoutes *routes = TerminalRoutes::current();
    return routes ? routes->navigator().top() : nullptr;
}

void TerminalPage::bringIn(app::TerminalTab &tab, bool focus)
{
    // From the open overview the tab's page starts as the overview and zooms into its session.
    if (overviewOpen()) {
        if (auto *pieces = sessionPieces().get()) pieces->handOverview(*this, tab);
        focus = false;
    }
    switchTo(tab, focus);
}

void TerminalPage::switchTo(app::TerminalTab &tab, bool focus)
{
    if (TerminalRoutes *routes = TerminalRoutes::current()) {
        if (_embedded || !routes->holds(this)) {
            if (_tabs) {
                const auto &list = _tabs->tabs();
                for (size_t i = 0; i < list.size(); ++i)
                    if (list[i].get() == &tab) _tabs->showTab(int(i));
            }
            return;
        }
        routes->switchTerminal(&tab, focus);
    }
}

void TerminalPage::closeSession()
{
    if (!_tabs) return;
    app::TerminalTab *tab = _tab;
    app::Guarded<app::SessionTabs> tabs = _tabs;
    TerminalRoutes *routes = TerminalRoutes::current();
    if (_embedded || !routes || !routes->holds(this)) {
        handKeysOn();
        tabs->closeTab(tab);
        return;
    }
    if (_view) _view->clearFocus();
    // The session ends once the page has slid away.
    routes->popPage(this, [tabs, tab] {
        if (!tabs) return;
        for (const auto &open : tabs->tabs())
            if (open.get() == tab) {
                tabs->closeTab(tab);
                return;
            }
    });
}

void TerminalPage::handKeysOn()
{
    QPointer<QWidget> detail = parentWidget();
    if (!_embedded || !detail || !hasKeys()) return;
    QTimer::singleShot(0, detail, [detail] {
        if (auto *next = detail->findChild<TerminalPage *>(QString(), Qt::FindDirectChildrenOnly))
            next->focusIfConnected();
    });
}

void TerminalPage::back()
{
    if (_embedded) return;
    if (_view) _view->clearFocus();
    if (TerminalRoutes *routes = TerminalRoutes::current(); routes && routes->holds(this)) routes->popPage(this);
}

void TerminalPage::openMenu()
{
    if (auto *pieces = sessionPieces().get()) pieces->menu(*this);
}

void TerminalPage::openPanel(std::optional<int> section)
{
    // The panel has the keys while it is up; a command run or pasted from it gives them back.
    if (_view && _view->hasFocus()) _view->clearFocus();
    if (auto *panel = sidePanel().get()) panel->open(*this, section);
}

void TerminalPage::editServer()
{
    app::TerminalPane *p = pane();
    if (!p || !p->host()) return;
    app::OpenVault &vault = _services;
    const std::shared_ptr<vault::Host> saved = vault.data().host(p->host()->id);
    if (saved) forms::showServerForm(this, _services, saved, std::nullopt);
}

// --- building ---

void TerminalPage::refresh()
{
    build();
    place();
}

void TerminalPage::build()
{
    app::TerminalPane *p = pane();
    if (!p) {
        _header->hide();
        _stageArea->hide();
        update();
        return;
    }
    const PageChrome chrome = this->chrome();
    // Pieces made with the colours of another theme are made anew.
    if (chrome.background() != _chromeFor) {
        _chromeFor = chrome.background();
        delete _dock;
        delete _paneStrip;
        delete _closedBanner;
        _closedBannerFor = nullptr;
        delete _strip;
    }
    claimDrops();
    _header->show();
    _stageArea->show();
    buildHeader(chrome);
    buildSession(chrome);
    buildSelection(chrome);
    _built = true;
}

void TerminalPage::buildHeader(const PageChrome &chrome)
{
    app::TerminalPane &p = *pane();
    terminal::TerminalSession &session = p.session();
    auto *column = static_cast<QVBoxLayout *>(_header->layout());
    // The stateless bars are made again from their inputs.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *w = item->widget(); w && w != _paneStrip && w != _search) w->deleteLater();
        delete item;
    }
    const QString &lang = language();
    QPointer<TerminalPage> self(this);
    app::OpenVault &vault = _services;
    const vault::Environment environment = kit::widgets::environmentOf(vault.data(), p.host().get());
    // The menu and the panel have their buttons while a join filled them.
    std::function<void()> openPanel, openMenu;
    if (sidePanel().filled())
        openPanel = [self] {
            if (self) self->openPanel();
        };
    if (sessionPieces().filled())
        openMenu = [self] {
            if (self) self->openMenu();
        };
    _topBar = new TopBar(*_tab, chrome, environment, std::move(openPanel), std::move(openMenu), lang, _header);
    column->addWidget(_topBar);
    if (auto *pieces = sessionPieces().get(); !_paneStrip && pieces) _paneStrip = pieces->paneStrip(*this, chrome);
    if (_paneStrip) column->addWidget(_paneStrip);
    if (auto *sharing = sharing::phoneSharing().get())
        if (QWidget *strip = sharing->bar(session, chrome.text(), chrome.accent(), _header)) column->addWidget(strip);
    if (session.recording()) {
        const std::weak_ptr<app::TerminalPane> weak = p.weak_from_this();
        column->addWidget(new RecordingBar(
            chrome,
            [weak, self] {
                const auto alive = weak.lock();
                if (!alive || !self || !self->_tabs) return;
                ::recordings::RecordingService::of(self->_tabs->lifetime()).stop(&alive->session());
            },
            lang, _header));
    } else if (RecordingNotice::wanted(session)) {
        column->addWidget(new RecordingNotice(chrome, session, lang, _header));
    }
    if (const std::optional<int> silent = session.moshSilentSeconds())
        column->addWidget(new MoshSilentBar(chrome, *silent, lang, _header));
    // The search bar while the tab's search is open; when the flag goes (whoever cleared it) the
    // bar goes, and with it the core's search of the sessions it searched.
    if (_tab->findOpen) {
        if (!_search) _search = new PageSearchBar(_services, *_tab, chrome, _header);
        column->addWidget(_search);
    } else if (_search) {
        _search->clearAll();
        _search->hide();
        _search->deleteLater();
        _search = nullptr;
    }
    // A layout shows new bars only on its next turn, and until then measures without them: the
    // terminal would grow by their height and shrink back, resizing the shell twice and losing
    // its selection.
    for (int i = 0; i < column->count(); ++i)
        if (QWidget *w = column->itemAt(i)->widget(); w && !w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
}

void TerminalPage::buildSession(const PageChrome &chrome)
{
    app::TerminalPane &p = *pane();
    terminal::TerminalSession &session = p.session();
    const bool connecting = session.state() == terminal::SessionState::connecting;
    const bool closed = session.state() == terminal::SessionState::closed;
    QPointer<TerminalPage> self(this);

    // The terminal: one view, moved to the focused pane's session.
    if (!_view) {
        _view = new terminal::TerminalView(&session, _stageArea);
        _view->setAutofocus(false);
        auto &callbacks = _view->callbacks();
        callbacks.onPinch = [self](int step) {
            if (!self) return;
            app::TerminalLook &look = self->_services;
            look.changeFontSize(step);
        };
        callbacks.onThreeFingerTap = [self] {
            if (self && self->_view) self->_view->pasteFromClipboard();
        };
        callbacks.onMark = [self](int row, QPoint) {
            if (!self || !self->pane()) return;
            showPaneCommandSheet(self, self->_services, *self->pane(), row);
        };
        callbacks.onShortcut = [self](int key) { return self && self->onShortcut(key); };
        // The view's own chords are Ctrl+Shift with a letter; the page's others (the font size, the
        // panel) come through its key hook.
        callbacks.onKey = [self](QKeyEvent *event) {
            const Qt::KeyboardModifiers mods = event->modifiers();
            if (!self || !(mods & Qt::ControlModifier) || !(mods & Qt::ShiftModifier)) return false;
            const int key = event->key();
            const bool page = key == Qt::Key_Equal || key == Qt::Key_Plus || key == Qt::Key_Minus ||
                key == Qt::Key_Underscore || key == Qt::Key_Period || key == Qt::Key_Greater;
            if (!page) return false;
            // Shift turns - into _ and . into > on most layouts: the keys are told by what they bear.
            return self->onShortcut(key == Qt::Key_Underscore    ? Qt::Key_Minus
                                        : key == Qt::Key_Greater ? Qt::Key_Period
                                                                 : key);
        };
        callbacks.onTap = [self] { return self && self->onTerminalTap(); };
        callbacks.onDoubleTap = [self] { return self && self->onDoubleTap(); };
        callbacks.onSelectionEnd = [self](QPoint global) {
            if (self) self->showSelectionMenu(global);
        };
        callbacks.onTwoFingerPan = [self](double offset) {
            if (self) self->twoFingerPan(offset);
        };
        callbacks.onTwoFingerPanEnd = [self](double velocity) {
            if (self) self->twoFingerPanEnd(velocity);
        };
        callbacks.haptic = [](terminal::TerminalView::Haptic kind) {
            kind == terminal::TerminalView::Haptic::medium       ? Haptic::medium()
                : kind == terminal::TerminalView::Haptic::select ? Haptic::select()
                                                                 : Haptic::light();
        };
    }
    if (_view->session() != &session) _view->setSession(&session);
    _view->setObjectName(QStringLiteral("pane-") + QString::number(session.id()));
    _view->setTouchOptions(phoneTouch());
    app::registerTerminalView(&p, _view);
    // Over a shared session: the guests' pointers, and the host's reported to them.
    if (_shareOverlay && _shareOverlayFor != &session) {
        delete _shareOverlay;
        _shareOverlayFor = nullptr;
        // The overlay's watcher of the pointer stays on the view and would report for it.
        for (auto *area : _view->findChildren<terminal::SharePointerArea *>()) delete area;
    }
    if (auto *overlay = app::sharedPaneOverlay().get(); !_shareOverlay && overlay) {
        _shareOverlay = overlay->make(p, *_view);
        if (_shareOverlay) {
            _shareOverlay->setParent(_stageArea);
            _shareOverlay->show();
            _shareOverlayFor = &session;
        }
    }

    // The server's message before login, above the terminal, in the page's colours.
    const QString bannerFor = QString::number(quintptr(&session)) + chrome.text().name(QColor::HexArgb) +
        chrome.accent().name(QColor::HexArgb);
    if (_serverBanner && _serverBannerFor != bannerFor) delete _serverBanner;
    if (!_serverBanner) {
        QColor muted = chrome.text();
        muted.setAlphaF(0.62f);
        auto *banner = new mobile::connections::MobileServerBanner(session, p.host(), language(), chrome.text(), muted,
                                                                   chrome.accent(), _stageArea);
        connect(banner, &mobile::connections::MobileServerBanner::reshaped, this, [self] {
            if (self) self->place();
        });
        _serverBanner = banner;
        _serverBannerFor = bannerFor;
    }

    // The curtain of this session, or the sign-in stage while a login is missing.
    const bool login = stageLogin(p);
    if (_curtain && _curtain->property("qv-session").value<QObject *>() != &session) delete _curtain;
    if (!_curtain) {
        _curtain = mobile::connections::phoneConnectCurtain(
            _services, *_tab, p, chrome.dark() ? kit::Palette::dark() : kit::Palette::light(), chrome.background(),
            [self] {
                if (self) self->closeSession();
            },
            [self] {
                if (self) self->editServer();
            });
        _curtain->setObjectName(QStringLiteral("connect-curtain"));
        _curtain->setProperty("qv-session", QVariant::fromValue<QObject *>(&session));
        _curtain->setParent(_stageArea);
        _curtain->show();
    }
    _curtain->follow(curtainShown() && !login);
    if (login && (!_stage || _stage->property("qv-session").value<QObject *>() != &session)) {
        delete _stage;
        _stage = new StageView(_services, *_tab, p, chrome, _stageArea);
        _stage->setProperty("qv-session", QVariant::fromValue<QObject *>(&session));
        _stage->show();
    } else if (!login && _stage) {
        _stage->deleteLater();
        _stage = nullptr;
    }

    // The closed banner over a pane whose session ended, while the curtain does not cover it.
    const bool banner = closedBannerShown();
    if (_closedBanner && _closedBannerFor != &session) {
        delete _closedBanner;
        _closedBannerFor = nullptr;
    }
    if (auto *pieces = sessionPieces().get(); banner && !_closedBanner && pieces) {
        _closedBanner = pieces->closedBanner(*this, chrome, p);
        _closedBannerFor = &session;
        if (_closedBanner) _closedBanner->setParent(_stageArea);
    }
    if (_closedBanner) _closedBanner->setVisible(banner);

    // The password hint, while neither connecting nor closed.
    _hint->setColours({chrome.text(), chrome.danger(), chrome.hairline()});
    _hint->bind(&session);
    _hint->setVisible(!connecting && !closed && _hint->watch().shown());

    // The keep-session card, while connected and the overview is shut; a changed notice is a new card.
    std::optional<SessionNotice> notice;
    if (!connecting && !closed && !overviewOpen()) notice = keepNotice(_services.get<app::KeptSessions>(), *_tab, p);
    QString noticeFor;
    if (notice) {
        noticeFor = QString::number(quintptr(&p)) + u'|' + notice->key + u'|' + notice->title + u'|' +
            notice->body.value_or(QString()) + u'|' + chrome.background().name();
        for (const SessionNotice::Action &action : notice->actions) noticeFor += u'|' + action.key;
    }
    if (_notice && _noticeFor != noticeFor) {
        // The card may be the one whose button is being pressed.
        _notice->hide();
        _notice->deleteLater();
        _notice = nullptr;
        _noticeFor.clear();
    }
    if (notice && !_notice) {
        _notice = new Measured(
            new NoticeCard(std::move(*notice), chrome),
            [self](double height) {
                if (!self || std::abs(height - self->_noticeHeight) <= 0.5) return;
                self->_noticeHeight = height;
                self->refresh();
            },
            _stageArea);
        _noticeFor = noticeFor;
        _notice->show();
    }

    // The suggestion strip while the keyboard is up.
    const bool stripShown = _suggestionsOn && (keyboardUp() || touchOnly()) && !connecting && !closed && !_compose;
    if (_strip && _strip->property("qv-model").value<QObject *>() != _stripModel.data()) delete _strip;
    if (stripShown && !_strip) {
        const assistant::StripColors colours{chrome.glass(), chrome.text(),     chrome.muted(),
                                             chrome.key(),   chrome.hairline(), chrome.accent()};
        _strip = new assistant::SuggestionStrip(
            _stripModel, colours,
            [self] {
                if (auto *pieces = sessionPieces().get(); self && pieces) pieces->stripMenu(*self);
            },
            0, language(), _stageArea);
        _strip->setProperty("qv-model", QVariant::fromValue<QObject *>(_stripModel.data()));
    }
    if (_strip) _strip->setVisible(stripShown);

    // The compose field of this pane while it is on and the session connected.
    if (_composeField && _composeFor != &p) {
        delete _composeField;
        _composeFor = nullptr;
    }
    if (composeShown() && !_composeField) {
        _composeField = new ComposeField(
            p, chrome, [self]() -> terminal::TerminalView * { return self ? self->_view.data() : nullptr; }, language(),
            _stageArea);
        _composeFor = &p;
    }
    if (_composeField) {
        _composeField->bind();
        _composeField->setVisible(composeShown());
    }

    // The key bar, made anew when what it shows changes (never while a key is held).
    const bool barShown = keyBarShown();
    // A renamed custom key shows its new name at once.
    QStringList customNames;
    for (const appdata::CustomBarKey &key : appdata::DevicePrefs::shared().customKeys)
        customNames << key.id + u'=' + key.name;
    const QString barFor = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                               .arg(quintptr(&p))
                               .arg(appdata::DevicePrefs::shared().compose)
                               .arg(_compose)
                               .arg(keyboardUp())
                               .arg(chrome.background().name())
                               .arg(appdata::DevicePrefs::shared().keyBar.join(u','))
                               .arg(customNames.join(u','));
    if (_keyBar && (!barShown || barFor != _keyBarFor) && !_keyBar->holding()) {
        delete _keyBar;
        _keyBarFor.clear();
    }
    if (barShown && !_keyBar) {
        KeyBar::Config config;
        config.pane = &p;
        config.data = &_services.get<app::OpenVault>().data();
        config.language = language();
        config.view = [self]() -> terminal::TerminalView * { return self ? self->_view.data() : nullptr; };
        config.onMore = [self](std::function<void(const QString &)> sendKey) {
            if (self) self->commands(std::move(sendKey));
        };
        config.onCommand = [self](const QString &command) {
            if (self) self->runCommand(command);
        };
        config.compose = [self]() -> ComposeField * { return self ? self->_composeField.data() : nullptr; };
        config.freeTextKey = appdata::DevicePrefs::shared().compose;
        config.composeOpen = _compose;
        config.keyboardUp = keyboardUp();
        config.onToggleCompose = [self] {
            if (self) self->toggleCompose();
        };
        config.changed = [self] {
            if (self)
                QTimer::singleShot(0, self, [self] {
                    if (self) self->refresh();
                });
        };
        _keyBar = new KeyBar(std::move(config), chrome, _stageArea);
        _keyBarFor = barFor;
        _keyBar->show();
    }

    // The dock (or its plain stand-in).
    if (!_dock) {
        auto *pieces = sessionPieces().get();
        _dock = pieces ? pieces->dock(*this, chrome) : nullptr;
        if (!_dock) _dock = new PlainDock(*this, chrome, nullptr);
        _dock->setParent(_stageArea);
        _dock->show();
    }
    // While the overview types to several sessions its composer takes the dock's place.
    auto *pieces = sessionPieces().get();
    _dock->setVisible(!(pieces && pieces->writingHere(*this)));
    if (auto *plain = dynamic_cast<PlainDock *>(_dock.data()))
        plain->setTitle(session.title().isEmpty() ? session.name() : session.title());

    // Stacking, bottom to top: terminal, server message, curtain, stage, bottom block, hint, banner.
    _view->lower();
    if (_serverBanner) _serverBanner->raise();
    _curtain->raise();
    if (_stage) _stage->raise();
    if (_strip) _strip->raise();
    if (_composeField) _composeField->raise();
    if (_keyBar) _keyBar->raise();
    _dock->raise();
    _hint->raise();
    if (_notice) _notice->raise();
    if (_closedBanner) _closedBanner->raise();
    update();
}

void TerminalPage::place()
{
    // A child shown while the page is still being made (the suggestion strip's rows lay out at
    // once) can bring a layout request here before the dock exists.
    if (!pane() || !_view || !_dock) return;
    const int w = width();
    const int headerHeight = _header->layout()->sizeHint().height();
    _header->setGeometry(0, 0, w, headerHeight);
    const QRect stage(0, headerHeight, w, std::max(0, height() - headerHeight));
    _stageArea->setGeometry(stage);
    const int sh = stage.height();
    const double side = 0;
    const double bottom = bottomChrome();
    const double noticeSpace = _notice ? _noticeHeight + 16 : 0;
    // The server's message takes the top of the stage; the terminal starts under it.
    auto *message = qobject_cast<mobile::connections::MobileServerBanner *>(_serverBanner.data());
    const int messageH = message ? std::min(message->heightAt(w), sh / 2) : 0;
    if (message) message->setGeometry(0, 0, w, messageH);
    // The terminal follows the two-finger slide, the session beside it one width away.
    _view->setGeometry(int(std::lround(_slide)), messageH, w, std::max(0, sh - messageH));
    if (_shareOverlay) {
        _shareOverlay->setGeometry(_view->geometry());
        _shareOverlay->stackUnder(_curtain);
    }
    if (_preview && !_preview->isHidden()) {
        const int at = int(std::lround(_slide >= 0 ? _slide - w : _slide + w));
        _preview->setGeometry(at, messageH, w, std::max(0, sh - messageH));
        // In the terminal's layer: the curtain, the bottom block and the cards stay over it.
        _preview->stackUnder(_curtain);
    }
    _view->setInsets({side + 6, 4, side + 6, bottom + noticeSpace + 4});
    const int dockH = int(dockHeight());
    const int curtainBottom = std::max(0, sh - dockH);
    _curtain->setGeometry(0, 0, w, curtainBottom);
    if (_stage) _stage->setGeometry(0, 0, w, curtainBottom);
    // The bottom block, from the bottom up: key bar, dock, strip, compose field.
    int y = sh;
    if (_keyBar && !_keyBar->isHidden()) {
        _keyBar->setGeometry(0, y - KeyBar::barHeight, w, KeyBar::barHeight);
        y -= KeyBar::barHeight;
    }
    _dock->setGeometry(int(side), y - dockH, w - int(2 * side), dockH);
    y -= dockH;
    if (_strip && !_strip->isHidden()) {
        _strip->setGeometry(0, y - assistant::SuggestionStrip::stripHeight, w, assistant::SuggestionStrip::stripHeight);
        y -= assistant::SuggestionStrip::stripHeight;
    }
    if (_composeField && !_composeField->isHidden()) {
        _composeField->setGeometry(0, y - ComposeField::fieldHeight, w, ComposeField::fieldHeight);
        y -= ComposeField::fieldHeight;
    }
    if (!_hint->isHidden()) {
        const int hintWidth = w - int(2 * (side + 8));
        const int hintHeight = _hint->sizeHint().height();
        _hint->setGeometry(int(side + 8), sh - int(bottom) - 8 - hintHeight, hintWidth, hintHeight);
    }
    if (_notice) {
        const int nw = w - int(2 * (side + 12));
        const int nh = _notice->layoutAt(nw);
        _notice->move(int(side + 12), sh - int(bottom) - 8 - nh);
    }
    if (_cover) _cover->setGeometry(rect());
    if (_closedBanner && !_closedBanner->isHidden()) {
        const int bw = w - int(2 * (side + 12));
        const int bh = _closedBanner->hasHeightForWidth() ? _closedBanner->heightForWidth(bw)
                                                          : _closedBanner->sizeHint().height();
        _closedBanner->setGeometry(int(side + 12), sh - dockH - 12 - bh, bw, bh);
    }
}

bool TerminalPage::event(QEvent *event)
{
    // Bars made during a build show only at the next layout pass: the header's height follows.
    if (event->type() == QEvent::LayoutRequest) place();
    return QWidget::event(event);
}

void TerminalPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), chrome().background());
}

void TerminalPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void TerminalPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    place();
}

} // namespace mobile::term
