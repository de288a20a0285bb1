#include "app/agents/views/AgentMarks.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/T.h"
#include "app/sessions/Tabs.h"
#include "data/agents/AT.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace agents {

namespace {

constexpr char32_t sparkles = 0xe65f; // Material Icons "auto_awesome"

} // namespace

QColor agentPhaseColor(const QString &phase)
{
    if (phase == QLatin1String("waiting")) return kit::T::amber();
    if (phase == QLatin1String("working")) return kit::T::teal();
    if (phase == QLatin1String("done")) return kit::T::good();
    if (phase == QLatin1String("error")) return kit::T::danger();
    return kit::T::slate();
}

std::optional<QColor> AgentMarkColors::dotOf(const QString &phase) const
{
    if (phase == QLatin1String("waiting")) return waiting;
    if (phase == QLatin1String("working")) return working;
    if (phase == QLatin1String("done")) return done;
    if (phase == QLatin1String("error")) return error;
    return std::nullopt;
}

AgentMarkColors AgentMarkColors::app(QColor ring)
{
    return {kit::T::amber(), kit::T::teal(), kit::T::good(), kit::T::danger(), kit::T::textMuted(), ring};
}

double agentMarkDot(double iconSize) { return std::clamp(0.46 * iconSize, 5.5, 8.0); }

const AgentEntry *agentOfTab(const AgentsHub &hub, const app::TerminalTab *tab)
{
    if (!tab) return nullptr;
    for (const AgentEntry &e : hub.entries())
        if (e.tab.lock().get() == tab) return &e;
    return nullptr;
}

QString agentMarkText(const AgentsHub &hub, const AgentEntry &entry)
{
    return hub.toolName(entry) + QStringLiteral(": ") + AT(hub.language()).phaseLabel(entry.state.state);
}

// --- badge ---

AgentMarkBadge::AgentMarkBadge(QString phase, double iconSize, std::function<AgentMarkColors()> colors, QWidget *parent)
    : QWidget(parent), _phase(std::move(phase)), _size(iconSize), _colors(std::move(colors))
{
    setObjectName(QStringLiteral("agent-mark-") + _phase);
    const int box = int(std::ceil(_size + 6));
    setFixedSize(box, box);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AgentMarkBadge::setPhase(const QString &phase)
{
    if (phase == _phase) return;
    _phase = phase;
    setObjectName(QStringLiteral("agent-mark-") + _phase);
    update();
}

QSize AgentMarkBadge::sizeHint() const { return QSize(int(std::ceil(_size + 6)), int(std::ceil(_size + 6))); }

void paintAgentMarkBadge(QPainter &p, QPointF topLeft, const QString &phase, double iconSize, const AgentMarkColors &c)
{
    p.save();
    p.translate(topLeft);
    p.setRenderHint(QPainter::Antialiasing);
    const double box = iconSize + 6;
    const bool waiting = phase == QLatin1String("waiting");
    if (waiting) {
        QColor fill = c.waiting;
        fill.setAlphaF(0.2);
        QColor edge = c.waiting;
        edge.setAlphaF(0.6);
        QPainterPath path;
        path.addRoundedRect(QRectF(0.4, 0.4, box - 0.8, box - 0.8), 6, 6);
        p.fillPath(path, fill);
        p.setPen(QPen(edge, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    kit::AnyIcon::paint(p, kit::AnyIcon::Source(sparkles), QRectF(3, 3, iconSize, iconSize),
                        waiting ? c.waiting : c.neutral);
    if (const auto dot = c.dotOf(phase)) {
        // The ringed dot sits on the box's bottom-right corner, pushed a little outward.
        const double d = agentMarkDot(iconSize);
        const QPointF centre(box - d / 2 + 0.3 * d - 1.5, box - d / 2 + 0.3 * d - 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(c.ring);
        p.drawEllipse(centre, (d + 3) / 2, (d + 3) / 2);
        p.setBrush(*dot);
        p.drawEllipse(centre, d / 2, d / 2);
    }
    p.restore();
}

void AgentMarkBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintAgentMarkBadge(p, QPointF(0, 0), _phase, _size, _colors());
}

// --- tab mark ---

AgentTabMark::AgentTabMark(AgentsHub &hub, std::weak_ptr<app::TerminalTab> tab, double iconSize,
                           std::function<AgentMarkColors()> colors, std::function<void(const AgentEntry &)> onTap,
                           double gap, QWidget *parent)
    : QWidget(parent), _hub(&hub), _tab(std::move(tab)), _onTap(std::move(onTap))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(int(gap), 0, 0, 0);
    row->setSpacing(0);
    _badge = new AgentMarkBadge(QStringLiteral("idle"), iconSize, std::move(colors), this);
    row->addWidget(_badge);
    setCursor(Qt::PointingHandCursor);
    setToolTipDuration(-1);
    connect(&hub, &AgentsHub::changed, this, &AgentTabMark::refresh);
    refresh();
}

void AgentTabMark::refresh()
{
    const AgentEntry *entry = _hub ? agentOfTab(*_hub, _tab.lock().get()) : nullptr;
    setVisible(entry != nullptr);
    if (!entry) return;
    _badge->setPhase(entry->state.state);
    const QString text = agentMarkText(*_hub, *entry);
    setToolTip(text);
    setAccessibleName(text);
    update();
}

// The press is the mark's alone: the tab under it would otherwise take it as the start of a
// selection or a drag.
void AgentTabMark::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) event->accept();
    else QWidget::mousePressEvent(event);
}

void AgentTabMark::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !_hub || !rect().contains(event->position().toPoint())) return;
    event->accept();
    if (const AgentEntry *entry = agentOfTab(*_hub, _tab.lock().get()); entry && _onTap) {
        const AgentEntry copy = *entry;
        _onTap(copy);
    }
}

// --- phase mark ---

AgentPhaseMark::AgentPhaseMark(const QString &phase, const QString &label, QWidget *parent)
    : QWidget(parent), _phase(phase), _label(label)
{
    setObjectName(QStringLiteral("agent-phase-") + phase);
    setAccessibleName(label);
}

QSize AgentPhaseMark::sizeHint() const
{
    const QFontMetricsF m(kit::T::font(13, 600));
    return QSize(int(std::ceil(7 + 6 + m.horizontalAdvance(_label))) + 1, int(std::ceil(m.height())));
}

void AgentPhaseMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(agentPhaseColor(_phase));
    p.drawEllipse(QRectF(0, (height() - 7) / 2.0, 7, 7));
    p.setFont(kit::T::font(13, 600));
    p.setPen(_phase == QLatin1String("idle") ? kit::T::textMuted() : kit::T::text());
    p.drawText(QRectF(13, 0, width() - 13, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

QWidget *tabAgentMark(app::SessionTabs &tabs, std::weak_ptr<app::TerminalTab> tab, std::function<bool()> selected,
                      QWidget *parent)
{
    AgentsHub *hub = AgentsHub::of(tabs);
    if (!hub) return nullptr;
    auto colors = [selected = std::move(selected)] {
        return AgentMarkColors::app(selected() ? kit::T::raised() : kit::T::hover());
    };
    QPointer<AgentsHub> guard(hub);
    auto tap = [guard](const AgentEntry &entry) {
        if (guard) guard->openFromTab(entry);
    };
    return new AgentTabMark(*hub, std::move(tab), 12.5, colors, tap, 6, parent);
}

} // namespace agents
