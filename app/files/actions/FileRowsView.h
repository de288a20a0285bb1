#pragma once

// The rows of a file list: a list view over the shown items that paints only the rows on screen
// (an icon, the name made safe, the date and the size), marks the selected ones from the
// list's own selection and the one under the pointer, and hands every press, move, release and
// key to its owner. The view keeps no selection of its own. The SFTP pane's rows have columns;
// the terminal's files panel's narrower rows show the name and a file's size, and mark the
// folder a drop from the desktop goes into.

#include "app/files/service/FileRowsModel.h"
#include "core_api/wire/records/CommonRecords.h"

#include <QListView>

#include <functional>
#include <optional>
#include <vector>

namespace files {

class FileRowsView final : public QListView {
    Q_OBJECT

public:
    static constexpr int rowHeight = 28;
    static constexpr int iconWidth = 26;
    static constexpr int dateWidth = 120;
    static constexpr int sizeWidth = 70;
    static constexpr int inset = 8;

    // The SFTP pane's rows or the terminal's files panel's.
    enum class Look { pane, panel };

    struct Handlers {
        // A press: the row under it or none (empty space below the rows).
        std::function<void(std::optional<int> row, QMouseEvent *event)> pressed;
        std::function<void(QMouseEvent *event)> moved;
        std::function<void(QMouseEvent *event)> released;
        // The list's keys; true when handled.
        std::function<bool(QKeyEvent *event)> key;
        std::function<bool(const QKeyEvent *event)> keyWanted;
        std::function<bool(int row)> selected;
        std::function<QString(const wire::FileItem &item)> language;
        // The folder row a drop would go into (drawn outlined); none by default.
        std::function<bool(int row)> dropTarget;
        // A row's tooltip; none by default.
        std::function<QString(int row)> toolTip;
        // A touch sequence the system took away (the press ends without a release).
        std::function<void()> cancelled;
        // The Edit menu's intents while the list has the focus.
        std::function<void(const char *intent)> intent;
    };

    FileRowsView(Handlers handlers, QWidget *parent = nullptr, Look look = Look::pane);

    FileRowsModel *rowsModel() const { return _model; }
    void setItems(const std::vector<wire::FileItem> *items);
    void setShowDates(bool on);
    bool showDates() const { return _showDates; }
    std::optional<int> hoveredRow() const { return _hovered; }
    // The row at a point of the viewport; none below the last row.
    std::optional<int> rowAt(QPoint viewportPoint) const;
    // The rectangle of a row in the viewport.
    QRect rowRect(int row) const;
    void revealRow(int row);
    bool rowSelected(int row) const { return _handlers.selected && _handlers.selected(row); }
    bool rowDropTarget(int row) const { return _handlers.dropTarget && _handlers.dropTarget(row); }
    Look look() const { return _look; }
    // Room above the first row and below the last.
    void setEndMargins(int top, int bottom) { setViewportMargins(0, top, 0, bottom); }
    QString languageFor(const wire::FileItem &item) const;

public Q_SLOTS:
    // The Edit menu reaches the focused list through these slots.
    void copy();
    void cut();
    void paste();
    void selectAll() override;

protected:
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    Handlers _handlers;
    Look _look;
    FileRowsModel *_model;
    bool _showDates = true;
    std::optional<int> _hovered;
};

} // namespace files
