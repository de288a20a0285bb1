#include "app/workspace/PaneDrop.h"
#include "app/workspace/PaneIcons.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/TabTitle.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/DetachedWindowView.h"
#include "app/shell/WindowManager.h"
#include "app/workspace/PaneGrid.h"
#include "data/Labels.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>

#include <unistd.h>

namespace workspace {

const QString paneMime = QStringLiteral("application/x-quorvane-pane");
const QString tabMime = QStringLiteral("application/x-quorvane-tab");

namespace {

QByteArray addressOf(const void *object)
{
    // The process id keeps a drag from another instance from naming an address of ours.
    return QByteArray::number(qulonglong(getpid())) + ':' + QByteArray::number(quintptr(object), 16);
}

std::optional<quintptr> addressIn(const QMimeData *data, const QString &mime)
{
    if (!data || !data->hasFormat(mime)) return std::nullopt;
    const QList<QByteArray> parts = data->data(mime).split(':');
    if (parts.size() != 2 || parts[0] != QByteArray::number(qulonglong(getpid()))) return std::nullopt;
    bool ok = false;
    const quintptr address = parts[1].toULongLong(&ok, 16);
    if (!ok) return std::nullopt;
    return address;
}

QString shownTitle(const app::SessionTabs &tabs, const app::TerminalTab &tab)
{
    return app::shownTitle(tab, l10n::AppLocalizations(tabs.language()));
}

// The box of a drop zone: the tinted area and a chip with the zone's arrow and the label.
class ZoneBox final : public QWidget {
public:
    explicit ZoneBox(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    vault::DropZone zone = vault::DropZone::center;
    QString label;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(6, 6, -6, -6);
        QColor fill = kit::T::amber();
        fill.setAlphaF(0.14);
        QColor edge = kit::T::amber();
        edge.setAlphaF(0.85);
        p.setPen(QPen(edge, 1.5));
        p.setBrush(fill);
        p.drawRoundedRect(area, 10, 10);
        const QFont font = kit::T::font(12.5, 500);
        const QFontMetrics m(font);
        const int textWidth = std::min(m.horizontalAdvance(label), 260 - 20 - 14 - 7);
        const QSizeF chip(10 + 14 + 7 + textWidth + 10, std::max(m.height(), 14) + 12);
        const QRectF box(area.center().x() - chip.width() / 2, area.center().y() - chip.height() / 2, chip.width(),
                         chip.height());
        p.setPen(QPen(kit::T::lineStrong(), 1));
        p.setBrush(kit::T::raised());
        p.drawRoundedRect(box, 6, 6);
        char32_t icon = icons::swap;
        switch (zone) {
        case vault::DropZone::left:
            icon = icons::left;
            break;
        case vault::DropZone::right:
            icon = icons::right;
            break;
        case vault::DropZone::top:
            icon = icons::up;
            break;
        case vault::DropZone::bottom:
            icon = icons::down;
            break;
        case vault::DropZone::center:
            break;
        }
        kit::AnyIcon::paint(p, icon, QRectF(box.left() + 10, box.center().y() - 7, 14, 14), kit::T::amber());
        p.setFont(font);
        p.setPen(kit::T::text());
        p.drawText(QRectF(box.left() + 31, box.top(), textWidth, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   m.elidedText(label, Qt::ElideRight, textWidth));
    }
};

// The one tab drag in progress.
struct FollowState {
    int generation = 0;
    std::optional<std::vector<std::pair<QRectF, QString>>> frames;
};
FollowState &follow()
{
    static FollowState state;
    return state;
}

QCoro::Task<void> askFrames(QPointer<shell::WindowManager> manager, int generation)
{
    if (!manager) co_return;
    const auto frames = co_await manager->contentFrames();
    if (follow().generation != generation) co_return;
    std::vector<std::pair<QRectF, QString>> kept;
    for (const auto &[frame, view] : frames)
        if (frame.x && frame.y && frame.w && frame.h)
            kept.emplace_back(QRectF(*frame.x, *frame.y, *frame.w, *frame.h), view);
    follow().frames = std::move(kept);
}

// Runs a drag of `data` from `source`; the source shows at 45 % opacity meanwhile. While it runs,
// `moved` is called with the pointer in the source window's coordinates.
Qt::DropAction runDrag(QWidget *source, QMimeData *data, const QString &label, const std::function<void(QPoint)> &moved)
{
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    const qreal ratio = source->devicePixelRatioF();
    drag->setPixmap(dragCard(label, ratio));
    drag->setHotSpot(QPoint(-10, -6));
    auto *dim = new QGraphicsOpacityEffect(source);
    dim->setOpacity(0.45);
    source->setGraphicsEffect(dim);
    QPointer<QWidget> guard(source);
    QTimer ticker;
    if (moved) {
        QObject::connect(&ticker, &QTimer::timeout, source, [guard, moved] {
            if (guard) moved(guard->window()->mapFromGlobal(QCursor::pos()));
        });
        ticker.start(30);
    }
    const Qt::DropAction action = drag->exec(Qt::MoveAction);
    ticker.stop();
    if (guard) guard->setGraphicsEffect(nullptr);
    return action;
}

} // namespace

QMimeData *dragData(const app::TerminalPane *pane)
{
    auto *data = new QMimeData;
    data->setData(paneMime, addressOf(pane));
    return data;
}

QMimeData *dragData(const app::TerminalTab *tab)
{
    auto *data = new QMimeData;
    data->setData(tabMime, addressOf(tab));
    return data;
}

app::TerminalPane *draggedPane(const app::SessionTabs &tabs, const QMimeData *data)
{
    const std::optional<quintptr> address = addressIn(data, paneMime);
    if (!address) return nullptr;
    for (const auto &tab : tabs.allTabs())
        for (const auto &pane : tab->panes)
            if (quintptr(pane.get()) == *address) return pane.get();
    return nullptr;
}

app::TerminalTab *draggedTab(const app::SessionTabs &tabs, const QMimeData *data)
{
    const std::optional<quintptr> address = addressIn(data, tabMime);
    if (!address) return nullptr;
    for (const auto &tab : tabs.allTabs())
        if (quintptr(tab.get()) == *address) return tab.get();
    return nullptr;
}

vault::DropZone zoneAt(bool isTab, std::optional<QPointF> share)
{
    if (!share) return vault::DropZone::right;
    const double x = share->x(), y = share->y();
    if (!isTab && x > 0.3 && x < 0.7 && y > 0.3 && y < 0.7) return vault::DropZone::center;
    return vault::split_tree::edgeZone(x, y);
}

QString zoneName(vault::DropZone zone)
{
    switch (zone) {
    case vault::DropZone::left:
        return QStringLiteral("left");
    case vault::DropZone::right:
        return QStringLiteral("right");
    case vault::DropZone::top:
        return QStringLiteral("top");
    case vault::DropZone::bottom:
        return QStringLiteral("bottom");
    case vault::DropZone::center:
        break;
    }
    return QStringLiteral("center");
}

// --- DropPreview ---

DropPreview::DropPreview(QWidget *parent) : QWidget(parent), _box(new ZoneBox(this))
{
    setObjectName(QStringLiteral("drop-preview"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect DropPreview::boxFor(vault::DropZone zone, QSize size)
{
    const int w = size.width(), h = size.height();
    switch (zone) {
    case vault::DropZone::left:
        return {0, 0, w / 2, h};
    case vault::DropZone::right:
        return {w - w / 2, 0, w / 2, h};
    case vault::DropZone::top:
        return {0, 0, w, h / 2};
    case vault::DropZone::bottom:
        return {0, h - h / 2, w, h / 2};
    case vault::DropZone::center:
        break;
    }
    return {0, 0, w, h};
}

void DropPreview::show(vault::DropZone zone, const QString &label)
{
    auto *box = static_cast<ZoneBox *>(_box);
    const bool first = !_zone;
    _zone = zone;
    _label = label;
    box->zone = zone;
    box->label = label;
    box->setObjectName(QStringLiteral("drop-zone-") + zoneName(zone));
    const QRect target = boxFor(zone, size());
    if (first || kit::Motion::reduced()) {
        box->setGeometry(target);
    } else {
        auto *move = new QPropertyAnimation(box, "geometry", box);
        move->setDuration(int(kit::Motion::of(kit::Motion::standard).count()));
        move->setEasingCurve(QEasingCurve(kit::Motion::easing()));
        move->setEndValue(target);
        move->start(QAbstractAnimation::DeleteWhenStopped);
    }
    box->update();
    QWidget::show();
    raise();
}

void DropPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_zone) _box->setGeometry(boxFor(*_zone, size()));
}

void DropPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 51));
}

// --- the pane cell as a drop target ---

bool PaneCell::accepts(const app::TerminalPane *pane) const { return pane && pane != _pane && _tab->holds(pane); }

bool PaneCell::accepts(const app::TerminalTab *tab) const
{
    return tab && tab != _tab && !tab->panes.empty() &&
        int(tab->panes.size() + _tab->panes.size()) <= app::TabLayouts::maxPanes;
}

std::optional<QPointF> PaneCell::shareAt(QPoint global) const
{
    if (width() <= 0 || height() <= 0) return std::nullopt;
    const QPointF local = mapFromGlobal(QPointF(global));
    return QPointF(local.x() / width(), local.y() / height());
}

vault::DropZone PaneCell::zoneFor(bool isTab, QPoint global) const { return zoneAt(isTab, shareAt(global)); }

void PaneCell::showZone(std::optional<vault::DropZone> zone, const QString &label)
{
    if (!zone) {
        _zone.reset();
        _preview->hide();
        return;
    }
    if (_zone == zone && _preview->isVisible()) return;
    _zone = zone;
    _preview->setGeometry(rect());
    _preview->show(*zone, label);
}

void PaneCell::dragEnterEvent(QDragEnterEvent *event) { dragMoveEvent(event); }

void PaneCell::dragMoveEvent(QDragMoveEvent *event)
{
    if (!_tabs) return event->ignore();
    const QPoint global = mapToGlobal(event->position().toPoint());
    const QString language = _tabs->language();
    if (app::TerminalPane *pane = draggedPane(*_tabs, event->mimeData()); accepts(pane)) {
        showZone(zoneFor(false, global), l10n::sessionNameIn(l10n::AppLocalizations(language), pane->session().name()));
        return event->acceptProposedAction();
    }
    if (app::TerminalTab *tab = draggedTab(*_tabs, event->mimeData()); accepts(tab)) {
        showZone(zoneFor(true, global), shownTitle(*_tabs, *tab));
        return event->acceptProposedAction();
    }
    showZone(std::nullopt, {});
    event->ignore();
}

void PaneCell::dragLeaveEvent(QDragLeaveEvent *) { showZone(std::nullopt, {}); }

void PaneCell::dropEvent(QDropEvent *event)
{
    showZone(std::nullopt, {});
    if (!_tabs) return event->ignore();
    const QPoint global = mapToGlobal(event->position().toPoint());
    app::SessionTabs &c = *_tabs;
    if (app::TerminalPane *pane = draggedPane(c, event->mimeData()); accepts(pane)) {
        _tab->setLayout(vault::split_tree::moveLeaf(_tab->layout(), pane, _pane, zoneFor(false, global)));
        touchLayout(*_tab);
        event->acceptProposedAction();
        c.refresh();
    } else if (app::TerminalTab *tab = draggedTab(c, event->mimeData()); accepts(tab)) {
        if (!_services.get<app::TabLayouts>().mergeTab(tab, _tab, _pane, zoneFor(true, global))) return event->ignore();
        touchLayout(*_tab);
        event->acceptProposedAction();
    } else {
        return event->ignore();
    }
    if (_dropped) _dropped();
}

// --- drags ---

QPixmap dragCard(const QString &label, qreal ratio)
{
    const QFont font = kit::T::font(12.5, 500);
    const QFontMetrics m(font);
    const int textWidth = std::min(m.horizontalAdvance(label), 320);
    const QSize size(10 + 13 + 7 + textWidth + 10 + 8, std::max(m.height(), 13) + 12 + 8);
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(4, 2, size.width() - 8, size.height() - 8);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::T::shadowOf(0.18));
    p.drawRoundedRect(card.translated(0, 2), 6, 6);
    p.setPen(QPen(kit::T::line(), 1));
    p.setBrush(kit::T::raised());
    p.drawRoundedRect(card, 6, 6);
    kit::AnyIcon::paint(p, icons::terminal, QRectF(card.left() + 10, card.center().y() - 6.5, 13, 13), kit::T::amber());
    p.setFont(font);
    p.setPen(kit::T::text());
    p.drawText(QRectF(card.left() + 30, card.top(), textWidth, card.height()), Qt::AlignVCenter | Qt::AlignLeft,
               m.elidedText(label, Qt::ElideRight, textWidth));
    return pixmap;
}

vault::SavedFrame dropFrameAt(QWidget *view, QPoint p)
{
    const QPoint origin = view->window()->mapToGlobal(QPoint(0, 0));
    vault::SavedFrame frame;
    frame.x = origin.x() + p.x();
    frame.y = origin.y() + p.y();
    frame.w = 900;
    frame.h = 560;
    return frame;
}

namespace {

kit::ExtensionPoint<DropFrames> dropFramesPoint("workspace::dropFrames");

QCoro::Task<void> dropAtAskedFrame(QPointer<QWidget> view, QPoint p, DragOutside outside)
{
    DropFrames *frames = dropFrames().get();
    if (!frames) co_return;
    QWidget *shown = view.data();
    const std::optional<vault::SavedFrame> frame = co_await frames->frameAt(shown, p);
    if (frame && view && outside.dropOutside) outside.dropOutside(*frame);
}

} // namespace

kit::ExtensionPoint<DropFrames> &dropFrames() { return dropFramesPoint; }

void dragEnded(QWidget *view, QPoint p, const DragOutside &outside)
{
    if (!view) return;
    const QWidget *window = view->window();
    const bool inside = p.x() >= 0 && p.y() >= 0 && p.x() <= window->width() && p.y() <= window->height();
    if (inside && !(outside.outsideTest && outside.outsideTest(p))) {
        if (outside.dropInside) outside.dropInside(p);
        return;
    }
    if (!outside.dropOutside) return;
    if (dropFrames().filled()) {
        dropAtAskedFrame(view, p, outside);
        return;
    }
    outside.dropOutside(dropFrameAt(view, p));
}

void startPaneDrag(app::SessionTabs &tabs, app::TerminalTab &tab, app::TerminalPane &pane, const QString &label,
                   QWidget *source)
{
    const app::Guarded<app::SessionTabs> c(tabs);
    QPointer<QWidget> view(source);
    if (runDrag(source, dragData(&pane), label, {}) != Qt::IgnoreAction || !view || !c) return;
    DragOutside outside;
    if (shell::WindowManager::of(*c)) {
        app::TerminalTab *t = &tab;
        app::TerminalPane *moving = &pane;
        outside.dropOutside = [c, t, moving](vault::SavedFrame frame) {
            if (!c) return;
            if (auto *m = shell::WindowManager::of(*c); m && t->holds(moving)) m->dropPane(t, moving, frame);
        };
    }
    dragEnded(view, view->window()->mapFromGlobal(QCursor::pos()), outside);
}

void startTabDrag(app::SessionTabs &tabs, app::TerminalTab &tab, const QString &label, QWidget *source,
                  const QString &viewId, const DragOutside &outside)
{
    const app::Guarded<app::SessionTabs> c(tabs);
    QPointer<QWidget> view(source);
    TabSlotFollow::start(&tabs);
    app::TerminalTab *t = &tab;
    const Qt::DropAction action = runDrag(source, dragData(&tab), label, [c, viewId, t](QPoint p) {
        if (c) TabSlotFollow::update(c.get(), viewId, t, p);
    });
    TabSlotFollow::end();
    if (action != Qt::IgnoreAction || !view || !c) return;
    dragEnded(view, view->window()->mapFromGlobal(QCursor::pos()), outside);
}

std::vector<std::shared_ptr<app::TerminalTab>> tabsBeside(app::SessionTabs &tabs, const app::TerminalTab *tab)
{
    if (auto *m = shell::WindowManager::of(tabs))
        if (shell::DetachedWindow *window = m->windowOf(tab)) return window->tabs();
    return tabs.tabs();
}

// --- following a tab across windows ---

void TabSlotFollow::start(app::SessionTabs *tabs)
{
    FollowState &state = follow();
    ++state.generation;
    state.frames.reset();
    if (!tabs) return;
    if (auto *m = shell::WindowManager::of(*tabs)) askFrames(m, state.generation);
}

void TabSlotFollow::setFrames(std::optional<std::vector<std::pair<QRectF, QString>>> frames)
{
    follow().frames = std::move(frames);
}

int TabSlotFollow::generation() { return follow().generation; }

void TabSlotFollow::update(app::SessionTabs *tabs, const QString &viewId, const app::TerminalTab *tab, QPointF p)
{
    using Hint = std::optional<std::pair<int, QString>>;
    const auto &finders = shell::WindowManager::tabBarSlots();
    Hint hint;
    if (auto own = finders.constFind(viewId); own != finders.constEnd() && *own) {
        if (const std::optional<int> slot = (*own)(p)) hint = std::make_pair(*slot, viewId);
    }
    if (!hint && follow().frames) {
        const auto &frames = *follow().frames;
        const auto mine = std::find_if(frames.begin(), frames.end(), [&](const auto &f) { return f.second == viewId; });
        if (mine != frames.end()) {
            const QPointF q(mine->first.x() + p.x(), mine->first.y() + p.y());
            for (const auto &[frame, view] : frames) {
                if (!(frame.x() <= q.x() && q.x() <= frame.x() + frame.width() && frame.y() <= q.y() &&
                      q.y() <= frame.y() + frame.height()))
                    continue;
                if (view != viewId)
                    if (auto other = finders.constFind(view); other != finders.constEnd() && *other)
                        if (const std::optional<int> slot = (*other)(q - frame.topLeft()))
                            hint = std::make_pair(*slot, view);
                break;
            }
        }
    }
    // A tab over its own place would not move.
    if (hint && hint->second == viewId && tab && tabs) {
        const auto beside = tabsBeside(*tabs, tab);
        int index = -1;
        for (size_t i = 0; i < beside.size(); ++i)
            if (beside[i].get() == tab) index = int(i);
        if (index >= 0 && (hint->first == index || hint->first == index + 1)) hint.reset();
    }
    shell::TabSlotHint &current = shell::WindowManager::tabSlotHint();
    if (current.value() != hint) current.set(hint);
}

void TabSlotFollow::end()
{
    FollowState &state = follow();
    ++state.generation;
    state.frames.reset();
    shell::WindowManager::tabSlotHint().set(std::nullopt);
}

// --- TabDropSlot ---

TabDropSlot::TabDropSlot(app::SessionTabs &tabs, app::TerminalTab &tab, std::function<void()> hover, QWidget *child,
                         std::function<void(app::TerminalTab *, QPoint)> drop, QWidget *parent)
    : QWidget(parent), _tabs(tabs), _tab(&tab), _hover(std::move(hover)), _drop(std::move(drop))
{
    setAcceptDrops(true);
    if (child) {
        child->setParent(this);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
    }
}

std::function<qint64()> &TabDropSlot::clock()
{
    static std::function<qint64()> now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return now;
}

bool TabDropSlot::accepts(const app::TerminalTab *dragged) const
{
    if (!_tabs || !dragged || dragged == _tab) return false;
    for (const auto &tab : tabsBeside(*_tabs, _tab))
        if (tab.get() == dragged) return true;
    return false;
}

bool TabDropSlot::moved()
{
    const qint64 now = clock()();
    if (!_since) _since = now;
    if (_fired || now - *_since <= hoverMs) return false;
    _fired = true;
    if (_hover) _hover();
    return true;
}

void TabDropSlot::left()
{
    _since.reset();
    _fired = false;
}

void TabDropSlot::dragEnterEvent(QDragEnterEvent *event) { dragMoveEvent(event); }

void TabDropSlot::dragMoveEvent(QDragMoveEvent *event)
{
    if (!_tabs || !accepts(draggedTab(*_tabs, event->mimeData()))) return event->ignore();
    event->acceptProposedAction();
    moved();
}

void TabDropSlot::dragLeaveEvent(QDragLeaveEvent *) { left(); }

void TabDropSlot::dropEvent(QDropEvent *event)
{
    left();
    app::TerminalTab *dragged = _tabs ? draggedTab(*_tabs, event->mimeData()) : nullptr;
    if (!accepts(dragged)) return event->ignore();
    event->acceptProposedAction();
    if (_drop) _drop(dragged, event->position().toPoint());
}

// --- TabSlotMark ---

TabSlotMark::TabSlotMark(QString viewId, std::function<std::vector<QRect>()> tabRects, QWidget *parent)
    : QWidget(parent), _viewId(std::move(viewId)), _tabRects(std::move(tabRects))
{
    setObjectName(QStringLiteral("tab-slot-mark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&shell::WindowManager::tabSlotHint(), &shell::TabSlotHint::changed, this, qOverload<>(&QWidget::update));
}

std::optional<QRect> TabSlotMark::markRect() const
{
    const auto &hint = shell::WindowManager::tabSlotHint().value();
    if (!hint || hint->second != _viewId || !_tabRects) return std::nullopt;
    const std::vector<QRect> rects = _tabRects();
    if (rects.empty()) return std::nullopt;
    const int count = int(rects.size());
    const bool past = hint->first >= count;
    const QRect &tab = rects[size_t(past ? count - 1 : std::clamp(hint->first, 0, count - 1))];
    const int x = (past ? tab.left() + tab.width() : tab.left()) - 2;
    const int h = std::min(tab.height(), 28);
    return QRect(x - 1, tab.center().y() - h / 2, 2, h);
}

void TabSlotMark::paintEvent(QPaintEvent *)
{
    const std::optional<QRect> mark = markRect();
    if (!mark) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::T::amber());
    p.drawRoundedRect(QRectF(*mark), 1, 1);
}

} // namespace workspace
