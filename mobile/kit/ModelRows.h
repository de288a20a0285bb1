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
// the model's row signals: a row inserted gets a widget made for it, a row removed loses its own,
// a moved row's widget moves, and a changed row gets a new widget; every other row keeps its
// widget. A row swiped open or moving is made again only once it shuts, and one removed stays in
// its place until it shuts, so a change never takes it from under the finger.
class ModelRows final : public QWidget {
    Q_OBJECT

public:
    // Makes the widget of the model's row; called again when the row's value changes.
    using Make = std::function<QWidget *(const kit::RowsModel &model, int row)>;
    // A divider start that draws none (rows that are sections of their own).
    static constexpr int noDividers = -1;

    ModelRows(kit::RowsModel &model, Make make, int dividerStart = 16, QWidget *parent = nullptr);

    kit::RowsModel &model() const { return _model; }
    // The widget shown for the row, or null.
    QWidget *rowWidget(const QString &id) const;
    int count() const { return int(_widgets.size()); }

Q_SIGNALS:
    // Rows came or went: pages show their empty state by it.
    void countChanged(int count);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int row);
    void insert(int first, int last);
    void remove(int first, int last);
    void move(int from, int to);
    void renew(int row);
    void reset();
    QWidget *make(int row);
    void drop(QWidget *widget);
    static SwipeRow *heldRow(QWidget *widget);

    kit::RowsModel &_model;
    Make _make;
    std::vector<QWidget *> _widgets;
    QWidget *_dividers = nullptr;
    // Rows changed while swiped open: made again once they shut.
    QHash<QString, QPointer<SwipeRow>> _waiting;
};

} // namespace mobile
