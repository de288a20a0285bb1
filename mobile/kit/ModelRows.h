#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace kit {
class RowsModel;
}

namespace mobile {

class SwipeRow;

// A column of one widget per row of a RowsModel, with hairline dividers between them starting
// `dividerStart` from the start (as in a Section, which it goes into as the only child). It follows
// the model's row signals: rows that come get widgets made for them, rows that go lose theirs, and
// a changed row is updated in place (setUpdate) or gets a new widget; every other row keeps its
// widget. While a row is swiped open or moving, the rows stay where they are (none comes, goes or
// moves, and that row is not made again) until it shuts, so a change never moves or takes a row
// from under the finger; rows updated in place follow at once.
class ModelRows final : public QWidget {
    Q_OBJECT

public:
    // Makes the widget of the model's row; called again when the row's value changes.
    using Make = std::function<QWidget *(const kit::RowsModel &model, int row)>;
    // A divider start that draws none (rows that are sections of their own).
    static constexpr int noDividers = -1;

    // Brings a row's widget to its new value in place, or says it cannot (the widget is then made
    // again): a row updated in place stays as it is under the finger, also while swiped open.
    using Update = std::function<bool(QWidget *widget, const kit::RowsModel &model, int row)>;

    ModelRows(kit::RowsModel &model, Make make, int dividerStart = 16, QWidget *parent = nullptr);
    void setUpdate(Update update) { _update = std::move(update); }

    kit::RowsModel &model() const { return _model; }
    // The widget shown for the row, or null.
    QWidget *rowWidget(const QString &id) const;
    int count() const { return int(_widgets.size()); }
    // Called for each widget as it takes a place among those shown (0 first): pages whose keys
    // follow the place rename them.
    void setPlaced(std::function<void(QWidget *widget, int place)> placed) { _placed = std::move(placed); }

Q_SIGNALS:
    // Rows came or went: pages show their empty state by it.
    void countChanged(int count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Brings the widgets shown to the model's rows, keeping each row's widget; waits while a row is
    // open.
    void sync();
    void renew(const QString &id);
    // Runs `then` on the next turn once the open row shuts; true while one is open.
    bool waitForShut(std::function<void()> then);
    QWidget *make(int row);
    void drop(QWidget *widget);
    static SwipeRow *heldRow(QWidget *widget);

    kit::RowsModel &_model;
    Make _make;
    Update _update;
    std::function<void(QWidget *, int)> _placed;
    // The rows shown, in order: their ids and widgets.
    std::vector<QString> _ids;
    std::vector<QWidget *> _widgets;
    QWidget *_dividers = nullptr;
    bool _syncWaiting = false;
    // Rows changed while swiped open: made again once they shut.
    QHash<QString, QPointer<SwipeRow>> _waiting;
};

} // namespace mobile
