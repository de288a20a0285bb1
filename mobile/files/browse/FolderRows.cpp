#include "mobile/files/browse/FolderRows.h"

#include "app/files/service/FileRowsModel.h"
#include "l10n/FileTexts.h"
#include "mobile/files/browse/FolderListing.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/Ws.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTimerEvent>

#include <cmath>

namespace mobile::files {

namespace {

constexpr char32_t iconCircle = 0xe836, iconCheckCircle = 0xe86c;
// The tile's measures: padding 16 and 14 at the sides, the leading box 28 wide, 16 to the title.
constexpr int leadingLeft = 16, leadingSize = 28, textLeft = 60, rightPadding = 14, chevronSize = 17;
constexpr int holdMs = 450, holdSlop = 10, swipeSlop = 8;

QString qs(const std::string &text) { return QString::fromStdString(text); }

class RowDelegate final : public QStyledItemDelegate {
public:
    explicit RowDelegate(FolderRows *rows) : QStyledItemDelegate(rows), _rows(rows) { }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {100, FolderRows::rowHeight};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->translate(option.rect.topLeft());
        _rows->paintRow(*painter, index.row(), option.rect.width());
        painter->restore();
    }

private:
    FolderRows *_rows;
};

// The face of a row while it is swiped: the row as the list paints it.
class RowFace final : public QWidget {
public:
    RowFace(FolderRows *rows, int row) : _rows(rows), _row(row) { setObjectName(QStringLiteral("folder-row-face")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ws::cell.resolve(this));
        _rows->paintRow(p, _row, width());
    }

private:
    FolderRows *_rows;
    int _row;
};

} // namespace

FolderRows::FolderRows(Handlers handlers, QWidget *parent)
    : QListView(parent), _handlers(std::move(handlers)), _model(new ::files::FileRowsModel(this))
{
    setObjectName(QStringLiteral("folder-rows-view"));
    setModel(_model);
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FolderRows::setEntries(const std::vector<wire::FileItem> *entries)
{
    cancelPress();
    _model->setItems(entries);
    setFixedHeight(count() * rowHeight);
    updateGeometry();
}

const wire::FileItem *FolderRows::entry(int row) const { return _model->item(row); }

int FolderRows::count() const { return _model->rowCount(); }

std::optional<int> FolderRows::rowAt(QPoint viewportPoint) const
{
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid()) return std::nullopt;
    return index.row();
}

QRect FolderRows::rowRect(int row) const { return visualRect(_model->index(row)); }

int FolderRows::heightForWidth(int) const { return count() * rowHeight; }

QSize FolderRows::sizeHint() const { return {320, count() * rowHeight}; }

void FolderRows::paintRow(QPainter &p, int row, int width) const
{
    const wire::FileItem *item = entry(row);
    if (!item) return;
    p.setRenderHint(QPainter::Antialiasing);
    const bool selecting = _handlers.selecting && _handlers.selecting();
    const QString language = _handlers.language ? _handlers.language() : QString();

    if (selecting) {
        const bool chosen = _handlers.selected && _handlers.selected(*item);
        const QRectF box(leadingLeft + (leadingSize - 24) / 2.0, (rowHeight - 24) / 2.0, 24, 24);
        phoneicon::paint(p, kit::AnyIcon::Source(chosen ? iconCheckCircle : iconCircle), box,
                         (chosen ? Ws::accent : Ws::tertiary).resolve(this));
    } else {
        const listing::FileLook look = listing::fileLook(*item);
        const QRectF box(leadingLeft + (leadingSize - 26) / 2.0, (rowHeight - 26) / 2.0, 26, 26);
        phoneicon::paint(p, look.icon, box, look.colour.resolve(this));
    }
    int right = width - rightPadding;
    if (item->isDir && !selecting) {
        const QRectF chevron(right - chevronSize, (rowHeight - chevronSize) / 2.0, chevronSize, chevronSize);
        phoneicon::paint(p, phoneicon::chevronRight, chevron, chevronSize, Ws::tertiary.resolve(this));
        right -= chevronSize + 6;
    }
    const QString when = listing::whenText(item->modified, language, QDateTime::currentDateTime());
    QString subtitle;
    if (item->isDir) subtitle = when;
    else {
        subtitle = listing::sizeText(item->size, language);
        if (!when.isEmpty()) subtitle += QStringLiteral("  ·  ") + when;
    }
    const double titleHeight = Ws::body.lineSpacing();
    const double subtitleHeight = subtitle.isEmpty() ? 0 : Ws::footnote.lineSpacing();
    const double top = std::floor((rowHeight - titleHeight - subtitleHeight) / 2);
    const double textWidth = std::max(0, right - textLeft);
    PhoneText::paint(p, QRectF(textLeft, top, textWidth, titleHeight), ::files::shownName(qs(item->name)), Ws::body, 0,
                     Ws::label.resolve(this), 1, Qt::AlignLeft);
    if (!subtitle.isEmpty())
        PhoneText::paint(p, QRectF(textLeft, top + titleHeight, textWidth, subtitleHeight), subtitle, Ws::footnote, 0,
                         Ws::secondary.resolve(this), 1, Qt::AlignLeft);
    // The group's divider above every row but the first, from the title's column.
    if (row > 0) p.fillRect(QRectF(dividerStart, -0.5, width - dividerStart, 1), Ws::separator.resolve(this));
    if (_pressed == row && !_held && !_swiping) p.fillRect(QRect(0, 0, width, rowHeight), Ws::pressed.resolve(this));
    if (_current == row && hasFocus()) {
        p.setPen(QPen(Ws::focusRing.resolve(this), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1, 1, width - 2, rowHeight - 2), 6, 6);
    }
}

// ---- the pointer ----

void FolderRows::pointerPressed(QPoint at)
{
    _pressed = rowAt(at);
    _down = at;
    _lastX = at.x();
    _held = false;
    _swiping = false;
    const bool selecting = _handlers.selecting && _handlers.selecting();
    if (_pressed && !selecting && _handlers.held) _hold.start(holdMs, this);
    viewport()->update();
}

void FolderRows::pointerMoved(QPoint at, Qt::MouseButtons buttons)
{
    if (!_pressed || !(buttons & Qt::LeftButton)) return;
    if (_swiping && _swipe) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const double dx = at.x() - _lastX;
        _velocity = dx / (std::max<qint64>(1, now - _lastMoveAt) / 1000.0);
        _lastMoveAt = now;
        _swipe->dragUpdate(dx);
        _lastX = at.x();
        return;
    }
    const QPoint moved = at - _down;
    if (moved.manhattanLength() > holdSlop) _hold.stop();
    const bool selecting = _handlers.selecting && _handlers.selecting();
    if (!_held && !selecting && _handlers.swipeActions && std::abs(moved.x()) > swipeSlop &&
        std::abs(moved.x()) > std::abs(moved.y())) {
        startSwipe(*_pressed);
        pointerMoved(at, buttons);
    }
}

void FolderRows::pointerReleased(QPoint at)
{
    _hold.stop();
    const std::optional<int> pressed = std::exchange(_pressed, std::nullopt);
    viewport()->update();
    if (_swiping) {
        _swiping = false;
        if (_swipe) _swipe->dragEnd(_velocity);
        return;
    }
    if (std::exchange(_held, false) || !pressed || rowAt(at) != pressed) return;
    const wire::FileItem *item = entry(*pressed);
    if (!item || !_handlers.tapped) return;
    // The tap may rebuild the page and this list with it: nothing is touched after it.
    const wire::FileItem tapped = *item;
    _handlers.tapped(tapped);
}

void FolderRows::cancelPress()
{
    _hold.stop();
    _pressed.reset();
    _held = false;
    _swiping = false;
}

void FolderRows::startSwipe(int row)
{
    const wire::FileItem *item = entry(row);
    if (!item) return;
    _hold.stop();
    if (_swipe && _swipeRow != row) _swipe->close();
    if (!_swipe || _swipeRow != row) {
        auto *swipe = new SwipeRow(new RowFace(this, row), _handlers.swipeActions(*item), viewport());
        swipe->setGeometry(rowRect(row));
        swipe->show();
        swipe->raise();
        // A row that closed again is painted by the list once more.
        auto *poll = new QTimer(swipe);
        poll->setInterval(50);
        QPointer<FolderRows> self(this);
        connect(poll, &QTimer::timeout, swipe, [self, swipe] {
            if (self && self->_swipe == swipe && self->_swiping) return;
            if (swipe->value() > 0) return;
            swipe->hide();
            swipe->deleteLater();
        });
        poll->start();
        _swipe = swipe;
        _swipeRow = row;
    }
    _swiping = true;
    _velocity = 0;
    _lastMoveAt = QDateTime::currentMSecsSinceEpoch();
    _swipe->dragStart();
}

void FolderRows::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) pointerPressed(event->position().toPoint());
    event->accept();
}

void FolderRows::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is one more tap.
    mousePressEvent(event);
}

void FolderRows::mouseMoveEvent(QMouseEvent *event)
{
    pointerMoved(event->position().toPoint(), event->buttons());
    event->accept();
}

void FolderRows::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) pointerReleased(event->position().toPoint());
    event->accept();
}

void FolderRows::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _hold.timerId()) {
        QListView::timerEvent(event);
        return;
    }
    _hold.stop();
    if (!_pressed) return;
    const wire::FileItem *item = entry(*_pressed);
    if (!item || !_handlers.held) return;
    _held = true;
    viewport()->update();
    const wire::FileItem held = *item;
    _handlers.held(held);
}

void FolderRows::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && count() > 0) {
        const int step = key == Qt::Key_Down ? 1 : -1;
        _current = std::clamp(_current ? *_current + step : (step > 0 ? 0 : count() - 1), 0, count() - 1);
        viewport()->update();
        event->accept();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && _current && _handlers.tapped) {
        if (const wire::FileItem *item = entry(*_current)) {
            const wire::FileItem tapped = *item;
            event->accept();
            _handlers.tapped(tapped);
            return;
        }
    }
    event->ignore();
}

void FolderRows::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) viewport()->update();
}

bool FolderRows::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::TouchCancel || event->type() == QEvent::Leave) {
        if (event->type() == QEvent::TouchCancel) cancelPress();
        viewport()->update();
    }
    return QListView::viewportEvent(event);
}

} // namespace mobile::files
