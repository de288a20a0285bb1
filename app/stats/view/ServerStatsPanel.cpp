#include "app/stats/view/ServerStatsPanel.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "app/stats/model/ServerStatsModel.h"
#include "app/stats/view/StatsBlocks.h"
#include "app/stats/view/StatsDetails.h"
#include "app/stats/view/StatsInPlace.h"
#include "app/stats/view/StatsLook.h"
#include "core_api/ShownText.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace stats {

namespace {

using namespace blocks;

// The chevron of the details toggle: half a turn while open.
class Chevron final : public QWidget {
public:
    Chevron(QColor colour, bool open, QWidget *parent = nullptr) : QWidget(parent), _colour(colour), _turn(open ? 1 : 0)
    {
        setFixedSize(12, 12);
        _animation = new QVariantAnimation(this);
        _animation->setEasingCurve(kit::Motion::easing());
        connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _turn = v.toDouble();
            update();
        });
    }
    void turnTo(bool open)
    {
        _animation->stop();
        _animation->setDuration(int(kit::Motion::of(std::chrono::milliseconds(240)).count()));
        _animation->setStartValue(_turn);
        _animation->setEndValue(open ? 1.0 : 0.0);
        if (_animation->duration() == 0) {
            _turn = open ? 1 : 0;
            update();
        } else {
            _animation->start();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(6, 6);
        p.rotate(180 * _turn);
        QPen pen(_colour, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath path(QPointF(-3.5, -1.5));
        path.lineTo(0, 2);
        path.lineTo(3.5, -1.5);
        p.drawPath(path);
    }

private:
    QColor _colour;
    double _turn;
    QVariantAnimation *_animation;
};

// The details section grows from the top and fades in while it opens (240 ms), and shrinks back
// while it closes. Open and at rest it has no height cap, so details that change from pass to
// pass take the room they need.
class DetailsReveal final : public QWidget {
public:
    DetailsReveal(QWidget *child, bool open, QWidget *parent = nullptr) : QWidget(parent), _child(child), _open(open)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setAlignment(Qt::AlignTop);
        layout->addWidget(child);
        _fade = new QGraphicsOpacityEffect(this);
        _fade->setEnabled(false);
        setGraphicsEffect(_fade);
        _animation = new QVariantAnimation(this);
        _animation->setEasingCurve(kit::Motion::easing());
        connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { show(v.toDouble()); });
        connect(_animation, &QVariantAnimation::finished, this, [this] { show(_open ? 1 : 0); });
        show(open ? 1 : 0);
    }
    void setOpen(bool open)
    {
        if (open == _open) return;
        _open = open;
        _animation->stop();
        _animation->setDuration(int(kit::Motion::of(std::chrono::milliseconds(240)).count()));
        _animation->setStartValue(_value);
        _animation->setEndValue(open ? 1.0 : 0.0);
        if (_animation->duration() == 0) show(open ? 1 : 0);
        else _animation->start();
    }

private:
    void show(double value)
    {
        _value = value;
        _child->setVisible(value > 0);
        _fade->setEnabled(value < 1);
        _fade->setOpacity(value);
        setMaximumHeight(value >= 1 ? QWIDGETSIZE_MAX : int(std::round(_child->sizeHint().height() * value)));
    }
    QWidget *_child;
    bool _open;
    double _value = 0;
    QGraphicsOpacityEffect *_fade;
    QVariantAnimation *_animation;
};

} // namespace

bool &ServerStatsPanel::moreOpen()
{
    static bool open = false;
    return open;
}

ServerStatsPanel::ServerStatsPanel(ServerStatsModel *model, const QString &language, bool phone, QWidget *parent)
    : QWidget(parent), _model(model), _sst(language), _phone(phone)
{
    _model->setParent(this);
    setObjectName(QStringLiteral("stats-panel"));
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    connect(_model, &ServerStatsModel::changed, this, &ServerStatsPanel::scheduleRebuild);
    _model->setVisible(false); // until shown
    _model->setProcesses(moreOpen());
    _model->watch();
    rebuild();
}

ServerStatsPanel::~ServerStatsPanel() { _model->dispose(); }

void ServerStatsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _model->setVisible(true);
}

void ServerStatsPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _model->setVisible(false);
}

void ServerStatsPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are read from the tokens when built: a switch of theme builds the page again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        _bodyPhase.reset();
        scheduleRebuild();
    }
}

void ServerStatsPanel::scheduleRebuild()
{
    if (_rebuildDue) return;
    _rebuildDue = true;
    QTimer::singleShot(0, this, [this] {
        _rebuildDue = false;
        rebuild();
    });
}

void ServerStatsPanel::toggleMore()
{
    moreOpen() = !moreOpen();
    if (_reveal) static_cast<DetailsReveal *>(_reveal)->setOpen(moreOpen());
    if (_turnChevron) _turnChevron(moreOpen());
    _model->setProcesses(moreOpen());
    scheduleRebuild();
}

// The page is made again only when the phase changes what it is (waiting, a notice, the figures)
// or the theme changes its colours; a pass of new figures fills the page in place.
void ServerStatsPanel::rebuild()
{
    const StatsPhase phase = _model->phase();
    if (phase == StatsPhase::ready && _bodyPhase == StatsPhase::ready && _body) {
        fillReady();
        return;
    }
    if (_body) {
        _body->hide();
        _body->deleteLater();
        _body = nullptr;
    }
    _scroll = nullptr;
    _stopped = nullptr;
    _cpu = nullptr;
    _memory = nullptr;
    _disks = nullptr;
    _network = nullptr;
    _uptime = nullptr;
    _details = nullptr;
    _toggle = nullptr;
    _turnChevron = nullptr;
    _reveal = nullptr;
    _bodyPhase = phase;
    const auto text = [this](const char *key) { return _sst.t(QLatin1String(key)); };
    switch (phase) {
    case StatsPhase::reading:
        _body = waiting();
        break;
    case StatsPhase::unsupported: {
        const QString os = _model->info() && _model->info()->unsupportedName
            ? core::shownFromServer(*_model->info()->unsupportedName)
            : QStringLiteral("?");
        _body = notice(_sst.t(QStringLiteral("unsupported"), {{QStringLiteral("os"), os}}), std::nullopt,
                       QStringLiteral("stats-unsupported"));
        break;
    }
    case StatsPhase::failed: {
        const QString problem = _model->problem().value_or(QString());
        static const std::pair<const QString *, const char *> known[] = {
            {&problems::restricted, "restricted"}, {&problems::tooMuch, "tooMuch"},
            {&problems::slow, "noAnswer"},         {&problems::hidden, "hidden"},
            {&problems::unexpected, "unexpected"}, {&problems::noChannel, "noSession"}};
        QString message = text("failedToRead");
        std::optional<QString> detail = core::shownFromServer(problem);
        for (const auto &[code, key] : known)
            if (problem == *code) {
                message = text(key);
                detail.reset();
            }
        if (detail && detail->isEmpty()) detail.reset();
        _body = notice(message, detail, QStringLiteral("stats-error"));
        break;
    }
    case StatsPhase::ready:
        buildReady();
        break;
    }
    _outer->addWidget(_body, 1);
    _body->show();
}

QWidget *ServerStatsPanel::waiting()
{
    const StatsLook look = StatsLook::make(_phone, this);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("stats-reading"));
    auto *v = new QVBoxLayout(w);
    v->addStretch(1);
    auto *spinner = new kit::FlatButton(QString(), {}, [] {
        kit::FlatButton::Options options;
        options.busy = true;
        options.height = 24;
        return options;
    }());
    spinner->setFocusPolicy(Qt::NoFocus);
    v->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel *label = text(_sst.t(QStringLiteral("reading")), look.noteFont(), look.secondary);
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label);
    v->addStretch(2);
    return w;
}

QWidget *ServerStatsPanel::notice(const QString &message, const std::optional<QString> &detail, const QString &key)
{
    const StatsLook look = StatsLook::make(_phone, this);
    auto *w = new QWidget;
    w->setObjectName(key);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(look.inset, 16, look.inset, 16);
    v->addStretch(1);
    QLabel *shown = text(message, look.valueFont(), look.label);
    shown->setObjectName(QStringLiteral("stats-message"));
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignCenter);
    v->addWidget(shown);
    if (detail) {
        // At most three lines: the rest is cut with an ellipsis.
        QString lines = detail->section(QLatin1Char('\n'), 0, 2);
        if (lines.size() > 240) lines = lines.left(239) + QChar(0x2026);
        QLabel *more = text(lines, look.noteFont(), look.tertiary);
        more->setObjectName(QStringLiteral("stats-detail"));
        more->setWordWrap(true);
        more->setAlignment(Qt::AlignCenter);
        v->addSpacing(6);
        v->addWidget(more);
    }
    v->addSpacing(12);
    v->addWidget(tryAgain([this] { _model->retry(); }), 0, Qt::AlignHCenter);
    v->addStretch(2);
    return w;
}

void ServerStatsPanel::buildReady()
{
    const StatsLook look = StatsLook::make(_phone, this);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("stats-page"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(look.inset, 12, look.inset, 16);
    column->setSpacing(0);
    // Each block keeps the room under it as its own bottom margin, so that it goes with the block.
    const auto add = [column](QWidget *block, int spaceAfter) {
        block->setContentsMargins(0, 0, 0, spaceAfter);
        column->addWidget(block);
        return block;
    };
    _stopped = add(stoppedRow(look), 10);
    _cpu = static_cast<CpuBlock *>(add(new CpuBlock(look, _sst), 16));
    _memory = static_cast<MemoryBlock *>(add(new MemoryBlock(look, _sst), 16));
    _disks = static_cast<DiskBlock *>(add(new DiskBlock(look, _sst), 16));
    _network = static_cast<NetworkBlock *>(add(new NetworkBlock(look, _sst), 16));
    _uptime = text(QString(), look.noteFont(), look.secondary);
    _uptime->setObjectName(QStringLiteral("stats-uptime"));
    add(_uptime, 6);

    auto *chevron = new Chevron(look.accent, moreOpen());
    _turnChevron = [chevron = QPointer<Chevron>(chevron)](bool open) {
        if (chevron) chevron->turnTo(open);
    };
    _toggle = link(
        look, _sst.t(moreOpen() ? QStringLiteral("showLess") : QStringLiteral("showMore")), [this] { toggleMore(); },
        true, QStringLiteral("stats-more"), chevron);
    column->addWidget(_toggle);
    _details = new StatsDetails(*_model, _sst, _phone);
    _reveal = new DetailsReveal(_details, moreOpen());
    _reveal->setObjectName(QStringLiteral("stats-more-open"));
    column->addWidget(_reveal);
    column->addStretch(1);
    _scroll->setWidget(page);
    _body = _scroll;
    fillReady();
}

void ServerStatsPanel::fillReady()
{
    const StatsLook look = StatsLook::make(_phone, this);
    const PageFigures f = PageFigures::of(*_model, _sst, look, moreOpen());
    _stopped->setVisible(f.stopped);
    _cpu->fill(f.cpu, look);
    _memory->setVisible(f.memory.has_value());
    if (f.memory) _memory->fill(*f.memory, look);
    _disks->setVisible(!f.disks.empty());
    _disks->fill(f.disks, look);
    _network->setVisible(f.network.has_value());
    if (f.network) _network->fill(*f.network);
    _uptime->setVisible(f.uptime.has_value());
    if (f.uptime) showText(_uptime, *f.uptime, look.secondary);
    if (auto *label = _toggle->findChild<QLabel *>(); label && label->text() != f.toggle) label->setText(f.toggle);
    // Closed, the section keeps what it showed while it shrinks away.
    if (moreOpen()) _details->fill(look);
}

QWidget *ServerStatsPanel::stoppedRow(const StatsLook &look)
{
    auto *stopped = new QWidget;
    stopped->setObjectName(QStringLiteral("stats-stalled"));
    auto *h = new QHBoxLayout(stopped);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(text(_sst.t(QStringLiteral("stopped")), look.noteFont(), look.secondary), 1);
    // Stopped updates go on with a refresh; a failed look is tried again from the start.
    h->addWidget(tryAgain([this] { _model->refresh(); }));
    return stopped;
}

QWidget *ServerStatsPanel::tryAgain(std::function<void()> action)
{
    kit::FlatButton::Options options = _phone ? kit::FlatButton::tinted(&kit::T::amber) : kit::FlatButton::Options{};
    options.height = _phone ? 44 : 28;
    auto *button = new kit::FlatButton(_sst.t(QStringLiteral("tryAgain")), std::move(action), options);
    if (_phone) {
        button->setMinimumWidth(44);
        button->setLabel(_sst.t(QStringLiteral("tryAgain")), std::nullopt, 15, 600);
    }
    button->setObjectName(QStringLiteral("stats-retry"));
    return button;
}

} // namespace stats
