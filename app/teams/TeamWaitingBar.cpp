#include "app/teams/TeamWaitingBar.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/T.h"
#include "app/teams/views/TeamIcons.h"
#include "data/account/UntrustedName.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamTexts.h"

#include <QMouseEvent>
#include <QPainter>

namespace teams {

TeamWaitingBar::TeamWaitingBar(TeamService &service, QString language, std::function<void()> showTeam, QWidget *parent)
    : QWidget(parent), _service(&service), _language(std::move(language)), _showTeam(std::move(showTeam))
{
    setObjectName(QStringLiteral("team-banner"));
    setCursor(Qt::PointingHandCursor);
    connect(&service, &TeamService::changed, this, &TeamWaitingBar::refresh);
    refresh();
}

void TeamWaitingBar::refresh()
{
    const TeamTexts t(_language);
    const int waiting = _service ? int(_service->waiting().size()) : 0;
    const int invitations = _service && _service->overview() ? int(_service->overview()->invites.size()) : 0;
    _removed = false;
    if (waiting > 0) {
        _text = t.count("peopleWaiting", waiting);
    } else if (invitations > 0) {
        _text = t.t("invitationWaiting");
    } else if (_service && _service->removedFrom()) {
        // Told once, where the shared servers were: a click dismisses it.
        _removed = true;
        _text = t.t("removedFromTeam", {{QStringLiteral("team"), account::untrustedName(*_service->removedFrom())}});
    } else {
        _text.clear();
    }
    setAccessibleName(_text);
    setVisible(!_text.isEmpty());
    updateGeometry();
    update();
}

QSize TeamWaitingBar::sizeHint() const { return _text.isEmpty() ? QSize(0, 0) : QSize(400, 36); }

void TeamWaitingBar::paintEvent(QPaintEvent *)
{
    if (_text.isEmpty()) return;
    const TeamTexts t(_language);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kit::T::amberWash());
    const QRectF iconBox(16, (height() - 16) / 2.0, 16, 16);
    kit::AnyIcon::paint(p, kit::AnyIcon::Source(icon::personCheck), iconBox, kit::T::text());
    p.setPen(kit::T::text());
    const QFont open = kit::T::font(13, 600);
    // A removal has nothing to open: a click puts it away.
    const QString openText = _removed ? t.t("close") : t.t("open");
    const double openWidth = QFontMetricsF(open).horizontalAdvance(openText);
    p.setFont(kit::T::font(13));
    const QRectF textBox(iconBox.right() + 10, 0, width() - iconBox.right() - 10 - openWidth - 32, height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(_text, Qt::ElideRight, textBox.width()));
    p.setFont(open);
    p.drawText(QRectF(width() - openWidth - 16, 0, openWidth, height()), Qt::AlignRight | Qt::AlignVCenter, openText);
}

void TeamWaitingBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (_removed) {
        if (_service) _service->dismissRemoved();
    } else if (_showTeam) {
        _showTeam();
    }
}

} // namespace teams
