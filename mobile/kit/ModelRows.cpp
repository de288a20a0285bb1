#include "mobile/kit/ModelRows.h"

#include "app/kit/RowsModel.h"
#include "mobile/kit/SwipeRow.h"
#include "mobile/kit/Ws.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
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

// Tells once that a press held on a button ended: its release, or anything that ends a press
// without one (the press is looked at again then).
class PressEnd final : public QObject {
public:
    PressEnd(QAbstractButton *button, std::function<void()> then) : QObject(button), _then(std::move(then))
    {
        button->installEventFilter(this);
        connect(button, &QAbstractButton::released, this, &PressEnd::fire);
    }

    void fire()
    {
        if (!_then) return;
        const auto then = std::move(_then);
        _then = nullptr;
        deleteLater();
        then();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::KeyRelease:
        case QEvent::FocusOut:
        case QEvent::Hide:
        case QEvent::UngrabMouse:
            fire();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> _then;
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

QObject *ModelRows::heldRow(QWidget *widget)
{
    auto *swipe = qobject_cast<SwipeRow *>(widget);
    if (swipe && swipe->value() > 0) return swipe;
    for (SwipeRow *inner : widget->findChildren<SwipeRow *>())
        if (inner->value() > 0) return inner;
    auto *button = qobject_cast<QAbstractButton *>(widget);
    if (button && button->isDown()) return button;
    for (QAbstractButton *inner : widget->findChildren<QAbstractButton *>())
        if (inner->isDown()) return inner;
    return nullptr;
}

void ModelRows::onLetGo(QObject *held, std::function<void()> then)
{
    // The let-go comes from inside the row's own animation, tap or release: what follows waits for
    // the next turn. A row deleted meanwhile lets go too.
    auto once = std::make_shared<std::function<void()>>(std::move(then));
    const auto release = [this, once] {
        if (!*once) return;
        QMetaObject::invokeMethod(this, std::exchange(*once, nullptr), Qt::QueuedConnection);
    };
    if (auto *swipe = qobject_cast<SwipeRow *>(held))
        connect(swipe, &SwipeRow::shut, this, release, Qt::SingleShotConnection);
    else if (auto *button = qobject_cast<QAbstractButton *>(held)) new PressEnd(button, release);
    connect(held, &QObject::destroyed, this, release, Qt::SingleShotConnection);
}

bool ModelRows::waitForShut(std::function<void()> then)
{
    QObject *held = nullptr;
    for (QWidget *widget : _widgets)
        if ((held = heldRow(widget))) break;
    if (!held) return false;
    onLetGo(held, std::move(then));
    return true;
}

void ModelRows::setCards(bool tiles, int columns)
{
    columns = tiles ? std::max(1, columns) : 1;
    if (_cards && tiles == _tiles && columns == _columns) return;
    const bool first = !_cards;
    _cards = true;
    _tiles = tiles;
    _columns = columns;
    if (first) {
        // Made before any row is held: the rows take their grid places at once.
        delete layout();
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(16, 0, 16, 8);
        _dividers->hide();
    }
    auto *grid = static_cast<QGridLayout *>(layout());
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(tiles ? 10 : 8);
    for (int c = 0; c < std::max(grid->columnCount(), columns); ++c) grid->setColumnStretch(c, c < columns ? 1 : 0);
    if (first) place();
    else sync();
}

void ModelRows::place()
{
    if (!_cards) {
        auto *column = static_cast<QVBoxLayout *>(layout());
        for (int place = 0; place < int(_widgets.size()); ++place) {
            QWidget *widget = _widgets[size_t(place)];
            if (column->indexOf(widget) != place) {
                column->removeWidget(widget);
                column->insertWidget(place, widget);
            }
        }
    } else {
        auto *grid = static_cast<QGridLayout *>(layout());
        bool placed = grid->count() == int(_widgets.size());
        for (int i = 0; placed && i < grid->count(); ++i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            placed = grid->itemAt(i)->widget() == _widgets[size_t(i)] && row == i / _columns && column == i % _columns;
        }
        if (!placed) {
            while (QLayoutItem *item = grid->takeAt(0)) delete item;
            for (int i = 0; i < int(_widgets.size()); ++i)
                grid->addWidget(_widgets[size_t(i)], i / _columns, i % _columns);
        }
    }
    // The widgets stand among the children in their places too, as they would when made in order:
    // a walk of the children meets the rows as they are shown.
    QHash<QWidget *, int> places;
    for (int place = 0; place < int(_widgets.size()); ++place) places.insert(_widgets[size_t(place)], place);
    int last = -1;
    bool ordered = true;
    for (QObject *child : children()) {
        const int place = places.value(qobject_cast<QWidget *>(child), -1);
        if (place < 0) continue;
        ordered = ordered && place > last;
        last = place;
    }
    if (!ordered)
        for (QWidget *widget : _widgets) widget->raise();
    if (_placed)
        for (int place = 0; place < int(_widgets.size()); ++place) _placed(_widgets[size_t(place)], place);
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
    place();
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
    if (QObject *held = heldRow(old)) {
        if (_waiting.value(id) == held) return;
        _waiting.insert(id, held);
        onLetGo(held, [this, id] {
            if (!_waiting.contains(id)) return;
            _waiting.remove(id);
            renew(id);
        });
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
