#include "mobile/kit/ModelRows.h"

#include "app/kit/RowsModel.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/Ws.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace mobile {

namespace {

// The dividers, drawn over the rows, which paint their own pressed backgrounds.
class Dividers final : public QWidget {
public:
    Dividers(const std::vector<QWidget *> &rows, int start, QWidget *parent)
        : QWidget(parent), _rows(rows), _start(start)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_start < 0) return;
        QPainter p(this);
        // A hidden row is laid out nowhere: its place is stale, and it divides nothing.
        bool above = false;
        for (QWidget *row : _rows) {
            if (row->isHidden()) continue;
            if (above) p.fillRect(QRectF(_start, row->y() - 0.5, width() - _start, 1), Ws::separator.resolve(this));
            above = true;
        }
    }

private:
    const std::vector<QWidget *> &_rows;
    int _start;
};

} // namespace

ModelRows::ModelRows(kit::RowsModel &model, Make make, int dividerStart, QWidget *parent)
    : QWidget(parent), _model(model), _make(std::move(make))
{
    setObjectName(QStringLiteral("model-rows"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _dividers = new Dividers(_widgets, dividerStart, this);
    connect(&_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { insert(first, last); });
    connect(&_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { remove(first, last); });
    // Told once the model no longer holds the rows.
    connect(&_model, &QAbstractItemModel::rowsRemoved, this, [this] { Q_EMIT countChanged(count()); });
    connect(&_model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex &, int first, int, const QModelIndex &, int to) {
                // `to` counts rows before the move: a row moved down lands one above it.
                move(first, to > first ? to - 1 : to);
            });
    connect(&_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row) renew(row);
    });
    connect(&_model, &QAbstractItemModel::modelReset, this, &ModelRows::reset);
    reset();
}

QWidget *ModelRows::rowWidget(const QString &id) const
{
    const int row = _model.find(id);
    return row >= 0 && row < int(_widgets.size()) ? _widgets[size_t(row)] : nullptr;
}

QWidget *ModelRows::make(int row)
{
    QWidget *widget = _make(_model, row);
    widget->installEventFilter(this);
    return widget;
}

void ModelRows::drop(QWidget *widget)
{
    // The row may be inside its own signal (a tap that removed it): it goes on the next turn.
    widget->removeEventFilter(this);
    layout()->removeWidget(widget);
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void ModelRows::place(int row)
{
    // After the widget of the row above: a removed row still shutting may stand between rows.
    auto *column = static_cast<QVBoxLayout *>(layout());
    const int at = row == 0 ? 0 : column->indexOf(_widgets[size_t(row - 1)]) + 1;
    column->insertWidget(at, _widgets[size_t(row)]);
}

void ModelRows::insert(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        _widgets.insert(_widgets.begin() + row, make(row));
        place(row);
    }
    _dividers->raise();
    _dividers->update();
    Q_EMIT countChanged(count());
}

void ModelRows::remove(int first, int last)
{
    for (int row = last; row >= first; --row) {
        _waiting.remove(_model.at(row).id);
        QWidget *widget = _widgets[size_t(row)];
        _widgets.erase(_widgets.begin() + row);
        SwipeRow *held = heldRow(widget);
        if (!held) {
            drop(widget);
            continue;
        }
        // A row swiped open stays in its place, out of the model, until it shuts.
        widget->removeEventFilter(this);
        const QPointer<QWidget> leaving(widget);
        connect(
            held, &SwipeRow::shut, this,
            [this, leaving] {
                QMetaObject::invokeMethod(
                    this,
                    [this, leaving] {
                        if (leaving) drop(leaving);
                    },
                    Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
    }
    _dividers->update();
}

void ModelRows::move(int from, int to)
{
    QWidget *widget = _widgets[size_t(from)];
    _widgets.erase(_widgets.begin() + from);
    _widgets.insert(_widgets.begin() + to, widget);
    layout()->removeWidget(widget);
    place(to);
    _dividers->update();
}

SwipeRow *ModelRows::heldRow(QWidget *widget)
{
    auto *swipe = qobject_cast<SwipeRow *>(widget);
    if (swipe && swipe->value() > 0) return swipe;
    for (SwipeRow *inner : widget->findChildren<SwipeRow *>())
        if (inner->value() > 0) return inner;
    return nullptr;
}

void ModelRows::renew(int row)
{
    if (row < 0 || row >= int(_widgets.size())) return;
    const QString id = _model.at(row).id;
    if (SwipeRow *held = heldRow(_widgets[size_t(row)])) {
        if (_waiting.value(id) == held) return;
        _waiting.insert(id, held);
        // The shut comes from inside the row's own animation or tap: the widget that goes is
        // made again on the next turn.
        connect(
            held, &SwipeRow::shut, this,
            [this, id] {
                QMetaObject::invokeMethod(
                    this,
                    [this, id] {
                        if (!_waiting.contains(id)) return;
                        _waiting.remove(id);
                        renew(_model.find(id));
                    },
                    Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
        return;
    }
    _waiting.remove(id);
    QWidget *old = _widgets[size_t(row)];
    QWidget *widget = make(row);
    _widgets[size_t(row)] = widget;
    delete layout()->replaceWidget(old, widget);
    drop(old);
    _dividers->raise();
    _dividers->update();
}

void ModelRows::reset()
{
    _waiting.clear();
    for (QWidget *widget : _widgets) drop(widget);
    _widgets.clear();
    if (_model.rowCount() > 0) insert(0, _model.rowCount() - 1);
    else Q_EMIT countChanged(0);
}

bool ModelRows::eventFilter(QObject *watched, QEvent *event)
{
    // The dividers follow the rows as they move, grow, show and hide.
    const auto type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)
        _dividers->update();
    return QWidget::eventFilter(watched, event);
}

void ModelRows::resizeEvent(QResizeEvent *)
{
    _dividers->setGeometry(rect());
    _dividers->raise();
}

} // namespace mobile
