#pragma once

// The entries of a phone folder page: one list view over the shown entries that paints each row
// as a phone tile (the kind's icon or, while selecting, the selection circle; the name; size and
// date; a chevron on folders) with the group's dividers, and reacts as the tiles did: a tap, a
// press held still for 450 ms, and a drag to the left that reveals the row's swipe actions. Only
// the row being swiped is a widget, while it is swiped or open. The view grows to all its rows:
// the page scrolls as a whole.

#include "core_api/wire/records/CommonRecords.h"
#include "mobile/kit/SwipeRow.h"

#include <QBasicTimer>
#include <QListView>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace files {
class FileRowsModel;
}

namespace mobile::files {

class FolderRows final : public QListView {
    Q_OBJECT

public:
    static constexpr int rowHeight = 52;
    static constexpr int dividerStart = 54;

    struct Handlers {
        std::function<void(const wire::FileItem &entry)> tapped;
        std::function<void(const wire::FileItem &entry)> held;
        // The swipe actions of an entry; none while selecting.
        std::function<std::vector<SwipeAction>(const wire::FileItem &entry)> swipeActions;
        // Selection mode and the entries selected in it.
        std::function<bool()> selecting;
        std::function<bool(const wire::FileItem &entry)> selected;
        std::function<QString()> language;
    };

    FolderRows(Handlers handlers, QWidget *parent = nullptr);

    // The entries stay owned by the caller, who calls this again whenever they change.
    void setEntries(const std::vector<wire::FileItem> *entries);
    const wire::FileItem *entry(int row) const;
    int count() const;
    std::optional<int> rowAt(QPoint viewportPoint) const;
    QRect rowRect(int row) const;
    std::optional<int> pressedRow() const { return _pressed; }
    // The row open or being swiped, if any.
    SwipeRow *swiped() const { return _swipe; }
    const Handlers &handlers() const { return _handlers; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The row as a tile, at the origin of `painter`, `width` wide.
    void paintRow(QPainter &painter, int row, int width) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The pointer on the list (viewport coordinates).
    void pointerPressed(QPoint at);
    void pointerMoved(QPoint at, Qt::MouseButtons buttons);
    void pointerReleased(QPoint at);
    void cancelPress();
    void startSwipe(int row);

    Handlers _handlers;
    ::files::FileRowsModel *_model;
    std::optional<int> _pressed;
    QPoint _down;
    int _lastX = 0;
    double _velocity = 0;
    qint64 _lastMoveAt = 0;
    bool _held = false;
    bool _swiping = false;
    QBasicTimer _hold;
    QPointer<SwipeRow> _swipe;
    std::optional<int> _swipeRow;
    std::optional<int> _current;
};

} // namespace mobile::files
