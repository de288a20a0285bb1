#pragma once

#include "terminal/view/ShareCursors.h"
#include "terminal/view/SharePointerArea.h"
#include "terminal/view/TerminalView.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace terminal {

class ShareCursorsLayer;
class TerminalSession;

// Shows a session at its own column and row count, scaled down to fit the space (never up),
// anchored top left: a guest's view of a shared terminal, and the recording player. With
// cursors it draws the other participants over it, with badges that keep about the same size on
// screen; with onPoint it reports the local pointer's cell. With a readable font size it is
// never scaled below the scale that keeps the font at least that large: it then asks for more
// room than it was given (minimumSizeHint), which a scroll area around it lets the person reach.
class FittedTerminal final : public QWidget {
    Q_OBJECT

public:
    FittedTerminal(TerminalSession *session, int cols, int rows, QWidget *parent = nullptr);

    TerminalView &view() { return *_view; }
    void setGridSize(int cols, int rows);
    void setInsets(TerminalView::Insets insets);
    void setCursors(std::optional<std::vector<ShareCursor>> cursors);
    void setOnPoint(SharePointerArea::OnPoint onPoint);
    // The smallest font, in logical pixels, it is drawn at; none: scaled to fit however small.
    void setReadableFontSize(std::optional<double> pixels);

    // The size at scale 1: one pixel more than the grid, so that the view's own layout arrives
    // at exactly the wanted columns and rows.
    QSizeF naturalSize() const;
    double fitScale() const;
    // The least scale allowed: 1 with no readable font size, else the font's readable share.
    double leastScale() const;
    double badgeSize() const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    TerminalView *_view = nullptr;
    ShareCursorsLayer *_layer = nullptr;
    SharePointerArea *_pointer = nullptr;
    int _cols;
    int _rows;
    bool _hasCursors = false;
    std::optional<double> _readableFont;
};

} // namespace terminal
