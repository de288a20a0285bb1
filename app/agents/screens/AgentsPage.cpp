#include "app/agents/screens/AgentsPage.h"

#include "app/agents/views/AgentMarks.h"
#include "app/kit/AnyIcon.h"
#include "app/kit/ModelColumn.h"
#include "app/kit/Rows.h"
#include "app/kit/RowsModel.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Tabs.h"
#include "app/workspace/DesktopMenu.h"
#include "app/workspace/TabStates.h"
#include "data/agents/AT.h"
#include "terminal/session/TerminalSession.h"

#include <QEnterEvent>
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

#include <qcoro/qcorosignal.h>

namespace agents {

namespace {

constexpr char32_t pageSparkles = 0xe65f; // Material Icons "auto_awesome"
constexpr char32_t rowLoop = 0xe028;

QLabel *plain(const QString &text, double size, int weight, QColor colour, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(kit::T::font(size, weight));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    l->setTextFormat(Qt::PlainText);
    return l;
}

bool ticksFor(const std::vector<AgentEntry> &entries)
{
    // Time runs on screen only while the app is in front (or not yet told otherwise).
    const Qt::ApplicationState app = QGuiApplication::applicationState();
    if (app != Qt::ApplicationActive && app != Qt::ApplicationInactive) return false;
    return std::any_of(entries.begin(), entries.end(), [](const AgentEntry &e) {
        return e.state.state == QLatin1String("working") && !e.state.turnSecs;
    });
}

} // namespace

AgentViewHost deskAgentHost()
{
    AgentViewHost host;
    host.toast = [](QWidget *context, const QString &text) {
        if (context && context->window())
            kit::showToast(context->window(), text, {{}, {}, std::chrono::seconds(3), {}});
    };
    host.toastWithAction = [](QWidget *context, const QString &text, const QString &actionText,
                              std::function<void()> action, const QString &key) {
        if (context && context->window())
            kit::showToast(context->window(), text, {actionText, key, std::chrono::seconds(8), std::move(action)});
    };
    host.pick = [](QWidget *anchor, QString,
                   std::vector<AgentViewHost::Option> options) -> QCoro::Task<std::optional<QString>> {
        if (!anchor) co_return std::nullopt;
        auto chosen = std::make_shared<std::optional<QString>>();
        workspace::DeskEntries entries;
        for (const AgentViewHost::Option &o : options) {
            workspace::DeskMenuItem item;
            item.label = o.label;
            item.checked = o.checked;
            item.key = QStringLiteral("agent-pick-") + o.value;
            item.onPressed = [chosen, value = o.value] { *chosen = value; };
            entries.emplace_back(std::move(item));
        }
        const QPoint at = anchor->size().isEmpty() ? QPoint(0, 0)
                                                   : anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
        QPointer<workspace::DeskMenuAt> menu = workspace::showDeskMenu(anchor, at, std::move(entries));
        if (menu) co_await qCoro(menu.data(), &workspace::DeskMenuAt::gone);
        co_return *chosen;
    };
    return host;
}

// --- row ---

AgentRow::AgentRow(AgentsHub &hub, AgentEntry entry, bool shown, QWidget *parent) : QWidget(parent), _hub(&hub)
{
    setObjectName(QStringLiteral("agent-row-%1").arg(entry.session ? entry.session->id() : 0));
    setFixedHeight(56);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setEntry(std::move(entry), shown);
}

void AgentRow::setEntry(AgentEntry entry, bool shown)
{
    _entry = std::move(entry);
    _shown = shown;
    if (!_hub) return;
    const AT at(_hub->language());
    setAccessibleName(_hub->toolName(_entry) + QStringLiteral(", ") + _hub->where(_entry) + QStringLiteral(", ") +
                      at.phaseLabel(_entry.state.state));
    setToolTip(_entry.kept ? at.t(QStringLiteral("kept")) : QString());
    _elapsed.clear();
    setNow(_hub->now());
    update();
}

QString AgentRow::phaseText() const { return _hub ? AT(_hub->language()).phaseLabel(_entry.state.state) : QString(); }

void AgentRow::setNow(const QDateTime &now)
{
    const auto secs = _entry.turnSecs(now);
    const QString elapsed = secs && _hub ? AT(_hub->language()).took(*secs) : QString();
    if (elapsed == _elapsed) return;
    _elapsed = elapsed;
    update();
}

QSize AgentRow::sizeHint() const { return QSize(280, 56); }

void AgentRow::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void AgentRow::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void AgentRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !_hub) return;
    _hub->select(_entry.session);
}

void AgentRow::paintEvent(QPaintEvent *)
{
    if (!_hub) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    if (_shown) p.fillPath(box, kit::T::raised());
    else if (_hovered) p.fillPath(box, kit::T::hover());
    if (_shown) {
        p.setPen(QPen(kit::T::line(), 1));
        p.drawPath(box);
    }
    const QString &phase = _entry.state.state;
    const bool idle = phase != QLatin1String("waiting") && phase != QLatin1String("working") &&
        phase != QLatin1String("done") && phase != QLatin1String("error");
    p.setPen(Qt::NoPen);
    p.setBrush(idle ? kit::T::lineStrong() : agentPhaseColor(phase));
    p.drawRoundedRect(QRectF(10, (height() - 34) / 2.0, 3, 34), 2, 2);

    // Right column: phase and, while working, the turn's time.
    const QFont phaseFont = kit::T::font(12, 600);
    const QFont timeFont = kit::T::font(11.5, 500);
    const QString phaseLabel = phaseText();
    const double right = width() - 12;
    const double phaseWidth = QFontMetricsF(phaseFont).horizontalAdvance(phaseLabel);
    const double timeWidth = _elapsed.isEmpty() ? 0 : QFontMetricsF(timeFont).horizontalAdvance(_elapsed);
    const double rightWidth = std::max(phaseWidth, timeWidth) + 2;
    p.setFont(phaseFont);
    p.setPen(idle ? kit::T::textMuted() : agentPhaseColor(phase));
    const double top = _elapsed.isEmpty() ? (height() - QFontMetricsF(phaseFont).height()) / 2 : 10;
    p.drawText(QRectF(right - rightWidth, top, rightWidth, 18), Qt::AlignRight | Qt::AlignTop, phaseLabel);
    if (!_elapsed.isEmpty()) {
        p.setFont(timeFont);
        p.setPen(kit::T::textFaint());
        p.drawText(QRectF(right - rightWidth, 29, rightWidth, 18), Qt::AlignRight | Qt::AlignTop, _elapsed);
    }

    // Left: the tool's name (and the kept mark), the place under it.
    const double left = 24;
    const double room = right - rightWidth - 10 - left;
    const QFont nameFont = kit::T::font(13.5, 600);
    QFontMetricsF nameMetrics(nameFont);
    const double loop = _entry.kept ? 19 : 0;
    const QString name = nameMetrics.elidedText(_hub->toolName(_entry), Qt::ElideRight, room - loop);
    p.setFont(nameFont);
    p.setPen(kit::T::text());
    p.drawText(QRectF(left, 9, room, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (_entry.kept)
        kit::AnyIcon::paint(p, kit::AnyIcon::Source(rowLoop),
                            QRectF(left + nameMetrics.horizontalAdvance(name) + 5, 12, 13, 13), kit::T::textFaint());
    const QFont placeFont = kit::T::font(12, 400);
    p.setFont(placeFont);
    p.setPen(kit::T::textMuted());
    p.drawText(QRectF(left, 30, room, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(placeFont).elidedText(_hub->where(_entry), Qt::ElideRight, room));
}

// --- page ---

AgentsPage::AgentsPage(AgentsHub &hub, QWidget *parent) : QWidget(parent), _hub(&hub), _clock(new QTimer(this))
{
    setObjectName(QStringLiteral("agents-page"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kit::T::paper());
    setPalette(pal);
    const AT at(hub.language());
    _stack = new QStackedLayout(this);
    _empty = new kit::EmptyState(kit::AnyIcon::Source(pageSparkles), at.t(QStringLiteral("emptyTitle")),
                                 at.t(QStringLiteral("emptyText")), nullptr, this);
    _empty->setObjectName(QStringLiteral("agents-empty"));
    _stack->addWidget(_empty);

    _both = new QWidget(this);
    auto *row = new QHBoxLayout(_both);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *list = new QWidget(_both);
    list->setFixedWidth(300);
    auto *listCol = new QVBoxLayout(list);
    listCol->setContentsMargins(12, 18, 12, 12);
    listCol->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(6, 0, 6, 0);
    head->addWidget(plain(at.t(QStringLiteral("title")), 17, 700, kit::T::text(), list), 0, Qt::AlignBaseline);
    head->addStretch(1);
    _waitingCount = plain(QString(), 12.5, 600, kit::T::amber(), list);
    _waitingCount->setObjectName(QStringLiteral("agents-waiting-count"));
    head->addWidget(_waitingCount, 0, Qt::AlignBaseline);
    listCol->addLayout(head);
    auto *scroll = new QScrollArea(list);
    scroll->setObjectName(QStringLiteral("agents-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rowsBox = new QWidget(scroll);
    rowsBox->setAutoFillBackground(false);
    auto *rowsColumn = new QVBoxLayout(rowsBox);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    // Each agent keeps its row as agents change state, come and go: the hover and the place
    // scrolled to stay. A row takes its agent's new state in place.
    _agents = new kit::RowsModel(this);
    _rows = new kit::ModelColumn(*_agents, [this](const kit::RowsModel &rows, int at) -> QWidget * {
        const AgentEntry *entry = entryOf(rows.at(at).id);
        return entry && _hub ? new AgentRow(*_hub, *entry, isShown(*entry)) : new QWidget;
    });
    _rows->layout()->setSpacing(4);
    rowsColumn->addWidget(_rows);
    rowsColumn->addStretch(1);
    scroll->setWidget(rowsBox);
    scroll->viewport()->setAutoFillBackground(false);
    listCol->addWidget(scroll, 1);
    row->addWidget(list);
    auto *divider = new QWidget(_both);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, kit::T::line());
    divider->setPalette(line);
    row->addWidget(divider);

    auto *detailBox = new QWidget(_both);
    auto *detailStack = new QStackedLayout(detailBox);
    _pick = plain(at.t(QStringLiteral("pick")), 13.5, 500, kit::T::textMuted(), detailBox);
    static_cast<QLabel *>(_pick)->setAlignment(Qt::AlignCenter);
    detailStack->addWidget(_pick);
    _detail = new QScrollArea(detailBox);
    _detail->setFrameShape(QFrame::NoFrame);
    _detail->setWidgetResizable(true);
    auto *inner = new QWidget(_detail);
    auto *innerCol = new QHBoxLayout(inner);
    innerCol->setContentsMargins(32, 26, 32, 32);
    _view = new AgentView(hub, deskAgentHost(), false, inner);
    _view->setMaximumWidth(640);
    innerCol->addWidget(_view, 1, Qt::AlignTop);
    innerCol->addStretch(0);
    _detail->setWidget(inner);
    _detail->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    detailStack->addWidget(_detail);
    row->addWidget(detailBox, 1);
    _stack->addWidget(_both);

    _clock->setInterval(1000);
    connect(_clock, &QTimer::timeout, this, &AgentsPage::tick);
    connect(&hub, &AgentsHub::changed, this, &AgentsPage::refresh);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] {
        tick();
        if (!_hub || !ticksFor(_hub->entries())) _clock->stop();
        else if (!_clock->isActive()) _clock->start();
    });
    refresh();
}

bool AgentsPage::ticking() const { return _clock->isActive(); }

QString AgentsPage::rowId(const AgentEntry &entry) { return QString::number(entry.session ? entry.session->id() : 0); }

const AgentEntry *AgentsPage::entryOf(const QString &id) const
{
    if (!_hub) return nullptr;
    for (const AgentEntry &e : _hub->entries())
        if (rowId(e) == id) return &e;
    return nullptr;
}

bool AgentsPage::isShown(const AgentEntry &entry) const
{
    const AgentEntry *shown = _hub ? _hub->shown() : nullptr;
    return shown && shown->session == entry.session;
}

void AgentsPage::refresh()
{
    if (!_hub) return;
    const auto &entries = _hub->entries();
    _stack->setCurrentWidget(entries.empty() ? _empty : _both);
    const AT at(_hub->language());
    _waitingCount->setText(
        _hub->waitingCount() > 0
            ? at.t(QStringLiteral("waitingCount"), {{QStringLiteral("n"), QString::number(_hub->waitingCount())}})
            : QString());
    std::vector<kit::RowsModel::Row> rows;
    rows.reserve(entries.size());
    for (const AgentEntry &e : entries) rows.push_back({rowId(e), {}});
    _agents->setRows(std::move(rows));
    // Rows that stayed take their agent's state as it is now.
    for (const AgentEntry &e : entries)
        if (auto *row = qobject_cast<AgentRow *>(_rows->rowWidget(rowId(e)))) row->setEntry(e, isShown(e));
    const AgentEntry *shown = _hub->shown();
    auto *detailStack = static_cast<QStackedLayout *>(_detail->parentWidget()->layout());
    if (shown) {
        _detail->setObjectName(QStringLiteral("agents-detail-%1").arg(shown->session ? shown->session->id() : 0));
        _view->setEntry(*shown);
        detailStack->setCurrentWidget(_detail);
    } else {
        detailStack->setCurrentWidget(_pick);
    }
    if (ticksFor(entries)) {
        if (!_clock->isActive()) _clock->start();
    } else {
        _clock->stop();
    }
}

void AgentsPage::tick()
{
    if (!_hub) return;
    const QDateTime now = _hub->now();
    for (AgentRow *row : findChildren<AgentRow *>()) row->setNow(now);
}

// --- pill ---

AgentsTab::AgentsTab(AgentsHub &hub, app::SessionTabs &tabs, app::Openers &openers, QWidget *parent)
    : QWidget(parent), _hub(&hub), _tabs(tabs), _openers(openers)
{
    setObjectName(QStringLiteral("tabs-agents"));
    setFixedHeight(28);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    connect(&hub, &AgentsHub::changed, this, &AgentsTab::refresh);
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, &AgentsTab::refresh);
    refresh();
}

bool AgentsTab::active() const { return _tabs.active() == app::pageAgents; }

void AgentsTab::refresh()
{
    const bool show = _hub && (!_hub->entries().empty() || active());
    setVisible(show);
    if (_hub) {
        const AT at(_hub->language());
        QString name = at.t(QStringLiteral("title"));
        if (_hub->waitingCount() > 0)
            name += QStringLiteral(", ") +
                at.t(QStringLiteral("waitingCount"), {{QStringLiteral("n"), QString::number(_hub->waitingCount())}});
        setAccessibleName(name);
    }
    updateGeometry();
    update();
}

QSize AgentsTab::sizeHint() const
{
    if (!_hub) return QSize(0, 28);
    const QString label = AT(_hub->language()).t(QStringLiteral("title"));
    const QFont font = workspace::labelFont(active());
    double w = 10 + 14.5 + 7 + workspace::textWidth(font, label);
    if (_hub->waitingCount() > 0) {
        const QString count = QString::number(_hub->waitingCount());
        w += 7 + std::max(18.0, QFontMetricsF(kit::T::font(10.5, 700)).horizontalAdvance(count) + 8) + 5;
    } else {
        w += 10;
    }
    return QSize(int(std::ceil(w)) + 4, 28);
}

void AgentsTab::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void AgentsTab::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void AgentsTab::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) _openers.showAgents();
}

void AgentsTab::paintEvent(QPaintEvent *)
{
    if (!_hub) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 4 px before the pill belong to this widget.
    const QRectF pill(4, 0, width() - 4, 28);
    const bool on = active();
    workspace::paintPill(p, pill, on, _hovered, false);
    const int waiting = _hub->waitingCount();
    double x = pill.left() + 10;
    kit::AnyIcon::paint(p, kit::AnyIcon::Source(pageSparkles), QRectF(x, (28 - 14.5) / 2, 14.5, 14.5),
                        on || waiting > 0 ? kit::T::amber() : kit::T::textMuted());
    x += 14.5 + 7;
    const QString label = AT(_hub->language()).t(QStringLiteral("title"));
    const QFont font = workspace::labelFont(on);
    p.setFont(font);
    p.setPen(workspace::labelColour(on));
    const int textW = workspace::textWidth(font, label);
    p.drawText(QRectF(x, 0, textW, 28), Qt::AlignLeft | Qt::AlignVCenter, label);
    x += textW;
    if (waiting > 0) {
        const QString count = QString::number(waiting);
        const QFont badgeFont = kit::T::font(10.5, 700);
        const double bw = std::max(18.0, QFontMetricsF(badgeFont).horizontalAdvance(count) + 8);
        const QRectF badge(x + 7, 5, bw, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::amber());
        p.drawRoundedRect(badge, 5, 5);
        p.setFont(badgeFont);
        p.setPen(kit::T::onAccent());
        p.drawText(badge, Qt::AlignCenter, count);
    }
}

} // namespace agents
