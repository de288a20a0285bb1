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
// `dividerStart` from the start (as in a Section, which it goes into as the only child), or the
// rows as cards (setCards): tiles in columns, or a column of cards. It follows the model's row
// signals: rows that come get widgets made for them, rows that go lose theirs, and a changed row is
// updated in place (setUpdate) or gets a new widget; every other row keeps its widget. While a row
// is swiped open or moving, or a finger holds a press on one, the rows stay where they are (none
// comes, goes or moves, and that row is not made again) until it lets go, so a change never moves
// or takes a row from under the finger; rows updated in place follow at once.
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

    // Lays the rows out as cards within 16 at each side: tiles `columns` across, 10 apart, or a
    // column of cards 8 apart; no dividers. Widgets stay; only their places change.
    void setCards(bool tiles, int columns);
    bool tiles() const { return _tiles; }
    int columns() const { return _columns; }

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
    // Runs `then` on the next turn once the held row lets go; true while one is held.
    bool waitForShut(std::function<void()> then);
    QWidget *make(int row);
    void drop(QWidget *widget);
    // Puts the widgets in their places in the layout, in order.
    void place();
    // What holds the row under the finger: a swipe open or moving, or a press held down.
    static QObject *heldRow(QWidget *widget);
    // Calls `then` once, when `held` lets go or goes.
    void onLetGo(QObject *held, std::function<void()> then);

    kit::RowsModel &_model;
    Make _make;
    Update _update;
    std::function<void(QWidget *, int)> _placed;
    // The rows shown, in order: their ids and widgets.
    std::vector<QString> _ids;
    std::vector<QWidget *> _widgets;
    QWidget *_dividers = nullptr;
    bool _cards = false;
    bool _tiles = false;
    int _columns = 1;
    bool _syncWaiting = false;
    // Rows changed while held: made again once they let go.
    QHash<QString, QPointer<QObject>> _waiting;
};

} // namespace mobile
