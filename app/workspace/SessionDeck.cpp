#include "app/workspace/SessionDeck.h"
#include "app/workspace/PaneIcons.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/Motion.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/TabTitle.h"
#include "app/sessions/TerminalLook.h"
#include "app/snippets/service/SendToAll.h"
#include "app/workspace/PaneGrid.h"
#include "app/workspace/PaneTexts.h"
#include "data/Labels.h"
#include "data/vault/AppData.h"
#include "data/vault/VaultEnums.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"
#include "terminal/view/TerminalView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace workspace {

namespace {

constexpr int headerHeight = 30;

kit::ExtensionPoint<TabStateColour> tabStateColourPoint("workspace::tabStateColour");

bool anyProduction(const app::TabLayouts &layouts, const app::TerminalTab &tab)
{
    return std::any_of(tab.panes.begin(), tab.panes.end(),
                       [&](const auto &pane) { return layouts.isProductionPane(*pane); });
}

bool effectiveTiled(const app::SessionTabs &tabs, const app::TabLayouts &layouts)
{
    return layouts.tiled() && tabs.tabs().size() >= 2;
}

QColor stateColourOf(app::SessionTabs &tabs, app::TerminalTab &tab)
{
    if (auto *states = tabStateColour().get()) return states->colour(tabs, tab);
    if (tab.panes.empty()) return kit::T::textFaint();
    const terminal::TerminalSession &session = tab.pane().session();
    switch (session.state()) {
    case terminal::SessionState::connecting:
        return kit::T::warning();
    case terminal::SessionState::connected:
        return kit::T::good();
    default:
        return session.error() ? kit::T::danger() : kit::T::textFaint();
    }
}

// The header of a tile: state dot, title, pane count, environment, and the hearing mark while
// typing to all. A click brings the tab in (or, while typing, leaves it out or back in).
class TileHeader final : public QWidget {
public:
    TileHeader(DeckServices services, app::TerminalTab &tab, SessionTile *tile)
        : _tabs(services.get<app::SessionTabs>()), _layouts(services), _vault(services), _tab(&tab), _tile(tile)
    {
        setObjectName(QStringLiteral("tile-header-") + tab.name);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_tabs || !tabAlive(*_tabs, _tab) || _tab->panes.empty()) return;
        app::SessionTabs &c = *_tabs;
        const bool writing = _layouts.tileWriting() && effectiveTiled(c, _layouts);
        const bool leftOut = writing && _layouts.tileLeftOut().contains(_tab);
        const bool selected = c.currentTab() == _tab && !writing;
        const bool hears = writing && !leftOut;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 6), 5, 5);
        p.setClipPath(shape);
        p.fillRect(rect(), selected ? kit::T::raised() : kit::T::paper());
        p.setClipping(false);
        p.fillRect(QRect(0, height() - 1, width(), 1), kit::T::line());
        double x = 10;
        p.setPen(Qt::NoPen);
        p.setBrush(stateColourOf(c, *_tab));
        p.drawEllipse(QRectF(x, height() / 2.0 - 3.5, 7, 7));
        x += 7 + 8;
        const QString language = c.language();
        const l10n::AppLocalizations names(language);
        double right = width() - 10;
        if (writing) {
            const QColor tone = anyProduction(_layouts, *_tab) ? kit::T::danger() : kit::T::amber();
            kit::AnyIcon::paint(p, hears ? icons::check : icons::circle, QRectF(right - 16, height() / 2.0 - 8, 16, 16),
                                hears ? tone : kit::T::textFaint());
            right -= 16 + 8;
        }
        QStringList extras;
        const app::TerminalPane &focused = _tab->pane();
        vault::Environment environment = vault::Environment::none;
        if (focused.host()) environment = vault::parseEnvironment(_vault.data().effectiveEnvironment(*focused.host()));
        if (environment != vault::Environment::none) {
            const QString label = l10n::environmentLabelIn(environment, names);
            const QFont font = kit::T::font(11.5, 600);
            const int w = QFontMetrics(font).horizontalAdvance(label);
            p.setFont(font);
            p.setPen(*kit::widgets::environmentColour(environment));
            p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, label);
            right -= w + 8;
        }
        if (_tab->panes.size() >= 2) {
            const QFont font = kit::T::font(11.5, 500);
            const QString count = QString::number(_tab->panes.size());
            const int w = QFontMetrics(font).horizontalAdvance(count);
            p.setFont(font);
            p.setPen(kit::T::textFaint());
            p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, count);
            right -= w + 8;
        }
        const QFont title = kit::T::font(12.5, selected || hears ? 600 : 500);
        p.setFont(title);
        p.setPen(leftOut ? kit::T::textFaint() : selected || writing ? kit::T::text() : kit::T::textMuted());
        const QString text = app::shownTitle(*_tab, names);
        p.drawText(QRectF(x, 0, std::max(0.0, right - x), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(title).elidedText(text, Qt::ElideRight, int(std::max(0.0, right - x))));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !_tabs || !tabAlive(*_tabs, _tab)) return;
        if (_layouts.tileWriting()) _layouts.toggleTileLeftOut(_tab);
        else _tile->bringIn(true);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !_tabs || _layouts.tileWriting() || !tabAlive(*_tabs, _tab)) return;
        // The tab fills the deck; ending the tile view gives its focused pane the keyboard.
        const app::Guarded<app::TabLayouts> c(_layouts);
        _tile->bringIn(false);
        if (c) c->setTiled(false);
    }

private:
    app::Guarded<app::SessionTabs> _tabs;
    app::TabLayouts &_layouts;
    app::OpenVault &_vault;
    app::TerminalTab *_tab;
    SessionTile *_tile;
};

// Over the tab view while typing to all: a click leaves the tab out or brings it back; a left-out
// tile is dimmed with a "Left out" chip.
class TileOverlay final : public QWidget {
public:
    TileOverlay(DeckServices services, app::TerminalTab &tab)
        : _tabs(services.get<app::SessionTabs>()), _layouts(services), _tab(&tab)
    {
        setObjectName(QStringLiteral("tile-toggle-") + tab.name);
        setCursor(Qt::PointingHandCursor);
    }
    // Fades the dimming in or out over 150 ms as the tab is left out or brought back.
    void follow()
    {
        const double target = _tabs && _layouts.tileLeftOut().contains(_tab) ? 1.0 : 0.0;
        if (target == _goingTo) return;
        _goingTo = target;
        if (!isVisible()) {
            _shown = target;
            return;
        }
        auto *fade = new QVariantAnimation(this);
        fade->setStartValue(_shown);
        fade->setEndValue(target);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _shown = value.toDouble();
            update();
        });
        connect(fade, &QAbstractAnimation::finished, fade, &QObject::deleteLater);
        kit::Motion::start(fade, kit::Motion::standard, kit::Motion::easing());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_tabs || _shown <= 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(_shown);
        QColor wash = kit::T::paper();
        wash.setAlphaF(0.72);
        p.fillRect(rect(), wash);
        const QString text = PaneTexts(_tabs->language()).t(QStringLiteral("leftOut"));
        const QFont font = kit::T::font(12, 600);
        const QFontMetrics m(font);
        const QRectF chip(width() / 2.0 - (m.horizontalAdvance(text) + 24) / 2.0, height() / 2.0 - 13,
                          m.horizontalAdvance(text) + 24, 26);
        p.setPen(QPen(kit::T::line(), 1));
        p.setBrush(kit::T::raised());
        p.drawRoundedRect(chip, 13, 13);
        p.setFont(font);
        p.setPen(kit::T::textMuted());
        p.drawText(chip, Qt::AlignCenter, text);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && _tabs && tabAlive(*_tabs, _tab) &&
            rect().contains(event->position().toPoint()))
            _layouts.toggleTileLeftOut(_tab);
    }

private:
    app::Guarded<app::SessionTabs> _tabs;
    app::TabLayouts &_layouts;
    app::TerminalTab *_tab;
    double _shown = 0;
    double _goingTo = 0;
};

// The tile's border, drawn over everything and passing the pointer on.
class TileBorder final : public QWidget {
public:
    explicit TileBorder(SessionTile *tile) : _tile(tile) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = _tile->shownBorder();
        const double width = _tile->borderColour() == kit::T::line() ? 1 : 1.5;
        p.setPen(QPen(colour, width));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 6, 6);
    }

private:
    SessionTile *_tile;
};

// A painted push area with a content painter.
class PaintedButton final : public QAbstractButton {
public:
    std::function<void(QPainter &, const QRect &, bool hover)> painter;
    QSize hint;
    QSize sizeHint() const override { return hint; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (painter) painter(p, rect(), underMouse());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

} // namespace

kit::ExtensionPoint<TabStateColour> &tabStateColour() { return tabStateColourPoint; }

std::vector<QRect> tileRects(int n, QSize size)
{
    std::vector<QRect> out;
    if (n < 1) return out;
    const int columns = int(std::ceil(std::sqrt(double(n))));
    const int rows = (n + columns - 1) / columns;
    const double W = size.width(), H = size.height();
    const double h = std::max(0.0, (H - (rows + 1) * 6.0) / rows);
    for (int k = 0; k < rows; ++k) {
        const int m = std::min(columns, n - columns * k);
        const double w = std::max(0.0, (W - (m + 1) * 6.0) / m);
        const double top = k * (h + 6) + 6;
        for (int j = 0; j < m; ++j) {
            const double left = j * (w + 6) + 6;
            out.emplace_back(QPoint(int(std::round(left)), int(std::round(top))),
                             QSize(int(std::round(w)), int(std::round(h))));
        }
    }
    return out;
}

// --- SessionTile ---

SessionTile::SessionTile(DeckServices services, app::TerminalTab &tab, QWidget *view, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services), _layouts(services), _tab(&tab), _view(view)
{
    setObjectName(QStringLiteral("session-tile-") + tab.name);
    _view->setParent(this);
    _header = new TileHeader(services, tab, this);
    _header->setParent(this);
    _overlay = new TileOverlay(services, tab);
    _overlay->setParent(this);
    _border = new TileBorder(this);
    _border->setParent(this);
    connect(&_tabs->tabsNotifier(), &app::Notifier::changed, this, &SessionTile::refresh);
    // A tiled tab's background is the terminal's.
    connect(&services.get<app::TerminalLook>().lookNotifier(), &app::Notifier::changed, this,
            qOverload<>(&QWidget::update));
    refresh();
}

QColor SessionTile::borderColour() const
{
    if (!_tabs || !tabAlive(*_tabs, _tab)) return kit::T::line();
    if (_layouts.tileWriting()) {
        if (_layouts.tileLeftOut().contains(_tab)) return kit::T::line();
        return anyProduction(_layouts, *_tab) ? kit::T::danger() : kit::T::amber();
    }
    return _tabs->currentTab() == _tab ? kit::T::amber() : kit::T::line();
}

QColor SessionTile::shownBorder() const
{
    const bool moving = _borderMove && _borderMove->state() == QAbstractAnimation::Running;
    return moving ? _shownBorder : borderColour();
}

void SessionTile::refresh()
{
    if (!_tabs || !tabAlive(*_tabs, _tab)) return;
    _tiled = effectiveTiled(*_tabs, _layouts);
    const bool writing = _tiled && _layouts.tileWriting();
    _header->setVisible(_tiled);
    _border->setVisible(_tiled);
    _overlay->setVisible(writing);
    static_cast<TileOverlay *>(_overlay)->follow();
    if (!_tab->panes.empty())
        connect(&_tab->pane().session(), &terminal::TerminalSession::changed, _header, qOverload<>(&QWidget::update),
                Qt::UniqueConnection);
    const QColor target = borderColour();
    if (!_shownBorder.isValid() || !_tiled) {
        _shownBorder = target;
    } else if (target != _shownBorder && (!_borderMove || _borderMove->endValue().value<QColor>() != target)) {
        if (_borderMove) _borderMove->stop();
        auto *move = new QVariantAnimation(this);
        move->setStartValue(_shownBorder);
        move->setEndValue(target);
        connect(move, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _shownBorder = value.value<QColor>();
            _border->update();
        });
        connect(move, &QAbstractAnimation::finished, move, &QObject::deleteLater);
        _borderMove = move;
        kit::Motion::start(move, kit::Motion::standard, kit::Motion::easing());
    }
    place();
    _header->update();
    _overlay->update();
    _border->update();
    update();
}

void SessionTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SessionTile::place()
{
    if (!_tiled) {
        _view->setGeometry(rect());
        return;
    }
    _header->setGeometry(1, 1, std::max(0, width() - 2), headerHeight - 1);
    const QRect body(1, headerHeight, std::max(0, width() - 2), std::max(0, height() - headerHeight - 1));
    _view->setGeometry(body);
    _overlay->setGeometry(body);
    _border->setGeometry(rect());
    _overlay->raise();
    _header->raise();
    _border->raise();
}

void SessionTile::paintEvent(QPaintEvent *)
{
    if (!_tiled || !_tabs) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_services.get<app::TerminalLook>().theme().background);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}

void SessionTile::bringIn(bool focus)
{
    if (!_tabs) return;
    const auto &tabs = _tabs->tabs();
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].get() != _tab) continue;
        if (int(i) != _tabs->active() || focus) _tabs->showTab(int(i));
        if (focus && !_tab->panes.empty()) {
            QPointer<QWidget> self(this);
            app::TerminalTab *tab = _tab;
            const app::Guarded<app::SessionTabs> c = _tabs;
            QTimer::singleShot(0, this, [self, c, tab] {
                if (!self || !c || !tabAlive(*c, tab) || tab->panes.empty()) return;
                if (auto *view = terminalViewOf(&tab->pane())) view->setFocus(Qt::OtherFocusReason);
            });
        }
        return;
    }
}

// --- SessionDeck ---

SessionDeck::SessionDeck(DeckServices services, QWidget *parent)
    : QStackedWidget(parent), _services(services), _tabs(services), _layouts(services)
{
    setObjectName(QStringLiteral("session-deck"));
    connect(&_tabs->tabsNotifier(), &app::Notifier::changed, this, &SessionDeck::arrangeSoon);
    connect(this, &QStackedWidget::currentChanged, this, &SessionDeck::arrangeSoon);
}

SessionDeck::~SessionDeck()
{
    if (_filtering) qApp->removeEventFilter(this);
}

bool SessionDeck::tiled() const { return _tabs && effectiveTiled(*_tabs, _layouts); }

bool SessionDeck::writing() const { return tiled() && _layouts.tileWriting(); }

std::vector<SessionTile *> SessionDeck::tiles() const
{
    std::vector<SessionTile *> out;
    if (!_tabs) return out;
    for (const auto &tab : _tabs->tabs())
        for (int i = 0; i < count(); ++i)
            if (auto *tile = qobject_cast<SessionTile *>(widget(i)); tile && tile->tab() == tab.get()) {
                out.push_back(tile);
                break;
            }
    return out;
}

void SessionDeck::arrangeSoon()
{
    if (_pending) return;
    _pending = true;
    QTimer::singleShot(0, this, [this] {
        _pending = false;
        arrange();
    });
}

bool SessionDeck::event(QEvent *event)
{
    const bool handled = QStackedWidget::event(event);
    // The stack's layout gives every child the whole area; tiles are placed again after it.
    if (tiled() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) arrange();
    return handled;
}

void SessionDeck::arrange()
{
    if (!_tabs) return;
    auto *stack = static_cast<QStackedLayout *>(layout());
    const bool isTiled = tiled();
    const bool isWriting = writing();
    if (isWriting && !_panel) {
        _panel = new TileWritePanel(_services, this);
        _panel->show();
        QPointer<TileWritePanel> panel = _panel;
        QTimer::singleShot(0, this, [panel] {
            if (panel) panel->field()->setFocus(Qt::OtherFocusReason);
        });
    } else if (!isWriting && _panel) {
        // The typed text goes with the panel.
        _panel->hide();
        _panel->deleteLater();
        _panel = nullptr;
    }
    if (!isTiled) {
        if (stack->stackingMode() != QStackedLayout::StackOne) {
            stack->setStackingMode(QStackedLayout::StackOne);
            for (int i = 0; i < count(); ++i) widget(i)->setGeometry(rect());
        }
        if (_filtering) {
            qApp->removeEventFilter(this);
            _filtering = false;
        }
        update();
        return;
    }
    if (stack->stackingMode() != QStackedLayout::StackAll) stack->setStackingMode(QStackedLayout::StackAll);
    if (!_filtering) {
        qApp->installEventFilter(this);
        _filtering = true;
    }
    const std::vector<SessionTile *> shown = tiles();
    for (int i = 0; i < count(); ++i) {
        QWidget *child = widget(i);
        const bool isTile = std::find(shown.begin(), shown.end(), child) != shown.end();
        if (!isTile) child->hide();
    }
    const int panel = isWriting ? panelHeight : 0;
    const std::vector<QRect> rects = tileRects(int(shown.size()), QSize(width(), height() - panel));
    for (size_t i = 0; i < shown.size(); ++i) {
        shown[i]->setGeometry(rects[i]);
        shown[i]->show();
    }
    if (_panel) {
        _panel->setGeometry(0, height() - panelHeight, width(), panelHeight);
        _panel->raise();
    }
    update();
}

bool SessionDeck::eventFilter(QObject *watched, QEvent *event)
{
    // A press on a tile's terminal brings its tab in; the press goes on to the terminal.
    if (event->type() == QEvent::MouseButtonPress && tiled() && !writing()) {
        if (auto *w = qobject_cast<QWidget *>(watched))
            for (SessionTile *tile : tiles())
                if (tile->view() == w || tile->view()->isAncestorOf(w)) {
                    tile->bringIn(false);
                    break;
                }
    }
    return QStackedWidget::eventFilter(watched, event);
}

void SessionDeck::paintEvent(QPaintEvent *)
{
    if (!tiled()) return;
    QPainter p(this);
    p.fillRect(rect(), kit::T::ink());
}

// --- TileWritePanel ---

TileWritePanel::TileWritePanel(app::Uses<app::SessionTabs, app::TabLayouts> services, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services.get<app::SessionTabs>()), _layouts(services)
{
    setObjectName(QStringLiteral("tile-write-panel"));
    setFixedHeight(SessionDeck::panelHeight);
    const PaneTexts t(_tabs->language());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    auto *badge = new PaintedButton;
    badge->setObjectName(QStringLiteral("tile-write-badge"));
    badge->setFixedSize(30, 30);
    badge->setFocusPolicy(Qt::NoFocus);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->painter = [this](QPainter &p, const QRect &r, bool) {
        const QColor tone = _production ? kit::T::danger() : kit::T::amber();
        QColor wash = tone;
        wash.setAlphaF(0.14);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(QRectF(r), 8, 8);
        kit::AnyIcon::paint(p, icons::megaphone, QRectF(r.center().x() - 8, r.center().y() - 8, 16, 16), tone);
    };
    _badge = badge;
    row->addWidget(badge);
    auto *texts = new QWidget;
    texts->setMaximumWidth(340);
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    _title = new QLabel;
    _title->setObjectName(QStringLiteral("tile-write-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(kit::T::font(13, 600));
    _hint = new QLabel(t.t(QStringLiteral("clickToLeaveOut")));
    _hint->setTextFormat(Qt::PlainText);
    _hint->setFont(kit::T::font(11.5));
    column->addWidget(_title);
    column->addWidget(_hint);
    row->addWidget(texts);
    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("tile-write-field"));
    _field->setPlaceholderText(t.t(QStringLiteral("commandForAll")));
    QFont mono(QStringLiteral("Source Code Pro"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies(
        {QStringLiteral("Source Code Pro"), QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono")});
    mono.setPointSizeF(13);
    _field->setFont(mono);
    _field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    _field->installEventFilter(this);
    row->addWidget(_field, 1);
    QPointer<TileWritePanel> self(this);
    _send = new kit::PrimaryButton(t.t(QStringLiteral("send")), [self] {
        if (self) self->send();
    });
    _send->setObjectName(QStringLiteral("tile-write-send"));
    row->addWidget(_send);
    auto *done = new kit::FlatButton(t.t(QStringLiteral("done")), [self] {
        if (self && self->_tabs) self->_layouts.setTileWriting(false);
    });
    done->setObjectName(QStringLiteral("tile-write-done"));
    row->addWidget(done);
    connect(_field, &QLineEdit::textChanged, this, &TileWritePanel::refresh);
    connect(_field, &QLineEdit::returnPressed, this, [self] {
        if (self) self->send();
    });
    connect(&_tabs->tabsNotifier(), &app::Notifier::changed, this, &TileWritePanel::refresh);
    refresh();
}

void TileWritePanel::refresh()
{
    if (!_tabs) return;
    app::SessionTabs &c = *_tabs;
    const std::vector<app::TerminalPane *> hearing = _layouts.tileHearing();
    bool connected = false;
    _production = false;
    for (app::TerminalPane *pane : hearing) {
        if (pane->session().state() == terminal::SessionState::connected) connected = true;
        if (_layouts.isProductionPane(*pane)) _production = true;
    }
    int tabsHearing = 0;
    for (const auto &tab : c.tabs())
        if (!_layouts.tileLeftOut().contains(tab.get())) ++tabsHearing;
    const PaneTexts t(c.language());
    _title->setText(t.count(QStringLiteral("typingTo"), tabsHearing));
    const bool production = _production;
    kit::followTokens(_title, {{QPalette::WindowText, production ? &kit::T::danger : &kit::T::text}});
    kit::followTokens(_hint, {{QPalette::WindowText, &kit::T::textMuted}});
    kit::followStyleSheet(_field, [production] {
        const QColor tone = production ? kit::T::danger() : kit::T::amber();
        return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                              "border-radius: 7px; padding: 6px 10px; selection-background-color: %4; }"
                              "QLineEdit:focus { border: 1px solid %4; }")
            .arg(kit::T::field().name(), kit::T::text().name(), kit::T::line().name(), tone.name());
    });
    const bool canSend = !_field->text().trimmed().isEmpty() && connected && !_sending;
    _send->setEnabled(canSend);
    _send->setTone(_production ? kit::ButtonTone::danger : kit::ButtonTone::primary);
    _badge->update();
    update();
}

QCoro::Task<void> TileWritePanel::send()
{
    if (!_tabs || _sending || _field->text().trimmed().isEmpty()) co_return;
    QPointer<TileWritePanel> self(this);
    _sending = true;
    refresh();
    auto sending = snippets::sendCommandToAll(this, _services, _layouts.tileHearing(), _field->text());
    const bool wrote = co_await std::move(sending);
    if (!self) co_return;
    _sending = false;
    _field->setFocus(Qt::OtherFocusReason);
    if (wrote) _field->clear();
    refresh();
}

bool TileWritePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (_tabs) _layouts.setTileWriting(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TileWritePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kit::T::raised());
    p.fillRect(QRect(0, 0, width(), 1), kit::T::line());
}

// --- TileBarButtons ---

TileBarButtons::TileBarButtons(app::Uses<app::SessionTabs, app::TabLayouts> services, QWidget *parent)
    : QWidget(parent), _tabs(services.get<app::SessionTabs>()), _layouts(services)
{
    setObjectName(QStringLiteral("tile-bar-buttons"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    app::Guarded<app::TabLayouts> c(_layouts);
    auto *chip = new PaintedButton;
    chip->setObjectName(QStringLiteral("tile-write-all"));
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setCursor(Qt::PointingHandCursor);
    const QString chipText = PaneTexts(_tabs->language()).t(QStringLiteral("typeToAll"));
    chip->setText(chipText);
    chip->setToolTip(chipText + QStringLiteral("  Ctrl+Shift+I"));
    const QFont chipFont = kit::T::font(12, 500);
    chip->hint = QSize(10 + 14 + 6 + QFontMetrics(chipFont).horizontalAdvance(chipText) + 10, 26);
    chip->setFixedSize(chip->hint);
    chip->painter = [chipText, chipFont](QPainter &p, const QRect &r, bool hover) {
        QColor wash = kit::T::amber();
        wash.setAlphaF(hover ? 0.22 : 0.13);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(QRectF(r), 13, 13);
        kit::AnyIcon::paint(p, icons::megaphone, QRectF(10, r.height() / 2.0 - 7, 14, 14), kit::T::amber());
        p.setFont(chipFont);
        p.setPen(kit::T::amber());
        p.drawText(QRectF(30, 0, r.width() - 38, r.height()), Qt::AlignVCenter | Qt::AlignLeft, chipText);
    };
    connect(chip, &QAbstractButton::clicked, this, [c] {
        if (c) c->setTileWriting(true);
    });
    _chip = chip;
    row->addWidget(chip);
    auto *toggle = new PaintedButton;
    toggle->setObjectName(QStringLiteral("tile-toggle"));
    toggle->setFocusPolicy(Qt::NoFocus);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->hint = QSize(28, 28);
    toggle->setFixedSize(toggle->hint);
    toggle->painter = [c](QPainter &p, const QRect &r, bool hover) {
        const bool on = c && c->tiled();
        if (hover || on) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::T::hover());
            p.drawRoundedRect(QRectF(r), 6, 6);
        }
        kit::AnyIcon::paint(p, icons::grid, QRectF(r.center().x() - 8, r.center().y() - 8, 16, 16),
                            on ? kit::T::amber() : kit::T::textMuted());
    };
    connect(toggle, &QAbstractButton::clicked, this, [c] {
        if (c) c->setTiled(!c->tiled());
    });
    _toggle = toggle;
    row->addWidget(toggle);
    connect(&_tabs->tabsNotifier(), &app::Notifier::changed, this, &TileBarButtons::refresh);
    refresh();
}

bool TileBarButtons::wanted(app::Uses<app::SessionTabs, app::TabLayouts> services)
{
    return services.get<app::SessionTabs>().tabs().size() >= 2 || services.get<app::TabLayouts>().tiled();
}

void TileBarButtons::refresh()
{
    if (!_tabs) return;
    const PaneTexts t(_tabs->language());
    _chip->setVisible(_layouts.tiled() && !_layouts.tileWriting());
    _toggle->setToolTip(t.t(_layouts.tiled() ? QStringLiteral("backToTabs") : QStringLiteral("tileAll")) +
                        QStringLiteral("  Ctrl+Shift+G"));
    _toggle->update();
}

} // namespace workspace
