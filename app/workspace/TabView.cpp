#include "app/workspace/TabView.h"
#include "app/workspace/PaneIcons.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/HoverBox.h"
#include "app/kit/ModalHost.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/kit/Toast.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TerminalLook.h"
#include "app/sessions/views/PasswordHintCard.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/PaneNotices.h"
#include "app/workspace/PaneTexts.h"
#include "app/workspace/SearchBar.h"
#include "data/DevicePrefs.h"
#include "data/Labels.h"
#include "data/ServerText.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/ConnectCurtain.h"
#include "terminal/view/TerminalView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace workspace {

namespace {

kit::ExtensionPoint<TabPanels> tabPanelsPoint("workspace::tabPanels");
kit::ExtensionPoint<PaneConnectViews> paneConnectViewsPoint("workspace::paneConnectViews");
kit::ExtensionPoint<FailedConnectScreen>
    failedConnectScreenPoint("workspace::failedConnectScreen", kit::FilledIn::everyShell,
                             "the connect area's curtain brings its own connect screen");
kit::ExtensionPoint<PromptMarks> promptMarksPoint("workspace::promptMarks");
kit::ExtensionPoint<CoveredValues> coveredValuesPoint("workspace::coveredValues");
kit::ExtensionPoint<PaneAssistant> paneAssistantPoint("workspace::paneAssistant");
kit::ExtensionPoint<PaneShareBar> paneShareBarPoint("workspace::paneShareBar");
kit::ExtensionPoint<PaneDropHover> paneDropHoverPoint("workspace::paneDropHover");

} // namespace

kit::ExtensionPoint<TabPanels> &tabPanels() { return tabPanelsPoint; }
kit::ExtensionPoint<PaneConnectViews> &paneConnectViews() { return paneConnectViewsPoint; }
kit::ExtensionPoint<FailedConnectScreen> &failedConnectScreen() { return failedConnectScreenPoint; }
kit::ExtensionPoint<PromptMarks> &promptMarks() { return promptMarksPoint; }
kit::ExtensionPoint<CoveredValues> &coveredValues() { return coveredValuesPoint; }
kit::ExtensionPoint<PaneAssistant> &paneAssistant() { return paneAssistantPoint; }
kit::ExtensionPoint<PaneShareBar> &paneShareBar() { return paneShareBarPoint; }
kit::ExtensionPoint<PaneDropHover> &paneDropHover() { return paneDropHoverPoint; }

namespace {

// Whether a pane that has just connected may take the keyboard: no dialog is open over its
// window, and nothing else is being typed into (a field, another terminal).
bool keyboardFree(QWidget *pane)
{
    QWidget *window = pane->window();
    if (auto *host = window->findChild<kit::ModalHost *>(QString(), Qt::FindDirectChildrenOnly); host && host->top())
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus) return true;
    if (focus->window() != window) return false;
    return !qobject_cast<QLineEdit *>(focus) && !qobject_cast<QTextEdit *>(focus) &&
        !qobject_cast<QPlainTextEdit *>(focus) && !qobject_cast<QAbstractSpinBox *>(focus) &&
        !qobject_cast<terminal::TerminalView *>(focus);
}

// The dimmed wash with a card while local files are dragged over the pane; it takes no pointer input.
class DropHint final : public QWidget {
public:
    DropHint(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("terminal-drop-hint"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), kit::T::shadow());
        const QFont font = kit::T::font(13.5, 500);
        const QFontMetrics m(font);
        const int textWidth = std::min(m.horizontalAdvance(text), std::max(40, width() - 96));
        const QSizeF card(20 + 20 + 10 + textWidth + 20, 20 + std::max(20, m.height()) + 20);
        const QRectF box(width() / 2.0 - card.width() / 2, height() / 2.0 - card.height() / 2, card.width(),
                         card.height());
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::shadowOf(0.2));
        p.drawRoundedRect(box.translated(0, 3), 14, 14);
        p.setBrush(kit::T::raised());
        p.drawRoundedRect(box, 14, 14);
        kit::AnyIcon::paint(p, icons::upload, QRectF(box.left() + 20, box.center().y() - 10, 20, 20), kit::T::amber());
        p.setFont(font);
        p.setPen(kit::T::text());
        p.drawText(QRectF(box.left() + 50, box.top(), textWidth, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   m.elidedText(text, Qt::ElideRight, textWidth));
    }
};

// The server's login banner in a bar above the pane, up to three lines, until closed.
class ServerBannerBar final : public QWidget {
public:
    ServerBannerBar(terminal::TerminalSession &session, const QString &language) : _session(&session)
    {
        setObjectName(QStringLiteral("server-banner-bar"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 6, 6);
        row->setSpacing(8);
        _text = new QLabel;
        _text->setObjectName(QStringLiteral("server-banner-text"));
        _text->setTextFormat(Qt::PlainText);
        _text->setWordWrap(true);
        _text->setFont(kit::T::monoFont(11.5));
        _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(_text, 1);
        auto *close = new QToolButton;
        close->setObjectName(QStringLiteral("server-banner-close"));
        close->setAutoRaise(true);
        close->setText(QStringLiteral("\u2715"));
        close->setToolTip(PaneTexts(language).t(QStringLiteral("close")));
        row->addWidget(close, 0, Qt::AlignTop);
        QPointer<terminal::TerminalSession> s(&session);
        connect(close, &QToolButton::clicked, this, [s] {
            if (s && !s->disposed()) s->closeBanner();
        });
        refresh();
    }
    void refresh()
    {
        // Server text: shown cleaned of controls and bidi marks, at most three lines.
        const QString text = _session && _session->banner() && !_session->bannerClosed()
            ? appdata::shownFromServer(*_session->banner()).trimmed()
            : QString();
        const bool shown = !text.isEmpty();
        if (shown) {
            QStringList lines = text.split(QLatin1Char('\n'));
            const bool cut = lines.size() > 3;
            while (lines.size() > 3) lines.removeLast();
            _text->setText(lines.join(QLatin1Char('\n')) + (cut ? QStringLiteral(" …") : QString()));
            kit::followTokens(_text, {{QPalette::WindowText, &kit::T::textMuted}});
        }
        setVisible(shown);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), kit::T::sheet());
        p.fillRect(QRect(0, height() - 1, width(), 1), kit::T::line());
    }

private:
    QPointer<terminal::TerminalSession> _session;
    QLabel *_text;
};

} // namespace

std::vector<std::pair<QString, QString>> terminalMenuEntries(const QString &selection, bool commandAssist)
{
    std::vector<std::pair<QString, QString>> entries{{QStringLiteral("copy"), QStringLiteral("term-menu-copy")},
                                                     {QStringLiteral("paste"), QStringLiteral("term-menu-paste")}};
    if (!selection.trimmed().isEmpty()) {
        entries.emplace_back(QStringLiteral("-"), QString());
        entries.emplace_back(QStringLiteral("hide"), QStringLiteral("term-menu-hide-value"));
    }
    if (commandAssist) {
        entries.emplace_back(QStringLiteral("-"), QString());
        entries.emplace_back(QStringLiteral("ask"), QStringLiteral("term-menu-ask"));
    }
    return entries;
}

// --- PaneView ---

PaneView::PaneView(TabViewServices services, app::TerminalTab &tab, app::TerminalPane &pane, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services.get<app::SessionTabs>()), _tab(&tab), _pane(&pane)
{
    app::SessionTabs &tabs = services;
    terminal::TerminalSession &session = pane.session();
    setObjectName(QStringLiteral("pane-view-") + session.name());
    _terminal = new terminal::TerminalView(&session, this);
    _terminal->setInsets({10, 8, 10, 8});
    // The shell finds a pane's terminal by this name when the controller asks to focus it.
    _terminal->setObjectName(QStringLiteral("pane-") + QString::number(session.id()));
    _terminal->installEventFilter(this);
    registerTerminalView(&pane, _terminal);

    QPointer<PaneView> self(this);
    auto &callbacks = _terminal->callbacks();
    callbacks.onSecondaryTap = [self](QPoint global) {
        if (self) self->openMenu(global);
    };
    callbacks.onMark = [self](int row, QPoint global) {
        auto *marks = promptMarks().get();
        if (self && self->_tabs && marks && paneAlive(*self->_tabs, self->_tab, self->_pane))
            marks->clicked(self, self->_services, *self->_pane, row, global);
    };
    callbacks.onCoveredTap = [self](int column, int row, bool, QPoint global) {
        auto *covered = coveredValues().get();
        if (self && self->_tabs && covered && paneAlive(*self->_tabs, self->_tab, self->_pane))
            covered->show(self, *self->_pane, column, row, global);
    };

    auto *connectViews = paneConnectViews().get();
    if (connectViews) _serverBanner = connectViews->serverBanner(services, tab, pane);
    if (!_serverBanner) _serverBanner = new ServerBannerBar(session, tabs.language());
    _serverBanner->setParent(this);
    _serverBanner->installEventFilter(this);
    if (auto *share = paneShareBar().get()) _shareBar = share->bar(services, tab, pane);
    if (_shareBar) {
        _shareBar->setParent(this);
        _shareBar->installEventFilter(this);
    }
    if (auto *overlay = app::sharedPaneOverlay().get()) _shareOverlay = overlay->make(pane, *_terminal);
    if (_shareOverlay) {
        _shareOverlay->setParent(this);
        _shareOverlay->installEventFilter(this);
    }
    _hint = new app::PasswordHintCard(
        services.get<app::OpenVault>().data(), [host = pane.host()] { return host; }, tabs.language(), this,
        [weak = pane.weak_from_this()] {
            const auto alive = weak.lock();
            return alive && alive->reachesAnotherHost;
        });
    _hint->bind(&session);
    connect(&_hint->watch(), &app::PasswordPromptWatch::shownChanged, this, &PaneView::refresh);
    connect(_hint, &app::PasswordHintCard::toast, this, [this](const QString &text) { kit::showToast(this, text); });
    // After a typed answer the keyboard is the pane's again (a click on the card took it).
    connect(&_hint->watch(), &app::PasswordPromptWatch::passwordTyped, this,
            [this] { _terminal->setFocus(Qt::OtherFocusReason); });
    _dropHint = new DropHint(this);
    _dropHint->hide();
    if (auto *assistant = paneAssistant().get()) _suggestions = assistant->suggestions(services, tab, pane, *_terminal);
    if (_suggestions) _suggestions->setParent(this);
    _notices = new PaneNotices(services, pane, this);
    if (connectViews) _paneCurtain = connectViews->curtain(services, tab, pane);
    if (_paneCurtain) {
        _paneCurtain->setParent(this);
    } else {
        _curtain = new terminal::ConnectCurtain(&session, this);
        _curtain->setObjectName(QStringLiteral("connect-curtain"));
        _curtain->setLanguage(tabs.language());
    }
    // What the pane shows beside its session's state (its reconnection, the tab's focus, the
    // notices) changes with the tabs; the terminal look reaches the terminal through its session.
    connect(&session, &terminal::TerminalSession::changed, this, &PaneView::refresh);
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, &PaneView::refresh);
    if (auto *drops = paneDropHover().get()) drops->follow(this, [this] { refresh(); });
    refresh();
}

bool PaneView::curtainShown() const
{
    const terminal::TerminalSession &session = _pane->session();
    const bool connecting = session.state() == terminal::SessionState::connecting;
    const bool closed = session.state() == terminal::SessionState::closed;
    return connecting || (closed && session.error() && !session.lost() && !_pane->reconnection);
}

void PaneView::refresh()
{
    if (!_tabs || !paneAlive(*_tabs, _tab, _pane)) return;
    app::SessionTabs &c = *_tabs;
    terminal::TerminalSession &session = _pane->session();
    const bool connecting = session.state() == terminal::SessionState::connecting;
    const bool closed = session.state() == terminal::SessionState::closed;
    // Once connected, the tab's focused pane owns the keyboard (a host-key question or the click
    // that opened the tab left it on a button of the window).
    if (session.state() == terminal::SessionState::connected && !_connected) {
        _connected = true;
        if (&_tab->pane() == _pane && isVisible() && keyboardFree(this)) _terminal->setFocus(Qt::OtherFocusReason);
    }
    const bool curtain = curtainShown();
    _hint->setLanguage(c.language());
    // The card knows whether it has something to show (a question of a pane with a host); the pane
    // only keeps it away while connecting or closed.
    _hint->setVisible(!connecting && !closed && _hint->wanted());

    const PaneDropHover *drops = paneDropHover().get();
    const bool dropHere = drops && drops->hovered() == _pane;
    if (dropHere) {
        const QString folder = drops->uploadFolder();
        const QString server = _pane->host() ? _pane->host()->title(c.language()) : QString();
        static_cast<DropHint *>(_dropHint)->text = PaneTexts(c.language())
                                                       .t(QStringLiteral("dropToSend"),
                                                          {{QStringLiteral("folder"), folder},
                                                           {QStringLiteral("server"), server}});
    }
    _dropHint->setVisible(dropHere);

    // While connecting the curtain follows the session itself; a failed connection shows the
    // connect screen under it.
    if (_paneCurtain) _paneCurtain->follow(curtain);
    if (_curtain) _curtain->setVisible(connecting);
    auto *failedScreen = failedConnectScreen().get();
    if (_curtain && curtain && closed && !_connectScreen && failedScreen)
        _connectScreen = failedScreen->screen(_services, *_tab, *_pane);
    if (_connectScreen) {
        _connectScreen->setParent(this);
        _connectScreen->setVisible(curtain && closed);
    }
    const bool banner = closed && !curtain;
    auto *panels = tabPanels().get();
    if (banner && !_banner && panels) {
        _banner = panels->closedBanner(_services, *_tab, *_pane);
        if (_banner) _banner->setParent(this);
    }
    if (_banner) _banner->setVisible(banner);
    if (auto *plain = dynamic_cast<ServerBannerBar *>(_serverBanner)) plain->refresh();
    _notices->refresh();
    place();
}

void PaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PaneView::place()
{
    // From the top: the share's strip, the server's banner bar, then the layered area.
    int top = 0;
    if (_shareBar && !_shareBar->isHidden()) {
        const int h = _shareBar->sizeHint().height();
        _shareBar->setGeometry(0, 0, width(), h);
        top = h;
    }
    if (!_serverBanner->isHidden()) {
        const int h = std::min(_serverBanner->heightForWidth(width()) > 0 ? _serverBanner->heightForWidth(width())
                                                                          : _serverBanner->sizeHint().height(),
                               height() / 2);
        _serverBanner->setGeometry(0, top, width(), h);
        top += h;
    }
    const QRect area = rect().adjusted(0, top, 0, 0);
    _terminal->setGeometry(area);
    if (_shareOverlay) _shareOverlay->setGeometry(area);
    _dropHint->setGeometry(area);
    if (_suggestions) _suggestions->setGeometry(area);
    if (_curtain) _curtain->setGeometry(area);
    if (_paneCurtain) _paneCurtain->setGeometry(area);
    if (_connectScreen) _connectScreen->setGeometry(area);
    const QSize hint = _hint->sizeHint();
    _hint->setGeometry(area.right() - 14 - hint.width() + 1, area.bottom() - 14 - hint.height() + 1, hint.width(),
                       hint.height());
    const QSize notices = _notices->sizeHint();
    const int noticeWidth = std::min(notices.width(), std::max(0, area.width() - 24));
    _notices->setGeometry(area.right() - 12 - noticeWidth + 1, area.top() + 10, noticeWidth,
                          _notices->heightForWidth(noticeWidth) > 0 ? _notices->heightForWidth(noticeWidth)
                                                                    : notices.height());
    if (_banner) {
        // At most its own widest, centred.
        const int w = std::min(std::max(0, area.width() - 24), _banner->maximumWidth());
        const int h = _banner->hasHeightForWidth() ? _banner->heightForWidth(w) : _banner->sizeHint().height();
        _banner->setGeometry(area.left() + (area.width() - w) / 2, area.bottom() - 12 - h + 1, w, h);
    }
    if (_shareOverlay) _shareOverlay->raise();
    for (QWidget *over : {_dropHint, static_cast<QWidget *>(_notices), static_cast<QWidget *>(_hint)}) over->raise();
    if (_curtain) _curtain->raise();
    if (_paneCurtain) _paneCurtain->raise();
    if (_connectScreen) _connectScreen->raise();
    if (_banner) _banner->raise();
}

bool PaneView::eventFilter(QObject *watched, QEvent *event)
{
    // A banner bar that shows or hides itself moves the terminal.
    if ((watched == _serverBanner || (_shareBar && watched == _shareBar)) && _notices &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        place();
    if (watched == _terminal && event->type() == QEvent::MouseButtonPress && _tabs && paneAlive(*_tabs, _tab, _pane)) {
        // The press goes on to the terminal (it may start a selection).
        const int index = _tab->paneIndex(_pane);
        if (index >= 0) {
            const bool moved = _tab->focus != index;
            _tab->focus = index;
            _pane->session().markSeen();
            if (moved) _tabs->refresh();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> PaneView::openMenu(QPoint global)
{
    if (!_tabs || !paneAlive(*_tabs, _tab, _pane)) co_return;
    QPointer<PaneView> self(this);
    const PaneTexts t(_tabs->language());
    const QString selection = _pane->session().selectedText().value_or(QString()).trimmed();
    QMenu *menu = kit::makeMenu(this);
    menu->setObjectName(QStringLiteral("terminal-menu"));
    for (const auto &[value, key] : terminalMenuEntries(selection, appdata::DevicePrefs::shared().commandAssist)) {
        if (value == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        if (value == QLatin1String("copy"))
            kit::addMenuItem(menu, value, t.t(QStringLiteral("copy")), !selection.isEmpty(), key,
                             QStringLiteral("Ctrl+Shift+C"));
        else if (value == QLatin1String("paste"))
            kit::addMenuItem(menu, value, t.t(QStringLiteral("paste")), true, key, QStringLiteral("Ctrl+Shift+V"));
        else if (value == QLatin1String("hide"))
            kit::addMenuItem(menu, value, t.t(QStringLiteral("hideValue")), true, key);
        else kit::addMenuItem(menu, value, t.t(QStringLiteral("ask")), true, key, QStringLiteral("Ctrl+Shift+J"));
    }
    QAction *chosen = menu->exec(global);
    const QString value = chosen ? chosen->data().toString() : QString();
    if (!self || !self->_tabs || value.isEmpty() || !paneAlive(*self->_tabs, self->_tab, self->_pane)) co_return;
    terminal::TerminalView *view = terminalViewOf(self->_pane);
    if (value == QLatin1String("copy")) {
        if (view) view->copy();
    } else if (value == QLatin1String("paste")) {
        if (view) co_await view->pasteFromClipboard();
    } else if (value == QLatin1String("ask")) {
        if (auto *assistant = paneAssistant().get()) assistant->ask(self, self->_services);
    } else if (value == QLatin1String("hide")) {
        if (auto *covered = coveredValues().get()) covered->teachRule(self, *self->_pane);
    }
}

// --- TerminalTabView ---

TerminalTabView::TerminalTabView(TabViewServices services, app::TerminalTab &tab, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services.get<app::SessionTabs>()), _tab(&tab)
{
    setObjectName(QStringLiteral("terminal-tab-view"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _area = new QWidget;
    _area->setObjectName(QStringLiteral("terminal-area"));
    auto *column = new QVBoxLayout(_area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const app::Guarded<app::SessionTabs> alive = _tabs;
    app::TerminalTab *t = &tab;
    _grid = new PaneGrid(services, tab, [alive, services, t](app::TerminalPane &pane) -> QWidget * {
        return alive ? new PaneView(services, *t, pane) : nullptr;
    });
    column->addWidget(_grid, 1);
    row->addWidget(_area, 1);
    connect(&_tabs->tabsNotifier(), &app::Notifier::changed, this, &TerminalTabView::rebuild);
    connect(&services.get<app::TerminalLook>().lookNotifier(), &app::Notifier::changed, this,
            &TerminalTabView::lookChanged);
    rebuild();
}

SearchBar *TerminalTabView::searchBar() const { return _search; }

PaneView *TerminalTabView::paneViewOf(const app::TerminalPane *pane) const
{
    return qobject_cast<PaneView *>(_grid->viewOf(pane));
}

void TerminalTabView::rebuild()
{
    if (!_tabs || !tabAlive(*_tabs, _tab)) return;
    app::SessionTabs &c = *_tabs;
    // The search bar lives while the tab's search flag is on; a new one starts empty.
    if (_tab->findOpen && !_search) {
        _search = new SearchBar(c, *_tab);
        static_cast<QVBoxLayout *>(_area->layout())->insertWidget(0, _search);
        _search->show();
        _search->takeFocus();
    } else if (!_tab->findOpen && _search) {
        _search->dropped();
        _search->hide();
        _search->deleteLater();
        _search = nullptr;
    }
    // The side panel is made the first time it opens, then kept; a new round makes it anew.
    auto *panels = tabPanels().get();
    if ((_tab->sidePanel || _tab->sideMounted) && panels && (!_side || _sideRound != _tab->sideRound)) {
        if (_side) _side->deleteLater();
        _side = panels->sidePanel(_services, *_tab);
        _sideRound = _tab->sideRound;
        if (_side) {
            _side->setObjectName(QStringLiteral("side-round-") + QString::number(_tab->sideRound));
            layout()->addWidget(_side);
        }
    }
    // Shown or hidden, the bar and the panel repaint what they uncover themselves; a change of
    // the tabs alone leaves the background as it is.
    if (_side) _side->setVisible(_tab->sidePanel);
}

void TerminalTabView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the tab (another tab in front) closes its search; a window minimized keeps it.
    if (!event->spontaneous() && _search && _tabs && tabAlive(*_tabs, _tab)) _search->close();
}

QColor TerminalTabView::background() const
{
    return _tabs ? _services.get<app::TerminalLook>().theme().background : kit::T::paper();
}

void TerminalTabView::lookChanged()
{
    // A new font or setting of the look leaves the background alone; only a new colour repaints.
    if (background() != _painted) update();
}

void TerminalTabView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    _painted = background();
    p.fillRect(rect(), _painted);
}

} // namespace workspace
