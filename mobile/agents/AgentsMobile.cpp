#include "mobile/agents/AgentsMobile.h"

#include "app/agents/views/AgentMarks.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/T.h"
#include "app/sessions/service/AlertTexts.h"
#include "data/agents/AT.h"
#include "mobile/kit/BarButtons.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneDialogs.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneToast.h"
#include "mobile/kit/Ws.h"
#include "terminal/session/TerminalSession.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace mobile::agents {

using ::agents::AgentEntry;
using ::agents::AgentsHub;
using ::agents::AT;

namespace {

constexpr char32_t cardLoop = 0xe028; // Material Icons "loop"

QLabel *text(const QString &value, double size, int weight, QColor colour, QWidget *parent)
{
    auto *l = new QLabel(value, parent);
    l->setFont(kit::T::font(size, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QColor tealOf(bool dark) { return QColor::fromRgba(dark ? kit::Palette::dark().teal : kit::Palette::light().teal); }

bool anyTicks(const std::vector<AgentEntry> &entries)
{
    // Time runs on screen only while the app is in front (or not yet told otherwise).
    const Qt::ApplicationState app = QGuiApplication::applicationState();
    if (app != Qt::ApplicationActive && app != Qt::ApplicationInactive) return false;
    return std::any_of(entries.begin(), entries.end(), [](const AgentEntry &e) {
        return e.state.state == QLatin1String("working") && !e.state.turnSecs;
    });
}

} // namespace

::agents::AgentMarkColors DockColors::marks(QColor ring) const
{
    return {accent, tealOf(dark), good, danger, muted, ring};
}

::agents::AgentViewHost phoneAgentHost(OpenTerminal openTerminal, QWidget *page)
{
    ::agents::AgentViewHost host;
    host.toast = [](QWidget *context, const QString &value) {
        if (context) PhoneToast::show(context, ToastRequest{value, {}, {}, {}, std::chrono::milliseconds(0)});
    };
    host.toastWithAction = [](QWidget *context, const QString &value, const QString &actionText,
                              std::function<void()> action, const QString &key) {
        if (context)
            PhoneToast::show(context, ToastRequest{value, actionText, std::move(action), key, std::chrono::seconds(8)});
    };
    host.pick = [](QWidget *anchor, QString title,
                   std::vector<::agents::AgentViewHost::Option> options) -> QCoro::Task<std::optional<QString>> {
        if (!anchor) co_return std::nullopt;
        std::vector<SheetAction> actions;
        for (const auto &o : options) {
            SheetAction action;
            action.label = o.label;
            action.value = o.value;
            action.checked = o.checked;
            action.key = QStringLiteral("agent-pick-") + o.value;
            actions.push_back(std::move(action));
        }
        const QVariant chosen = co_await PhoneDialogs::chooseAction(anchor, std::move(actions), title);
        if (!chosen.isValid()) co_return std::nullopt;
        co_return chosen.toString();
    };
    host.openTerminal = [openTerminal, shown = QPointer<QWidget>(page)](const AgentEntry &entry) {
        // The page closes first, then the terminal page shows the agent's tab.
        if (shown)
            if (PhoneNavigator *navigator = PhoneNavigator::of(shown)) navigator->pop();
        if (openTerminal) openTerminal(entry);
    };
    return host;
}

void openAgentPage(QWidget *context, AgentsHub &hub, terminal::TerminalSession *session, OpenTerminal openTerminal)
{
    hub.select(session);
    PhoneNavigator *navigator = PhoneNavigator::of(context);
    if (!navigator) return;
    navigator->push(new AgentPage(hub, session, std::move(openTerminal)));
}

void openAgentFromMark(QWidget *context, AgentsHub &hub, const AgentEntry &entry, OpenTerminal openTerminal)
{
    Haptic::light();
    openAgentPage(context, hub, entry.session, std::move(openTerminal));
}

// --- page ---

AgentPage::AgentPage(AgentsHub &hub, terminal::TerminalSession *session, OpenTerminal openTerminal, QWidget *parent)
    : QWidget(parent), _hub(&hub), _session(session)
{
    setObjectName(QStringLiteral("agent-page"));
    const AT at(hub.language());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setFixedHeight(44);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    barRow->addWidget(new SheetBackButton(at.t(QStringLiteral("title")), bar));
    barRow->addStretch(1);
    col->addWidget(bar);
    auto *body = new QWidget(this);
    _stack = new QStackedLayout(body);
    _none = text(at.t(QStringLiteral("emptyTitle")), 15, 400, kit::T::textMuted(), body);
    _none->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_none);
    _scroll = new QScrollArea(body);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(_scroll);
    auto *innerCol = new QVBoxLayout(inner);
    innerCol->setContentsMargins(16, 12, 16, 24);
    _view = new ::agents::AgentView(hub, phoneAgentHost(std::move(openTerminal), this), true, inner);
    innerCol->addWidget(_view);
    innerCol->addStretch(1);
    _scroll->setWidget(inner);
    _scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    _stack->addWidget(_scroll);
    col->addWidget(body, 1);
    connect(&hub, &AgentsHub::changed, this, &AgentPage::rebuild);
    rebuild();
}

bool AgentPage::showsAgent() const { return _stack->currentWidget() == _scroll; }

void AgentPage::rebuild()
{
    const AgentEntry *entry = _hub && _session ? _hub->entryOf(_session) : nullptr;
    if (!entry) {
        _stack->setCurrentWidget(_none);
        return;
    }
    _view->setEntry(*entry);
    _stack->setCurrentWidget(_scroll);
}

// --- card ---

AgentCard::AgentCard(AgentsHub &hub, AgentEntry entry, DockColors colors, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _hub(&hub), _colors(colors), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("overview-agent-%1").arg(entry.session ? entry.session->id() : 0));
    setFixedSize(196, 76);
    setCursor(Qt::PointingHandCursor);
    setEntry(std::move(entry));
}

void AgentCard::setEntry(AgentEntry entry)
{
    _entry = std::move(entry);
    if (!_hub) return;
    const AT at(_hub->language());
    setAccessibleName(_entry.state.tool + QStringLiteral(", ") + _hub->where(_entry) + QStringLiteral(", ") +
                      at.phaseLabel(_entry.state.state));
    _elapsed.clear();
    setNow(_hub->now());
    update();
}

QColor AgentCard::phaseColor() const
{
    const QString &phase = _entry.state.state;
    if (phase == QLatin1String("waiting")) return _colors.accent;
    if (phase == QLatin1String("working")) return tealOf(_colors.dark);
    if (phase == QLatin1String("done")) return _colors.good;
    if (phase == QLatin1String("error")) return _colors.danger;
    return _colors.muted;
}

void AgentCard::setNow(const QDateTime &now)
{
    const auto secs = _entry.turnSecs(now);
    const QString elapsed = secs && _hub ? AT(_hub->language()).took(*secs) : QString();
    if (elapsed == _elapsed) return;
    _elapsed = elapsed;
    update();
}

void AgentCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    Haptic::light();
    if (_onTap) _onTap();
}

void AgentCard::paintEvent(QPaintEvent *)
{
    if (!_hub) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool waiting = _entry.waiting();
    QColor surface = _colors.text;
    surface.setAlphaF(_colors.dark ? 0.07 : 0.05);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(box, surface);
    if (waiting) {
        QColor tint = _colors.accent;
        tint.setAlphaF(0.16);
        p.fillPath(box, tint);
    }
    QColor border = waiting ? _colors.accent : _colors.hairline;
    if (waiting) border.setAlphaF(0.55);
    p.setPen(QPen(border, 1));
    p.drawPath(box);

    const QColor phase = phaseColor();
    const bool idle = phase == _colors.muted;
    p.setPen(Qt::NoPen);
    p.setBrush(phase);
    p.drawEllipse(QRectF(12, 10 + 5, 7, 7));
    const QFont labelFont = kit::T::font(12, 600);
    p.setFont(labelFont);
    p.setPen(idle ? _colors.muted : phase);
    const QString label = AT(_hub->language()).phaseLabel(_entry.state.state);
    const double room = width() - 12 - 25 - (_elapsed.isEmpty() ? 0 : 60);
    const QString shown = QFontMetricsF(labelFont).elidedText(label, Qt::ElideRight, room);
    p.drawText(QRectF(25, 10, room, 17), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (!_elapsed.isEmpty()) {
        p.setPen(_colors.muted);
        p.drawText(QRectF(width() - 12 - 58, 10, 58, 17), Qt::AlignRight | Qt::AlignVCenter, _elapsed);
    }
    const QFont nameFont = kit::T::font(15, 600);
    p.setFont(nameFont);
    p.setPen(_colors.text);
    const double nameRoom = width() - 24 - (_entry.kept ? 17 : 0);
    const QString name = QFontMetricsF(nameFont).elidedText(_hub->toolName(_entry), Qt::ElideRight, nameRoom);
    p.drawText(QRectF(12, 30, nameRoom, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (_entry.kept)
        kit::AnyIcon::paint(p, kit::AnyIcon::Source(cardLoop),
                            QRectF(12 + QFontMetricsF(nameFont).horizontalAdvance(name) + 4, 33, 13, 13),
                            _colors.muted);
    const QFont placeFont = kit::T::font(12, 400);
    p.setFont(placeFont);
    p.setPen(_colors.muted);
    p.drawText(QRectF(12, 50, width() - 24, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(placeFont).elidedText(_hub->where(_entry), Qt::ElideRight, width() - 24));
}

// --- strip ---

int AgentsStrip::heightOf(const AgentsHub &hub) { return hub.entries().empty() ? 0 : height; }

AgentsStrip::AgentsStrip(AgentsHub &hub, DockColors colors, OpenTerminal openTerminal, QWidget *parent)
    : QWidget(parent), _hub(&hub), _colors(colors), _openTerminal(std::move(openTerminal)), _clock(new QTimer(this))
{
    setObjectName(QStringLiteral("overview-agents"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 6, 0, 6);
    col->setSpacing(0);
    auto *head = new QWidget(this);
    head->setFixedHeight(30);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(16, 0, 16, 0);
    const AT at(hub.language());
    headRow->addWidget(text(at.t(QStringLiteral("title")), 13, 600, colors.text, head));
    headRow->addStretch(1);
    _waiting = text(QString(), 13, 600, colors.accent, head);
    headRow->addWidget(_waiting);
    col->addWidget(head);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("overview-agents-list"));
    scroll->setFixedHeight(76);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    _cards = new QWidget(scroll);
    auto *row = new QHBoxLayout(_cards);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    scroll->setWidget(_cards);
    scroll->viewport()->setAutoFillBackground(false);
    _cards->setAutoFillBackground(false);
    col->addWidget(scroll);
    _clock->setInterval(1000);
    connect(_clock, &QTimer::timeout, this, &AgentsStrip::tick);
    connect(&hub, &AgentsHub::changed, this, &AgentsStrip::refresh);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] {
        tick();
        if (!_hub || !anyTicks(_hub->entries())) _clock->stop();
        else if (!_clock->isActive()) _clock->start();
    });
    refresh();
}

bool AgentsStrip::ticking() const { return _clock->isActive(); }

QList<AgentCard *> AgentsStrip::cards() const
{
    QList<AgentCard *> out;
    auto *row = static_cast<QHBoxLayout *>(_cards->layout());
    for (int i = 0; i < row->count(); ++i)
        if (auto *card = qobject_cast<AgentCard *>(row->itemAt(i)->widget())) out << card;
    return out;
}

void AgentsStrip::refresh()
{
    if (!_hub) return;
    setFixedHeight(heightOf(*_hub));
    setVisible(!_hub->entries().empty());
    const AT at(_hub->language());
    _waiting->setText(_hub->waitingCount() > 0 ? at.t(QStringLiteral("waitingCount"),
                                                      {{QStringLiteral("n"), QString::number(_hub->waitingCount())}})
                                               : QString());
    // Each agent keeps its card, brought to its new state in place, as agents work, come and go: a
    // card under the finger stays, and the strip keeps the place it is scrolled to.
    auto *row = static_cast<QHBoxLayout *>(_cards->layout());
    while (QLayoutItem *item = row->takeAt(0)) delete item;
    QHash<const terminal::TerminalSession *, QPointer<AgentCard>> kept;
    for (const AgentEntry &e : _hub->entries()) {
        QPointer<AgentCard> card = _shown.value(e.session.data());
        if (card) {
            card->setEntry(e);
        } else {
            QPointer<AgentsStrip> self(this);
            QPointer<terminal::TerminalSession> session = e.session;
            card = new AgentCard(
                *_hub, e, _colors,
                [self, session] {
                    if (!self || !self->_hub) return;
                    QWidget *context = self->_context ? self->_context() : self.data();
                    openAgentPage(context ? context : self.data(), *self->_hub, session, self->_openTerminal);
                },
                _cards);
        }
        row->addWidget(card);
        card->show();
        kept.insert(e.session.data(), card);
    }
    for (auto it = _shown.cbegin(); it != _shown.cend(); ++it)
        if (it.value() && !kept.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
        }
    _shown = std::move(kept);
    row->addStretch(1);
    if (anyTicks(_hub->entries())) {
        if (!_clock->isActive()) _clock->start();
    } else {
        _clock->stop();
    }
}

void AgentsStrip::tick()
{
    if (!_hub) return;
    const QDateTime now = _hub->now();
    for (AgentCard *card : cards()) card->setNow(now);
}

} // namespace mobile::agents
