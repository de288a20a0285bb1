#include "app/files/actions/FileRowsView.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/IconFont.h"
#include "app/kit/T.h"
#include "l10n/FileTexts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace files {

namespace {

using kit::T;

constexpr char32_t folderIcon = 0xe2c7;
constexpr char32_t fileIcon = 0xe24d;
constexpr char32_t linkIcon = 0xe157;

class FileRowDelegate final : public QStyledItemDelegate {
public:
    explicit FileRowDelegate(FileRowsView *view) : QStyledItemDelegate(view), _view(view) { }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {100, FileRowsView::rowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const wire::FileItem *item = _view->rowsModel()->item(index.row());
        if (!item) return;
        if (_view->look() == FileRowsView::Look::panel) {
            paintPanelRow(painter, option.rect, index.row(), *item);
            return;
        }
        const QRect box = option.rect;
        const bool selected = _view->rowSelected(index.row());
        const bool hovered = _view->hoveredRow() == index.row();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (selected || hovered) {
            painter->setPen(Qt::NoPen);
            QColor mark = T::amber();
            mark.setAlphaF(0.22);
            painter->setBrush(selected ? mark : T::hover());
            painter->drawRoundedRect(QRectF(box).adjusted(4, 1, -4, -1), 6, 6);
        }
        const int inset = FileRowsView::inset;
        const QRectF iconBox(box.left() + inset, box.top() + (box.height() - 16) / 2.0, 16, 16);
        const char32_t icon = item->isDir ? folderIcon : item->isLink ? linkIcon : fileIcon;
        kit::AnyIcon::paint(*painter, icon, iconBox, item->isDir ? T::amber() : T::textMuted());

        int right = box.right() - inset;
        painter->setFont(T::font(12));
        painter->setPen(T::textMuted());
        const QString language = _view->languageFor(*item);
        if (!item->isDir) {
            const QRect sizeBox(right - FileRowsView::sizeWidth, box.top(), FileRowsView::sizeWidth, box.height());
            painter->drawText(sizeBox, Qt::AlignVCenter | Qt::AlignRight, fileSizeText(language, item->size));
        }
        right -= FileRowsView::sizeWidth;
        if (_view->showDates()) {
            const QRect dateBox(right - FileRowsView::dateWidth, box.top(), FileRowsView::dateWidth, box.height());
            painter->drawText(dateBox.adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              fileDateText(item->modified));
            right -= FileRowsView::dateWidth;
        }
        const int left = box.left() + inset + FileRowsView::iconWidth;
        const QRect nameBox(left, box.top(), std::max(0, right - left), box.height());
        painter->setFont(T::font(13));
        painter->setPen(T::text());
        const QString name = shownName(QString::fromStdString(item->name));
        painter->drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(name, Qt::ElideRight, nameBox.width()));
        painter->restore();
    }

private:
    // The terminal's files panel: a wash marks the selected rows and the folder a drop goes into
    // (outlined), the size of a file stands at the right, the name is elided in the middle.
    void paintPanelRow(QPainter *painter, const QRect &box, int row, const wire::FileItem &item) const
    {
        const bool selected = _view->rowSelected(row);
        const bool drop = _view->rowDropTarget(row);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF mark = QRectF(box).adjusted(6, 1, -6, -1);
        if (selected || drop) {
            painter->setPen(drop ? QPen(T::amber(), 1.5) : Qt::NoPen);
            painter->setBrush(T::amberWash());
            painter->drawRoundedRect(mark, 6, 6);
        } else if (_view->hoveredRow() == row) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(T::hover());
            painter->drawRoundedRect(mark, 6, 6);
        }
        const char32_t icon = item.isDir ? folderIcon : item.isLink ? linkIcon : fileIcon;
        kit::AnyIcon::paint(*painter, icon, QRectF(box.left() + 14, box.top() + 6, 16, 16),
                            item.isDir ? T::amber() : T::textMuted());
        QFont font = _view->font();
        font.setPixelSize(12);
        painter->setFont(font);
        int right = box.right() + 1 - 14;
        if (!item.isDir) {
            const QString size = fileSizeText(_view->languageFor(item), item.size);
            const int sizeWidth = painter->fontMetrics().horizontalAdvance(size);
            painter->setPen(T::textFaint());
            painter->drawText(QRect(right - sizeWidth, box.top(), sizeWidth, box.height()),
                              Qt::AlignVCenter | Qt::AlignRight, size);
            right -= sizeWidth + 10;
        }
        const int left = box.left() + 38;
        painter->setPen(T::text());
        const QString name = shownName(QString::fromStdString(item.name));
        painter->drawText(QRect(left, box.top(), std::max(0, right - left), box.height()),
                          Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(0, right - left)));
        painter->restore();
    }

    FileRowsView *_view;
};

} // namespace

FileRowsView::FileRowsView(Handlers handlers, QWidget *parent, Look look)
    : QListView(parent), _handlers(std::move(handlers)), _look(look), _model(new FileRowsModel(this))
{
    setModel(_model);
    setItemDelegate(new FileRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(rowHeight);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void FileRowsView::setItems(const std::vector<wire::FileItem> *items)
{
    _hovered.reset();
    _model->setItems(items);
}

void FileRowsView::setShowDates(bool on)
{
    if (_showDates == on) return;
    _showDates = on;
    viewport()->update();
}

std::optional<int> FileRowsView::rowAt(QPoint viewportPoint) const
{
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid()) return std::nullopt;
    return index.row();
}

QRect FileRowsView::rowRect(int row) const { return visualRect(_model->index(row)); }

void FileRowsView::revealRow(int row) { scrollTo(_model->index(row), QAbstractItemView::EnsureVisible); }

QString FileRowsView::languageFor(const wire::FileItem &item) const
{
    return _handlers.language ? _handlers.language(item) : QStringLiteral("en");
}

void FileRowsView::copy()
{
    if (_handlers.intent) _handlers.intent("copy");
}

void FileRowsView::cut()
{
    if (_handlers.intent) _handlers.intent("cut");
}

void FileRowsView::paste()
{
    if (_handlers.intent) _handlers.intent("paste");
}

void FileRowsView::selectAll()
{
    if (_handlers.intent) _handlers.intent("selectAll");
}

bool FileRowsView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave && _hovered) {
        _hovered.reset();
        viewport()->update();
    }
    if (event->type() == QEvent::TouchCancel && _handlers.cancelled) _handlers.cancelled();
    if (event->type() == QEvent::ToolTip && _handlers.toolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<int> row = rowAt(help->pos());
        const QString tip = row ? _handlers.toolTip(*row) : QString();
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, viewport(), rowRect(*row));
        return true;
    }
    return QListView::viewportEvent(event);
}

void FileRowsView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (_handlers.pressed) _handlers.pressed(rowAt(event->position().toPoint()), event);
    event->accept();
}

void FileRowsView::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<int> over = rowAt(event->position().toPoint());
    if (over != _hovered) {
        _hovered = over;
        viewport()->update();
    }
    if (event->buttons() != Qt::NoButton && _handlers.moved) _handlers.moved(event);
    event->accept();
}

void FileRowsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (_handlers.released) _handlers.released(event);
    event->accept();
}

void FileRowsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other: the owner times clicks itself.
    mousePressEvent(event);
}

void FileRowsView::keyPressEvent(QKeyEvent *event)
{
    if (_handlers.key && _handlers.key(event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        QListView::keyPressEvent(event);
        return;
    default:
        event->ignore();
    }
}

bool FileRowsView::event(QEvent *event)
{
    // The list's own keys come before the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride && _handlers.keyWanted &&
        _handlers.keyWanted(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QListView::event(event);
}

} // namespace files
