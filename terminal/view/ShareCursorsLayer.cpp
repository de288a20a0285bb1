#include "terminal/view/ShareCursorsLayer.h"

#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include <QPainter>

namespace terminal {

ShareCursorsLayer::ShareCursorsLayer(TerminalSession *session, QWidget *parent) : QWidget(parent), _session(session)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (_session) {
        connect(_session, &TerminalSession::framesChanged, this, [this] { update(); });
        connect(_session, &TerminalSession::changed, this, [this] { update(); });
    }
}

void ShareCursorsLayer::setInsets(TerminalView::Insets insets)
{
    _insets = insets;
    update();
}

void ShareCursorsLayer::setCursors(std::vector<ShareCursor> cursors)
{
    if (cursors == _cursors) return;
    _cursors = std::move(cursors);
    update();
}

void ShareCursorsLayer::setBadgeSize(double size)
{
    _badgeSize = size;
    update();
}

void ShareCursorsLayer::setScale(double scale)
{
    _scale = scale;
    update();
}

std::optional<ShareCursorsLayer::Placement> ShareCursorsLayer::placementOf(const ShareCursor &c) const
{
    if (!_session) return std::nullopt;
    const TerminalRenderer &r = _session->renderer();
    if (r.scrollOffset() != 0) return std::nullopt;
    std::optional<int> row = c.row, col = c.col;
    if (c.typing) {
        row = r.cursorRow();
        col = r.cursorCol();
    }
    if (!row || !col || *row < 0 || *row >= r.rows() || *col < 0 || *col >= r.cols()) return std::nullopt;
    const CellMetrics m = _session->renderer().metrics(devicePixelRatioF());
    const double left = _insets.left + *col * m.width;
    const double top = _insets.top + *row * m.height;
    Placement p;
    p.cell = QRectF(left - 1, top - 1, m.width + 2, m.height + 2);
    const double badgeLeft = left + m.width / 2 - _badgeSize / 2;
    const double badgeTop = *row == 0 ? top + m.height + 1 : top - _badgeSize - 1;
    p.badge = QRectF(badgeLeft, badgeTop, _badgeSize, _badgeSize);
    return p;
}

void ShareCursorsLayer::paintEvent(QPaintEvent *)
{
    if (_cursors.empty() || !_session) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(_scale, _scale);
    for (const ShareCursor &c : _cursors) {
        const auto place = placementOf(c);
        if (!place) continue;
        const QColor colour = share_cursors::shareColorOf(c.guestId);
        QColor fill = colour;
        fill.setAlphaF(c.typing ? 0.16f : 0.10f);
        QColor border = colour;
        border.setAlphaF(c.typing ? 1.0f : 0.5f);
        p.setPen(QPen(border, c.typing ? 1.6 : 1.0));
        p.setBrush(fill);
        p.drawRoundedRect(place->cell, 2, 2);

        // The badge: a disc in the participant's colour with the initial, faded while looking.
        p.save();
        p.setOpacity(c.typing ? 1.0 : 0.55);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(place->badge);
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(std::max(1, int(place->badge.height() * 0.58)));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(place->badge, Qt::AlignCenter, share_cursors::shareInitial(c.name.value_or(QString())));
        p.restore();
    }
}

} // namespace terminal
