#pragma once

#include "terminal/view/ShareCursors.h"
#include "terminal/view/TerminalView.h"

#include "terminal/session/TerminalSession.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace terminal {

// Draws the other participants of a shared terminal over its view: a coloured frame on each
// one's cell (the cursor cell while typing, the pointer's cell while looking) and a round badge
// with their initial above it, or below it on the first row. Takes no pointer input; draws
// nothing while the terminal is scrolled back.
class ShareCursorsLayer final : public QWidget {
    Q_OBJECT

public:
    explicit ShareCursorsLayer(TerminalSession *session, QWidget *parent = nullptr);

    void setInsets(TerminalView::Insets insets);
    void setCursors(std::vector<ShareCursor> cursors);
    const std::vector<ShareCursor> &cursors() const { return _cursors; }
    void setBadgeSize(double size);
    double badgeSize() const { return _badgeSize; }
    // Logical pixels to the widget's pixels (the fitted terminal's scale).
    void setScale(double scale);

    // Where a participant is drawn, in logical pixels: the cell frame and the badge.
    struct Placement {
        QRectF cell;
        QRectF badge;
    };
    std::optional<Placement> placementOf(const ShareCursor &cursor) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<TerminalSession> _session;
    TerminalView::Insets _insets;
    std::vector<ShareCursor> _cursors;
    double _badgeSize = 15;
    double _scale = 1;
};

} // namespace terminal
