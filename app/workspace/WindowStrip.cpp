#include "app/workspace/WindowStrip.h"

#include "app/kit/T.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/LockState.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabTitle.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/DetachedWindowView.h"
#include "app/shell/MenuBarTexts.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/DesktopMenu.h"
#include "app/workspace/TabBar.h"
#include "app/workspace/TabClosing.h"
#include "app/workspace/TabStates.h"
#include "data/DevicePrefs.h"
#include "data/Labels.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

namespace workspace {

namespace {

constexpr char32_t stripCloseGlyph = 0xe5cd; // Material Icons "close"
constexpr char32_t inputGlyph = 0xe890;      // "input"
constexpr char32_t openNewGlyph = 0xe89e;    // "open_in_new"
constexpr int windowTabMax = 220;

QHash<QString, const void *> &stripOwners()
{
    static QHash<QString, const void *> owners;
    return owners;
}

} // namespace

QString windowTabTitle(const QString &language, const app::TerminalTab &tab)
{
    if (tab.panes.size() <= 1) return app::shownTitle(tab, l10n::AppLocalizations(language));
    return app::workgroupTitle(tab).value_or(tab.name);
}

// --- one tab ---

WindowTab::WindowTab(app::SessionTabs &tabs, WindowStrip &strip, std::shared_ptr<app::TerminalTab> tab)
    : QWidget(strip._list), _tabs(tabs), _strip(strip), _tab(tab)
{
    setFixedHeight(TabBarSizes::pill);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10 + 7 + 7, 0, 4, 0);
    row->addStretch(1);
    _close = new TabIconButton(
        stripCloseGlyph, 13, QSize(20, 20), shell::MenuBarTexts(tabs.language()).t("closeSession"),
        [this] {
            if (app::TerminalTab *t = this->tab()) closeTabAsking(this, _tabs, t);
        },
        this);
    row->addWidget(_close);
    // The agent mark follows the title; the pill grows by it while it shows.
    if (auto *agents = tabBarAgents().get()) {
        _agentPlace = new QWidget(this);
        auto *markRow = new QHBoxLayout(_agentPlace);
        markRow->setContentsMargins(0, 0, 0, 0);
        _agentMark = agents->mark(
            _tabs, tab, [this] { return selected(); }, _agentPlace);
        if (_agentMark) {
            markRow->addWidget(_agentMark);
            _agentMark->installEventFilter(this);
        }
    }
    if (auto *share = tabShareMark().get()) {
        _shareMark = share->mark(_tabs, tab, this);
        if (_shareMark) _shareMark->installEventFilter(this);
    }
    refresh();
}

bool WindowTab::markShown() const { return _agentMark && !_agentMark->isHidden(); }

bool WindowTab::shareShown() const { return _shareMark && !_shareMark->isHidden(); }

int WindowTab::marksWidth() const
{
    return (markShown() ? _agentMark->sizeHint().width() : 0) + (shareShown() ? _shareMark->sizeHint().width() : 0);
}

int WindowTab::titleLeft() const { return 10 + 7 + 7; }

int WindowTab::titleRight() const
{
    const int beforeClose = width() - 4 - 20 - 4;
    if (markShown() && _agentPlace) return _agentPlace->x();
    return shareShown() ? _shareMark->x() : beforeClose;
}

void WindowTab::placeMark()
{
    // The marks follow the title, the agent's first, and stop short of the close button.
    const int beforeClose = width() - 4 - 20 - 4;
    const QFont font = kit::T::font(TabBarSizes::font, !_news.isEmpty() ? 700 : selected() ? 600 : 500);
    const int afterTitle = titleLeft() + textWidth(font, _title);
    int x = std::max(titleLeft(), std::min(afterTitle, beforeClose - marksWidth()));
    if (_agentPlace) {
        _agentPlace->setVisible(markShown());
        if (markShown()) {
            const QSize size = _agentMark->sizeHint();
            _agentPlace->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
            x += size.width();
        }
    }
    if (shareShown()) {
        const QSize size = _shareMark->sizeHint();
        _shareMark->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
    }
}

bool WindowTab::event(QEvent *event)
{
    // The share mark asks for another size as guests come and go; other requests change nothing here.
    if (event->type() == QEvent::LayoutRequest && shareShown() && _shareMark->sizeHint().width() != _shareWidth)
        QTimer::singleShot(0, this, [this] { refresh(); });
    return QWidget::event(event);
}

bool WindowTab::eventFilter(QObject *watched, QEvent *event)
{
    // The mark shows and hides itself as its agent comes and goes.
    if ((watched == _agentMark || watched == _shareMark) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        QTimer::singleShot(0, this, [this] { refresh(); });
    return QWidget::eventFilter(watched, event);
}

void WindowTab::resizeEvent(QResizeEvent *) { placeMark(); }

int WindowTab::index() const
{
    if (!_strip._window) return -1;
    return _strip._window->indexOf(tab());
}

bool WindowTab::selected() const { return _strip._window && index() == _strip._window->selected(); }

void WindowTab::refresh()
{
    app::TerminalTab *t = tab();
    if (!t || t->panes.empty()) return;
    // Follow the sessions of the tab's panes.
    for (const auto &c : _listening) disconnect(c);
    _listening.clear();
    for (const auto &pane : t->panes)
        if (!pane->disposed())
            _listening.append(
                connect(&pane->session(), &terminal::TerminalSession::changed, this, [this] { refresh(); }));
    _title = windowTabTitle(_tabs.language(), *t);
    setObjectName(QStringLiteral("window-tab-") + t->name);
    _close->setObjectName(QStringLiteral("window-tab-close-") + t->name);
    if (_agentPlace) _agentPlace->setObjectName(QStringLiteral("window-tab-agent-") + t->name);
    const bool isSelected = selected();
    const TabState state = sessionStateOf(_tabs, *t);
    const std::optional<QString> news = tabNewsOf(_tabs, *t, isSelected);
    _news = news.value_or(QString());
    QStringList tip{_title, state.text};
    if (news) tip << *news;
    setToolTip(tip.join(QLatin1Char('\n')));
    // The close button keeps its place; it shows only on the selected or hovered tab.
    _close->setEnabled(true);
    _close->setVisible(true);
    _close->setProperty("shown", isSelected || _hovered);
    _close->setTint([this] {
        const bool shown = _close->property("shown").toBool();
        return shown ? kit::T::textMuted() : QColor(Qt::transparent);
    });
    QFont font = kit::T::font(TabBarSizes::font, news ? 700 : isSelected ? 600 : 500);
    const int mark = marksWidth();
    _shareWidth = shareShown() ? _shareMark->sizeHint().width() : 0;
    const int natural = titleLeft() + textWidth(font, _title) + mark + 4 + 20 + 4;
    const int fitted = std::clamp(natural, TabBarSizes::tabMin, windowTabMax);
    if (fitted != width() || minimumWidth() != fitted) {
        setFixedWidth(fitted);
        _strip.fitList();
    }
    placeMark();
    update();
}

void WindowTab::paintEvent(QPaintEvent *)
{
    app::TerminalTab *t = tab();
    if (!t || t->panes.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_dragging) p.setOpacity(0.45);
    const bool isSelected = selected();
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), 7, 7);
    if (isSelected) {
        p.fillPath(pill, kit::T::raised());
        p.setPen(QPen(kit::T::line(), 0.8));
        p.drawPath(pill);
    } else {
        QColor tint = kit::T::hover();
        if (!_hovered) tint.setAlphaF(tint.alphaF() * 0.5);
        p.fillPath(pill, tint);
    }
    const TabState state = sessionStateOf(_tabs, *t);
    p.setPen(Qt::NoPen);
    p.setBrush(state.colour());
    p.drawEllipse(QRectF(10, (height() - 7) / 2.0, 7, 7));
    const bool hasNews = !_news.isEmpty();
    p.setFont(kit::T::font(TabBarSizes::font, hasNews ? 700 : isSelected ? 600 : 500));
    p.setPen(isSelected || hasNews ? kit::T::text() : kit::T::textMuted());
    const int left = titleLeft();
    const int right = titleRight();
    p.drawText(QRect(left, 0, right - left, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(_title, Qt::ElideRight, right - left));
}

void WindowTab::enterEvent(QEnterEvent *)
{
    _hovered = true;
    refresh();
}

void WindowTab::leaveEvent(QEvent *)
{
    _hovered = false;
    refresh();
}

void WindowTab::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::RightButton) {
        openMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        _pressAt = event->globalPosition().toPoint();
        _dragging = false;
    }
}

void WindowTab::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressAt || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint global = event->globalPosition().toPoint();
    if (!_dragging && (global - *_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        _dragging = true;
        update();
    }
    if (_dragging) _strip.dragOver(this, global);
}

void WindowTab::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !_pressAt) return;
    _pressAt.reset();
    const std::shared_ptr<app::TerminalTab> held = _tab.lock();
    if (!held) return;
    if (_dragging) {
        _dragging = false;
        update();
        _strip.dragDone();
        const QPoint global = event->globalPosition().toPoint();
        const QPointF inWindow = QPointF(_strip.window()->mapFromGlobal(global));
        // With one tab, the drag never leaves the bar: the window would only follow its tab.
        const bool left = _strip._window && _strip._window->tabs().size() >= 2 && !_strip.slotAt(inWindow);
        if (!left) {
            _strip.dropAt(held.get(), global);
            return;
        }
        if (auto *windows = shell::WindowManager::of(_tabs)) {
            vault::SavedFrame frame;
            frame.x = global.x();
            frame.y = global.y();
            frame.w = 900;
            frame.h = 560;
            windows->dropTab(held.get(), frame);
        }
        return;
    }
    if (rect().contains(event->position().toPoint()) && _strip._window) _strip._window->show(index());
}

DeskMenuAt *WindowTab::openMenu(QPoint global)
{
    const shell::MenuBarTexts menu(_tabs.language());
    const app::Guarded<app::SessionTabs> c(_tabs);
    QPointer<WindowTab> self(this);
    std::weak_ptr<app::TerminalTab> weak = _tab;
    DeskEntries entries;
    entries.push_back(DeskMenuItem{menu.t("backToMain"),
                                   [c, weak] {
                                       auto t = weak.lock();
                                       if (c && t)
                                           if (auto *windows = shell::WindowManager::of(*c))
                                               windows->moveToMain(t.get());
                                   },
                                   inputGlyph,
                                   {},
                                   false,
                                   true,
                                   false,
                                   QStringLiteral("window-tab-menu-main")});
    if (_strip._window && _strip._window->tabs().size() >= 2)
        entries.push_back(DeskMenuItem{menu.t("moveToNew"),
                                       [c, weak] {
                                           auto t = weak.lock();
                                           if (c && t)
                                               if (auto *windows = shell::WindowManager::of(*c))
                                                   windows->detachTab(t.get());
                                       },
                                       openNewGlyph,
                                       {},
                                       false,
                                       true,
                                       false,
                                       QStringLiteral("window-tab-menu-detach")});
    entries.push_back(DeskMenuItem{menu.t("closeSession"),
                                   [c, weak, self] {
                                       auto t = weak.lock();
                                       if (c && t) closeTabAsking(self, *c, t.get());
                                   },
                                   stripCloseGlyph,
                                   {},
                                   false,
                                   true,
                                   true,
                                   QStringLiteral("window-tab-menu-close")});
    return showDeskMenu(this, global, std::move(entries));
}

// --- the strip ---

WindowStrip::WindowStrip(Services services, shell::DetachedWindow &window, QWidget *parent)
    : QWidget(parent), _tabs(services), _lock(services), _window(&window), _viewId(window.viewId()),
      _hoverTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("window-bar"));
    setFixedHeight(TabBarSizes::height);
    _hoverTimer->setSingleShot(true);
    _hoverTimer->setInterval(650);
    connect(_hoverTimer, &QTimer::timeout, this, [this] {
        if (_hoverTarget && _window) _window->show(_window->indexOf(_hoverTarget->tab()));
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(TabBarSizes::windowButtons, 0, 8, 0);
    row->setSpacing(0);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setFixedHeight(TabBarSizes::height);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    _list = new QWidget;
    _listRow = new QHBoxLayout(_list);
    _listRow->setContentsMargins(0, (TabBarSizes::height - TabBarSizes::pill) / 2, 0,
                                 (TabBarSizes::height - TabBarSizes::pill) / 2);
    _listRow->setSpacing(4);
    _listRow->setSizeConstraint(QLayout::SetFixedSize);
    _scroll->setWidget(_list);
    row->addWidget(_scroll);
    auto *room = new QWidget(this);
    room->setObjectName(QStringLiteral("window-bar-room"));
    room->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(room, 1);
    _end = new TabBarEnd(services, this);
    row->addWidget(_end);
    row->addSpacing(6);
    _back = new TabIconButton(
        inputGlyph, 15.5, QSize(28, 28), shell::MenuBarTexts(_tabs.language()).t("backToMain"),
        [this] {
            if (!_window || !_window->currentTab()) return;
            if (auto *windows = shell::WindowManager::of(_tabs)) windows->moveToMain(_window->currentTab());
        },
        this);
    _back->setObjectName(QStringLiteral("window-to-main"));
    row->addWidget(_back);

    _mark = new QWidget(this);
    _mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    _mark->installEventFilter(this);
    connect(&shell::WindowManager::tabSlotHint(), &shell::TabSlotHint::changed, _mark, [this] { _mark->update(); });

    QPointer<WindowStrip> self(this);
    shell::WindowManager::tabBarSlots().insert(
        _viewId, [self](QPointF point) -> std::optional<int> { return self ? self->slotAt(point) : std::nullopt; });
    stripOwners().insert(_viewId, this);
    connect(&_tabs.tabsNotifier(), &app::Notifier::changed, this, &WindowStrip::rebuild);
    connect(&window, &shell::DetachedWindow::changed, this, &WindowStrip::rebuild);
    qApp->installEventFilter(this);
    rebuild();
}

WindowStrip::~WindowStrip()
{
    qApp->removeEventFilter(this);
    if (stripOwners().value(_viewId) == this) {
        stripOwners().remove(_viewId);
        shell::WindowManager::tabBarSlots().remove(_viewId);
    }
}

std::optional<int64_t> WindowStrip::handle() const
{
    if (!_window) return std::nullopt;
    return _window->handle();
}

// The strip shows its pills whole as they grow and shrink (an agent's mark, a title in bold).
void WindowStrip::fitList()
{
    _list->adjustSize();
    _scroll->setMinimumWidth(std::min(_list->sizeHint().width(), 400));
    _scroll->setMaximumWidth(_list->sizeHint().width());
}

void WindowStrip::rebuild()
{
    if (!_window || _window->destroyed()) return;
    const auto &tabs = _window->tabs();
    for (auto it = _entries.begin(); it != _entries.end();) {
        const bool kept = std::any_of(tabs.begin(), tabs.end(), [&](const auto &t) { return t.get() == it.key(); });
        if (kept) {
            ++it;
            continue;
        }
        if (it.value()) it.value()->deleteLater();
        it = _entries.erase(it);
    }
    while (QLayoutItem *item = _listRow->takeAt(0)) delete item;
    for (const auto &tab : tabs) {
        QPointer<WindowTab> &entry = _entries[tab.get()];
        if (!entry) entry = new WindowTab(_tabs, *this, tab);
        _listRow->addWidget(entry, 0, Qt::AlignVCenter);
        entry->refresh();
        entry->show();
    }
    fitList();
    app::TerminalTab *current = _window->currentTab();
    std::shared_ptr<app::TerminalTab> held;
    for (const auto &tab : tabs)
        if (tab.get() == current) held = tab;
    _end->setTab(held);
    _back->setEnabled(!tabs.empty());
    _mark->setGeometry(rect());
    _mark->raise();
    update();
}

std::optional<int> WindowStrip::slotAt(QPointF windowPoint) const
{
    if (!_window || width() <= 0 || !isVisible()) return std::nullopt;
    const QRect inWindow(mapTo(window(), QPoint(0, 0)), size());
    if (!QRectF(inWindow.adjusted(-8, -8, 8, 8)).contains(windowPoint)) return std::nullopt;
    const auto &tabs = _window->tabs();
    for (size_t i = 0; i < tabs.size(); ++i) {
        WindowTab *e = _entries.value(tabs[i].get());
        if (!e || !e->isVisible() || e->width() <= 0) continue;
        const double centre = e->mapTo(window(), QPoint(0, 0)).x() + e->width() / 2.0;
        if (centre > windowPoint.x()) return int(i);
    }
    return int(tabs.size());
}

void WindowStrip::dropAt(app::TerminalTab *tab, QPoint global)
{
    if (!_window) return;
    if (const std::optional<int> slot = slotAt(QPointF(window()->mapFromGlobal(global))))
        _window->moveTabToSlot(tab, *slot);
}

void WindowStrip::cycle(int delta)
{
    if (!_window) return;
    const int n = int(_window->tabs().size());
    if (n == 0) return;
    _window->show(((_window->selected() + delta) % n + n) % n);
}

void WindowStrip::dragOver(WindowTab *dragged, QPoint global)
{
    const std::optional<int> slot = slotAt(QPointF(window()->mapFromGlobal(global)));
    auto &hint = shell::WindowManager::tabSlotHint();
    if (slot) hint.set(std::pair{*slot, _viewId});
    else hint.set(std::nullopt);
    WindowTab *under = nullptr;
    for (const auto &e : _entries)
        if (e && e != dragged && e->rect().contains(e->mapFromGlobal(global))) under = e;
    if (under != _hoverTarget) {
        _hoverTarget = under;
        if (under) _hoverTimer->start();
        else _hoverTimer->stop();
    }
}

void WindowStrip::dragDone()
{
    _hoverTimer->stop();
    _hoverTarget = nullptr;
    shell::WindowManager::tabSlotHint().set(std::nullopt);
}

bool WindowStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _mark && event->type() == QEvent::Paint) {
        const auto &hint = shell::WindowManager::tabSlotHint().value();
        if (!hint || hint->second != _viewId || !_window) return true;
        const auto &tabs = _window->tabs();
        if (tabs.empty()) return true;
        const int slot = std::clamp(hint->first, 0, int(tabs.size()));
        const bool after = slot >= int(tabs.size());
        WindowTab *e = _entries.value(tabs[size_t(after ? tabs.size() - 1 : slot)].get());
        if (!e) return true;
        const QRect r(e->mapTo(this, QPoint(0, 0)), e->size());
        const int x = after ? r.right() + 3 : r.left() - 2;
        QPainter p(_mark);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath line;
        line.addRoundedRect(QRectF(x - 1, (height() - 20) / 2.0, 2, 20), 1, 1);
        p.fillPath(line, kit::T::amber());
        return true;
    }
    if (event->type() == QEvent::KeyPress && onKey(static_cast<QKeyEvent *>(event))) return true;
    return QWidget::eventFilter(watched, event);
}

bool WindowStrip::onKey(QKeyEvent *event)
{
    if (!_window || _window->destroyed()) return false;
    if (_lock.locked()) return false;
    auto *windows = shell::WindowManager::of(_tabs);
    if (!windows || windows->inFront() != _window) return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event->key();
    // Control-Tab and Control-Shift-Tab, and Control-Page Down and Up, go to the next and previous tab.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
        cycle(key == Qt::Key_Backtab || (mods & Qt::ShiftModifier) ? -1 : 1);
        return true;
    }
    if ((key == Qt::Key_PageDown || key == Qt::Key_PageUp) && mods == Qt::ControlModifier) {
        cycle(key == Qt::Key_PageDown ? 1 : -1);
        return true;
    }
    if (!_window->currentTab()) return false;
    // Alt and a digit: the tab of that number, when there is one; with the function-key chords
    // on, the terminal's F1 to F9.
    if (mods == Qt::AltModifier && key >= Qt::Key_1 && key <= Qt::Key_9 &&
        !appdata::DevicePrefs::shared().optionFKeys) {
        const int index = key - Qt::Key_1;
        if (index >= int(_window->tabs().size())) return false;
        _window->show(index);
        return true;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_Period) {
        app::TerminalTab *tab = _window->currentTab();
        tab->sidePanel = !tab->sidePanel;
        if (tab->sidePanel) tab->sideMounted = true;
        _tabs.refresh();
        return true;
    }
    return false;
}

void WindowStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::field());
    p.fillRect(QRect(0, height() - 1, width(), 1), kit::T::line());
}

void WindowStrip::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton) {
        _roomPress = event->globalPosition().toPoint();
        _roomDragged = false;
    }
}

void WindowStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!_roomPress || _roomDragged || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->globalPosition().toPoint() - *_roomPress).manhattanLength() < QApplication::startDragDistance()) return;
    _roomDragged = true;
    auto *windows = shell::WindowManager::of(_tabs);
    if (windows && windows->channel().connected() && handle()) windows->channel().startDrag(handle());
    else if (window()->windowHandle()) window()->windowHandle()->startSystemMove();
}

void WindowStrip::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    _roomPress.reset();
}

void WindowStrip::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    auto *windows = shell::WindowManager::of(_tabs);
    if (windows && windows->channel().connected() && handle()) windows->channel().zoom(handle());
    else window()->isMaximized() ? window()->showNormal() : window()->showMaximized();
}

} // namespace workspace
