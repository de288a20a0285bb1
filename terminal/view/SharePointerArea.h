#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

namespace terminal {

class TerminalView;

// Watches a terminal view's pointer (presses, drags and hovering, which the view still gets) and
// reports the cell under it to a shared terminal's other side; leaving the grid, or the terminal
// being scrolled back, clears the pointer.
class SharePointerArea final : public QObject {
    Q_OBJECT

public:
    using OnPoint = std::function<void(std::optional<int> row, std::optional<int> col)>;

    SharePointerArea(TerminalView *view, OnPoint onPoint);

    // The cell of a point in the view's coordinates; nothing outside the grid.
    std::optional<std::pair<int, int>> cellOf(QPointF point) const;
    void pointAt(QPointF point);
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<TerminalView> _view;
    OnPoint _onPoint;
    std::optional<std::pair<int, int>> _last;
};

} // namespace terminal
