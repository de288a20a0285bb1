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
#include "app/stats/view/StatsPainters.h"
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
    _top = nullptr;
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
    // On the phone a text button in the accent colour, tall enough to tap.
    auto *button = new kit::FlatButton(
        _sst.t(QStringLiteral("tryAgain")), [this] { _model->retry(); },
        [phone = _phone] {
            kit::FlatButton::Options options = phone ? kit::FlatButton::tinted(&kit::T::amber)
                                                     : kit::FlatButton::Options{};
            options.height = phone ? 44 : 28;
            return options;
        }());
    if (_phone) button->setMinimumWidth(44);
    button->setObjectName(QStringLiteral("stats-retry"));
    v->addWidget(button, 0, Qt::AlignHCenter);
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
    _top = new BlockColumn;
    column->addWidget(_top);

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
    const ServerStats &s = _model->stats();
    QLabel *up = nullptr;
    if (s.latest && s.latest->uptime) {
        up = text(_sst.t(QStringLiteral("uptime"),
                         {{QStringLiteral("time"), _sst.duration(qint64(std::llround(*s.latest->uptime)))}}),
                  look.noteFont(), look.secondary);
        up->setObjectName(QStringLiteral("stats-uptime"));
    }
    _top->set({{QStringLiteral("stats-stalled"), _model->stopped() ? stoppedRow() : nullptr, 10},
               {QStringLiteral("stats-cpu"), cpuBlock(), 16},
               {QStringLiteral("stats-memory"), memoryBlock(), 16},
               {QStringLiteral("stats-disks"), diskRows(), 16},
               {QStringLiteral("stats-network"), networkBlock(), 16},
               {QStringLiteral("stats-uptime"), up, 6}});
    if (auto *label = _toggle->findChild<QLabel *>())
        label->setText(_sst.t(moreOpen() ? QStringLiteral("showLess") : QStringLiteral("showMore")));
    // Closed, the section keeps what it showed while it shrinks away.
    if (moreOpen()) _details->fill(look);
}

QWidget *ServerStatsPanel::stoppedRow()
{
    const StatsLook look = StatsLook::make(_phone, this);
    auto *stopped = new QWidget;
    stopped->setObjectName(QStringLiteral("stats-stalled"));
    auto *h = new QHBoxLayout(stopped);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(text(_sst.t(QStringLiteral("stopped")), look.noteFont(), look.secondary), 1);
    auto *again = new kit::FlatButton(
        _sst.t(QStringLiteral("tryAgain")), [this] { _model->refresh(); },
        [] {
            kit::FlatButton::Options options;
            options.height = 28;
            return options;
        }());
    again->setObjectName(QStringLiteral("stats-retry"));
    h->addWidget(again);
    return stopped;
}

QWidget *ServerStatsPanel::cpuBlock()
{
    const StatsLook look = StatsLook::make(_phone, this);
    const ServerStats &s = _model->stats();
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("stats-cpu"));
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    QLabel *figure = text(s.cpuBusy ? pct(*s.cpuBusy) : QStringLiteral("\u2013"), kit::T::font(_phone ? 34 : 30, 600),
                          s.cpuBusy ? look.label : look.tertiary);
    figure->setObjectName(QStringLiteral("stats-cpu-value"));
    head->addWidget(figure, 0, Qt::AlignBottom);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addStretch(1);
    names->addWidget(text(_sst.t(QStringLiteral("cpu")), look.labelFont(), look.label));
    if (_model->info() && _model->info()->cores)
        names->addWidget(
            text(_sst.t(QStringLiteral("cores"), {{QStringLiteral("n"), QString::number(*_model->info()->cores)}}),
                 look.noteFont(), look.secondary));
    head->addLayout(names);
    head->addStretch(1);
    if (s.latest && s.latest->load) {
        auto *load = new QWidget;
        load->setObjectName(QStringLiteral("stats-load"));
        auto *lv = new QVBoxLayout(load);
        lv->setContentsMargins(0, 0, 0, 0);
        lv->setSpacing(0);
        lv->addStretch(1);
        QStringList averages;
        for (double value : *s.latest->load) averages.append(QString::number(value, 'f', 2));
        QLabel *name = text(_sst.t(QStringLiteral("load")), look.noteFont(), look.secondary);
        name->setAlignment(Qt::AlignRight);
        QLabel *values = text(averages.join(QStringLiteral("  ")), look.valueFont(), look.label);
        values->setAlignment(Qt::AlignRight);
        // Wide averages go on to a second line rather than widen the page past the panel.
        values->setWordWrap(true);
        lv->addWidget(name);
        lv->addWidget(values);
        head->addWidget(load, 0, Qt::AlignBottom);
    }
    v->addLayout(head);
    auto *graph = new CpuGraph(_phone ? 64 : 54);
    graph->setObjectName(QStringLiteral("stats-cpu-graph"));
    graph->set(s.cpuHistory, look.separator, [look](double f) { return look.loadColour(f); });
    v->addWidget(graph);
    return block;
}

QWidget *ServerStatsPanel::memoryBlock()
{
    const ServerStats &s = _model->stats();
    if (!s.latest || !s.latest->ramTotal) return nullptr;
    const StatsLook look = StatsLook::make(_phone, this);
    const StatsSample &l = *s.latest;
    const double total = double(*l.ramTotal);
    const double used = double(l.ramUsed.value_or(0));
    const double cache = double(l.ramCached.value_or(0) + l.ramBuffers.value_or(0));
    const double free = l.ramFree ? double(*l.ramFree) : std::clamp(total - used - cache, 0.0, total);
    const double usedShare = total > 0 ? used / total : 0;
    const double cacheShare = total > 0 ? std::clamp(cache / total, 0.0, std::max(0.0, 1 - usedShare)) : 0;
    QColor cacheColour = look.accent;
    cacheColour.setAlphaF(0.32);
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("stats-memory"));
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    QLabel *figures = text(
        _sst.t(QStringLiteral("usedOf"),
               {{QStringLiteral("used"), formatBytes(used)}, {QStringLiteral("total"), formatBytes(total)}}),
        look.valueFont(), look.secondary);
    v->addWidget(title(look, _sst.t(QStringLiteral("memory")), figures));
    v->addWidget(new StatsBar(6, look.fill, {{usedShare, look.loadColour(usedShare)}, {cacheShare, cacheColour}}));
    auto *legend = new QHBoxLayout;
    legend->setSpacing(12);
    auto item = [&](const QColor &colour, const QString &name, double bytes) {
        auto *h = new QHBoxLayout;
        h->setSpacing(4);
        auto *square = new StatsBar(8, colour, {});
        square->setFixedWidth(8);
        h->addWidget(square, 0, Qt::AlignVCenter);
        // The three figures are as wide as their digits: a narrow panel breaks an item after its
        // name instead of making the page wider than the panel, which the scroll bar then cuts.
        QString size = formatBytes(bytes);
        size.replace(QLatin1Char(' '), QChar::Nbsp);
        QLabel *figure = text(name + QLatin1Char(' ') + size, look.noteFont(), look.secondary);
        figure->setWordWrap(true);
        h->addWidget(figure);
        legend->addLayout(h);
    };
    item(look.loadColour(usedShare), _sst.t(QStringLiteral("used")), used);
    if (cache > 0) item(cacheColour, _sst.t(QStringLiteral("cache")), cache);
    item(look.fill, _sst.t(QStringLiteral("free")), free);
    legend->addStretch(1);
    v->addLayout(legend);
    if (l.swapSize && *l.swapSize > 0) {
        const double swapShare = double(l.swapUsed.value_or(0)) / double(*l.swapSize);
        auto *swap = new QWidget;
        swap->setObjectName(QStringLiteral("stats-swap"));
        auto *h = new QHBoxLayout(swap);
        h->setContentsMargins(0, 4, 0, 0);
        h->setSpacing(8);
        h->addWidget(text(_sst.t(QStringLiteral("swap")), look.noteFont(), look.secondary));
        h->addWidget(new StatsBar(4, look.fill, {{swapShare, look.loadColour(swapShare)}}), 1, Qt::AlignVCenter);
        h->addWidget(text(_sst.t(QStringLiteral("usedOf"),
                                 {{QStringLiteral("used"), formatBytes(double(l.swapUsed.value_or(0)))},
                                  {QStringLiteral("total"), formatBytes(double(*l.swapSize))}}),
                          look.noteFont(), look.secondary));
        v->addWidget(swap);
    }
    return block;
}

QWidget *ServerStatsPanel::diskRows()
{
    const ServerStats &s = _model->stats();
    if (!s.filesystems || s.filesystems->empty()) return nullptr;
    const StatsLook look = StatsLook::make(_phone, this);
    auto *block = new QWidget;
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(title(look, _sst.t(QStringLiteral("disks"))));
    const size_t shown = moreOpen() ? s.filesystems->size() : std::min<size_t>(3, s.filesystems->size());
    for (size_t i = 0; i < shown; ++i) {
        const Filesystem &f = s.filesystems->at(i);
        const double sum = double(f.used) + double(f.available);
        const double share = sum > 0 ? double(f.used) / sum : 0;
        const QString mount = core::shownFromServer(f.mount);
        auto *disk = new QWidget;
        disk->setObjectName(QStringLiteral("stats-disk-") + mount);
        auto *dv = new QVBoxLayout(disk);
        dv->setContentsMargins(0, 0, 0, 0);
        dv->setSpacing(3);
        auto *line = new QHBoxLayout;
        // One line cut with an ellipsis, so that a long mount point stops before the free figure.
        auto *name = new kit::ElidedText(mount, look.valueFont(), kit::ColourRole([c = look.label] { return c; }));
        name->setObjectName(QStringLiteral("stats-disk-mount"));
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setToolTip(mount);
        line->setSpacing(8);
        line->addWidget(name, 1);
        line->addWidget(
            text(_sst.t(QStringLiteral("freeLeft"), {{QStringLiteral("size"), formatBytes(double(f.available))}}),
                 look.noteFont(), look.secondary));
        const QColor figure = share >= 0.9 ? look.danger : share >= 0.8 ? look.warning : look.label;
        QLabel *percent = text(pct(share), look.labelFont(), figure);
        percent->setAlignment(Qt::AlignRight);
        percent->setMinimumWidth(38);
        line->addWidget(percent);
        dv->addLayout(line);
        dv->addWidget(new StatsBar(4, look.fill, {{share, look.loadColour(share)}}));
        v->addWidget(disk);
    }
    return block;
}

QWidget *ServerStatsPanel::networkBlock()
{
    const ServerStats &s = _model->stats();
    if (!s.rxRate) return nullptr;
    const StatsLook look = StatsLook::make(_phone, this);
    auto *block = new QWidget;
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(title(look, _sst.t(QStringLiteral("network"))));
    auto *h = new QHBoxLayout;
    auto half = [&](const char *key, const QString &arrow, const char *name, double rate) {
        auto *w = new QWidget;
        w->setObjectName(QLatin1String(key));
        auto *hv = new QHBoxLayout(w);
        hv->setContentsMargins(0, 0, 0, 0);
        hv->setSpacing(6);
        hv->addWidget(text(arrow, look.labelFont(), look.accent));
        hv->addWidget(text(_sst.t(QLatin1String(name)), look.noteFont(), look.secondary));
        hv->addWidget(text(formatRate(rate), look.valueFont(), look.label));
        hv->addStretch(1);
        h->addWidget(w, 1);
    };
    half("stats-net-in", QStringLiteral("\u2193"), "in", s.rxRate.value_or(0));
    half("stats-net-out", QStringLiteral("\u2191"), "out", s.txRate.value_or(0));
    v->addLayout(h);
    return block;
}

} // namespace stats
