#include "app/kit/ModelColumn.h"

#include "app/kit/RowsModel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHash>
#include <QVBoxLayout>

#include <algorithm>

namespace kit {

ModelColumn::ModelColumn(RowsModel &model, Make make, QWidget *parent)
    : QWidget(parent), _model(model), _make(std::move(make))
{
    setObjectName(QStringLiteral("model-column"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(&_model, &QAbstractItemModel::rowsInserted, this, &ModelColumn::sync);
    connect(&_model, &QAbstractItemModel::rowsRemoved, this, &ModelColumn::sync);
    connect(&_model, &QAbstractItemModel::rowsMoved, this, &ModelColumn::sync);
    connect(&_model, &QAbstractItemModel::modelReset, this, &ModelColumn::sync);
    connect(&_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        for (int row = from.row(); row <= to.row(); ++row) renew(_model.at(row).id);
    });
    sync();
}

void ModelColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A column that shows with its page (a page just made) has its rows laid out before the
    // next event too.
    layOut();
}

void ModelColumn::setDivider(Divider divider)
{
    _divider = std::move(divider);
    place();
}

void ModelColumn::setRow(int spacing, int stretch)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    _stretch = stretch;
    relayOut(row);
}

void ModelColumn::setGrid(Across across, int spacing)
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(spacing);
    _across = std::move(across);
    _gridRows = _gridColumns = 0;
    relayOut(grid);
}

void ModelColumn::relayOut(QLayout *layout)
{
    // The widgets stay children of the column; only the layout holding them changes.
    delete this->layout();
    setLayout(layout);
    place();
    layOut();
}

QWidget *ModelColumn::rowWidget(const QString &id) const
{
    for (size_t i = 0; i < _ids.size(); ++i)
        if (_ids[i] == id) return _widgets[i];
    return nullptr;
}

int ModelColumn::rowsHeight() const
{
    // Each widget's height as the column's layout asks for it: its hint within its minimum and
    // maximum, so a row of a fixed height counts that height.
    int height = 0;
    const auto add = [&](QWidget *widget) {
        if (QLayoutItem *item = layout()->itemAt(layout()->indexOf(widget))) height += item->sizeHint().height();
    };
    for (QWidget *widget : _widgets) add(widget);
    for (QWidget *divider : _dividers) add(divider);
    return height;
}

void ModelColumn::drop(QWidget *widget)
{
    // The row may be inside its own signal (a button that removed it): it goes on the next turn.
    layout()->removeWidget(widget);
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void ModelColumn::sync()
{
    QHash<QString, QWidget *> kept;
    for (size_t i = 0; i < _ids.size(); ++i) kept.insert(_ids[i], _widgets[i]);
    std::vector<QString> ids;
    std::vector<QWidget *> widgets;
    ids.reserve(size_t(_model.rowCount()));
    widgets.reserve(size_t(_model.rowCount()));
    for (int row = 0; row < _model.rowCount(); ++row) {
        const QString &id = _model.at(row).id;
        ids.push_back(id);
        QWidget *widget = kept.take(id);
        widgets.push_back(widget ? widget : _make(_model, row));
    }
    for (QWidget *widget : std::as_const(kept)) drop(widget);
    const bool counted = widgets.size() != _widgets.size();
    _ids = std::move(ids);
    _widgets = std::move(widgets);
    place();
    layOut();
    if (counted) Q_EMIT countChanged(count());
    Q_EMIT rowsShown();
}

void ModelColumn::place()
{
    if (qobject_cast<QGridLayout *>(layout())) {
        placeInGrid();
        return;
    }
    const size_t wanted = _divider && !_widgets.empty() ? _widgets.size() - 1 : 0;
    while (_dividers.size() > wanted) {
        drop(_dividers.back());
        _dividers.pop_back();
    }
    while (_dividers.size() < wanted) _dividers.push_back(_divider());
    // Only widgets out of place are taken out and put back: none is made again or reparented. Each
    // is raised in turn, so that the column's children stand in the order shown too.
    auto *column = static_cast<QBoxLayout *>(layout());
    int at = 0;
    const auto put = [&](QWidget *widget) {
        if (column->indexOf(widget) != at) {
            column->removeWidget(widget);
            column->insertWidget(at, widget);
        }
        widget->show();
        widget->raise();
        ++at;
    };
    for (size_t place = 0; place < _widgets.size(); ++place) {
        if (place > 0 && !_dividers.empty()) put(_dividers[place - 1]);
        put(_widgets[place]);
        if (_placed) _placed(_widgets[place], int(place));
    }
    if (_stretch > 0 && column->count() == at) column->addStretch(_stretch);
}

void ModelColumn::placeInGrid()
{
    auto *grid = static_cast<QGridLayout *>(layout());
    const int count = int(_widgets.size());
    const int across = std::max(1, _across ? _across(count) : 1);
    const int down = (count + across - 1) / across;
    for (int place = 0; place < count; ++place) {
        QWidget *widget = _widgets[size_t(place)];
        const int index = grid->indexOf(widget);
        int row = -1, column = -1, rows = 0, columns = 0;
        if (index >= 0) grid->getItemPosition(index, &row, &column, &rows, &columns);
        if (row != place / across || column != place % across) {
            if (index >= 0) grid->removeWidget(widget);
            grid->addWidget(widget, place / across, place % across);
        }
        widget->show();
        if (_placed) _placed(widget, place);
    }
    // Cells in use share the space; rows and columns left empty by a smaller grid take none.
    for (int row = 0; row < std::max(down, _gridRows); ++row) grid->setRowStretch(row, row < down ? 1 : 0);
    for (int column = 0; column < std::max(across, _gridColumns); ++column)
        grid->setColumnStretch(column, column < across && count > 0 ? 1 : 0);
    _gridRows = down;
    _gridColumns = across;
}

void ModelColumn::layOut()
{
    // A column not shown yet is laid out as it shows. Laid out now, its rows would be squeezed into
    // the stand-in size of a page not placed yet: rows of no height, which no click can hit.
    if (!isVisible()) return;
    // Showing a row lays out the layouts from it up to the first widget without one: a scroll
    // area's content, say, which the area sizes on a layout request it was posted. Each widget
    // from here to the window takes its request now, inner first, so that the column has the
    // height of its rows and each row its place before the next event (a click) comes.
    for (QWidget *widget = this; widget; widget = widget->parentWidget()) {
        QCoreApplication::sendPostedEvents(widget, QEvent::LayoutRequest);
        if (widget->isWindow()) break;
    }
}

void ModelColumn::renew(const QString &id)
{
    const int row = _model.find(id);
    size_t shown = 0;
    while (shown < _ids.size() && _ids[shown] != id) ++shown;
    // A row not shown yet is made when the widgets follow the model.
    if (row < 0 || shown == _ids.size()) return;
    QWidget *old = _widgets[shown];
    if (_update && _update(old, _model, row)) return;
    QWidget *widget = _make(_model, row);
    _widgets[shown] = widget;
    delete layout()->replaceWidget(old, widget);
    drop(old);
    place();
    layOut();
    Q_EMIT rowsShown();
}

} // namespace kit
