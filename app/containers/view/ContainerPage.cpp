#include "app/containers/view/ContainerPage.h"

#include "app/containers/model/ContainerDetail.h"
#include "app/containers/view/ContainerFacts.h"
#include "app/kit/ButtonFrame.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/MotionViews.h"
#include "app/kit/T.h"
#include "core_api/ShownText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace containers {

namespace {

// Material Icons code points of the page.
constexpr char32_t kPageBackIcon = 0xe5c4;
constexpr char32_t kNotesIcon = 0xe26c;
constexpr char32_t kTerminalIcon = 0xeb8e;
constexpr char32_t kPlayIcon = 0xe037;
constexpr char32_t kReplayIcon = 0xe042;
constexpr char32_t kExpandLessIcon = 0xe5ce;

QString shown(const QString &text) { return core::shownFromServer(text); }

kit::KitLabel *pageLabel(const QString &text, double size, int weight, kit::ColourRole colour)
{
    return new kit::KitLabel(text, kit::T::font(size, weight), std::move(colour));
}

kit::KitLabel *monoLabel(const QString &text, double size, kit::ColourRole colour, bool selectable)
{
    auto *l = new kit::KitLabel(text, kit::T::monoFont(size), std::move(colour));
    l->setWordWrap(true);
    if (selectable) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

kit::FlatButton *pageButton(const QString &text, std::optional<char32_t> icon, const QString &key,
                            std::function<void()> onPressed, double height = 30, kit::ColourRole colour = {})
{
    kit::FlatButton::Options options;
    if (icon) options.icon = kit::AnyIcon::Source(*icon);
    options.height = height;
    if (colour) options.foreground = std::move(colour);
    auto *button = new kit::FlatButton(text, std::move(onPressed), options);
    button->setObjectName(key);
    return button;
}

QColor meterColour(double share) { return share > 0.85 ? kit::T::warning() : kit::T::good(); }

} // namespace

StateDot::StateDot(ContainerState state, const QString &label, int diameter, double ring, QWidget *parent)
    : QWidget(parent), _state(state), _diameter(diameter), _ring(ring)
{
    setFixedSize(diameter + 2, diameter + 2);
    setAccessibleName(label);
}

void StateDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, 1, _diameter, _diameter);
    if (_state == ContainerState::stopped) {
        p.setPen(QPen(containerStateColor(_state), _ring));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(_ring / 2, _ring / 2, -_ring / 2, -_ring / 2));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(containerStateColor(_state));
    p.drawEllipse(box);
}

QWidget *containerSpinner(int size)
{
    kit::FlatButton::Options options;
    options.height = size;
    options.busy = true;
    auto *mark = new kit::FlatButton(QString(), nullptr, options);
    mark->setFixedSize(size + 2, size + 2);
    return mark;
}

void showGroupCounts(kit::KitLabel *counts, int running, int total, QColor (*partly)())
{
    counts->setText(QStringLiteral("%1/%2").arg(running).arg(total));
    counts->setColour(running == total ? kit::ColourRole(&kit::T::good) : kit::ColourRole(partly));
}

QColor containerStateColor(ContainerState state)
{
    switch (state) {
    case ContainerState::running:
        return kit::T::good();
    case ContainerState::paused:
        return kit::T::info();
    case ContainerState::restarting:
        return kit::T::warning();
    case ContainerState::unhealthy:
        return kit::T::danger();
    case ContainerState::stopped:
        return kit::T::textFaint();
    }
    return kit::T::textFaint();
}

QWidget *containersBar(const Ct &texts, const QString &title, const QString &prefix, std::function<void()> onBack,
                       QWidget *trailing, const QString &backKey)
{
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    kit::FlatButton::Options options;
    options.icon = kit::AnyIcon::Source(kPageBackIcon);
    options.height = 26;
    auto *back = new kit::FlatButton(QString(), std::move(onBack), options);
    back->setToolTip(texts.t(QStringLiteral("back")));
    back->setSemanticLabel(texts.t(QStringLiteral("back")));
    back->setObjectName(backKey);
    row->addWidget(back);
    QString html;
    if (!prefix.isEmpty())
        html = QStringLiteral("<span style=\"color:%1; font-weight:400\">%2</span>&nbsp;&nbsp;")
                   .arg(kit::T::textMuted().name(), prefix.toHtmlEscaped());
    html += title.toHtmlEscaped();
    auto *heading = pageLabel(html, 14, 600, &kit::T::text);
    heading->setTextFormat(Qt::RichText);
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    heading->setObjectName(QStringLiteral("containers-bar-title"));
    row->addWidget(heading, 1);
    if (trailing) row->addWidget(trailing);
    return bar;
}

ShareBar::ShareBar(double share, std::function<QColor()> colour, std::function<QColor()> track, int height,
                   QWidget *parent)
    : QWidget(parent), _target(share), _drawn(share), _colour(std::move(colour)), _track(std::move(track)),
      _slide(new QVariantAnimation(this))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _drawn = value.toDouble();
        QWidget::update();
    });
}

void ShareBar::setShare(double share)
{
    if (share == _target) return;
    _target = share;
    _slide->stop();
    _slide->setStartValue(_drawn);
    _slide->setEndValue(share);
    kit::Motion::start(_slide, std::chrono::milliseconds(300), kit::Motion::easing());
}

void ShareBar::setColour(std::function<QColor()> colour)
{
    _colour = std::move(colour);
    QWidget::update();
}

void ShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF whole(rect());
    const double radius = whole.height() / 2;
    p.setBrush(_track());
    p.drawRoundedRect(whole, radius, radius);
    const double share = std::clamp(_drawn, 0.0, 1.0);
    if (share <= 0) return;
    QPainterPath clip;
    clip.addRoundedRect(whole, radius, radius);
    p.setClipPath(clip);
    p.setBrush(_colour());
    p.drawRect(QRectF(0, 0, whole.width() * share, whole.height()));
}

StatsMeters::StatsMeters(ContainerDetail *detail, const Ct &texts, QWidget *parent) : QWidget(parent), _detail(detail)
{
    setObjectName(QStringLiteral("container-meters"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    auto meter = [&](const QString &label, const QString &key, kit::KitLabel *&text, ShareBar *&bar) {
        auto *box = new QWidget;
        box->setObjectName(key);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        column->addWidget(pageLabel(label, 11.5, 400, &kit::T::textFaint));
        // Qt 6.4 cannot ask a font for tabular figures; the face's default figures are near even.
        text = new kit::KitLabel(QStringLiteral("-"), kit::T::font(13, 600), &kit::T::text);
        text->setObjectName(key + QStringLiteral("-text"));
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(text);
        bar = new ShareBar(0, &kit::T::good, &kit::T::fill, 4);
        bar->setObjectName(key + QStringLiteral("-bar"));
        column->addWidget(bar);
        row->addWidget(box, 1);
    };
    meter(texts.t(QStringLiteral("cpu")), QStringLiteral("container-cpu"), _cpu, _cpuBar);
    meter(texts.t(QStringLiteral("memory")), QStringLiteral("container-memory"), _memory, _memoryBar);
    if (detail) {
        update(detail->stats());
        connect(detail, &ContainerDetail::changed, this, [this] {
            if (_detail) update(_detail->stats());
        });
    }
}

void StatsMeters::update(const std::optional<ContainerStats> &stats)
{
    const double cpu = stats ? stats->cpu / 100 : 0;
    const double memory = stats ? stats->memoryShare().value_or(0) : 0;
    _cpu->setText(stats ? cpuLabel(*stats) : QStringLiteral("-"));
    _memory->setText(stats ? memoryLabel(*stats) : QStringLiteral("-"));
    _cpuBar->setColour([cpu] { return meterColour(cpu); });
    _memoryBar->setColour([memory] { return meterColour(memory); });
    _cpuBar->setShare(cpu);
    _memoryBar->setShare(memory);
}

ContainerMore::ContainerMore(ContainerDetail *detail, ContainerMoreState &state, const Ct &texts, QWidget *parent)
    : QWidget(parent), _detail(detail), _state(state), _texts(texts)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    _toggle = pageButton(
        QString(), std::nullopt, QStringLiteral("container-more"),
        [this] {
            _state.open = !_state.open;
            fill();
        },
        32);
    column->addWidget(_toggle, 0, Qt::AlignLeft);
    auto *holder = new QWidget;
    _area = new QVBoxLayout(holder);
    _area->setContentsMargins(0, 0, 0, 0);
    _fade = new kit::FadeOnChange(holder, _state.open);
    column->addWidget(_fade);
    if (detail) connect(detail, &ContainerDetail::changed, this, &ContainerMore::fill);
    fill();
}

void ContainerMore::fill()
{
    _toggle->setLabel(_texts.t(_state.open ? QStringLiteral("showLess") : QStringLiteral("showMore")),
                      kit::AnyIcon::Source(_state.open ? kExpandLessIcon : kit::icons::expandMore), 13, 500);
    if (_content) _content->deleteLater();
    _content = nullptr;
    if (_state.open && _detail) {
        if (_detail->inspect()) {
            _content = facts(*_detail->inspect());
        } else if (_detail->error()) {
            auto *error = monoLabel(shown(*_detail->error()), 12, &kit::T::textMuted, true);
            error->setObjectName(QStringLiteral("container-more-error"));
            _content = error;
        } else {
            _content = containerSpinner(12);
            _content->setObjectName(QStringLiteral("container-more-loading"));
        }
        _area->addWidget(_content, 0, _detail->inspect() || _detail->error() ? Qt::Alignment() : Qt::AlignLeft);
    }
    _fade->setValue(_state.open);
}

QWidget *ContainerMore::facts(const ContainerInspect &inspect)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("container-more-facts"));
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(8);
    const QString faint = kit::T::textFaint().name();
    auto row = [&](const QString &label, QWidget *value, const QString &key = {}) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        auto *name = pageLabel(label, 12, 400, &kit::T::textFaint);
        name->setFixedWidth(92);
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->addWidget(name, 0, Qt::AlignTop);
        if (!key.isEmpty()) value->setObjectName(key);
        line->addWidget(value, 1);
        rows->addLayout(line);
    };
    auto lines = [](const QStringList &html, bool selectable) {
        auto *l = new kit::KitLabel(html.join(QStringLiteral("<br>")), kit::T::monoFont(12), &kit::T::text);
        l->setTextFormat(Qt::RichText);
        l->setWordWrap(true);
        if (selectable) l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    auto faintHtml = [&](const QString &text) {
        return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(faint, text.toHtmlEscaped());
    };
    if (inspect.created)
        row(_texts.t(QStringLiteral("created")),
            pageLabel(createdLabel(_texts.language(), *inspect.created), 12.5, 400, &kit::T::text));
    if (!inspect.command.isEmpty())
        row(_texts.t(QStringLiteral("command")), monoLabel(shown(inspect.command), 12, &kit::T::text, true),
            QStringLiteral("container-command"));
    row(_texts.t(QStringLiteral("restarts")),
        pageLabel(restartPolicyLabel(_texts, shown(inspect.restart)), 12.5, 400, &kit::T::text),
        QStringLiteral("container-restarts"));
    if (!inspect.networks.empty()) {
        QStringList html;
        for (const auto &[name, address] : inspect.networks) {
            QString line = shown(name).toHtmlEscaped();
            if (!address.isEmpty()) line += QStringLiteral("&nbsp;&nbsp;&nbsp;") + faintHtml(shown(address));
            html << line;
        }
        row(_texts.t(QStringLiteral("networks")), lines(html, true), QStringLiteral("container-networks"));
    }
    if (!inspect.mounts.empty()) {
        QStringList html;
        for (const ContainerMount &m : inspect.mounts) {
            QString line = shown(m.name.value_or(m.source)).toHtmlEscaped() +
                faintHtml(QStringLiteral("  →  ")).replace(QLatin1Char(' '), QStringLiteral("&nbsp;")) +
                shown(m.destination).toHtmlEscaped();
            if (m.readOnly)
                line += QStringLiteral("&nbsp;&nbsp;&nbsp;") + faintHtml(_texts.t(QStringLiteral("readOnlyMount")));
            html << line;
        }
        row(_texts.t(QStringLiteral("mounts")), lines(html, true), QStringLiteral("container-mounts"));
    }
    if (!inspect.env.isEmpty()) {
        auto *column = new QWidget;
        auto *env = new QVBoxLayout(column);
        env->setContentsMargins(0, 0, 0, 0);
        env->setSpacing(2);
        QStringList html;
        for (const QString &entry : inspect.env) {
            const EnvLine line = envLine(shown(entry), _state.showValues);
            html << line.name.toHtmlEscaped() + (line.masked ? faintHtml(line.rest) : line.rest.toHtmlEscaped());
        }
        auto *text = lines(html, _state.showValues);
        text->setObjectName(QStringLiteral("container-env-lines"));
        env->addWidget(text);
        auto *toggle = pageButton(
            _texts.t(_state.showValues ? QStringLiteral("hideValues") : QStringLiteral("showValues")),
            _state.showValues ? kit::icons::visibilityOff : kit::icons::visibility,
            QStringLiteral("container-env-toggle"),
            [this] {
                _state.showValues = !_state.showValues;
                // After the press has been handled: the button goes with the facts.
                QMetaObject::invokeMethod(this, &ContainerMore::fill, Qt::QueuedConnection);
            },
            26);
        env->addWidget(toggle, 0, Qt::AlignLeft);
        row(_texts.t(QStringLiteral("environment")), column, QStringLiteral("container-env"));
    }
    return box;
}

void showLogLines(QPlainTextEdit *view, const std::deque<QString> &lines, const QString &end, int gap)
{
    QStringList all(lines.begin(), lines.end());
    view->setPlainText(shown(all.join(QLatin1Char('\n'))));
    if (end.isEmpty()) return;
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat faint;
    faint.setForeground(kit::T::inkMuted());
    for (int i = 0; i <= gap; ++i) cursor.insertBlock();
    cursor.insertText(end, faint);
}

QString containerStatusText(const DockerContainer &c, const Ct &)
{
    // The runtime's own words ("Up 2 hours", "Exited (137) 3 minutes ago"): the state line above
    // already names the state, this says since when and how it ended.
    return shown(c.shortStatus());
}

QWidget *containerPage(const DockerContainer &c, ContainerDetail *detail, bool readOnly, bool busy, bool shellOffered,
                       ContainerMoreState &more, const Ct &texts, ContainerPageActions actions)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("container-page-") + c.id);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    outer->addWidget(containersBar(texts, shown(c.name), {}, actions.back, nullptr, QStringLiteral("container-back")));

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(4, 0, 4, 8);
    column->setSpacing(12);

    const ContainerState state = c.state();
    const bool up = c.running && !c.paused;
    const ContainerVerb primary = c.running ? ContainerVerb::restart : ContainerVerb::start;
    std::vector<ContainerVerb> rest;
    if (!readOnly)
        for (const ContainerVerb verb : containerMenuActions(c))
            if (verb != primary) rest.push_back(verb);

    auto *stateLine = new QHBoxLayout;
    stateLine->setSpacing(6);
    const QString stateText = containerStateLabel(texts, state);
    stateLine->addWidget(new StateDot(state, stateText), 0, Qt::AlignVCenter);
    auto *stateLabel = pageLabel(stateText, 12.5, 600,
                                 state == ContainerState::stopped
                                     ? kit::ColourRole(&kit::T::textMuted)
                                     : kit::ColourRole([state] { return containerStateColor(state); }));
    stateLabel->setObjectName(QStringLiteral("container-state"));
    stateLine->addWidget(stateLabel);
    if (busy) stateLine->addWidget(containerSpinner(12));
    stateLine->addStretch(1);
    column->addLayout(stateLine);

    auto *facts = new QVBoxLayout;
    facts->setSpacing(8);
    auto fact = [&](const QString &label, const QString &value, bool mono, const QString &key) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        auto *name = pageLabel(label, 12, 400, &kit::T::textFaint);
        name->setFixedWidth(80);
        line->addWidget(name, 0, Qt::AlignTop);
        auto *text = new kit::KitLabel(value, mono ? kit::T::monoFont(12.5) : kit::T::font(12.5), &kit::T::text);
        text->setObjectName(key);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(text, 1);
        facts->addLayout(line);
    };
    fact(texts.t(QStringLiteral("status")), containerStatusText(c, texts), false,
         QStringLiteral("container-status-text"));
    fact(texts.t(QStringLiteral("image")), shown(c.shortImage()), true, QStringLiteral("container-image"));
    if (!c.ports.isEmpty())
        fact(texts.t(QStringLiteral("ports")), shown(c.ports.join(QLatin1Char('\n'))), true,
             QStringLiteral("container-ports"));
    column->addLayout(facts);

    if (up && detail) column->addWidget(new StatsMeters(detail, texts));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(
        pageButton(texts.t(QStringLiteral("logs")), kNotesIcon, QStringLiteral("container-logs"), actions.logs));
    if (!readOnly) {
        if (shellOffered) {
            auto *shell = pageButton(texts.t(QStringLiteral("shell")), kTerminalIcon, QStringLiteral("container-shell"),
                                     up ? actions.shell : std::function<void()>());
            buttons->addWidget(shell);
        }
        auto act = actions.act;
        auto *main = pageButton(
            containerActionLabel(texts, primary), primary == ContainerVerb::restart ? kReplayIcon : kPlayIcon,
            QStringLiteral("container-") + verbName(primary),
            busy ? std::function<void()>() : std::function<void()>([act, primary] { act(primary); }));
        buttons->addWidget(main);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    if (detail) {
        auto *block = new ContainerMore(detail, more, texts);
        block->setObjectName(QStringLiteral("container-more-") + c.id);
        column->addWidget(block);
    }

    if (!rest.empty()) {
        auto *divider = new QWidget;
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        kit::followTokens(divider, {{QPalette::Window, &kit::T::line}});
        column->addWidget(divider);
        auto *small = new QHBoxLayout;
        small->setSpacing(4);
        for (const ContainerVerb verb : rest) {
            auto act = actions.act;
            small->addWidget(pageButton(
                containerActionLabel(texts, verb), std::nullopt, QStringLiteral("container-") + verbName(verb),
                busy ? std::function<void()>() : std::function<void()>([act, verb] { act(verb); }), 26,
                verb == ContainerVerb::remove ? kit::ColourRole(&kit::T::danger) : kit::ColourRole()));
        }
        small->addStretch(1);
        column->addLayout(small);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    return page;
}

} // namespace containers
