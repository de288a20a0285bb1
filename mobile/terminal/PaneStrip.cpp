#include "mobile/terminal/PaneStrip.h"

#include "app/kit/T.h"
#include "app/sessions/LiveTabs.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "core_api/ShownText.h"
#include "data/Labels.h"
#include "l10n/gen/Texts.h"
#include "mobile/kit/ActionSheet.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/Timers.h"
#include "mobile/terminal/OverviewTexts.h"
#include "terminal/session/TerminalSession.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace mobile {

namespace {

// One pane's chip: its state dot and name, in the accent when focused, with a crossed-out
// speaker when the pane is left out. A tap switches to it, a hold opens its menu.
class StripChip final : public QAbstractButton {
public:
    StripChip(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setMinimumHeight(34);
        setMaximumWidth(220);
    }
    ~StripChip() override { stopHold(); }
    QString name;
    QColor dot;
    bool focused = false, leftOut = false;
    const StripChrome *chrome = nullptr;
    std::function<void()> onHold;
    QSize sizeHint() const override
    {
        const QFontMetrics m(kit::T::font(13, focused ? 600 : 500));
        const int w = 12 + 7 + 6 + m.horizontalAdvance(name) + (leftOut ? 5 + 13 : 0) + 12;
        return {std::min(220, w), 34};
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        _held = false;
        stopHold();
        QPointer<StripChip> self(this);
        _hold = Timers::current().start(std::chrono::milliseconds(500), [self] {
            if (!self) return;
            self->_hold = 0;
            self->_held = true;
            if (self->onHold) self->onHold();
        });
        QAbstractButton::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        stopHold();
        if (_held) {
            setDown(false);
            _held = false;
            return;
        }
        QAbstractButton::mouseReleaseEvent(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const StripChrome &c = *chrome;
        p.setPen(Qt::NoPen);
        p.setBrush(focused ? c.accent : c.key);
        p.drawRoundedRect(QRectF(rect()), 7, 7);
        const double mid = height() / 2.0;
        p.setBrush(dot);
        if (focused) p.setPen(QPen(c.onAccent, 1));
        p.drawEllipse(QPointF(12 + 3.5, mid), 3.5, 3.5);
        const QFont font = kit::T::font(13, focused ? 600 : 500);
        const QColor ink = focused ? c.onAccent : c.text;
        p.setFont(font);
        p.setPen(ink);
        const double left = 12 + 7 + 6;
        const double room = width() - left - 12 - (leftOut ? 5 + 13 : 0);
        const QString shown = QFontMetrics(font).elidedText(name, Qt::ElideRight, int(room));
        p.drawText(QRectF(left, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (leftOut) {
            const QPointF o(left + QFontMetrics(font).horizontalAdvance(shown) + 5 + 6.5, mid);
            p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(o + QPointF(-5, -2), o + QPointF(-2, -2));
            p.drawLine(o + QPointF(-2, -2), o + QPointF(2, -5));
            p.drawLine(o + QPointF(2, -5), o + QPointF(2, 5));
            p.drawLine(o + QPointF(2, 5), o + QPointF(-2, 2));
            p.drawLine(o + QPointF(-2, 2), o + QPointF(-5, 2));
            p.drawLine(o + QPointF(-6, -6), o + QPointF(6, 6));
        }
    }

private:
    void stopHold()
    {
        if (_hold) Timers::current().cancel(_hold);
        _hold = 0;
    }
    int _hold = 0;
    bool _held = false;
};

// The typing-to-all toggle: on, a filled face (danger with production) with a speaker and a
// cross; off, a key face with the speaker and "Type to all".
class StripToggle final : public QAbstractButton {
public:
    StripToggle(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("broadcast-toggle"));
        setFocusPolicy(Qt::NoFocus);
        setCheckable(false);
        setMinimumSize(44, 44);
    }
    bool on = false, production = false;
    QString label;
    const StripChrome *chrome = nullptr;
    QSize sizeHint() const override
    {
        if (on) return {44, 44};
        return {12 + 16 + 6 + QFontMetrics(kit::T::font(13, 600)).horizontalAdvance(label) + 12, 44};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const StripChrome &c = *chrome;
        p.setPen(Qt::NoPen);
        p.setBrush(on ? (production ? c.danger : c.accent) : c.key);
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 5, 0, -5), 8, 8);
        const QColor ink = on ? c.onAccent : c.text;
        const QPointF o(on ? width() / 2.0 - 4 : 12 + 8, height() / 2.0);
        QPolygonF speaker({o + QPointF(-7, -3), o + QPointF(-3, -3), o + QPointF(2, -7), o + QPointF(2, 7),
                           o + QPointF(-3, 3), o + QPointF(-7, 3)});
        p.setBrush(ink);
        p.drawPolygon(speaker);
        if (on) {
            p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(o + QPointF(6, -3), o + QPointF(12, 3));
            p.drawLine(o + QPointF(6, 3), o + QPointF(12, -3));
            return;
        }
        p.setFont(kit::T::font(13, 600));
        p.setPen(ink);
        const QRectF text(12 + 16 + 6, 0, width() - (12 + 16 + 6) - 8, height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(label, Qt::ElideRight, int(text.width())));
    }
};

// The panes of every tab whose broadcast scope is this one, left-out panes included.
std::vector<app::TerminalPane *> stripScopePanes(app::SessionTabs &tabs, app::BroadcastScope &scope)
{
    std::vector<app::TerminalPane *> out;
    for (const auto &tab : tabs.allTabs())
        if (&tab->scope() == &scope)
            for (const auto &pane : tab->panes) out.push_back(pane.get());
    return out;
}

} // namespace

bool PaneStrip::showsPaneStrip(app::SessionTabs &, app::TabLayouts &layouts, app::TerminalTab &tab)
{
    if (tab.panes.size() >= 2) return true;
    if (!tab.workgroupScope) return false;
    app::BroadcastScope &scope = tab.scope();
    const auto hearing = layouts.panesHearing(scope);
    return int(hearing.size()) + int(scope.leftOut.size()) > 1;
}

QCoro::Task<void> PaneStrip::toggleTypingToAll(QWidget *context, Services services, app::TerminalTab *tab)
{
    app::SessionTabs &tabs = services;
    app::TabLayouts &layouts = services;
    const app::Guarded<app::SessionTabs> alive(tabs);
    if (!tab || !app::tabAlive(tabs, tab)) co_return;
    app::BroadcastScope &scope = tab->scope();
    if (scope.on) {
        Haptic::light();
        layouts.setBroadcast(scope, false);
        co_return;
    }
    // Who would hear once it is on: the scope's panes less those it leaves out.
    QStringList production;
    for (app::TerminalPane *pane : stripScopePanes(tabs, scope))
        if (!scope.leftOut.contains(pane) && layouts.isProductionPane(*pane)) production << pane->session().name();
    if (!production.isEmpty()) {
        const OverviewTexts t(tabs.language());
        const QString title = t.t(QStringLiteral("productionTitle"));
        const QString input = production.join(QLatin1Char('\n'));
        const QStringList warnings{t.t(QStringLiteral("productionWarning"))};
        const QString confirm = t.t(QStringLiteral("turnOn"));
        const bool yes = co_await PhoneDialogs::askBeforeInput(context, title, input, warnings, confirm);
        if (!yes || !alive || !app::tabAlive(*alive, tab)) co_return;
    }
    layouts.setBroadcast(tab->scope(), true);
    Haptic::medium();
}

PaneStrip::PaneStrip(Services services, app::TerminalTab &tab, StripChrome chrome,
                     std::function<void(int)> onSwitchPane, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services.get<app::SessionTabs>()), _tab(&tab),
      _chrome(std::move(chrome)), _onSwitchPane(std::move(onSwitchPane))
{
    setObjectName(QStringLiteral("pane-strip"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    _scroll = new QScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _scroll->setFixedHeight(44);
    _scroll->viewport()->setAutoFillBackground(false);
    _chips = new QWidget;
    _chips->setAutoFillBackground(false);
    auto *chipRow = new QHBoxLayout(_chips);
    chipRow->setContentsMargins(0, 5, 0, 5);
    chipRow->setSpacing(6);
    chipRow->addStretch(1);
    _scroll->setWidget(_chips);
    row->addWidget(_scroll, 1);
    auto *toggle = new StripToggle(this);
    toggle->chrome = &_chrome;
    _toggle = toggle;
    row->addWidget(_toggle);
    column->addLayout(row);
    _line = new QLabel;
    _line->setObjectName(QStringLiteral("broadcast-indicator"));
    _line->setWordWrap(true);
    _line->setFont(kit::T::font(13, 600));
    column->addWidget(_line);
    app::SessionTabs &tabs = services;
    _chips->setAccessibleName(OverviewTexts(tabs.language()).t(QStringLiteral("switchSession")));
    QPointer<PaneStrip> self(this);
    connect(_toggle, &QAbstractButton::clicked, this, [self] {
        if (self && self->alive()) toggleTypingToAll(self, self->_services, self->_tab);
    });
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, &PaneStrip::rebuild);
    rebuild();
}

bool PaneStrip::alive() const { return _tabs && app::tabAlive(*_tabs, _tab); }

void PaneStrip::setChrome(const StripChrome &chrome)
{
    _chrome = chrome;
    rebuild();
}

QString PaneStrip::indicator() const { return _line->isVisible() ? _line->text() : QString(); }

void PaneStrip::rebuild()
{
    if (!alive()) return;
    app::SessionTabs &tabs = *_tabs;
    app::TabLayouts &layouts = _services;
    const OverviewTexts t(tabs.language());
    const l10n::AppLocalizations names(tabs.language());
    app::BroadcastScope &scope = _tab->scope();
    const auto hearing = layouts.panesHearing(scope);
    const auto all = stripScopePanes(tabs, scope);
    const bool production = std::any_of(hearing.begin(), hearing.end(), [&layouts](app::TerminalPane *pane) {
        return layouts.isProductionPane(*pane);
    });

    // The chips, one per pane of the tab.
    auto *chipRow = static_cast<QHBoxLayout *>(_chips->layout());
    while (int(_chipButtons.size()) > int(_tab->panes.size())) {
        delete _chipButtons.back();
        _chipButtons.pop_back();
    }
    QPointer<PaneStrip> self(this);
    while (_chipButtons.size() < _tab->panes.size()) {
        const int index = int(_chipButtons.size());
        auto *chip = new StripChip(_chips);
        chip->chrome = &_chrome;
        chip->setObjectName(QStringLiteral("pane-chip-%1").arg(index));
        connect(chip, &QAbstractButton::clicked, this, [self, index] {
            if (!self) return;
            Haptic::select();
            if (self->_onSwitchPane) self->_onSwitchPane(index);
        });
        chip->onHold = [self, index] {
            if (!self || !self->alive() || index >= int(self->_tab->panes.size())) return;
            self->paneMenu(self->_tab->panes[size_t(index)].get());
        };
        chipRow->insertWidget(chipRow->count() - 1, chip);
        _chipButtons.push_back(chip);
    }
    const int total = int(_tab->panes.size());
    for (int i = 0; i < total; ++i) {
        auto *chip = static_cast<StripChip *>(_chipButtons[size_t(i)]);
        app::TerminalPane &pane = *_tab->panes[size_t(i)];
        const auto state = pane.session().state();
        chip->name = core::shownFromServer(l10n::sessionNameIn(names, pane.session().name()));
        chip->dot = state == terminal::SessionState::connected ? _chrome.good
            : state == terminal::SessionState::connecting      ? _chrome.warning
                                                               : _chrome.muted;
        chip->focused = i == _tab->focus;
        chip->leftOut = scope.on && scope.leftOut.contains(&pane);
        QString value = t.t(
            QStringLiteral("paneOf"),
            {{QStringLiteral("n"), QString::number(i + 1)}, {QStringLiteral("total"), QString::number(total)}});
        if (chip->leftOut) value += QStringLiteral(", ") + t.t(QStringLiteral("leftOut"));
        chip->setAccessibleName(chip->name);
        chip->setAccessibleDescription(value);
        chip->updateGeometry();
        chip->update();
    }

    auto *toggle = static_cast<StripToggle *>(_toggle);
    toggle->on = scope.on;
    toggle->production = production;
    toggle->label = t.t(QStringLiteral("typeToAll"));
    toggle->setAccessibleName(t.t(QStringLiteral("typingToAll")));
    toggle->setAccessibleDescription(scope.on ? t.t(QStringLiteral("stopTypingToAll"))
                                              : t.t(QStringLiteral("typeToAll")));
    toggle->setMaximumWidth(std::max(44, int(window()->width() * 0.46)));
    toggle->updateGeometry();
    toggle->update();

    _line->setVisible(scope.on);
    if (scope.on) {
        QString text = t.t(QStringLiteral("typingReach"),
                           {{QStringLiteral("h"), QString::number(hearing.size())},
                            {QStringLiteral("t"), QString::number(all.size())}});
        if (production) text += t.t(QStringLiteral("productionIncluded"));
        _line->setText(text);
        QPalette palette = _line->palette();
        palette.setColor(QPalette::WindowText, production ? _chrome.danger : _chrome.accent);
        _line->setPalette(palette);
    }
    update();
}

QCoro::Task<void> PaneStrip::paneMenu(app::TerminalPane *pane)
{
    if (!alive()) co_return;
    QPointer<PaneStrip> self(this);
    app::SessionTabs &tabs = *_tabs;
    const OverviewTexts t(tabs.language());
    const bool leftOut = _tab->scope().leftOut.contains(pane);
    Haptic::medium();
    std::vector<SheetAction> actions(1);
    actions[0].label = leftOut ? t.t(QStringLiteral("takeBack")) : t.t(QStringLiteral("leaveOut"));
    actions[0].value = !leftOut;
    actions[0].key = QStringLiteral("pane-exclude");
    const QString title = core::shownFromServer(
        l10n::sessionNameIn(l10n::AppLocalizations(tabs.language()), pane->session().name()));
    const QVariant chosen = co_await PhoneDialogs::chooseAction(this, std::move(actions), title);
    if (!self || !chosen.isValid() || !alive() || _tab->paneIndex(pane) < 0) co_return;
    app::TabLayouts &layouts = _services;
    layouts.excludeFromBroadcast(_tab, pane, chosen.toBool());
}

void PaneStrip::paintEvent(QPaintEvent *event)
{
    // The strip lies on the page's own background.
    QWidget::paintEvent(event);
}

} // namespace mobile
