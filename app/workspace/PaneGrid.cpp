#include "app/workspace/PaneGrid.h"
#include "app/workspace/PaneIcons.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/Rows.h"
#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/shell/Commands.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/PaneDrop.h"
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
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace workspace {

namespace {
kit::ExtensionPoint<PaneWorkgroups> paneWorkgroupsPoint("workspace::paneWorkgroups");
} // namespace

kit::ExtensionPoint<PaneWorkgroups> &paneWorkgroups() { return paneWorkgroupsPoint; }

namespace {

bool inWorkgroup(const app::TerminalTab &tab)
{
    // Unfilled, the tab's own scope tells.
    auto *workgroups = paneWorkgroups().get();
    return workgroups ? workgroups->inWorkgroup(tab) : tab.workgroupScope != nullptr;
}

bool multipleWindows(app::SessionTabs &tabs) { return shell::WindowManager::of(tabs); }

QColor attentionColour(terminal::SessionAttention attention)
{
    switch (attention) {
    case terminal::SessionAttention::failed:
        return kit::T::danger();
    case terminal::SessionAttention::waiting:
        return kit::T::warning();
    case terminal::SessionAttention::newOutput:
        return kit::T::info();
    case terminal::SessionAttention::none:
        break;
    }
    return Qt::transparent;
}

QString attentionName(terminal::SessionAttention attention)
{
    switch (attention) {
    case terminal::SessionAttention::failed:
        return QStringLiteral("failed");
    case terminal::SessionAttention::waiting:
        return QStringLiteral("waiting");
    case terminal::SessionAttention::newOutput:
        return QStringLiteral("newOutput");
    case terminal::SessionAttention::none:
        break;
    }
    return QStringLiteral("none");
}

// A 22 × 22 icon button without inset: the icon 13 px in the muted colour, the text as tooltip.
class HeaderAction final : public QAbstractButton {
public:
    HeaderAction(char32_t icon, const QString &tip, const QString &key, std::function<void()> action) : _icon(icon)
    {
        setObjectName(key);
        setToolTip(tip);
        setAccessibleName(tip);
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    void set(char32_t icon, const QString &tip)
    {
        _icon = icon;
        setToolTip(tip);
        setAccessibleName(tip);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::T::hover());
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        }
        kit::AnyIcon::paint(p, _icon, QRectF((width() - 13) / 2.0, (height() - 13) / 2.0, 13, 13), kit::T::textMuted());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    char32_t _icon;
};

// A small text button (11 px, at least 20 px high) in a colour of its own.
class TextAction final : public QAbstractButton {
public:
    TextAction(const QString &text, kit::ColourRole colour, const QString &key, std::function<void()> action)
    {
        setObjectName(key);
        setFont(kit::T::font(11, 500));
        set(text, std::move(colour));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    void set(const QString &text, kit::ColourRole colour)
    {
        _colour = std::move(colour);
        setText(text);
        setAccessibleName(text);
        setFixedSize(QFontMetrics(font()).horizontalAdvance(text) + 12, 20);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(_colour());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    kit::ColourRole _colour;
};

// The left part of a header: dot, title and environment; a click focuses the pane, a drag moves it.
class HeaderHandle final : public QWidget {
public:
    HeaderHandle(PaneServices services, app::TerminalTab &tab, app::TerminalPane &pane)
        : _services(services), _tabs(services), _tab(&tab), _pane(&pane)
    {
        setCursor(Qt::OpenHandCursor);
        setObjectName(QStringLiteral("pane-handle"));
    }
    QString title;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) _pressAt = event->position().toPoint();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!_pressAt || !(event->buttons() & Qt::LeftButton)) return;
        if ((event->position().toPoint() - *_pressAt).manhattanLength() < QApplication::startDragDistance()) return;
        _pressAt.reset();
        if (_tabs && paneAlive(*_tabs, _tab, _pane))
            startPaneDrag(_services, *_tab, *_pane, title, parentWidget() ? parentWidget() : this);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!_pressAt || event->button() != Qt::LeftButton) return;
        _pressAt.reset();
        if (_tabs && paneAlive(*_tabs, _tab, _pane)) focusPane(*_tabs, *_tab, *_pane);
    }

private:
    PaneServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    app::TerminalPane *_pane;
    std::optional<QPoint> _pressAt;
};

QLabel *plainLabel(const QString &text, const QFont &font, kit::ColourRole colour)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    kit::followTokens(label, {{QPalette::WindowText, std::move(colour)}});
    return label;
}

// A label that elides its text to the width it gets.
class ElidedLabel final : public QWidget {
public:
    ElidedLabel(const QString &text, const QFont &font, kit::ColourRole colour)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setObjectName(QStringLiteral("pane-title"));
        set(text, font, std::move(colour));
    }
    void set(const QString &text, const QFont &font, kit::ColourRole colour)
    {
        _text = text;
        _colour = std::move(colour);
        setFont(font);
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    const QString &text() const { return _text; }
    QSize sizeHint() const override
    {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(_text), m.height()};
    }
    QSize minimumSizeHint() const override { return {10, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(_colour());
        p.setFont(font());
        const QFontMetrics m(font());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, m.elidedText(_text, Qt::ElideRight, width()));
    }

private:
    QString _text;
    kit::ColourRole _colour;
};

// The 5 px strip between two children of a split, with a 1 px line in its middle.
class Divider final : public QWidget {
public:
    Divider(SplitView *split, int index, bool vertical) : _split(split), _index(index), _vertical(vertical)
    {
        setObjectName(QStringLiteral("divider-") + QString::number(index));
        setCursor(vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (_vertical) p.fillRect(QRect(0, height() / 2, width(), 1), kit::T::line());
        else p.fillRect(QRect(width() / 2, 0, 1, height()), kit::T::line());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) _last = event->globalPosition();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!_last) return;
        const QPointF now = event->globalPosition();
        const double delta = _vertical ? now.y() - _last->y() : now.x() - _last->x();
        _last = now;
        if (delta != 0) _split->dragDivider(_index, delta);
    }
    void mouseReleaseEvent(QMouseEvent *) override { _last.reset(); }

private:
    SplitView *_split;
    int _index;
    bool _vertical;
    std::optional<QPointF> _last;
};

// A 1 px line in the line colour.
QWidget *hairline(bool vertical) { return new kit::Hairline(vertical ? Qt::Vertical : Qt::Horizontal); }

} // namespace

int flexWeight(double size)
{
    const double scaled = std::round(size * 100000);
    if (!(scaled >= 1)) return 1;
    return scaled > 100000 ? 100000 : int(scaled);
}

const app::PaneTree *nodeAt(const app::PaneTree &tree, const std::vector<int> &path)
{
    const app::PaneTree *node = &tree;
    for (int index : path) {
        if (node->isLeaf() || index < 0 || size_t(index) >= node->children().size()) return nullptr;
        node = &node->children()[size_t(index)];
    }
    return node;
}

app::PaneTree replaceAt(const app::PaneTree &tree, const std::vector<int> &path, const app::PaneTree &branch)
{
    if (path.empty()) return branch;
    if (tree.isLeaf() || path.front() < 0 || size_t(path.front()) >= tree.children().size()) return tree;
    std::vector<app::PaneTree> children = tree.children();
    children[size_t(path.front())] = replaceAt(children[size_t(path.front())],
                                               std::vector<int>(path.begin() + 1, path.end()), branch);
    return app::PaneTree::branch(tree.vertical(), tree.sizes(), std::move(children));
}

void touchLayout(app::TerminalTab &tab)
{
    if (auto *workgroups = paneWorkgroups().get()) workgroups->layoutTouched(tab);
}

void focusPane(app::SessionTabs &tabs, app::TerminalTab &tab, app::TerminalPane &pane)
{
    const int index = tab.paneIndex(&pane);
    if (index < 0) return;
    tab.focus = index;
    if (terminal::TerminalView *view = terminalViewOf(&pane)) view->setFocus(Qt::MouseFocusReason);
    tabs.refresh();
}

// --- StatusDot ---

StatusDot::StatusDot(terminal::SessionAttention attention, const QString &language, QWidget *parent)
    : QWidget(parent), _attention(attention)
{
    setAttention(attention, language);
}

void StatusDot::setAttention(terminal::SessionAttention attention, const QString &language)
{
    _attention = attention;
    setObjectName(QStringLiteral("status-") + attentionName(attention));
    const PaneTexts t(language);
    switch (attention) {
    case terminal::SessionAttention::failed:
        setToolTip(t.t(QStringLiteral("connectionFailed")));
        break;
    case terminal::SessionAttention::waiting:
        setToolTip(t.t(QStringLiteral("waitingAnswer")));
        break;
    case terminal::SessionAttention::newOutput:
        setToolTip(t.t(QStringLiteral("newOutput")));
        break;
    case terminal::SessionAttention::none:
        setToolTip(QString());
        break;
    }
    setFixedSize(sizeHint());
    update();
}

QSize StatusDot::sizeHint() const
{
    return _attention == terminal::SessionAttention::none ? QSize(0, 7) : QSize(7 + 6, 7);
}

void StatusDot::paintEvent(QPaintEvent *)
{
    if (_attention == terminal::SessionAttention::none) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(attentionColour(_attention));
    p.drawEllipse(QRectF(0, (height() - 7) / 2.0, 7, 7));
}

// --- PaneHeader ---

PaneHeader::PaneHeader(PaneServices services, app::TerminalTab &tab, app::TerminalPane &pane, bool small,
                       QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services), _tab(&tab), _pane(&pane), _small(small)
{
    setFixedHeight(24);
    setObjectName(QStringLiteral("pane-header-") + pane.session().name());
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(8, 0, 2, 0);
    _row->setSpacing(0);
    connect(&pane.session(), &terminal::TerminalSession::changed, this, &PaneHeader::refresh);
    refresh();
}

void PaneHeader::refresh()
{
    if (!_tabs || !paneAlive(*_tabs, _tab, _pane)) return;
    app::SessionTabs &c = *_tabs;
    const QString language = c.language();
    const PaneTexts t(language);
    terminal::TerminalSession &session = _pane->session();
    _focused = &_tab->pane() == _pane;
    vault::Environment environment = vault::Environment::none;
    if (_pane->host())
        environment = vault::parseEnvironment(
            _services.get<app::OpenVault>().data().effectiveEnvironment(*_pane->host()));
    const QString title = l10n::sessionNameIn(l10n::AppLocalizations(language), session.name());
    terminal::SessionAttention attention = session.attention();
    if (_focused && attention == terminal::SessionAttention::newOutput) attention = terminal::SessionAttention::none;
    const app::BroadcastScope &scope = _tab->scope();
    const bool many = _tab->panes.size() >= 2;
    const bool windows = multipleWindows(c);
    const QString shape = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                              .arg(_focused)
                              .arg(int(environment))
                              .arg(title)
                              .arg(int(attention))
                              .arg(scope.on)
                              .arg(scope.leftOut.contains(_pane))
                              .arg(many)
                              .arg(_tab->zoomed)
                              .arg(QString::number(windows) + language +
                                   QString::number(int(kit::T::palette().brightness)));
    if (shape == _shape) return;
    _shape = shape;
    if (!_handle) make();

    const QString label = session.name();
    static_cast<HeaderHandle *>(_handle)->title = title;
    _dot->setAttention(attention, language);
    static_cast<ElidedLabel *>(_title)->set(title, kit::T::font(12, _focused ? 500 : 400),
                                            _focused ? &kit::T::text : &kit::T::textMuted);
    _environment->setVisible(environment != vault::Environment::none);
    _environmentGap->setVisible(environment != vault::Environment::none);
    if (environment != vault::Environment::none) {
        _environment->setText(l10n::environmentLabelIn(environment, l10n::AppLocalizations(language)));
        kit::followTokens(_environment, {{QPalette::WindowText, [environment] {
                                              return *kit::widgets::environmentColour(environment);
                                          }}});
    }
    _broadcast->setVisible(scope.on);
    if (scope.on) {
        const bool out = scope.leftOut.contains(_pane);
        static_cast<TextAction *>(_broadcast)
            ->set(t.t(out ? QStringLiteral("leftOut") : QStringLiteral("receiving")),
                  out ? &kit::T::textFaint : &kit::T::amber);
        _broadcast->setObjectName(QStringLiteral("broadcast-exclude-") + label);
    }
    if (_zoom) {
        _zoom->setVisible(many);
        static_cast<HeaderAction *>(_zoom)->set(
            _tab->zoomed ? icons::grid : icons::focus,
            t.t(_tab->zoomed ? QStringLiteral("showAllPanes") : QStringLiteral("focusPane")));
        _zoom->setObjectName(QStringLiteral("pane-focus-") + label);
    }
    _detach->setVisible(windows);
    static_cast<HeaderAction *>(_detach)->set(icons::window, t.t(QStringLiteral("moveToNewWindow")));
    _detach->setObjectName(QStringLiteral("pane-detach-") + label);
    static_cast<HeaderAction *>(_close)->set(icons::close, t.t(QStringLiteral("closePane")));
    _close->setObjectName(QStringLiteral("pane-close-") + label);
    update();
}

void PaneHeader::make()
{
    auto *handle = new HeaderHandle(_services, *_tab, *_pane);
    _handle = handle;
    auto *left = new QHBoxLayout(handle);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    _dot = new StatusDot(terminal::SessionAttention::none, QString());
    left->addWidget(_dot);
    _title = new ElidedLabel(QString(), kit::T::font(12, 400), &kit::T::textMuted);
    left->addWidget(_title, 1);
    _environmentGap = new QWidget;
    _environmentGap->setFixedWidth(6);
    left->addWidget(_environmentGap);
    _environment = plainLabel(QString(), kit::T::font(11, 500), &kit::T::textMuted);
    _environment->setObjectName(QStringLiteral("pane-environment"));
    left->addWidget(_environment);
    _row->addWidget(handle, 1);

    // The buttons read the pane's state when clicked, not when made.
    const app::Guarded<app::SessionTabs> tabs = _tabs;
    const PaneServices services = _services;
    app::TerminalTab *tab = _tab;
    app::TerminalPane *pane = _pane;
    _broadcast = new TextAction(QString(), &kit::T::amber, QString(), [tabs, services, tab, pane] {
        if (!tabs || !tab->holds(pane)) return;
        const bool out = tab->scope().leftOut.contains(pane);
        services.get<app::TabLayouts>().excludeFromBroadcast(tab, pane, !out);
    });
    _row->addWidget(_broadcast);
    // A small header (the focus column's) has no focus button.
    if (!_small) {
        _zoom = new HeaderAction(icons::focus, QString(), QString(), [tabs, tab, pane] {
            if (!tabs || !paneAlive(*tabs, tab, pane)) return;
            tab->focus = tab->paneIndex(pane);
            tab->zoomed = !tab->zoomed;
            touchLayout(*tab);
            tabs->refresh();
        });
        _row->addWidget(_zoom);
    }
    _detach = new HeaderAction(icons::window, QString(), QString(), [tabs, tab, pane] {
        if (!tabs || !paneAlive(*tabs, tab, pane)) return;
        if (auto *m = shell::WindowManager::of(*tabs)) m->detachPane(tab, pane);
    });
    _row->addWidget(_detach);
    QPointer<QWidget> self(this);
    _close = new HeaderAction(icons::close, QString(), QString(), [self, tabs, services, tab, pane] {
        if (!tabs || !paneAlive(*tabs, tab, pane)) return;
        // Unfilled, the tabs close it at once.
        if (auto *workgroups = paneWorkgroups().get()) workgroups->closePane(self, services, *tab, *pane);
        else tabs->closePane(tab, pane);
    });
    _row->addWidget(_close);
}

void PaneHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _focused ? kit::T::raised() : kit::T::paper());
}

// --- PaneCell ---

PaneCell::PaneCell(PaneServices services, app::TerminalTab &tab, app::TerminalPane &pane, bool headers, bool small,
                   QWidget *view, std::function<void()> dropped, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services), _tab(&tab), _pane(&pane), _view(view),
      _dropped(std::move(dropped))
{
    setObjectName(QStringLiteral("pane-cell-") + pane.session().name());
    setAcceptDrops(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (headers) {
        _header = new PaneHeader(services, tab, pane, small);
        column->addWidget(_header);
    }
    if (view) {
        column->addWidget(view, 1);
        view->show();
    }
    _preview = new DropPreview(this);
    _preview->hide();
}

void PaneCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _preview->setGeometry(rect());
}

// --- SplitView ---

SplitView::SplitView(app::SessionTabs &tabs, app::TerminalTab &tab, std::vector<int> path,
                     std::vector<QWidget *> children, std::function<void()> changed, QWidget *parent)
    : QWidget(parent), _tabs(tabs), _tab(&tab), _path(std::move(path)), _children(std::move(children)),
      _changed(std::move(changed))
{
    QStringList where;
    for (int index : _path) where << QString::number(index);
    setObjectName(QStringLiteral("split-") + where.join(QLatin1Char('.')));
    takeSizes();
    for (size_t i = 0; i < _children.size(); ++i) {
        if (i > 0) {
            auto *divider = new Divider(this, int(i), _vertical);
            divider->setParent(this);
            _dividers.push_back(divider);
        }
        _children[i]->setParent(this);
        _children[i]->show();
    }
    for (QWidget *divider : _dividers) divider->raise();
}

void SplitView::takeSizes()
{
    const app::PaneTree *branch = nodeAt(_tab->layout(), _path);
    _weights.clear();
    if (!branch || branch->isLeaf()) {
        _weights.assign(_children.size(), 1);
        return;
    }
    _vertical = branch->vertical();
    for (double size : branch->sizes()) _weights.push_back(flexWeight(size));
    _weights.resize(_children.size(), 1);
}

int SplitView::available() const
{
    const int extent = _vertical ? height() : width();
    return extent - int(_children.size() - 1) * dividerSize;
}

void SplitView::dragDivider(int index, double delta)
{
    const int space = available();
    if (space <= 0 || index < 1 || !_tabs || !tabAlive(*_tabs, _tab)) return;
    const app::PaneTree *branch = nodeAt(_tab->layout(), _path);
    if (!branch || branch->isLeaf()) return;
    const app::PaneTree moved = vault::split_tree::moveDivider(*branch, index - 1, delta / space);
    _tab->setLayout(replaceAt(_tab->layout(), _path, moved));
    takeSizes();
    place();
    if (_changed) _changed();
}

void SplitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SplitView::place()
{
    const int n = int(_children.size());
    if (n == 0) return;
    const int space = std::max(0, available());
    double total = 0;
    for (int w : _weights) total += w;
    double at = 0;
    int pos = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            QWidget *divider = _dividers[size_t(i - 1)];
            if (_vertical) divider->setGeometry(0, pos, width(), dividerSize);
            else divider->setGeometry(pos, 0, dividerSize, height());
            pos += dividerSize;
        }
        at += _weights[size_t(i)] / total * space;
        const int end = i == n - 1 ? space : int(std::round(at));
        const int start = pos - i * dividerSize;
        const int extent = std::max(0, end - start);
        if (_vertical) _children[size_t(i)]->setGeometry(0, pos, width(), extent);
        else _children[size_t(i)]->setGeometry(pos, 0, extent, height());
        pos += extent;
    }
}

// --- PaneGrid ---

PaneGrid::PaneGrid(PaneServices services, app::TerminalTab &tab, PaneViewBuilder builder, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services), _tab(&tab), _builder(std::move(builder))
{
    setObjectName(QStringLiteral("pane-grid"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&_tabs->tabsNotifier(), &app::Notifier::changed, this, &PaneGrid::rebuildSoon);
    rebuild();
}

bool PaneGrid::headers() const { return _tab->panes.size() >= 2 || inWorkgroup(*_tab); }

PaneCell *PaneGrid::cellOf(const app::TerminalPane *pane) const { return _cells.value(pane); }

QWidget *PaneGrid::viewOf(const app::TerminalPane *pane) const { return _views.value(pane); }

void PaneGrid::rebuildSoon()
{
    if (_pending) return;
    _pending = true;
    QTimer::singleShot(0, this, [this] {
        _pending = false;
        rebuild();
    });
}

QString PaneGrid::shape() const
{
    if (_tab->panes.empty()) return QStringLiteral("empty");
    std::function<QString(const app::PaneTree &)> of = [&of](const app::PaneTree &tree) -> QString {
        if (tree.isLeaf()) return QString::number(quintptr(tree.value()), 16);
        QStringList parts;
        for (size_t i = 0; i < tree.children().size(); ++i)
            parts << QString::number(flexWeight(tree.sizes()[i])) + QLatin1Char(':') + of(tree.children()[i]);
        return (tree.vertical() ? QStringLiteral("v(") : QStringLiteral("h(")) + parts.join(QLatin1Char(',')) +
            QLatin1Char(')');
    };
    QString keys;
    for (const auto &pane : _tab->panes) keys += QString::number(pane->viewKey) + QLatin1Char(',');
    const bool zoomed = _tab->zoomed && _tab->panes.size() >= 2;
    return QStringLiteral("%1|%2|%3|%4")
        .arg(zoomed ? QStringLiteral("zoom:%1").arg(quintptr(&_tab->pane()), 0, 16) : of(_tab->layout()))
        .arg(headers())
        .arg(keys)
        .arg(zoomed ? QString::number(_tab->focus) : QString());
}

QWidget *PaneGrid::paneView(app::TerminalPane &pane)
{
    QPointer<QWidget> &view = _views[&pane];
    if (view && _viewKeys.value(&pane) == pane.viewKey) return view;
    if (view) view->deleteLater();
    view = _builder ? _builder(pane) : nullptr;
    _viewKeys.insert(&pane, pane.viewKey);
    return view;
}

PaneCell *PaneGrid::cell(app::TerminalPane &pane, bool small)
{
    QPointer<PaneGrid> self(this);
    auto *made = new PaneCell(_services, *_tab, pane, headers(), small, paneView(pane), [self] {
        if (self) self->rebuildSoon();
    });
    _cells.insert(&pane, made);
    return made;
}

QWidget *PaneGrid::node(const app::PaneTree &tree, std::vector<int> path)
{
    if (tree.isLeaf()) return _tab->holds(tree.value()) ? cell(*tree.value(), false) : new QWidget;
    std::vector<QWidget *> children;
    for (size_t i = 0; i < tree.children().size(); ++i) {
        std::vector<int> at = path;
        at.push_back(int(i));
        children.push_back(node(tree.children()[i], std::move(at)));
    }
    app::TerminalTab *tab = _tab;
    return new SplitView(*_tabs, *_tab, std::move(path), std::move(children), [tab] { touchLayout(*tab); });
}

void PaneGrid::rebuild()
{
    if (!_tabs || !tabAlive(*_tabs, _tab)) return;
    // Headers follow the tabs without a rebuild of the grid.
    for (const auto &cell : std::as_const(_cells))
        if (cell && cell->header()) cell->header()->refresh();
    const QString now = shape();
    if (now == _shape && _root) return;
    _shape = now;

    // The pane views live on; the frame around them is made anew.
    QWidget *focused = QApplication::focusWidget();
    QPointer<QWidget> hadFocus;
    for (const auto &view : std::as_const(_views))
        if (view && focused && (view == focused || view->isAncestorOf(focused))) hadFocus = focused;
    for (const auto &view : std::as_const(_views))
        if (view) {
            view->hide();
            view->setParent(this);
        }
    if (_root) {
        _root->hide();
        _root->setParent(nullptr);
        _root->deleteLater();
    }
    _cells.clear();
    // Views of panes that left the tab go.
    for (auto it = _views.begin(); it != _views.end();) {
        if (_tab->holds(it.key())) {
            ++it;
            continue;
        }
        if (*it) (*it)->deleteLater();
        _viewKeys.remove(it.key());
        it = _views.erase(it);
    }
    if (_tab->panes.empty()) {
        _root = new QWidget;
    } else if (!_tab->zoomed || _tab->panes.size() < 2) {
        // A copy: each split reads the tab's layout again as it is made, and that read replaces
        // the tree the walk is in.
        const app::PaneTree tree = _tab->layout();
        _root = node(tree, {});
    } else {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("pane-focus-mode"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        app::TerminalPane &large = _tab->pane();
        h->addWidget(cell(large, false), 1);
        h->addWidget(hairline(true));
        auto *column = new QWidget;
        column->setObjectName(QStringLiteral("pane-focus-column"));
        column->setFixedWidth(focusColumnWidth);
        auto *v = new QVBoxLayout(column);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        bool first = true;
        for (const auto &pane : _tab->panes) {
            if (pane.get() == &large) continue;
            if (!first) v->addWidget(hairline(false));
            first = false;
            v->addWidget(cell(*pane, true), 1);
        }
        h->addWidget(column);
        _root = row;
    }
    layout()->addWidget(_root);
    _root->show();
    // The keyboard stays with the grid, on the tab's focused pane (a split's new pane), once the
    // new frame is up; hiding the views meanwhile handed it to whatever came next in the window.
    if (hadFocus) {
        QPointer<PaneGrid> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->_tabs || !tabAlive(*self->_tabs, self->_tab) || self->_tab->panes.empty()) return;
            if (terminal::TerminalView *view = terminalViewOf(&self->_tab->pane()); view && view->isVisible())
                view->setFocus(Qt::OtherFocusReason);
        });
    }
}

// --- keys and focus moves ---

void joinPaneCommands()
{
    static bool joined = false;
    if (joined) return;
    joined = true;
    using shell::CommandId;
    const auto hasTab = [](const shell::CommandState &s) { return s.tab != nullptr; };
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // The focused pane large, the others in a column beside it; again for all at one size.
    shell::addCommand({.id = CommandId::focusMode,
                       .chords = {QKeySequence(ctrlShift | Qt::Key_Return), QKeySequence(ctrlShift | Qt::Key_Enter)},
                       .places = shell::inPaneKeys,
                       .enabled = [](const shell::CommandState &s) { return s.tab && s.panes >= 2; },
                       .run =
                           [](shell::CommandScope &s) {
                               s.state.tab->zoomed = !s.state.tab->zoomed;
                               touchLayout(*s.state.tab);
                               s.tabs().refresh();
                           }});
    // The focus moves take their chords from a focused terminal too.
    for (const auto &[id, key, direction] : {std::tuple{CommandId::focusLeft, Qt::Key_Left, Direction::left},
                                             std::tuple{CommandId::focusRight, Qt::Key_Right, Direction::right},
                                             std::tuple{CommandId::focusUp, Qt::Key_Up, Direction::up},
                                             std::tuple{CommandId::focusDown, Qt::Key_Down, Direction::down}})
        shell::addCommand({.id = id,
                           .chords = {QKeySequence(ctrlAlt | key)},
                           .places = shell::inPaneKeys | shell::fromTerminal,
                           .enabled = hasTab,
                           .run = [direction = direction](shell::CommandScope &s) {
                               focusPaneToward(s.tabs(), *s.state.tab, direction);
                           }});
}

bool handlePaneKeys(shell::CommandServices services, app::TerminalTab &tab, const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress || tab.panes.empty()) return false;
    joinPaneCommands();
    const shell::CommandState state = shell::commandState(services, &tab);
    const std::optional<shell::CommandId> id = shell::commandForKey(event, shell::inPaneKeys, &state);
    return id && shell::runCommand(*id, services, terminalViewOf(&tab.pane()), &tab);
}

std::optional<int> paneToward(const QRect &c, const std::vector<std::optional<QRect>> &rects, int self,
                              Direction direction)
{
    // Edges as the exclusive right and bottom, so touching panes have a gap of 0.
    const double cl = c.left(), ct = c.top(), cr = c.left() + c.width(), cb = c.top() + c.height();
    const QPointF cc(cl + c.width() / 2.0, ct + c.height() / 2.0);
    std::optional<int> best;
    double bestScore = 0;
    for (int i = 0; i < int(rects.size()); ++i) {
        if (i == self || !rects[size_t(i)]) continue;
        const QRect &r = *rects[size_t(i)];
        const double rl = r.left(), rt = r.top(), rr = r.left() + r.width(), rb = r.top() + r.height();
        const QPointF rc(rl + r.width() / 2.0, rt + r.height() / 2.0);
        double gap = 0, offset = 0;
        switch (direction) {
        case Direction::up:
            gap = ct - rb;
            offset = std::abs(rc.x() - cc.x());
            break;
        case Direction::right:
            gap = rl - cr;
            offset = std::abs(rc.y() - cc.y());
            break;
        case Direction::down:
            gap = rt - cb;
            offset = std::abs(rc.x() - cc.x());
            break;
        case Direction::left:
            gap = cl - rr;
            offset = std::abs(rc.y() - cc.y());
            break;
        }
        if (gap < -4) continue;
        const double score = gap * 1000 + offset;
        if (!best || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

bool focusPaneToward(app::SessionTabs &tabs, app::TerminalTab &tab, Direction direction)
{
    if (tab.panes.empty()) return false;
    const auto rectOf = [](const app::TerminalPane *pane) -> std::optional<QRect> {
        terminal::TerminalView *view = terminalViewOf(pane);
        if (!view || !view->isVisible() || view->width() <= 0) return std::nullopt;
        return QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
    };
    const int self = std::clamp(tab.focus, 0, int(tab.panes.size()) - 1);
    const std::optional<QRect> from = rectOf(tab.panes[size_t(self)].get());
    if (!from) return false;
    std::vector<std::optional<QRect>> rects;
    for (const auto &pane : tab.panes) rects.push_back(rectOf(pane.get()));
    const std::optional<int> to = paneToward(*from, rects, self, direction);
    if (!to) return false;
    focusPane(tabs, tab, *tab.panes[size_t(*to)]);
    return true;
}

} // namespace workspace
