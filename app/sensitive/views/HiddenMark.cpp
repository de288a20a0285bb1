#include "app/sensitive/views/HiddenMark.h"

#include "app/kit/IconFont.h"
#include "app/kit/T.h"
#include "app/sensitive/service/HT.h"
#include "terminal/session/TerminalSession.h"

#include <QPainter>

namespace sensitive {

HiddenMark::HiddenMark(std::vector<terminal::TerminalSession *> sessions, int size, int left, int right,
                       std::optional<QColor> colour, QWidget *parent)
    : QWidget(parent), _size(size), _left(left), _right(right), _colour(colour)
{
    setObjectName(QStringLiteral("session-hidden"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setSessions(std::move(sessions));
}

void HiddenMark::setSessions(std::vector<terminal::TerminalSession *> sessions)
{
    for (const auto &link : _links) disconnect(link);
    _links.clear();
    _sessions.clear();
    for (auto *session : sessions) {
        if (!session) continue;
        _sessions.emplace_back(session);
        _links.push_back(connect(session, &terminal::TerminalSession::changed, this, &HiddenMark::rebuild));
    }
    rebuild();
}

void HiddenMark::rebuild()
{
    bool any = false;
    for (const auto &session : _sessions) any = any || (session && session->hideSensitive());
    _shown = any;
    const HT texts = HT::of(this);
    const QString label = any ? texts.t(QStringLiteral("hiddenMark")) : QString();
    setToolTip(label);
    setAccessibleName(label);
    if (any) setFixedSize(_left + _size + 2 + _right, _size + 2);
    else setFixedSize(0, 0);
    update();
}

void HiddenMark::paintEvent(QPaintEvent *)
{
    if (!_shown) return;
    QPainter p(this);
    p.setFont(kit::iconFont(_size + 2));
    p.setPen(_colour.value_or(kit::T::textMuted()));
    p.drawText(QRect(_left, 0, _size + 2, _size + 2), Qt::AlignCenter, kit::iconText(kit::icons::visibilityOff));
}

} // namespace sensitive
