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
    connect(&_model, &QAbstractItemModel::rowsInserted, this, &ModelRows::sync);
    connect(&_model, &QAbstractItemModel::rowsRemoved, this, &ModelRows::sync);
    connect(&_model, &QAbstractItemModel::rowsMoved, this, &ModelRows::sync);
    connect(&_model, &QAbstractItemModel::modelReset, this, &ModelRows::sync);
    connect(&_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row) renew(_model.at(row).id);
    });
    sync();
}

QWidget *ModelRows::rowWidget(const QString &id) const
{
    for (size_t i = 0; i < _ids.size(); ++i)
        if (_ids[i] == id) return _widgets[i];
    return nullptr;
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

SwipeRow *ModelRows::heldRow(QWidget *widget)
{
    auto *swipe = qobject_cast<SwipeRow *>(widget);
    if (swipe && swipe->value() > 0) return swipe;
    for (SwipeRow *inner : widget->findChildren<SwipeRow *>())
        if (inner->value() > 0) return inner;
    return nullptr;
}

bool ModelRows::waitForShut(std::function<void()> then)
{
    SwipeRow *held = nullptr;
    for (QWidget *widget : _widgets)
        if ((held = heldRow(widget))) break;
    if (!held) return false;
    // The shut comes from inside the row's own animation or tap: what follows waits for the next
    // turn. A row deleted meanwhile lets go too.
    const auto release = [this, then] { QMetaObject::invokeMethod(this, then, Qt::QueuedConnection); };
    connect(held, &SwipeRow::shut, this, release, Qt::SingleShotConnection);
    connect(held, &QObject::destroyed, this, release, Qt::SingleShotConnection);
    return true;
}

void ModelRows::sync()
{
    if (_syncWaiting) return;
    if (waitForShut([this] {
            _syncWaiting = false;
            sync();
        })) {
        _syncWaiting = true;
        return;
    }
    QHash<QString, QWidget *> kept;
    for (size_t i = 0; i < _ids.size(); ++i) kept.insert(_ids[i], _widgets[i]);
    std::vector<QString> ids;
    std::vector<QWidget *> widgets;
    for (int row = 0; row < _model.rowCount(); ++row) {
        const QString &id = _model.at(row).id;
        ids.push_back(id);
        if (QWidget *widget = kept.take(id)) widgets.push_back(widget);
        else widgets.push_back(make(row));
    }
    for (QWidget *widget : std::as_const(kept)) drop(widget);
    for (const QString &id : kept.keys()) _waiting.remove(id);
    const bool counted = widgets.size() != _widgets.size();
    _ids = std::move(ids);
    _widgets = std::move(widgets);
    auto *column = static_cast<QVBoxLayout *>(layout());
    for (int place = 0; place < int(_widgets.size()); ++place) {
        QWidget *widget = _widgets[size_t(place)];
        if (column->indexOf(widget) != place) {
            column->removeWidget(widget);
            column->insertWidget(place, widget);
        }
        if (_placed) _placed(widget, place);
    }
    _dividers->raise();
    _dividers->update();
    if (counted) Q_EMIT countChanged(count());
}

void ModelRows::renew(const QString &id)
{
    const int row = _model.find(id);
    size_t shown = 0;
    while (shown < _ids.size() && _ids[shown] != id) ++shown;
    // A row not shown yet is made when the rows follow the model.
    if (row < 0 || shown == _ids.size()) return;
    QWidget *old = _widgets[shown];
    if (_update && _update(old, _model, row)) {
        _waiting.remove(id);
        return;
    }
    if (SwipeRow *held = heldRow(old)) {
        if (_waiting.value(id) == held) return;
        _waiting.insert(id, held);
        connect(
            held, &SwipeRow::shut, this,
            [this, id] {
                QMetaObject::invokeMethod(
                    this,
                    [this, id] {
                        if (!_waiting.contains(id)) return;
                        _waiting.remove(id);
                        renew(id);
                    },
                    Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
        return;
    }
    _waiting.remove(id);
    QWidget *widget = make(row);
    _widgets[shown] = widget;
    delete layout()->replaceWidget(old, widget);
    drop(old);
    if (_placed) _placed(widget, int(shown));
    _dividers->raise();
    _dividers->update();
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
