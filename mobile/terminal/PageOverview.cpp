#include "mobile/terminal/PageOverview.h"

#include "app/agents/service/AgentsHub.h"
#include "app/kit/Motion.h"
#include "app/sessions/LiveTabs.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "app/sharing/views/ShareQuestions.h"
#include "core_api/ShownText.h"
#include "data/Labels.h"
#include "data/sharing/ShareHost.h"
#include "l10n/gen/Shared.h"
#include "l10n/gen/Texts.h"
#include "mobile/agents/AgentsMobile.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/NoticePage.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/sharing/PhoneSharing.h"
#include "mobile/snippets/BroadcastComposer.h"
#include "mobile/terminal/OverviewBar.h"
#include "mobile/terminal/SessionOverview.h"
#include "mobile/terminal/SeveralTyping.h"
#include "mobile/terminal/TerminalPage.h"
#include "mobile/terminal/TerminalPageTexts.h"
#include "terminal/view/TerminalView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace mobile::term {

namespace {

constexpr int kPageOverviewMs = 300;

// clang-format off
constexpr l10n::TextRow pageOverviewRows[] = {
    {"duplicate", "Duplicate", "Duplicar", "Dupliquer", "Duplica"},
    {"reconnect", "Reconnect", "Reconectar", "Reconnecter", "Riconnetti"},
    {"moveToTop", "Move to top", "Mover arriba del todo", "Placer en premier", "Sposta in cima"},
    l10n::rowOf("share", l10n::shared::shareSession),
    l10n::rowOf("closeSession", l10n::shared::closeSession),
};
// clang-format on

// The tile menu's texts.
QString pageOverviewText(const QString &language, const char *key)
{
    static const l10n::TextTable table(pageOverviewRows);
    return table.text(l10n::TextTable::language(language), QLatin1String(key));
}

// Raises the widgets (siblings, nulls skipped) to the top in this order, unless they already are:
// a raise that changes the order repaints the whole widget, and the page lays out often.
void raiseInOrder(std::initializer_list<QWidget *> order)
{
    std::vector<QWidget *> wanted;
    for (QWidget *w : order)
        if (w) wanted.push_back(w);
    if (wanted.empty() || !wanted.front()->parentWidget()) return;
    std::vector<QWidget *> top;
    const QObjectList &siblings = wanted.front()->parentWidget()->children();
    for (auto it = siblings.rbegin(); it != siblings.rend() && top.size() < wanted.size(); ++it)
        if ((*it)->isWidgetType()) top.insert(top.begin(), static_cast<QWidget *>(*it));
    if (top == wanted) return;
    for (QWidget *w : wanted) w->raise();
}

} // namespace

PageOverview &PageOverview::of(TerminalPage &page)
{
    if (auto *found = page.findChild<PageOverview *>(QStringLiteral("page-overview"), Qt::FindDirectChildrenOnly))
        return *found;
    return *new PageOverview(page);
}

PageOverview::PageOverview(TerminalPage &page)
    : QObject(&page), _page(page), _tabs(page.services().get<app::SessionTabs>())
{
    setObjectName(QStringLiteral("page-overview"));
    _several = new SeveralTyping(page.services(), &page, this);
    connect(_several, &SeveralTyping::changed, this, [this] {
        wire();
        followWriting();
        Q_EMIT changed();
    });
    _zoom = new QVariantAnimation(this);
    connect(_zoom, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setZoom(v.toDouble()); });
    page.installEventFilter(this);
    // A page made for a tab that another page's overview handed over starts in the overview.
    if (const auto handed = OverviewHandoff::take(&page.tab())) {
        openAt(handed->page, false);
        _keysBack = handed->keys;
        if (!handed->stay) {
            QPointer<PageOverview> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self) self->close(true);
            });
        }
    }
}

SessionOverview *PageOverview::overview() const { return _overview; }

bool PageOverview::writingHere() const { return _open && _several->writing(); }

snippets::BroadcastComposer *PageOverview::composer() const { return _composer.data(); }

void PageOverview::followWriting()
{
    const bool writing = writingHere();
    if (writing && !_composer) {
        QPointer<PageOverview> self(this);
        _composer = new snippets::BroadcastComposer(
            _page.services(), _page.chrome().dockColors(),
            [self] {
                if (!self) return;
                // Done ends typing together and goes back to the page's own session.
                self->_several->endWriting();
                self->close();
            },
            _page.language(), &_page);
        _composer->show();
        // The composer's keyboard comes up: the terminal's goes.
        if (terminal::TerminalView *view = _page.view()) {
            view->hideSoftKeyboard();
            view->clearFocus();
        }
        _composer->field()->setFocus(Qt::OtherFocusReason);
    } else if (!writing && _composer) {
        _composer->hide();
        _composer->deleteLater();
        _composer = nullptr;
    }
    _page.refresh();
    place();
}

OverviewBar *PageOverview::bar() const { return _bar; }

agents::AgentsStrip *PageOverview::agentsStrip() const { return _strip.data(); }

void PageOverview::build()
{
    if (_overview) return;
    SessionOverview::Inputs in;
    _overview = new SessionOverview(_page.services(), in, &_page);
    _bar = new OverviewBar(_page.language(), {}, &_page);
    if (::agents::AgentsHub *hub = _tabs ? ::agents::AgentsHub::of(*_tabs) : nullptr)
        connect(hub, &::agents::AgentsHub::changed, this, [this] {
            followAgents();
            place();
        });
    wire();
}

void PageOverview::setZoom(double value)
{
    if (_overview) _overview->setZoom(value);
    if (_strip) {
        // The strip fades in over the last part of the zoom and takes touches only near its end.
        if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(_strip->graphicsEffect()))
            fade->setOpacity(std::clamp((value - 0.6) / 0.4, 0.0, 1.0));
        _strip->setAttribute(Qt::WA_TransparentForMouseEvents, value < 0.9);
    }
}

void PageOverview::showLayer(bool shown)
{
    if (!_overview) return;
    _overview->setVisible(shown);
    _bar->setVisible(shown);
    if (_strip) _strip->setVisible(shown);
}

// The strip is there while some agent runs, in the page's dock colours (made anew when they
// change with the theme).
void PageOverview::followAgents()
{
    if (!_overview || !_tabs || !_page.tabAlive()) return;
    ::agents::AgentsHub *hub = ::agents::AgentsHub::of(*_tabs);
    const int height = hub ? agents::AgentsStrip::heightOf(*hub) : 0;
    const DockColors colors = _page.chrome().dockColors();
    if (_strip && (height == 0 || _stripBackground != colors.background)) {
        _strip->hide();
        _strip->deleteLater();
        _strip = nullptr;
    }
    if (height == 0 || _strip) return;
    agents::DockColors stripColors;
    stripColors.text = colors.text;
    stripColors.muted = colors.muted;
    stripColors.hairline = colors.hairline;
    stripColors.good = colors.good;
    stripColors.danger = colors.danger;
    stripColors.accent = colors.accent;
    stripColors.dark = colors.dark;
    QPointer<PageOverview> self(this);
    _strip = new agents::AgentsStrip(
        *hub, stripColors,
        [self](const ::agents::AgentEntry &entry) {
            if (const auto tab = entry.tab.lock(); self && tab) self->openFromOverview(tab.get());
        },
        &_page);
    _strip->setPushContext([self]() -> QWidget * { return self ? self->_page.pushContext() : nullptr; });
    _stripBackground = colors.background;
    QPalette palette = _strip->palette();
    palette.setColor(QPalette::Window, colors.background);
    _strip->setPalette(palette);
    _strip->setAutoFillBackground(true);
    _strip->setGraphicsEffect(new QGraphicsOpacityEffect(_strip));
    _strip->setVisible(_overview->isVisible());
    setZoom(_overview->zoom());
}

void PageOverview::wire()
{
    if (!_overview || !_tabs || !_page.tabAlive()) return;
    const DockColors colors = _page.chrome().dockColors();
    QPointer<PageOverview> self(this);
    SessionOverview::Inputs in;
    in.current = &_page.tab();
    in.focus = &_page.tab();
    in.colors = colors;
    in.onOpen = [self](app::TerminalTab *tab) {
        if (self) self->openFromOverview(tab);
    };
    in.onNew = [self] {
        if (self) self->_page.newSession();
    };
    // A session guests are watching closes only when the user agrees.
    QPointer<TerminalPage> page(&_page);
    in.mayClose = [page](app::TerminalTab *tab) { return mayCloseSharedTab(page, tab); };
    in.onClose = [self](app::TerminalTab *tab) {
        if (self) self->closeFromOverview(tab);
    };
    in.onMenu = [self](app::TerminalTab *tab) {
        if (self) self->tileMenu(tab);
    };
    in.onAgent = [self](const ::agents::AgentEntry &entry) {
        if (self) self->openAgent(entry, true);
    };
    in.writing = _several->writing();
    in.chosen = _several->writing() ? std::optional(_several->hearingTabs()) : _several->chosen();
    in.onToggle = [self](app::TerminalTab *tab) {
        if (!self) return;
        if (self->_several->writing()) self->_several->toggleWriting(tab);
        else self->_several->toggleChosen(tab);
    };
    if (!_several->writing())
        in.onLeave = [self] {
            if (self) self->_several->leaveChoosing();
        };
    if (terminal::TerminalView *view = _page.view()) {
        const QPoint at = view->mapTo(&_page, QPoint(0, 0)) - _overview->pos();
        in.insets = QMarginsF(at.x() + 6, at.y() + 4, 0, 0);
    }
    _overview->setInputs(in);
    OverviewBar::Inputs b;
    if (_several->writing()) b.chosen = int(_several->hearingTabs().size());
    else if (_several->chosen()) b.chosen = int(_several->chosen()->size());
    b.writing = _several->writing();
    b.production = _several->chosenProduction();
    b.colors = colors;
    b.onSelect = [self] {
        if (self) self->_several->startChoosing();
    };
    b.onCancel = [self] {
        if (self) self->_several->leaveChoosing();
    };
    b.onTypeToAll = [self] {
        if (self) self->_several->typeToChosen();
    };
    _bar->setInputs(b);
}

void PageOverview::place()
{
    if (!_overview) return;
    const int w = _page.width();
    // The overview ends above the composer while writing, else above the dock.
    const int below = _composer ? snippets::BroadcastComposer::composerHeight
                                : int(_page.dockHeight() + _page.keyBarHeight());
    const int bottom = _page.height() - below;
    const int strip = _strip ? agents::AgentsStrip::height : 0;
    _bar->setGeometry(0, 0, w, OverviewBar::kHeight);
    if (_strip) _strip->setGeometry(0, OverviewBar::kHeight, w, strip);
    _overview->setGeometry(0, OverviewBar::kHeight + strip, w, std::max(0, bottom - OverviewBar::kHeight - strip));
    raiseInOrder({_overview, _strip, _bar, _composer});
    if (_composer) {
        _composer->setGeometry(0, _page.height() - snippets::BroadcastComposer::composerHeight, w,
                               snippets::BroadcastComposer::composerHeight);
    } else if (QWidget *dock = _page.dock()) {
        dock->raise();
    }
}

bool PageOverview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &_page && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        followAgents();
        place();
        wire();
    }
    return QObject::eventFilter(watched, event);
}

void PageOverview::animateTo(double value, bool animated)
{
    _zoom->stop();
    const double from = _overview ? _overview->zoom() : 0;
    if (!animated || kit::Motion::reduced()) {
        setZoom(value);
        if (value <= 0) showLayer(false);
        return;
    }
    _zoom->setStartValue(from);
    _zoom->setEndValue(value);
    _zoom->setDuration(kPageOverviewMs);
    _zoom->setEasingCurve(kit::Motion::easing());
    QPointer<PageOverview> self(this);
    if (value <= 0)
        connect(
            _zoom, &QVariantAnimation::finished, this,
            [self] {
                if (self && !self->_open) self->showLayer(false);
            },
            Qt::SingleShotConnection);
    _zoom->start();
}

void PageOverview::openAt(int page, bool animated)
{
    build();
    if (!_open) _keysBack = _page.hasKeys();
    _open = true;
    place();
    wire();
    _overview->setPage(page, false);
    followAgents();
    setZoom(animated ? 0 : 1);
    showLayer(true);
    place();
    _page.dismissSelection();
    if (terminal::TerminalView *view = _page.view()) view->clearFocus();
    animateTo(1, animated);
    followWriting();
    Q_EMIT changed();
}

void PageOverview::close(bool animated)
{
    if (!_open) return;
    _open = false;
    animateTo(0, animated);
    followWriting();
    // Back at the session: what was typed before the overview opened goes on.
    if (std::exchange(_keysBack, false)) _page.focusIfConnected();
    Q_EMIT changed();
}

void PageOverview::toggle()
{
    if (!_open) {
        // A two-finger swipe under way keeps the overview shut.
        if (_page.panning()) return;
        openAt(_tabs ? SessionOverview::pageOf(*_tabs, &_page.tab()) : 0);
        return;
    }
    if (_several->writing()) {
        _several->endWriting();
        close();
        return;
    }
    if (_several->choosing()) {
        _several->leaveChoosing();
        return;
    }
    close();
}

void PageOverview::openFromOverview(app::TerminalTab *tab)
{
    if (!_open || !_tabs || !app::tabAlive(*_tabs, tab)) return;
    Haptic::select();
    _several->clear();
    if (tab == &_page.tab()) {
        close();
        return;
    }
    _page.bringIn(*tab);
}

void PageOverview::handOver(app::TerminalTab &tab)
{
    if (!_tabs) return;
    _several->clear();
    // Closing from the overview has left its own (staying) hand-off already.
    if (OverviewHandoff::waiting(&tab)) return;
    OverviewHandoff::give(&tab, SessionOverview::pageOf(*_tabs, &tab), false, _keysBack);
}

QCoro::Task<bool> mayCloseSharedTab(QPointer<TerminalPage> page, app::TerminalTab *tab)
{
    if (!page || !page->tabAlive()) co_return false;
    std::vector<terminal::TerminalSession *> sessions;
    for (const auto &pane : tab->panes) sessions.push_back(&pane->session());
    auto asking = ::sharing::mayCloseShared(page, std::move(sessions));
    const bool may = co_await asking;
    co_return may &&page;
}

app::TerminalTab *PageOverview::neighbourOf(app::TerminalTab *tab) const
{
    if (!_tabs) return nullptr;
    const auto list = SessionOverview::tabsOf(*_tabs);
    const auto it = std::find(list.begin(), list.end(), tab);
    if (it == list.end()) return list.empty() ? nullptr : list.front();
    if (std::next(it) != list.end()) return *std::next(it);
    return it == list.begin() ? nullptr : *std::prev(it);
}

void PageOverview::closeFromOverview(app::TerminalTab *tab)
{
    if (!_tabs) return;
    const app::Guarded<app::SessionTabs> tabs = _tabs;
    if (tab != &_page.tab()) {
        tabs->closeTab(tab);
        return;
    }
    app::TerminalTab *next = neighbourOf(tab);
    if (!next) {
        _page.closeSession();
        return;
    }
    // The neighbour's page takes the overview on at the same page, and stays in it.
    const int count = int(SessionOverview::tabsOf(*tabs).size()) - 1;
    const int page = std::clamp(_overview ? _overview->page() : 0, 0, std::max(0, count / 4));
    OverviewHandoff::give(next, page, true, _keysBack);
    SessionOverview::leaving().insert(tab);
    _page.bringIn(*next);
    if (tabs && app::tabAlive(*tabs, tab)) tabs->closeTab(tab);
}

void PageOverview::closeFromDock(app::TerminalTab *tab)
{
    if (!_tabs) return;
    const app::Guarded<app::SessionTabs> tabs = _tabs;
    if (tab != &_page.tab()) {
        tabs->closeTab(tab);
        return;
    }
    app::TerminalTab *next = neighbourOf(tab);
    if (!next) {
        _page.closeSession();
        return;
    }
    _page.handKeysOn();
    // The keyboard stays up when it was.
    _page.switchTo(*next, _page.typing());
    if (tabs && app::tabAlive(*tabs, tab)) tabs->closeTab(tab);
}

void PageOverview::showSession(app::TerminalTab *tab)
{
    if (!_tabs || !app::tabAlive(*_tabs, tab)) return;
    if (_open) {
        openFromOverview(tab);
        return;
    }
    if (tab != &_page.tab()) _page.bringIn(*tab, _page.typing());
}

void PageOverview::openAgent(const ::agents::AgentEntry &entry, bool fromOverview)
{
    ::agents::AgentsHub *hub = _tabs ? ::agents::AgentsHub::of(*_tabs) : nullptr;
    QWidget *context = _page.pushContext();
    if (!hub || !context) return;
    QPointer<PageOverview> self(this);
    agents::openAgentFromMark(context, *hub, entry, [self, fromOverview](const ::agents::AgentEntry &shown) {
        const auto tab = shown.tab.lock();
        if (!self || !tab) return;
        if (fromOverview) self->openFromOverview(tab.get());
        else self->showSession(tab.get());
    });
}

QCoro::Task<void> PageOverview::tileMenu(app::TerminalTab *tab)
{
    if (!_tabs || !app::tabAlive(*_tabs, tab)) co_return;
    QPointer<PageOverview> self(this);
    const QString lang = _page.language();
    const bool hasHost = tab->pane().host() != nullptr;
    const std::vector<app::TerminalTab *> shown = SessionOverview::tabsOf(*_tabs);
    app::TerminalTab *firstShown = shown.empty() ? nullptr : shown.front();
    const bool first = !firstShown || firstShown == tab;
    std::vector<SheetAction> actions;
    const auto add = [&actions](QString label, const char *value, bool danger = false) {
        SheetAction action;
        action.label = std::move(label);
        action.value = QString::fromLatin1(value);
        action.key = QStringLiteral("tile-menu-") + QString::fromLatin1(value);
        action.danger = danger;
        actions.push_back(action);
    };
    if (hasHost) add(pageOverviewText(lang, "duplicate"), "duplicate");
    add(pageOverviewText(lang, "reconnect"), "reconnect");
    if (!first) add(pageOverviewText(lang, "moveToTop"), "top");
    const bool shared = std::any_of(tab->panes.begin(), tab->panes.end(), [](const auto &pane) {
        const auto host = ::sharing::ShareHost::of(&pane->session());
        return host && host->live();
    });
    if (hasHost && !shared && mobile::sharing::phoneSharing().filled()) add(pageOverviewText(lang, "share"), "share");
    add(pageOverviewText(lang, "closeSession"), "close", true);
    const QString title = core::shownFromServer(l10n::sessionNameIn(l10n::AppLocalizations(lang), tab->name));
    const QVariant chosen = co_await PhoneDialogs::chooseAction(&_page, std::move(actions), title);
    if (!self || !chosen.isValid() || !_tabs || !app::tabAlive(*_tabs, tab)) co_return;
    const QString value = chosen.toString();
    app::Openers &openers = _page.services();
    app::TabLayouts &layouts = _page.services();
    if (value == QLatin1String("duplicate")) {
        const size_t before = _tabs->tabs().size();
        openers.connect(tab->pane().host());
        if (!self || !_tabs || _tabs->tabs().size() <= before) co_return;
        // The copy stands right after the session it copies, and the overview zooms into it.
        app::TerminalTab *copy = _tabs->tabs().back().get();
        const auto &list = _tabs->tabs();
        const auto at = std::find_if(list.begin(), list.end(), [tab](const auto &open) { return open.get() == tab; });
        if (at != list.end() && std::next(at) != list.end() && std::next(at)->get() != copy)
            layouts.moveTabTo(copy, std::next(at)->get());
        _page.bringIn(*copy);
    } else if (value == QLatin1String("reconnect")) {
        openers.reconnect(tab, &tab->pane());
    } else if (value == QLatin1String("top")) {
        const std::vector<app::TerminalTab *> now = SessionOverview::tabsOf(*_tabs);
        if (!now.empty() && now.front() != tab) layouts.moveTabTo(tab, now.front());
    } else if (value == QLatin1String("share")) {
        if (auto *sharing = mobile::sharing::phoneSharing().get()) {
            app::OpenVault &vault = _page.services();
            sharing->share(&_page, vault, tab->pane().session(), hasHost);
        }
    } else if (value == QLatin1String("close")) {
        auto asking = mayCloseSharedTab(&_page, tab);
        const bool may = co_await asking;
        if (self && _tabs && app::tabAlive(*_tabs, tab) && may) closeFromOverview(tab);
    }
}

} // namespace mobile::term
