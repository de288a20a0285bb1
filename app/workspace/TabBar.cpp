#include "app/workspace/TabBar.h"

#include "app/kit/FocusHighlight.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/shell/Commands.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/DesktopMenu.h"
#include "app/workspace/SessionTab.h"
#include "app/workspace/TabMenuHooks.h"
#include "app/workspace/TabStates.h"
#include "app/workspace/TabTexts.h"
#include "data/vault/AppData.h"
#include "l10n/gen/Texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

namespace workspace {

// The vault scope's glyph inside its pill. It paints itself: the pill's own surface, drawn over
// whatever its parent paints, hid a glyph the bar drew beneath it.
class ScopeGlyph final : public QWidget {
public:
    ScopeGlyph(std::function<bool()> selected, QWidget *parent) : QWidget(parent), _selected(std::move(selected))
    {
        setFixedSize(15, 15);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setGlyph(char32_t glyph)
    {
        _glyph = glyph;
        update();
    }
    char32_t glyph() const { return _glyph; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_glyph) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::AnyIcon::paint(p, _glyph, QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25),
                            _selected() ? kit::T::amber() : kit::T::textMuted());
    }

private:
    std::function<bool()> _selected;
    char32_t _glyph = 0;
};

namespace {

constexpr char32_t barAddGlyph = 0xe145;      // Material Icons "add"
constexpr char32_t layersGlyph = 0xe53b;      // "layers"
constexpr char32_t chevronDownGlyph = 0xe5cf; // "expand_more"
constexpr char32_t megaphoneGlyph = 0xef49;   // "campaign"
constexpr char32_t sidebarGlyph = 0xf114;     // "view_sidebar"
constexpr char32_t saveGlyph = 0xe161;        // "save"

// Which bar holds each view id's registration, so that a bar going away removes only its own.
QHash<QString, const void *> &slotOwners()
{
    static QHash<QString, const void *> owners;
    return owners;
}

// An entry of the bar: a 28-high pill with an optional glyph and label, a hover surface that
// the keyboard can reach and activate.
class BarPill final : public QWidget {
public:
    BarPill(std::optional<kit::AnyIcon::Source> icon, QString label, std::function<bool()> selected,
            std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), _icon(std::move(icon)), _label(std::move(label)), _selected(std::move(selected)),
          _onTap(std::move(onTap))
    {
        setFixedHeight(TabBarSizes::pill);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The label is painted: a screen reader reads the pill by it.
        setAccessibleName(_label);
    }
    void setLabel(const QString &label)
    {
        _label = label;
        setAccessibleName(label);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        if (layout()) return {std::min(layout()->sizeHint().width(), maximumWidth()), TabBarSizes::pill};
        if (_label.isEmpty()) return {TabBarSizes::pill, TabBarSizes::pill};
        const int text = textWidth(labelFont(_selected()), _label);
        return {10 + int(std::ceil(TabBarSizes::icon)) + 7 + text + 10, TabBarSizes::pill};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool selected = _selected();
        paintPill(p, QRectF(rect()), selected, _hovered, false);
        if (hasFocus() && kit::focusHighlightShown()) {
            p.setPen(QPen(kit::T::amberRing(), 2));
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
        }
        const double s = TabBarSizes::icon;
        const QColor iconColour = selected ? kit::T::amber() : kit::T::textMuted();
        if (_label.isEmpty()) {
            if (_icon) kit::AnyIcon::paint(p, *_icon, QRectF((width() - s) / 2, (height() - s) / 2, s, s), iconColour);
            return;
        }
        if (_icon) kit::AnyIcon::paint(p, *_icon, QRectF(10, (height() - s) / 2, s, s), iconColour);
        p.setFont(labelFont(selected));
        p.setPen(labelColour(selected));
        const int left = 10 + int(std::ceil(s)) + 7;
        p.drawText(QRect(left, 0, width() - left - 10, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(p.font()).elidedText(_label, Qt::ElideRight, width() - left - 10));
    }
    void enterEvent(QEnterEvent *) override
    {
        _hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        _hovered = false;
        update();
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && _onTap) {
            e->accept();
            _onTap();
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    std::optional<kit::AnyIcon::Source> _icon;
    QString _label;
    std::function<bool()> _selected;
    std::function<void()> _onTap;
    bool _hovered = false;
};

// The insertion mark of a tab dragged over the bar: a short accent line at the slot.
class SlotMark final : public QWidget {
public:
    SlotMark(std::function<std::optional<int>()> x, QWidget *parent) : QWidget(parent), _x(std::move(x))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&shell::WindowManager::tabSlotHint(), &shell::TabSlotHint::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const std::optional<int> x = _x();
        if (!x) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath line;
        line.addRoundedRect(QRectF(*x - 1, (height() - 20) / 2.0, 2, 20), 1, 1);
        p.fillPath(line, kit::T::amber());
    }

private:
    std::function<std::optional<int>()> _x;
};

} // namespace

namespace {
kit::ExtensionPoint<TabBarAgents> tabBarAgentsPoint("workspace::tabBarAgents");
kit::ExtensionPoint<TabShareMark> tabShareMarkPoint("workspace::tabShareMark");
kit::ExtensionPoint<TileButtons> tileButtonsPoint("workspace::tileButtons");
kit::ExtensionPoint<TabBarVaults> tabBarVaultsPoint("workspace::tabBarVaults");
kit::ExtensionPoint<TabWorkgroupSave> tabWorkgroupSavePoint("workspace::tabWorkgroupSave");
} // namespace

kit::ExtensionPoint<TabBarAgents> &tabBarAgents() { return tabBarAgentsPoint; }
kit::ExtensionPoint<TabShareMark> &tabShareMark() { return tabShareMarkPoint; }
kit::ExtensionPoint<TileButtons> &tileButtons() { return tileButtonsPoint; }
kit::ExtensionPoint<TabBarVaults> &tabBarVaults() { return tabBarVaultsPoint; }
kit::ExtensionPoint<TabWorkgroupSave> &tabWorkgroupSave() { return tabWorkgroupSavePoint; }

// --- the end controls of the selected tab ---

namespace {
class BroadcastPill final : public QWidget {
public:
    BroadcastPill(std::function<void()> onTap, QWidget *parent) : QWidget(parent), _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("broadcast-indicator"));
        setFixedHeight(24);
    }
    void set(const QString &text, bool danger, const QString &tip)
    {
        _text = text;
        _danger = danger;
        setToolTip(tip);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override { return {10 + 15 + 6 + textWidth(kit::T::font(12, 600), _text) + 10, 24}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = _danger ? kit::T::danger() : kit::T::amber();
        QColor fill = c;
        fill.setAlphaF(_hovered ? 0.24 : 0.16);
        QColor edge = c;
        edge.setAlphaF(0.40);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), 7, 7);
        p.fillPath(path, fill);
        p.setPen(QPen(edge, 0.8));
        p.drawPath(path);
        kit::AnyIcon::paint(p, megaphoneGlyph, QRectF(10, (height() - 14.5) / 2, 14.5, 14.5), c);
        p.setFont(kit::T::font(12, 600));
        p.setPen(c);
        p.drawText(QRect(10 + 15 + 6, 0, width() - 31 - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, _text);
    }
    void enterEvent(QEnterEvent *) override
    {
        _hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        _hovered = false;
        update();
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
    QString _text;
    bool _danger = false;
    bool _hovered = false;
};

// The pill that saves the tab's workgroup: bordered in the line colour, its icon and text muted.
class WorkgroupSavePill final : public QWidget {
public:
    WorkgroupSavePill(std::function<void()> onTap, QWidget *parent) : QWidget(parent), _onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("workgroup-save"));
        setFixedHeight(24);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    void set(const QString &text, const QString &tip)
    {
        _text = text;
        setToolTip(tip);
        setAccessibleName(tip);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override { return {10 + 15 + 6 + textWidth(kit::T::font(12), _text) + 10, 24}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        if (_hovered) p.fillPath(path, kit::T::hover());
        p.setPen(QPen(kit::T::line(), 1));
        p.drawPath(path);
        kit::AnyIcon::paint(p, saveGlyph, QRectF(10, (height() - 14.5) / 2, 14.5, 14.5), kit::T::textMuted());
        p.setFont(kit::T::font(12));
        p.setPen(kit::T::text());
        p.drawText(QRect(10 + 15 + 6, 0, width() - 31 - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, _text);
    }
    void enterEvent(QEnterEvent *) override
    {
        _hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        _hovered = false;
        update();
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
    }

private:
    std::function<void()> _onTap;
    QString _text;
    bool _hovered = false;
};
} // namespace

TabBarEnd::TabBarEnd(app::Uses<app::SessionTabs, app::TabLayouts> services, QWidget *parent)
    : QWidget(parent), _tabs(services), _layouts(services)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    _broadcast = new BroadcastPill(
        [this] {
            // Typing to all stops.
            if (auto tab = _tab.lock()) {
                _layouts.setBroadcast(tab->scope(), false);
                _tabs.refresh();
            }
        },
        this);
    row->addWidget(_broadcast);
    _save = new WorkgroupSavePill(
        [this] {
            auto tab = _tab.lock();
            auto *saving = tabWorkgroupSave().get();
            if (!tab || !saving) return;
            if (const auto state = saving->offer(_tabs, *tab); state && state->save) state->save(this);
        },
        this);
    _save->hide();
    row->addWidget(_save);
    const QString tip = TabTexts(_tabs.language()).t("sidePanel") + QStringLiteral("  Ctrl+.");
    _side = new TabIconButton(
        sidebarGlyph, 15.5, QSize(28, 28), tip,
        [this] {
            auto tab = _tab.lock();
            if (!tab) return;
            tab->sidePanel = !tab->sidePanel;
            if (tab->sidePanel) tab->sideMounted = true;
            _tabs.refresh();
        },
        this);
    _side->setObjectName(QStringLiteral("side-panel-toggle"));
    _side->setTint([this] {
        auto tab = _tab.lock();
        return tab && tab->sidePanel ? kit::T::amber() : kit::T::textMuted();
    });
    row->addWidget(_side);
}

void TabBarEnd::setTab(std::shared_ptr<app::TerminalTab> tab)
{
    _tab = tab;
    refresh();
}

void TabBarEnd::refresh()
{
    auto tab = _tab.lock();
    setVisible(bool(tab));
    if (!tab) return;
    const TabTexts texts(_tabs.language());
    app::BroadcastScope &scope = tab->scope();
    if (scope.on) {
        const std::vector<app::TerminalPane *> hearing = _layouts.panesHearing(scope);
        int total = 0;
        for (const auto &t : _tabs.allTabs())
            if (&t->scope() == &scope) total += int(t->panes.size());
        _danger = std::any_of(hearing.begin(), hearing.end(),
                              [this](app::TerminalPane *p) { return _layouts.isProductionPane(*p); });
        const QHash<QString, QString> values{{QStringLiteral("n"), QString::number(hearing.size())},
                                             {QStringLiteral("m"), QString::number(total)}};
        _broadcastText = texts.t(
            _danger ? "typingGoesProduction" : "typingGoes",
            {{QStringLiteral("n"), values[QStringLiteral("n")]}, {QStringLiteral("m"), values[QStringLiteral("m")]}});
        static_cast<BroadcastPill *>(_broadcast)->set(_broadcastText, _danger, texts.t("stopTypingAll"));
    } else {
        _broadcastText.clear();
        _danger = false;
    }
    _broadcast->setVisible(scope.on);
    auto *offers = tabWorkgroupSave().get();
    const auto saving = offers ? offers->offer(_tabs, *tab) : std::nullopt;
    _saveText = saving ? texts.t(saving->savedBefore ? "workgroupEdited" : "workgroupNotSaved") : QString();
    if (saving) static_cast<WorkgroupSavePill *>(_save)->set(_saveText, texts.t("workgroupSave"));
    _save->setVisible(bool(saving));
    _side->setHeld(tab->sidePanel);
    _side->update();
}

// --- the bar ---

int SessionTabBar::offeredWidth(int room, int n)
{
    if (n < 1) return TabBarSizes::tabMax;
    return std::clamp(room / n - 4, TabBarSizes::tabMin, TabBarSizes::tabMax);
}

SessionTabBar::SessionTabBar(TabServices services, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services), _layouts(services), _hoverTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("tabs-bar"));
    setFixedHeight(TabBarSizes::height);
    _hoverTimer->setSingleShot(true);
    _hoverTimer->setInterval(SessionTab::hoverSelectMs);
    connect(_hoverTimer, &QTimer::timeout, this, [this] {
        if (!_hoverTarget) return;
        const int index = _hoverTarget->index();
        _tabs.showTab(index);
    });
    const TabTexts texts(_tabs.language());
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(TabBarSizes::windowButtons, 0, 8, 0);
    _row->setSpacing(0);

    // The vault switcher: the shown vault scope and a button for the vault menu.
    _vault = new QWidget(this);
    _vault->setObjectName(QStringLiteral("vault-switcher"));
    {
        auto *pill = new BarPill(
            std::nullopt, QString(), [this] { return _tabs.active() == app::pageVault; },
            [this] {
                auto *vaults = tabBarVaults().get();
                if (_tabs.active() == app::pageVault && vaults) vaults->showMenu(_vaultMenu, _services);
                else _tabs.showVault();
            },
            _vault);
        pill->setObjectName(QStringLiteral("vault-switcher-pill"));
        auto *inside = new QHBoxLayout(pill);
        inside->setContentsMargins(10, 0, 2, 0);
        inside->setSpacing(0);
        _vaultIcon = new ScopeGlyph([this] { return _tabs.active() == app::pageVault; }, pill);
        inside->addWidget(_vaultIcon);
        inside->addSpacing(7);
        _vaultLabel = new QLabel(pill);
        _vaultLabel->setObjectName(QStringLiteral("vault-switcher-label"));
        _vaultLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addWidget(_vaultLabel, 1);
        inside->addSpacing(2);
        _vaultMenu = new TabIconButton(
            chevronDownGlyph, 15, QSize(22, 20), texts.t("chooseVault"),
            [this] {
                if (auto *vaults = tabBarVaults().get()) vaults->showMenu(_vaultMenu, _services);
            },
            pill);
        _vaultMenu->setObjectName(QStringLiteral("vault-switcher-menu"));
        inside->addWidget(_vaultMenu);
        pill->setMaximumWidth(210);
        auto *box = new QHBoxLayout(_vault);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(pill);
    }
    _row->addWidget(_vault);
    _row->addSpacing(4);
    auto *files = new BarPill(
        kit::QvGlyph::files, texts.t("files"), [this] { return _tabs.active() == app::pageFiles; },
        [this] { _tabs.showSftp(); }, this);
    files->setObjectName(QStringLiteral("tabs-files"));
    _files = files;
    _row->addWidget(_files);
    if (auto *agents = tabBarAgents().get()) {
        _agents = agents->entry(_services);
        if (_agents) _row->addWidget(_agents);
    }
    _separator = new QWidget(this);
    _separator->setFixedSize(17, 16);
    _separator->setAttribute(Qt::WA_TransparentForMouseEvents);
    _separator->setObjectName(QStringLiteral("tabs-separator"));
    _row->addWidget(_separator);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("tabs-sessions"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(false);
    _scroll->setFixedHeight(TabBarSizes::height);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    _list = new QWidget;
    _list->setAutoFillBackground(false);
    _listRow = new QHBoxLayout(_list);
    // As high as the bar, so that the tabs sit on its middle line like the other entries.
    _listRow->setContentsMargins(0, (TabBarSizes::height - TabBarSizes::pill) / 2, 0,
                                 (TabBarSizes::height - TabBarSizes::pill) / 2);
    _listRow->setSpacing(0);
    _listRow->setSizeConstraint(QLayout::SetFixedSize);
    _scroll->setWidget(_list);
    _row->addWidget(_scroll);
    _row->addSpacing(2);
    auto *newTab = new BarPill(
        barAddGlyph, QString(), [this] { return _tabs.active() == app::pageNewTab; }, [this] { _tabs.showNewTab(); },
        this);
    newTab->setObjectName(QStringLiteral("tabs-new"));
    newTab->setToolTip(l10n::PT(_tabs.language()).newTab() + QStringLiteral(" (Ctrl+Shift+T)"));
    _newTab = newTab;
    _row->addWidget(_newTab);
    // The empty room between the left group and the right one.
    auto *room = new QWidget(this);
    room->setObjectName(QStringLiteral("tabs-bar-room"));
    room->setAttribute(Qt::WA_TransparentForMouseEvents);
    _row->addWidget(room, 1);
    _tilesGap = new QWidget(this);
    _tilesGap->setFixedWidth(8);
    _row->addWidget(_tilesGap);
    if (auto *tiles = tileButtons().get()) {
        _tiles = tiles->make(_services);
        if (_tiles) _row->addWidget(_tiles);
    }
    _endGap = new QWidget(this);
    _endGap->setFixedWidth(8);
    _row->addWidget(_endGap);
    _end = new TabBarEnd(_services, this);
    _row->addWidget(_end);

    _mark = new SlotMark(
        [this]() -> std::optional<int> {
            const auto &hint = shell::WindowManager::tabSlotHint().value();
            if (!hint || hint->second != shell::WindowManager::mainViewId) return std::nullopt;
            const auto &tabs = _tabs.tabs();
            const int slot = std::clamp(hint->first, 0, int(tabs.size()));
            if (tabs.empty()) return mapFrom(_scroll, QPoint(0, 0)).x();
            const bool after = slot >= int(tabs.size());
            SessionTab *view = tabView(tabs[size_t(after ? tabs.size() - 1 : slot)].get());
            if (!view) return std::nullopt;
            const QRect r(view->mapTo(this, QPoint(0, 0)), view->size());
            return after ? r.right() + 3 : r.left() - 2;
        },
        this);
    _mark->raise();

    connect(&_tabs.tabsNotifier(), &app::Notifier::changed, this, &SessionTabBar::rebuild);
    // A scope chosen in the vault menu renames the vault switcher.
    connect(&_services.get<app::OpenVault>().data(), &vault::AppData::updated, this, [this] {
        if (showScope()) layoutTabs();
    });
    rebuild();
}

SessionTabBar::~SessionTabBar()
{
    const QString id = shell::WindowManager::mainViewId;
    if (_registered && slotOwners().value(id) == this) {
        slotOwners().remove(id);
        shell::WindowManager::tabBarSlots().remove(id);
    }
}

void SessionTabBar::registerSlots()
{
    if (_registered) return;
    _registered = true;
    const QString id = shell::WindowManager::mainViewId;
    QPointer<SessionTabBar> self(this);
    shell::WindowManager::tabBarSlots().insert(
        id, [self](QPointF point) -> std::optional<int> { return self ? self->slotAt(point) : std::nullopt; });
    slotOwners().insert(id, this);
}

void SessionTabBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    registerSlots();
}

SessionTab *SessionTabBar::tabView(const app::TerminalTab *tab) const { return _views.value(tab); }

void SessionTabBar::rebuild()
{
    const auto &tabs = _tabs.tabs();
    // Forget the views of tabs that left the list.
    for (auto it = _views.begin(); it != _views.end();) {
        const bool kept = std::any_of(tabs.begin(), tabs.end(), [&](const auto &t) { return t.get() == it.key(); });
        if (kept) {
            ++it;
            continue;
        }
        if (it.value()) it.value()->deleteLater();
        it = _views.erase(it);
    }
    while (QLayoutItem *item = _listRow->takeAt(0)) delete item;
    for (size_t i = 0; i < tabs.size(); ++i) {
        QPointer<SessionTab> &view = _views[tabs[i].get()];
        if (!view) {
            view = new SessionTab(_services, tabs[i], _list);
            connect(view, &SessionTab::dragMoved, this,
                    [this, v = view.data()](QPoint global) { dragOver(v, global); });
            connect(view, &SessionTab::dragEnded, this, &SessionTabBar::dragDone);
        }
        _listRow->addWidget(view, 0, Qt::AlignVCenter);
        _listRow->addSpacing(4);
        view->show();
    }

    const int active = _tabs.active();
    _separator->setVisible(!tabs.empty());
    const bool tiles = tabs.size() >= 2 || _layouts.tiled();
    if (_tiles) _tiles->setVisible(tiles);
    _tilesGap->setVisible(_tiles && tiles);
    const bool hasSelected = active >= 0 && active < int(tabs.size());
    _endGap->setVisible(hasSelected);
    _end->setTab(hasSelected ? tabs[size_t(active)] : nullptr);
    showScope();
    _vaultLabel->setFont(labelFont(active == app::pageVault));
    kit::followTokens(
        _vaultLabel, {{QPalette::WindowText, [selected = active == app::pageVault] { return labelColour(selected); }}});
    _vaultMenu->setEnabled(tabBarVaults().filled());
    for (QWidget *w : std::initializer_list<QWidget *>{_files, _newTab, _vault, _vaultIcon}) w->update();
    layoutTabs();
    keepInView();
    update();
}

bool SessionTabBar::showScope()
{
    std::pair<char32_t, QString> scope{layersGlyph, TabTexts(_tabs.language()).t("allVaults")};
    if (auto *vaults = tabBarVaults().get()) scope = vaults->scope(_services);
    if (_vaultLabel->text() == scope.second && _vaultIcon->glyph() == scope.first) return false;
    _vaultLabel->setText(scope.second);
    _vaultIcon->setGlyph(scope.first);
    return true;
}

void SessionTabBar::tabResized()
{
    if (!_layingOut) layoutTabs();
}

void SessionTabBar::layoutTabs()
{
    _layingOut = true;
    const auto &tabs = _tabs.tabs();
    // The room the list may take: what the other entries leave.
    int others = TabBarSizes::windowButtons + 8 + _vault->sizeHint().width() + 4 + _files->sizeHint().width() + 2 +
        _newTab->sizeHint().width();
    if (_agents && _agents->isVisibleTo(this)) others += _agents->sizeHint().width();
    if (_separator->isVisibleTo(this)) others += _separator->width();
    if (_tiles && _tiles->isVisibleTo(this)) others += 8 + _tiles->sizeHint().width();
    if (_end->isVisibleTo(this)) others += 8 + _end->sizeHint().width();
    const int room = std::max(0, width() - others);
    _offered = offeredWidth(room, int(tabs.size()));
    for (size_t i = 0; i < tabs.size(); ++i)
        if (SessionTab *view = _views.value(tabs[i].get())) view->place(int(i), _offered);
    _list->adjustSize();
    const int content = _list->sizeHint().width();
    _scroll->setMaximumWidth(std::max(0, std::min(content, room)));
    _scroll->setMinimumWidth(std::min(content, room));
    _mark->setGeometry(rect());
    _layingOut = false;
}

void SessionTabBar::keepInView()
{
    const int active = _tabs.active();
    if (active == _seenSelection) return;
    _seenSelection = active;
    const auto &tabs = _tabs.tabs();
    if (active < 0 || active >= int(tabs.size())) return;
    QPointer<SessionTab> view = _views.value(tabs[size_t(active)].get());
    QTimer::singleShot(0, this, [this, view] {
        QScrollBar *bar = _scroll->horizontalScrollBar();
        if (!view || bar->maximum() <= 0) return;
        const int centre = view->geometry().center().x() - _scroll->viewport()->width() / 2;
        auto *slide = new QPropertyAnimation(bar, "value", bar);
        slide->setStartValue(bar->value());
        slide->setEndValue(std::clamp(centre, 0, bar->maximum()));
        slide->setDuration(int(kit::Motion::of(std::chrono::milliseconds(240)).count()));
        slide->setEasingCurve(kit::Motion::easing());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

std::optional<int> SessionTabBar::slotAt(QPointF windowPoint) const
{
    if (width() <= 0 || height() <= 0 || !isVisible()) return std::nullopt;
    const QRect inWindow(mapTo(window(), QPoint(0, 0)), size());
    if (!QRectF(inWindow.adjusted(-8, -8, 8, 8)).contains(windowPoint)) return std::nullopt;
    const auto &tabs = _tabs.tabs();
    for (size_t i = 0; i < tabs.size(); ++i) {
        SessionTab *view = _views.value(tabs[i].get());
        if (!view || !view->isVisible() || view->width() <= 0) continue;
        const double centre = view->mapTo(window(), QPoint(0, 0)).x() + view->width() / 2.0;
        if (centre > windowPoint.x()) return int(i);
    }
    return int(tabs.size());
}

std::optional<int> SessionTabBar::slotAtGlobal(QPoint global) const
{
    if (!window()) return std::nullopt;
    return slotAt(QPointF(window()->mapFromGlobal(global)));
}

void SessionTabBar::dragOver(SessionTab *dragged, QPoint global)
{
    // The insertion mark follows the slot under the pointer.
    const std::optional<int> slot = slotAtGlobal(global);
    auto &hint = shell::WindowManager::tabSlotHint();
    if (slot) hint.set(std::pair{*slot, shell::WindowManager::mainViewId});
    else hint.set(std::nullopt);
    // Held over another tab for a while, the dragged tab shows it.
    SessionTab *under = nullptr;
    for (const auto &view : _views)
        if (view && view != dragged && view->rect().contains(view->mapFromGlobal(global))) under = view;
    if (under != _hoverTarget) {
        _hoverTarget = under;
        if (under) _hoverTimer->start();
        else _hoverTimer->stop();
    }
}

void SessionTabBar::dragDone()
{
    _hoverTimer->stop();
    _hoverTarget = nullptr;
    shell::WindowManager::tabSlotHint().set(std::nullopt);
}

void SessionTabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

void SessionTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::field());
    p.fillRect(QRect(0, height() - 1, width(), 1), kit::T::line());
    if (_separator->isVisible()) {
        const QRect s = _separator->geometry();
        p.fillRect(QRect(s.left() + 8, s.top(), 1, 16), kit::T::line());
    }
}

// The room: the bar's empty area is the window's title bar.
void SessionTabBar::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::RightButton) {
        roomMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        _roomPress = event->globalPosition().toPoint();
        _roomDragged = false;
    }
}

void SessionTabBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!_roomPress || _roomDragged || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->globalPosition().toPoint() - *_roomPress).manhattanLength() < QApplication::startDragDistance()) return;
    _roomDragged = true;
    if (auto *windows = shell::WindowManager::of(_tabs); windows && windows->channel().connected())
        windows->channel().startDrag();
    else if (window()->windowHandle()) window()->windowHandle()->startSystemMove();
}

void SessionTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    _roomPress.reset();
}

void SessionTabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    if (auto *windows = shell::WindowManager::of(_tabs); windows && windows->channel().connected())
        windows->channel().zoom();
    else window()->isMaximized() ? window()->showNormal() : window()->showMaximized();
}

void SessionTabBar::roomMenu(QPoint global)
{
    const shell::CommandServices services = _services;
    const shell::CommandState state = shell::commandState(services);
    DeskEntries entries;
    entries.push_back(
        commandMenuItem(shell::CommandId::newTab, state, services, this, nullptr, QStringLiteral("bar-menu-new-tab")));
    DeskMenuItem reopen = commandMenuItem(shell::CommandId::reopenClosed, state, services, this, nullptr,
                                          QStringLiteral("bar-menu-reopen"));
    reopen.icon.reset();
    entries.push_back(std::move(reopen));
    showDeskMenu(this, global, std::move(entries));
}

} // namespace workspace
