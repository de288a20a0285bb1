#include "app/workspace/TabStates.h"

#include "app/kit/T.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabTitle.h"
#include "app/workspace/TabTexts.h"
#include "data/Labels.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace workspace {

QColor toneColour(StateTone tone)
{
    switch (tone) {
    case StateTone::good:
        return kit::T::good();
    case StateTone::warning:
        return kit::T::warning();
    case StateTone::danger:
        return kit::T::danger();
    }
    return kit::T::warning();
}

QColor TabState::colour() const { return toneColour(tone); }

bool paneReconnecting(const app::TerminalPane &pane) { return pane.reconnection && pane.reconnection->running(); }

QString shownTabName(const app::SessionTabs &tabs, const app::TerminalTab &tab)
{
    return app::shownTitle(tab, l10n::AppLocalizations(tabs.language()));
}

TabState sessionStateOf(const app::SessionTabs &tabs, const app::TerminalTab &tab)
{
    const TabTexts texts(tabs.language());
    if (tab.panes.empty()) return {StateTone::danger, texts.t("closed")};
    const app::TerminalPane &pane = tab.pane();
    const terminal::TerminalSession &session = pane.session();
    if (session.state() == terminal::SessionState::connected) return {StateTone::good, texts.t("connected")};
    if (paneReconnecting(pane)) return {StateTone::warning, texts.t("reconnecting")};
    if (session.state() == terminal::SessionState::connecting)
        return {StateTone::warning, texts.t("connectingTo", {{QStringLiteral("name"), shownTabName(tabs, tab)}})};
    if (!session.error()) return {StateTone::danger, texts.t("closed")};
    return {StateTone::danger, texts.t("failed")};
}

std::optional<QString> tabNewsOf(const app::SessionTabs &tabs, const app::TerminalTab &tab, bool selected)
{
    using terminal::SessionAttention;
    SessionAttention highest = SessionAttention::none;
    for (const auto &pane : tab.panes) {
        if (pane->disposed()) continue;
        SessionAttention a = pane->session().attention();
        if (a == SessionAttention::failed) a = SessionAttention::none;
        if (a == SessionAttention::newOutput && selected) a = SessionAttention::none;
        if (a == SessionAttention::waiting) highest = a;
        else if (a == SessionAttention::newOutput && highest == SessionAttention::none) highest = a;
    }
    const TabTexts texts(tabs.language());
    if (highest == SessionAttention::waiting) return texts.t("waiting");
    if (highest == SessionAttention::newOutput) return texts.t("newOutput");
    return std::nullopt;
}

void paintPill(QPainter &painter, const QRectF &rect, bool selected, bool hovered, bool filled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect.adjusted(0.4, 0.4, -0.4, -0.4);
    QPainterPath path;
    path.addRoundedRect(box, 7, 7);
    if (selected) painter.fillPath(path, kit::T::raised());
    else if (hovered || filled) painter.fillPath(path, kit::T::hover());
    if (selected) {
        painter.setPen(QPen(kit::T::line(), 0.8));
        painter.drawPath(path);
    }
    painter.restore();
}

QFont labelFont(bool selected) { return kit::T::font(TabBarSizes::font, selected ? 600 : 500); }

QColor labelColour(bool selected) { return selected ? kit::T::text() : kit::T::textMuted(); }

SessionStateDot::SessionStateDot(StateTone tone, QWidget *parent) : QWidget(parent), _tone(tone)
{
    setFixedSize(7, 7);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SessionStateDot::setTone(StateTone tone)
{
    if (tone == _tone) return;
    _tone = tone;
    update();
}

void SessionStateDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(toneColour(_tone));
    p.drawEllipse(QRectF(0, 0, 7, 7));
}

TabIconButton::TabIconButton(kit::AnyIcon::Source icon, double iconSize, QSize size, const QString &tooltip,
                             std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent), _icon(std::move(icon)), _iconSize(iconSize), _onPressed(std::move(onPressed))
{
    setFixedSize(size);
    setToolTip(tooltip);
    setCursor(Qt::ArrowCursor);
}

void TabIconButton::setHeld(bool held)
{
    if (held == _held) return;
    _held = held;
    update();
}

void TabIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if ((_hovered && isEnabled()) || _held) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, kit::T::hover());
    }
    QColor colour = _tint ? _tint() : kit::T::textMuted();
    if (!isEnabled()) colour = kit::T::textFaint();
    const QRectF box((width() - _iconSize) / 2, (height() - _iconSize) / 2, _iconSize, _iconSize);
    kit::AnyIcon::paint(p, _icon, box, colour);
}

void TabIconButton::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void TabIconButton::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void TabIconButton::mousePressEvent(QMouseEvent *event) { event->accept(); }

void TabIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
}

} // namespace workspace
