#include "mobile/terminal/TerminalPanel.h"

#include "app/connections/service/HistoryTexts.h"
#include "app/kit/Motion.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/views/SidePages.h"
#include "data/vault/Host.h"
#include "mobile/files/browse/FilesPage.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/NoticePage.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/PanelAppearance.h"
#include "mobile/terminal/PanelPages.h"
#include "mobile/terminal/PanelRoute.h"
#include "mobile/terminal/PanelSavedPage.h"
#include "mobile/terminal/TerminalPageTexts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace mobile::term {

namespace {

constexpr int kHeaderHeight = 52;
constexpr int kSideBox = 76;
constexpr int kEdgeWidth = 20;
constexpr int kDragSlop = 8;

// One segment of the page row: the page's icon only, its label for assistive technology.
class PanelSegment final : public QAbstractButton {
public:
    PanelSegment(const workspace::SidePageEntry &entry, bool selected, QWidget *parent = nullptr)
        : QAbstractButton(parent), _icon(entry.icon)
    {
        setObjectName(QStringLiteral("panel-page-") + QString::number(entry.number));
        setAccessibleName(entry.label);
        setCheckable(true);
        setChecked(selected);
        setFocusPolicy(Qt::NoFocus);
        setMinimumSize(44, 32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Ws::cell.resolve(this));
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 7, 7);
        }
        const QColor colour = isChecked() ? Ws::accent.resolve(this) : Ws::secondary.resolve(this);
        const QRectF box(width() / 2.0 - 10.5, height() / 2.0 - 10.5, 21, 21);
        phoneicon::paint(p, _icon, box, colour);
    }

private:
    kit::AnyIcon::Source _icon;
};

// The header's text button ("Done"): accent text, right-aligned, at least 44 by 44.
class PanelTextButton final : public QAbstractButton {
public:
    PanelTextButton(const QString &text, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setText(text);
        setMinimumSize(44, 44);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = Ws::body.font(600);
        p.setFont(f);
        p.setPen(isDown() ? Ws::secondary.resolve(this) : Ws::accent.resolve(this));
        p.drawText(rect().adjusted(0, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter, text());
    }
};

// The left edge strip that moves the panel even over a page's controls.
class PanelEdge final : public QWidget {
public:
    PanelEdge(std::function<bool(QEvent::Type, QPoint, ulong)> pointer, QWidget *parent)
        : QWidget(parent), _pointer(std::move(pointer))
    {
        setObjectName(QStringLiteral("panel-edge"));
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        e->setAccepted(_pointer(e->type(), e->globalPosition().toPoint(), e->timestamp()));
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        e->setAccepted(_pointer(e->type(), e->globalPosition().toPoint(), e->timestamp()));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->setAccepted(_pointer(e->type(), e->globalPosition().toPoint(), e->timestamp()));
    }

private:
    std::function<bool(QEvent::Type, QPoint, ulong)> _pointer;
};

TextBlock *panelLine(const QString &key, const TextStyle &style, int weight, const RoleColor &colour)
{
    auto *line = new TextBlock(QString(), style, colour, 1, weight, Qt::AlignHCenter);
    line->setObjectName(key);
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return line;
}

// The hairline under the segments, in the separator colour of the brightness in force.
class Hairline final : public QWidget {
public:
    Hairline() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor colour = Ws::separator.resolve(this);
        p.fillRect(QRectF(0, 0, width(), 1), colour);
    }
};

} // namespace

TerminalPanel::TerminalPanel(PanelServices services, app::TerminalTab &tab, TerminalPanelRoute &route,
                             std::function<void(const QString &)> paste, std::function<void(const QString &)> run,
                             QWidget *parent)
    : QWidget(parent), _services(services), _tab(&tab), _route(&route), _paste(std::move(paste)), _run(std::move(run))
{
    setObjectName(QStringLiteral("panel"));
    const QString language = _services.get<app::SessionTabs>().language();
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);

    auto *header = new QWidget;
    header->setFixedHeight(kHeaderHeight);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(kSideBox);
    auto *middle = new QVBoxLayout;
    middle->setSpacing(0);
    middle->addStretch(1);
    _title = panelLine(QStringLiteral("panel-title"), Ws::body, 600, Ws::label);
    _server = panelLine(QStringLiteral("panel-server"), Ws::body.sized(12), 0, Ws::secondary);
    middle->addWidget(_title);
    middle->addWidget(_server);
    middle->addStretch(1);
    row->addLayout(middle, 1);
    auto *done = new PanelTextButton(PageTexts(language).t("done"));
    done->setObjectName(QStringLiteral("panel-done"));
    done->setFixedWidth(kSideBox);
    connect(done, &QAbstractButton::clicked, this, [this] { close(); });
    row->addWidget(done);
    _column->addWidget(header);

    _segments = new QWidget;
    _segments->setObjectName(QStringLiteral("panel-pages"));
    auto *segmentRow = new QHBoxLayout(_segments);
    segmentRow->setContentsMargins(16, 4, 16, 8);
    segmentRow->setSpacing(2);
    _column->addWidget(_segments);

    _column->addWidget(new Hairline);

    _edge = new PanelEdge(
        [this](QEvent::Type type, QPoint at, ulong time) {
            if (type == QEvent::MouseButtonPress) return pointerPress(at, time);
            if (type == QEvent::MouseMove) return pointerMove(at, time);
            return pointerRelease(at, time);
        },
        this);

    app::SessionTabs &tabs = _services;
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, [this] { refresh(); });
    refresh();
}

bool TerminalPanel::tabAlive() const
{
    for (const auto &tab : _services.get<app::SessionTabs>().tabs())
        if (tab.get() == _tab) return true;
    return false;
}

bool TerminalPanel::ssh() const { return tabAlive() && workspace::isSshPane(_tab->pane()); }

void TerminalPanel::refresh()
{
    if (!tabAlive()) {
        close();
        return;
    }
    const QString language = _services.get<app::SessionTabs>().language();
    const bool onSsh = ssh();
    const int page = workspace::effectiveSidePage(_tab->sidePage, onSsh);
    const auto entries = workspace::sidePages(language, onSsh);

    QString title;
    for (const auto &entry : entries)
        if (entry.number == page) {
            title = entry.label;
            break;
        }
    const vault::Host *host = _tab->pane().host().get();
    const QString server = host ? host->title(language) : connhistory::HistoryTexts(language).t("localTerminal");
    _title->setText(title);
    _server->setText(server);

    QString made = language + QLatin1Char('|') + QString::number(page);
    for (const auto &entry : entries) made += QLatin1Char(',') + QString::number(entry.number);
    if (made != _segmentsShown) {
        _segmentsShown = made;
        auto *segmentRow = static_cast<QHBoxLayout *>(_segments->layout());
        while (QLayoutItem *item = segmentRow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto &entry : entries) {
            auto *segment = new PanelSegment(entry, entry.number == page);
            const int index = entry.number;
            connect(segment, &QAbstractButton::clicked, this, [this, index, segment] {
                segment->setChecked(index == _shown);
                if (index != _shown) choose(index);
            });
            segmentRow->addWidget(segment);
        }
    }

    // A page of one pane or host is made afresh when the focus moves on.
    const void *key = &_tab->pane();
    if (page == workspace::containersPage || page == workspace::serverStatsPage) key = host;
    if (page == _shown && key == _pageKey && _pageView) return;
    _shown = page;
    _pageKey = key;
    if (_pageView) {
        // The files page goes now (its folder is kept before the next page reads it).
        if (auto *files = qobject_cast<files::TerminalFilesPage *>(_pageView.data())) files->leave();
        _column->removeWidget(_pageView);
        _pageView->hide();
        _pageView->deleteLater();
    }
    _pageView = makePage(page);
    _column->addWidget(_pageView, 1);
    _pageView->show();
    _edge->raise();
}

QWidget *TerminalPanel::makePage(int index)
{
    app::TerminalPane &pane = _tab->pane();
    std::shared_ptr<app::TerminalPane> shared;
    for (const auto &p : _tab->panes)
        if (p.get() == &pane) shared = p;
    switch (index) {
    case workspace::historyPage:
        if (shared) return new PanelHistoryPage(_services, shared, *this);
        break;
    case workspace::appearancePage:
        return new PanelAppearancePage(_services);
    case workspace::savedCommandsPage:
        if (shared) return new PanelSavedPage(_services.get<app::OpenVault>(), shared, *this, _paste, _run);
        break;
    default:
        break;
    }
    // The server pages: the focused pane's host, through the phone's own pages.
    QPointer<TerminalPanel> self(this);
    const auto closePanel = [self] {
        if (self) self->close();
    };
    if (index == workspace::filesPage && pane.host()) return panelFilesPage(_services, *_tab, closePanel);
    if (index == workspace::containersPage && pane.host())
        return panelContainersPage(_services, pane.host(), closePanel);
    if (index == workspace::serverStatsPage && pane.host()) return panelServerPage(_services, pane.host());
    // A page the focused pane cannot have (its host is gone) shows nothing.
    return new QWidget;
}

void TerminalPanel::choose(int index)
{
    Haptic::select();
    if (!tabAlive()) return;
    _tab->sidePage = index;
    refresh();
}

void TerminalPanel::close()
{
    if (_route && _route->isCurrent()) _route->pop();
}

void TerminalPanel::dragBegin()
{
    _dragging = true;
    if (_route) _route->dragStart();
}

void TerminalPanel::dragMove(double dx)
{
    if (!_dragging || !_route) return;
    const double screen = std::max(1, _route->width());
    _route->dragUpdate(dx / screen);
}

void TerminalPanel::dragFinish(double velocityX)
{
    if (!_dragging) return;
    _dragging = false;
    if (!_route) return;
    const double screen = std::max(1, _route->width());
    _route->dragEnd(velocityX / screen);
}

void TerminalPanel::dragCancel()
{
    if (!_dragging) return;
    _dragging = false;
    if (_route) _route->dragEnd(0);
}

bool TerminalPanel::pointerPress(QPoint global, ulong time)
{
    _tracking = true;
    _pressAt = _lastAt = global;
    _lastTime = time;
    _velocity = 0;
    return true;
}

bool TerminalPanel::pointerMove(QPoint global, ulong time)
{
    if (!_tracking) return false;
    if (!_dragging) {
        const QPoint moved = global - _pressAt;
        if (std::abs(moved.x()) < kDragSlop || std::abs(moved.x()) < std::abs(moved.y())) return true;
        dragBegin();
        _lastAt = _pressAt;
    }
    const int dx = global.x() - _lastAt.x();
    if (time > _lastTime) _velocity = dx * 1000.0 / double(time - _lastTime);
    _lastAt = global;
    _lastTime = time;
    dragMove(dx);
    return true;
}

bool TerminalPanel::pointerRelease(QPoint global, ulong time)
{
    if (!_tracking) return false;
    _tracking = false;
    if (_dragging) {
        if (global != _lastAt) pointerMove(global, time);
        dragFinish(_velocity);
    }
    return true;
}

void TerminalPanel::mousePressEvent(QMouseEvent *e)
{
    e->setAccepted(pointerPress(e->globalPosition().toPoint(), e->timestamp()));
}

void TerminalPanel::mouseMoveEvent(QMouseEvent *e)
{
    e->setAccepted(pointerMove(e->globalPosition().toPoint(), e->timestamp()));
}

void TerminalPanel::mouseReleaseEvent(QMouseEvent *e)
{
    e->setAccepted(pointerRelease(e->globalPosition().toPoint(), e->timestamp()));
}

void TerminalPanel::resizeEvent(QResizeEvent *)
{
    _edge->setGeometry(0, 0, kEdgeWidth, height());
    _edge->raise();
}

TerminalPanelRoute *openTerminalPanel(QWidget *context, PanelServices services, app::TerminalTab &tab,
                                      std::function<void(const QString &)> paste,
                                      std::function<void(const QString &)> run, std::optional<int> page)
{
    if (terminalPanelOpen() || !context || !context->window()) return nullptr;
    if (page) tab.sidePage = *page;
    app::TerminalTab *t = &tab;
    return new TerminalPanelRoute(
        context->window(),
        [services, t, paste = std::move(paste), run = std::move(run)](TerminalPanelRoute &route) -> QWidget * {
            return new TerminalPanel(services, *t, route, paste, run);
        },
        kit::Motion::reduced(), [services, t] { keepPanelFolder(services.get<app::SessionTabs>(), t); });
}

bool terminalPanelOpen()
{
    TerminalPanelRoute *route = TerminalPanelRoute::current();
    return route && !route->closing();
}

} // namespace mobile::term
