#include "mobile/terminal/PagePlace.h"

#include "app/kit/Motion.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "data/DevicePrefs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/shell/HardwareKeyboardState.h"
#include "tablet/SplitPane.h"

#include <QEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace mobile::term {

namespace {

std::vector<TerminalRoutes *> &allRoutes()
{
    static std::vector<TerminalRoutes *> routes;
    return routes;
}

int indexOfTab(const app::SessionTabs &tabs, const app::TerminalTab *tab)
{
    const auto &list = tabs.tabs();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == tab) return int(i);
    return -1;
}

bool splitOn()
{
    const tablet::SplitPane *split = tablet::SplitPane::current();
    return split && split->on();
}

// Moves a page sideways from one offset to another over the duration, then runs `done`.
void slide(QWidget *page, int from, int to, int ms, std::function<void()> done)
{
    const int duration = int(kit::Motion::of(std::chrono::milliseconds(ms)).count());
    if (duration <= 0) {
        page->move(to, 0);
        if (done) done();
        return;
    }
    auto *animation = new QVariantAnimation(page);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> guard(page);
    QObject::connect(animation, &QVariantAnimation::valueChanged, page, [guard](const QVariant &value) {
        if (guard) guard->move(value.toInt(), 0);
    });
    QObject::connect(animation, &QVariantAnimation::finished, page, [done = std::move(done)] {
        if (done) done();
    });
    page->move(from, 0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

TerminalRoutes::TerminalRoutes(PageServices services, QWidget *shell)
    : QObject(shell), _services(services), _tabs(services.get<app::SessionTabs>()), _shell(shell),
      _navigator(new PhoneNavigator(shell))
{
    setObjectName(QStringLiteral("terminal-routes"));
    _navigator->setObjectName(QStringLiteral("terminal-navigator"));
    // The bottom page shows nothing: the shell stays visible below while a route slides.
    auto *base = new QWidget;
    base->setObjectName(QStringLiteral("terminal-routes-base"));
    base->setAttribute(Qt::WA_TransparentForMouseEvents);
    _navigator->push(base);
    _navigator->hide();
    _navigator->setGeometry(shell->rect());
    shell->installEventFilter(this);
    connect(_navigator, &PhoneNavigator::popped, this, &TerminalRoutes::follow);
    connect(_navigator, &PhoneNavigator::pushed, this, &TerminalRoutes::follow);
    allRoutes().push_back(this);
}

TerminalRoutes::~TerminalRoutes() { std::erase(allRoutes(), this); }

TerminalRoutes *TerminalRoutes::current() { return allRoutes().empty() ? nullptr : allRoutes().back(); }

bool TerminalRoutes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _shell && event->type() == QEvent::Resize) {
        _navigator->setGeometry(_shell->rect());
        _navigator->raise();
    }
    return QObject::eventFilter(watched, event);
}

void TerminalRoutes::follow()
{
    // The navigator takes touches only while it holds a page of its own.
    const bool any = _navigator->depth() > 1;
    if (any) {
        _navigator->setGeometry(_shell ? _shell->rect() : _navigator->geometry());
        _navigator->raise();
    }
    _navigator->setVisible(any);
    // A page popped by someone else (a generic back) completes here.
    if (_shown && _navigator->indexOf(_shown) < 0) completed(_shown);
}

bool TerminalRoutes::isTop(const QWidget *page) const { return page && _navigator->top() == page; }

bool TerminalRoutes::holds(const QWidget *page) const
{
    return page && _navigator->indexOf(const_cast<QWidget *>(page)) >= 0;
}

TerminalPage *TerminalRoutes::makePage(app::TerminalTab *tab, bool focus)
{
    auto *page = new TerminalPage(_services, *tab, false, focus);
    connect(page, &QObject::destroyed, this, [this](QObject *gone) {
        if (gone == static_cast<QObject *>(_shown)) completed(gone);
    });
    return page;
}

void TerminalRoutes::completed(QObject *page)
{
    // Only the newest route returns the shell to its vault pages; a replaced or taken route does not.
    if (!page || page != static_cast<QObject *>(_shown)) return;
    _shown = nullptr;
    if (_tabs && _tabs->active() >= 0) _tabs->showVault();
}

void TerminalRoutes::openTerminal(app::TerminalTab *tab)
{
    if (!_tabs || !tab) return;
    _tabs->showTab(indexOfTab(*_tabs, tab));
    if (splitOn()) {
        tablet::SplitPane::current()->showFiles(false);
        return;
    }
    pushTerminal(tab);
}

void TerminalRoutes::openConnection(std::shared_ptr<vault::Host> host)
{
    if (!_tabs || !host) return;
    app::Openers &openers = _services;
    if (app::TerminalTab *tab = openers.openServer(std::move(host))) openTerminal(tab);
}

void TerminalRoutes::pushTerminal(app::TerminalTab *tab, bool instant)
{
    TerminalPage *page = makePage(tab, !instant);
    _shown = page;
    _navigator->push(page);
    page->setGeometry(_navigator->rect());
    if (!instant) slide(page, _navigator->width(), 0, inMs(false), {});
}

void TerminalRoutes::switchTerminal(app::TerminalTab *tab, bool focus)
{
    if (!_tabs || !tab) return;
    _tabs->showTab(indexOfTab(*_tabs, tab));
    if (splitOn()) return;
    QPointer<TerminalPage> before(_shown);
    TerminalPage *page = makePage(tab, focus);
    _shown = page;
    _navigator->push(page);
    page->setGeometry(_navigator->rect());
    // The new page replaces the one shown, without a transition and without leaving the tab.
    if (before && holds(before)) {
        _navigator->removeWidget(before);
        before->deleteLater();
    }
}

void TerminalRoutes::moveToRoute()
{
    if (!_tabs || _shown) return;
    if (app::TerminalTab *tab = _tabs->currentTab(); tab && _tabs->active() >= 0) pushTerminal(tab, true);
}

void TerminalRoutes::takeFromRoute()
{
    QPointer<TerminalPage> page(_shown);
    _shown = nullptr;
    if (page && holds(page)) {
        _navigator->removeWidget(page);
        page->deleteLater();
    }
    follow();
}

void TerminalRoutes::popPage(QWidget *page, std::function<void()> done)
{
    if (!page || !holds(page)) {
        if (done) done();
        return;
    }
    if (!isTop(page)) {
        removePage(page);
        if (done) done();
        return;
    }
    // The route completes at once; the page slides out and goes.
    if (page == _shown) completed(page);
    QPointer<QWidget> guard(page);
    QPointer<TerminalRoutes> self(this);
    slide(page, page->x(), _navigator->width(), outMs(), [self, guard, done = std::move(done)] {
        if (self && guard && self->holds(guard)) {
            if (self->isTop(guard)) self->_navigator->pop();
            else {
                self->_navigator->removeWidget(guard);
                guard->deleteLater();
            }
        }
        if (done) done();
    });
}

void TerminalRoutes::removePage(QWidget *page)
{
    if (!page || !holds(page)) return;
    if (page == _shown) completed(page);
    _navigator->removeWidget(page);
    page->deleteLater();
    follow();
}

void TerminalRoutes::noteFront(app::TerminalTab *tab)
{
    std::erase(_recent, tab);
    _recent.insert(_recent.begin(), tab);
    // The front tab and the one shown before it.
    if (_recent.size() > 2) _recent.resize(2);
}

void giveTerminalPages(PhoneShell::Pages &pages, PageServices services)
{
    pages.terminal = [services](app::TerminalTab *tab, bool embedded) -> QWidget * {
        if (!tab) return nullptr;
        return new TerminalPage(services, *tab, embedded, false);
    };
    pages.splitChanged = [](bool split) {
        TerminalRoutes *routes = TerminalRoutes::current();
        if (!routes) return;
        if (split) routes->takeFromRoute();
        else routes->moveToRoute();
    };
}

TerminalRoutes &attachRoutes(PhoneShell &shell, PageServices services)
{
    if (auto *routes = shell.findChild<TerminalRoutes *>(QStringLiteral("terminal-routes"), Qt::FindDirectChildrenOnly))
        return *routes;
    return *new TerminalRoutes(services, &shell);
}

bool keyBarAway()
{
    if (!HardwareKeyboardState::shared().inUse()) return false;
    return !appdata::DevicePrefs::shared().keyBarWithPhysical;
}

} // namespace mobile::term
