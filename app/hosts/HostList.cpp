#include "app/hosts/HostList.h"

#include "app/hosts/views/UnencryptedBadge.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/Arrivals.h"
#include "app/kit/DeskTiles.h"
#include "app/kit/IconFont.h"
#include "app/kit/QvGlyph.h"
#include "app/kit/T.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace hosts {

using kit::T;

namespace {

constexpr int headerHeight = 30;
constexpr int rowH = 36;
constexpr int sectionH = 34;
constexpr int noMatchH = 48;
constexpr double leadX = 3;
constexpr double slot = 22;
constexpr double gap = 12;

// The columns: threshold width and flex; Name and the edit cell always show.
struct ColumnSpec {
    int minWidth;
    int flex;
};
constexpr ColumnSpec specs[7] = {{0, 4}, {640, 2}, {420, 3}, {760, 2}, {900, 2}, {1020, 3}, {0, 1}};
// Display order: Name, Environment, Address, User, Security, Last connected, Edit.

const std::optional<vault::ItemSort> headerSort[6] = {
    vault::ItemSort::nameAsc,      vault::ItemSort::environment, vault::ItemSort::address, std::nullopt, std::nullopt,
    vault::ItemSort::lastConnected};

void paintText(QPainter &p, const QRectF &box, const QString &text, const QFont &font, const QColor &colour,
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    p.setFont(font);
    p.setPen(colour);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    p.drawText(box, int(align), shown);
}

} // namespace

std::vector<QRectF> badgeBoxes(const RowCells &cells, double x, double y, double height, double right)
{
    std::vector<QRectF> boxes;
    const QFontMetricsF badge(T::font(10.5, 600));
    for (const QString &text : cells.badges) {
        const bool lock = cells.unencrypted && boxes.empty();
        const double w = lock ? UnencryptedBadge::widthFor(text) : badge.horizontalAdvance(text) + 12;
        const double h = lock ? 16 : 18;
        boxes.emplace_back(x, y + (height - h) / 2, w, h);
        x += w + 6;
    }
    if (cells.groupTag) {
        const QSize tag = kit::DeskGroupTag::sizeFor(*cells.groupTag, kit::DeskGroupTag::defaultMaxWidth);
        const double width = std::min<double>(tag.width(), right - x);
        constexpr double leastWidth = 44;
        if (width >= std::min<double>(leastWidth, tag.width())) {
            boxes.emplace_back(x, y + (height - tag.height()) / 2, width, tag.height());
            x += width + 6;
        }
    }
    if (cells.vaultChip)
        boxes.emplace_back(x, y + (height - 18) / 2, badge.horizontalAdvance(*cells.vaultChip) + 12, 18);
    return boxes;
}

QString rowKey(const ListRow &row)
{
    if (row.kind == ListRow::hostRow && row.host) return QStringLiteral("server-") + row.host->id;
    if (row.kind == ListRow::groupRow && row.group) return QStringLiteral("group-row-") + row.group->id;
    return row.key;
}

HostList::HostList(Actions actions, QWidget *parent)
    : QAbstractScrollArea(parent), _actions(std::move(actions)), _arrivals(new kit::Arrivals(false, this))
{
    setObjectName(QStringLiteral("hosts-list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(_arrivals, &kit::Arrivals::advanced, viewport(), qOverload<>(&QWidget::update));
}

QString HostList::arrivalKey(const ListRow &row)
{
    if (row.kind == ListRow::groupRow && row.group) return QLatin1Char('g') + row.group->id;
    if (row.kind == ListRow::hostRow && row.host) return QLatin1Char('h') + row.host->id;
    return QString();
}

std::vector<int> HostList::columnsAt(int width)
{
    std::vector<int> shown;
    for (int i = 0; i < 7; ++i)
        if (width >= specs[i].minWidth) shown.push_back(i);
    return shown;
}

void HostList::setRows(std::vector<ListRow> rows, ListState state)
{
    // The row under the pointer, the one pressed and the one a drag is over are kept by their keys:
    // a change to another row leaves them on their own rows wherever those now stand.
    const auto keyAt = [this](int index) {
        return index >= 0 && index < int(_rows.size()) ? rowKey(_rows[size_t(index)]) : QString();
    };
    const QString hover = keyAt(_hover), press = keyAt(_pressRow), drop = keyAt(_dropRow);
    _rows = std::move(rows);
    _state = std::move(state);
    const auto indexOf = [this](const QString &key) {
        if (key.isEmpty()) return -1;
        for (size_t i = 0; i < _rows.size(); ++i)
            if (rowKey(_rows[i]) == key) return int(i);
        return -1;
    };
    _hover = indexOf(hover);
    _pressRow = indexOf(press);
    _dropRow = indexOf(drop);
    // Groups and hosts that were not listed at the last build arrive.
    QStringList arrivalKeys;
    for (const ListRow &row : _rows)
        if (const QString key = arrivalKey(row); !key.isEmpty()) arrivalKeys << key;
    _arrivals->update(arrivalKeys);
    relayout();
    viewport()->update();
}

int HostList::rowHeight(const ListRow &row) const
{
    switch (row.kind) {
    case ListRow::sectionRow:
        return sectionH;
    case ListRow::noMatchRow:
        return noMatchH;
    default:
        return rowH;
    }
}

void HostList::relayout()
{
    _tops.resize(_rows.size() + 1);
    int y = headerHeight;
    for (size_t i = 0; i < _rows.size(); ++i) {
        _tops[i] = y;
        y += rowHeight(_rows[i]);
    }
    _tops[_rows.size()] = y;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowH);
    verticalScrollBar()->setRange(0, std::max(0, y - viewport()->height()));
}

int HostList::top(int row) const { return _tops[size_t(row)]; }
int HostList::contentHeight() const { return _tops.empty() ? headerHeight : _tops.back(); }

int HostList::rowAt(int y) const
{
    if (y < headerHeight || _rows.empty() || y >= contentHeight()) return -1;
    const auto it = std::upper_bound(_tops.begin(), _tops.end() - 1, y);
    return int(it - _tops.begin()) - 1;
}

std::vector<HostList::Column> HostList::columns() const
{
    const auto shown = columnsAt(viewport()->width());
    int flex = 0;
    for (int i : shown) flex += specs[i].flex;
    const double start = leadX + slot + 6;
    const double free = std::max(0.0, viewport()->width() - start - gap * double(shown.size()));
    std::vector<Column> out;
    double x = start;
    for (int i : shown) {
        const double w = free * specs[i].flex / std::max(1, flex);
        out.push_back(Column{i, x, w});
        x += w + gap;
    }
    return out;
}

QRectF HostList::pickBox(int row) const
{
    const double y = top(row) - verticalScrollBar()->value();
    return QRectF(leadX + 2, y + (rowH - slot) / 2, slot, slot);
}

QRectF HostList::pencil(int row) const
{
    const auto cols = columns();
    const Column &edit = cols.back();
    const double y = top(row) - verticalScrollBar()->value();
    return QRectF(edit.x + edit.width - 26, y + 6, 24, 24);
}

QRectF HostList::iconBox(int row) const
{
    const double y = top(row) - verticalScrollBar()->value();
    return QRectF(columns().front().x, y + 7, 22, 22);
}

QRectF HostList::securityText(int row) const
{
    const ListRow &r = _rows[size_t(row)];
    if (r.kind != ListRow::hostRow || !_actions.cells) return {};
    for (const Column &c : columns())
        if (c.index == 4) {
            const double y = top(row) - verticalScrollBar()->value();
            const double w = QFontMetricsF(T::font(12, 500)).horizontalAdvance(_actions.cells(r).security);
            return QRectF(c.x, y, std::min(c.width, w + 1), rowH);
        }
    return {};
}

QRect HostList::rectOf(const QString &key) const
{
    if (key.startsWith(QLatin1String("header-"))) {
        for (const Column &c : columns())
            if (c.index < 6 && headerSort[c.index] &&
                (key == QLatin1String("header-") + vault::ListChoices::nameOf(*headerSort[c.index]) ||
                 (c.index == 0 && key == QLatin1String("header-nameDesc"))))
                return QRectF(c.x, 0, c.width, headerHeight).toRect();
        return {};
    }
    if (key == QLatin1String("list-empty-area")) {
        const int y = contentHeight() - verticalScrollBar()->value();
        return y < viewport()->height() ? QRect(0, y, viewport()->width(), viewport()->height() - y) : QRect();
    }
    QString rowKey = key;
    int part = 0;
    if (key.startsWith(QLatin1String("pick-"))) {
        rowKey = key.mid(5);
        part = 1;
    } else if (key.startsWith(QLatin1String("edit-"))) {
        rowKey = key.mid(5);
        part = 2;
    } else if (key.startsWith(QLatin1String("security-"))) {
        rowKey = key.mid(9);
        part = 3;
    } else if (key.startsWith(QLatin1String("icon-"))) {
        rowKey = key.mid(5);
        part = 4;
    }
    for (size_t i = 0; i < _rows.size(); ++i) {
        if (hosts::rowKey(_rows[i]) != rowKey) continue;
        if (part == 1) return pickBox(int(i)).toRect();
        if (part == 2) return pencil(int(i)).toRect();
        if (part == 3) return securityText(int(i)).toRect();
        if (part == 4) return iconBox(int(i)).toRect();
        return QRect(0, top(int(i)) - verticalScrollBar()->value(), viewport()->width(), rowHeight(_rows[i]));
    }
    return {};
}

void HostList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void HostList::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(viewport()->rect(), T::paper());
    const auto cols = columns();
    const int scroll = verticalScrollBar()->value();
    const int from = std::max(0, rowAt(std::max(headerHeight, scroll + headerHeight)));
    for (int i = from; i < int(_rows.size()); ++i) {
        const int y = top(i) - scroll;
        if (y > viewport()->height()) break;
        const QRectF box(0, y, viewport()->width(), rowHeight(_rows[size_t(i)]));
        const std::optional<kit::Arrivals::Step> arriving = _arrivals->step(arrivalKey(_rows[size_t(i)]));
        if (!arriving) {
            paintRow(p, i, box, cols);
            continue;
        }
        // An arriving row fades in while it scales up about its centre.
        p.save();
        p.setOpacity(arriving->fade);
        p.translate(box.center());
        p.scale(arriving->scaleFactor(), arriving->scaleFactor());
        p.translate(-box.center());
        paintRow(p, i, box, cols);
        p.restore();
    }
    paintHeader(p, cols);
}

void HostList::paintHeader(QPainter &p, const std::vector<Column> &cols)
{
    const QRectF box(0, 0, viewport()->width(), headerHeight);
    p.fillRect(box, T::sheet());
    p.fillRect(QRectF(0, headerHeight - 1, box.width(), 1), T::line());
    const QFont font = T::font(11.5, 500);
    for (const Column &c : cols) {
        if (c.index >= 6 || c.index >= _state.headers.size()) continue;
        QRectF cell(c.x + (c.index == 0 ? 30 : 0), 0, c.width - (c.index == 0 ? 30 : 0), headerHeight);
        const auto sort = headerSort[c.index];
        const bool active = sort &&
            (c.index == 0 ? (_state.sort == vault::ItemSort::nameAsc || _state.sort == vault::ItemSort::nameDesc)
                          : _state.sort == *sort);
        const QString text = _state.headers[c.index];
        paintText(p, cell, text, font, active ? T::text() : T::textMuted());
        if (active) {
            const double w = QFontMetricsF(font).horizontalAdvance(text);
            const bool up = c.index == 0 && _state.sort == vault::ItemSort::nameDesc;
            const QRectF arrow(cell.x() + std::min(w, cell.width() - 14) + 4, (headerHeight - 12) / 2.0, 12, 12);
            kit::AnyIcon::paint(p, char32_t(up ? 0xe5d8 : 0xe5db), arrow, T::textMuted());
        }
    }
}

void HostList::paintRow(QPainter &p, int index, const QRectF &box, const std::vector<Column> &cols)
{
    const ListRow &row = _rows[size_t(index)];
    const bool hovered = index == _hover;
    if (row.kind == ListRow::sectionRow) {
        p.fillRect(box, T::sheet());
        p.fillRect(QRectF(0, box.bottom() - 1, box.width(), 1), T::line());
        const QString text = row.title + QStringLiteral("  ·  ") + QString::number(row.count);
        paintText(p, box.adjusted(leadX + slot + 6, 4, -12, 0), text, T::font(11.5, 600), T::textMuted());
        return;
    }
    if (row.kind == ListRow::noMatchRow) {
        paintText(p, box.adjusted(leadX + slot + 6 + 30, 0, -12, 0), row.title, T::font(12.5), T::textMuted());
        return;
    }
    const QString id = row.group ? row.group->id : row.host ? row.host->id : QString();
    const bool picked = !id.isEmpty() && _state.picked.contains(id);
    const bool selected = row.kind == ListRow::localRow
        ? (_state.localSelected && !_state.selectedId)
        : (!id.isEmpty() && (_state.selectedId == id || _state.editingId == id || picked || _dropRow == index));
    RowCells cells;
    if ((row.kind == ListRow::groupRow || row.kind == ListRow::hostRow) && _actions.cells) cells = _actions.cells(row);

    QColor background = selected ? T::amberWash() : hovered ? T::hover() : QColor(Qt::transparent);
    if (_dropRow == index) background = T::amberWash();
    p.fillRect(box, background);
    QColor bar = cells.accent.value_or(selected ? T::amber() : QColor(Qt::transparent));
    p.fillRect(QRectF(0, box.y(), 3, box.height()), bar);
    p.fillRect(QRectF(0, box.bottom() - 1, box.width(), 1), kit::withAlpha(T::line(), 0.5));

    // The pick box: shown while hovered, picking or picked.
    if ((row.kind == ListRow::groupRow || row.kind == ListRow::hostRow) && (hovered || _state.picking || picked)) {
        const QRectF pb = pickBox(index).adjusted(4, 4, -4, -4);
        p.setPen(QPen(picked ? T::amber() : T::lineStrong(), 1.2));
        p.setBrush(picked ? T::amber() : Qt::transparent);
        p.drawRoundedRect(pb, 3, 3);
        if (picked) kit::AnyIcon::paint(p, kit::icons::check, pb.adjusted(1, 1, -1, -1), QColor(T::onAmber));
    }

    const double textY = box.y();
    for (const Column &c : cols) {
        const QRectF cell(c.x, textY, c.width, box.height());
        switch (c.index) {
        case 0: {
            QRectF icon(cell.x(), textY + 7, 22, 22);
            QColor iconColour = cells.environmentColour.value_or(T::textMuted());
            QString name;
            if (row.kind == ListRow::backRow) {
                kit::AnyIcon::paint(p, char32_t(0xe5d8), icon.adjusted(3, 3, -3, -3), T::textMuted());
                paintText(p, cell.adjusted(30, 0, 0, 0), row.title, T::font(12.5), T::textMuted());
                break;
            }
            if (row.kind == ListRow::localRow) {
                kit::AnyIcon::paint(p, kit::QvGlyph::terminal, icon.adjusted(3.5, 3.5, -3.5, -3.5), T::amber());
                name = row.title;
            } else if (row.kind == ListRow::groupRow) {
                kit::AnyIcon::paint(p, kit::QvGlyph::group, icon.adjusted(3.5, 3.5, -3.5, -3.5), iconColour);
                name = cells.name;
            } else {
                kit::AnyIcon::paint(p, cells.serial ? kit::QvGlyph::terminal : kit::QvGlyph::server,
                                    icon.adjusted(3.5, 3.5, -3.5, -3.5), iconColour);
                if (cells.mark) {
                    // A dot of size 7 ringed by a fifth of it in the row's colour, overhanging
                    // the icon's lower right corner by the ring.
                    constexpr double size = 7, ring = size / 5, diameter = size + 2 * ring;
                    const QRectF dot(icon.right() + ring - diameter, icon.bottom() + ring - diameter, diameter,
                                     diameter);
                    p.setPen(Qt::NoPen);
                    p.setBrush(background.alpha() ? background : T::paper());
                    p.drawEllipse(dot);
                    p.setBrush(cells.mark == 1 ? T::good() : T::warning());
                    p.drawEllipse(dot.adjusted(ring, ring, -ring, -ring));
                }
                name = cells.name;
            }
            const QFont font = T::font(12.5, 500);
            const double nameRoom = cell.width() - 30;
            const double nameW = std::min(nameRoom, QFontMetricsF(font).horizontalAdvance(name) + 1);
            paintText(p, QRectF(cell.x() + 30, textY, nameRoom, box.height()), name, font, T::text());
            // Badges after the name, clipped to the cell.
            const QFont badgeFont = T::font(10.5, 600);
            const auto boxes = badgeBoxes(cells, cell.x() + 30 + nameW + 8, textY, box.height(), cell.right() - 4);
            p.save();
            p.setClipRect(cell);
            for (qsizetype i = 0; i < cells.badges.size(); ++i) {
                const QRectF &b = boxes[size_t(i)];
                if (i == 0 && cells.unencrypted) {
                    UnencryptedBadge::paint(p, b, cells.badges[i]);
                    continue;
                }
                p.setPen(Qt::NoPen);
                p.setBrush(T::fill());
                p.drawRoundedRect(b, 5, 5);
                paintText(p, b, cells.badges[i], badgeFont, T::textMuted(), Qt::AlignCenter);
            }
            const size_t tagAt = size_t(cells.badges.size());
            const bool tagPlaced = cells.groupTag && boxes.size() > tagAt + (cells.vaultChip ? 1 : 0);
            if (tagPlaced) kit::DeskGroupTag::paint(p, boxes[tagAt], *cells.groupTag);
            if (cells.vaultChip) {
                const QRectF &b = boxes.back();
                p.setPen(QPen(T::line(), 1));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
                paintText(p, b, *cells.vaultChip, badgeFont, T::textMuted(), Qt::AlignCenter);
            }
            p.restore();
            break;
        }
        case 1:
            if (!cells.environment.isEmpty())
                paintText(p, cell, cells.environment, T::font(12, cells.production ? 700 : 500),
                          cells.environmentColour.value_or(T::textMuted()));
            break;
        case 2:
            if (row.kind == ListRow::localRow) paintText(p, cell, row.detail, T::font(12.5), T::textMuted());
            else if (row.kind == ListRow::groupRow) paintText(p, cell, cells.address, T::font(12.5), T::textMuted());
            else if (row.kind == ListRow::hostRow) paintText(p, cell, cells.address, T::monoFont(12), T::textMuted());
            break;
        case 3:
            paintText(p, cell, cells.user, T::font(12.5), T::textMuted());
            break;
        case 4:
            paintText(p, cell, cells.security, T::font(12, 500), cells.securityColour.value_or(T::textMuted()));
            break;
        case 5:
            paintText(p, cell, cells.lastConnected, T::font(12.5), T::textMuted());
            break;
        case 6:
            if ((row.kind == ListRow::groupRow || row.kind == ListRow::hostRow) && cells.writable &&
                (hovered || selected)) {
                const QRectF pen = pencil(index);
                kit::AnyIcon::paint(p, kit::icons::edit, pen.adjusted(5, 5, -5, -5), T::textMuted());
            }
            break;
        }
    }
}

void HostList::mousePressEvent(QMouseEvent *event)
{
    _pressAt = event->position().toPoint();
    _pressRow = event->button() == Qt::LeftButton ? rowAt(_pressAt.y() + verticalScrollBar()->value()) : -1;
    if (_pressAt.y() < headerHeight) _pressRow = -1;
    QAbstractScrollArea::mousePressEvent(event);
}

void HostList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int row = at.y() < headerHeight ? -1 : rowAt(at.y() + verticalScrollBar()->value());
    if (row != _hover) {
        _hover = row;
        viewport()->update();
    }
    if ((event->buttons() & Qt::LeftButton) && _pressRow >= 0 &&
        (at - _pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        const ListRow &pressed = _rows[size_t(_pressRow)];
        _pressRow = -1;
        if (pressed.kind != ListRow::hostRow || !pressed.host || !_actions.draggable ||
            !_actions.draggable(*pressed.host))
            return;
        auto *mime = new QMimeData;
        QStringList ids;
        ids << pressed.host->id;
        mime->setData(QString::fromLatin1(hostDragMime), ids.join(QLatin1Char('\n')).toUtf8());
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
    }
}

void HostList::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const int pressed = _pressRow;
    _pressRow = -1;
    if (event->button() != Qt::LeftButton) return;
    if (at.y() < headerHeight) {
        for (const Column &c : columns())
            if (c.index < 6 && headerSort[c.index] && at.x() >= c.x && at.x() < c.x + c.width && _actions.sortBy) {
                if (c.index == 0)
                    _actions.sortBy(_state.sort == vault::ItemSort::nameAsc ? vault::ItemSort::nameDesc
                                                                            : vault::ItemSort::nameAsc);
                else _actions.sortBy(*headerSort[c.index]);
            }
        return;
    }
    const int row = rowAt(at.y() + verticalScrollBar()->value());
    if (row < 0) {
        if (at.y() + verticalScrollBar()->value() >= contentHeight() && _actions.emptyArea) _actions.emptyArea();
        return;
    }
    if (row != pressed) return;
    const ListRow r = _rows[size_t(row)];
    if ((r.kind == ListRow::groupRow || r.kind == ListRow::hostRow) && pickBox(row).contains(at)) {
        if (_actions.togglePick) _actions.togglePick(r);
        return;
    }
    if ((r.kind == ListRow::groupRow || r.kind == ListRow::hostRow) && pencil(row).contains(at) && _actions.cells &&
        _actions.cells(r).writable && _actions.edit) {
        _actions.edit(r);
        return;
    }
    if (r.kind == ListRow::hostRow && _actions.audit && securityText(row).contains(at) &&
        _actions.cells(r).securityOpens) {
        _actions.audit(r);
        return;
    }
    if (_actions.click) _actions.click(r, event->modifiers());
}

void HostList::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (at.y() < headerHeight || event->button() != Qt::LeftButton) return;
    const int row = rowAt(at.y() + verticalScrollBar()->value());
    if (row < 0) return;
    const ListRow r = _rows[size_t(row)];
    if ((r.kind == ListRow::groupRow || r.kind == ListRow::hostRow) && pickBox(row).contains(at)) return;
    if (_actions.doubleClick) _actions.doubleClick(r);
}

void HostList::contextMenuEvent(QContextMenuEvent *event)
{
    const QPoint at = event->pos();
    if (at.y() < headerHeight) return;
    const int row = rowAt(at.y() + verticalScrollBar()->value());
    if (row < 0 || !_actions.menu) return;
    const ListRow r = _rows[size_t(row)];
    _actions.menu(r, event->globalPos());
}

QString HostList::toolTipAt(QPoint at) const
{
    if (at.y() < headerHeight || !_actions.cells) return {};
    const int row = rowAt(at.y() + verticalScrollBar()->value());
    if (row < 0) return {};
    const ListRow &r = _rows[size_t(row)];
    if (r.kind != ListRow::hostRow && r.kind != ListRow::groupRow) return {};
    const Column name = columns().front();
    const double y = top(row) - verticalScrollBar()->value();
    const RowCells cells = _actions.cells(r);
    if (cells.mark && iconBox(row).adjusted(0, 0, 2, 2).contains(at)) return cells.markText;
    const QRectF text(name.x + 30, y, name.width - 30, rowH);
    if (text.contains(at) && QFontMetricsF(T::font(12.5, 500)).horizontalAdvance(cells.name) > text.width())
        return cells.name;
    return {};
}

bool HostList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void HostList::leaveEvent(QEvent *event)
{
    _hover = -1;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

QStringList HostList::dragIds(const QMimeData *mime) const
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(hostDragMime))) return {};
    return QString::fromUtf8(mime->data(QString::fromLatin1(hostDragMime)))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const vault::HostGroup *HostList::groupUnder(QPoint pos) const
{
    if (pos.y() < headerHeight) return nullptr;
    const int row = rowAt(pos.y() + verticalScrollBar()->value());
    if (row < 0 || _rows[size_t(row)].kind != ListRow::groupRow) return nullptr;
    return _rows[size_t(row)].group.get();
}

void HostList::dragEnterEvent(QDragEnterEvent *event)
{
    if (!dragIds(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void HostList::dragMoveEvent(QDragMoveEvent *event)
{
    const QStringList ids = dragIds(event->mimeData());
    const vault::HostGroup *group = groupUnder(event->position().toPoint());
    const bool ok = group && !ids.isEmpty() && _actions.accepts && _actions.accepts(ids, *group);
    const int row = ok ? rowAt(event->position().toPoint().y() + verticalScrollBar()->value()) : -1;
    if (row != _dropRow) {
        _dropRow = row;
        viewport()->update();
    }
    if (ok) event->acceptProposedAction();
    else event->ignore();
}

void HostList::dragLeaveEvent(QDragLeaveEvent *)
{
    _dropRow = -1;
    viewport()->update();
}

void HostList::dropEvent(QDropEvent *event)
{
    _dropRow = -1;
    viewport()->update();
    const QStringList ids = dragIds(event->mimeData());
    const vault::HostGroup *group = groupUnder(event->position().toPoint());
    if (!group || ids.isEmpty() || !_actions.accepts || !_actions.accepts(ids, *group)) return;
    event->acceptProposedAction();
    // The group row may go with the rebuild that the move causes.
    const QString groupId = group->id;
    if (_actions.drop) _actions.drop(ids, groupId);
}

} // namespace hosts
