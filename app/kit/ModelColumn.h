#pragma once

#include <QWidget>

#include <functional>
#include <vector>

namespace kit {

class RowsModel;

// A column of one widget per row of a RowsModel, for the desktop's lists that live data changes.
// It follows the model's row signals: a row that comes gets a widget made for it, a row that goes
// loses its own, a row that moves takes its widget along, and a changed row is brought to its new
// value in place (setUpdate) or gets a new widget. Every other row keeps its widget, and with it
// keyboard focus, the pointer's hover and the place it is scrolled to. Rows are laid out as they
// come, go or move, before the next event: a click at a row's place hits that row. The rows stand
// one under another, or side by side (setRow: a strip of chips), or in a grid filled row by row
// (setGrid: tiles); the widgets are the same in each, only their places differ.
class ModelColumn final : public QWidget {
    Q_OBJECT

public:
    // Makes the widget of the model's row; called again when the row's value changes and no update
    // takes it in place.
    using Make = std::function<QWidget *(const RowsModel &model, int row)>;
    // Brings a row's widget to its new value in place, or says it cannot (it is then made again).
    using Update = std::function<bool(QWidget *widget, const RowsModel &model, int row)>;
    // Makes the widget laid between two rows (a hairline).
    using Divider = std::function<QWidget *()>;

    ModelColumn(RowsModel &model, Make make, QWidget *parent = nullptr);

    // How many columns a grid of `count` rows has.
    using Across = std::function<int(int count)>;

    // Set before the first rows come.
    void setUpdate(Update update) { _update = std::move(update); }
    void setDivider(Divider divider);
    // The rows side by side, `spacing` apart, with what stretch stands after them.
    void setRow(int spacing, int stretch = 0);
    // The rows in a grid, `across(count)` columns wide and `spacing` apart; cells share the space
    // equally. No dividers.
    void setGrid(Across across, int spacing);
    // Called for each widget as it takes a place among those shown (0 first): lists whose keys
    // follow the place rename them.
    void setPlaced(std::function<void(QWidget *widget, int place)> placed) { _placed = std::move(placed); }

    RowsModel &model() const { return _model; }
    // The widget shown for the row, or null.
    QWidget *rowWidget(const QString &id) const;
    int count() const { return int(_widgets.size()); }
    // The height the rows and dividers ask for, one under another; a fixed height counts as set.
    int rowsHeight() const;

protected:
    void showEvent(QShowEvent *event) override;

Q_SIGNALS:
    // Rows came or went: lists show their empty state by it.
    void countChanged(int count);
    // A row came, went, moved or was made again: lists that size themselves by their rows follow.
    void rowsShown();

private:
    // Brings the widgets shown to the model's rows, keeping each row's widget.
    void sync();
    void renew(const QString &id);
    void place();
    // Lays out at once the rows as they now stand, with the column's ancestors.
    void layOut();
    void drop(QWidget *widget);
    // Puts the shown widgets in the new layout, the old one gone.
    void relayOut(QLayout *layout);
    void placeInGrid();

    RowsModel &_model;
    Make _make;
    Update _update;
    Divider _divider;
    std::function<void(QWidget *, int)> _placed;
    Across _across;
    // The grid's rows and columns given a share of the space, to take back as the grid shrinks.
    int _gridRows = 0, _gridColumns = 0;
    // The row form's stretch after the rows, or 0.
    int _stretch = 0;
    // The rows shown, in order: their ids and widgets, and the dividers between them.
    std::vector<QString> _ids;
    std::vector<QWidget *> _widgets;
    std::vector<QWidget *> _dividers;
};

} // namespace kit
