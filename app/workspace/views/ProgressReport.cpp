#include "app/workspace/views/ProgressReport.h"

#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "l10n/gen/Texts.h"
#include "terminal/session/TerminalSession.h"

#include <QPainter>

#include <QVariantAnimation>
#include <cmath>

namespace workspace {

namespace {
constexpr double ringStroke = 2;
constexpr int textGap = 5;
} // namespace

QString progressLabel(const QString &language, const terminal::TermProgress &progress)
{
    const l10n::P4 texts(language);
    const QString n = QString::number(progress.value);
    switch (progress.kind) {
    case terminal::ProgressKind::normal:
        return texts.progressNormal(n);
    case terminal::ProgressKind::error:
        return texts.progressError(n);
    case terminal::ProgressKind::busy:
        return texts.progressBusy();
    case terminal::ProgressKind::paused:
        return texts.progressPaused(n);
    }
    return {};
}

TabProgress::TabProgress(std::vector<terminal::TerminalSession *> sessions, Colour normal, Colour error, Colour paused,
                         double size, bool showText, const QString &language, QWidget *parent)
    : QWidget(parent), _normal(normal), _error(error), _paused(paused), _size(size), _showText(showText),
      _language(language), _spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("tab-progress"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _spin->setStartValue(0.0);
    _spin->setEndValue(360.0);
    _spin->setDuration(1000);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setSessions(std::move(sessions));
}

void TabProgress::setSessions(std::vector<terminal::TerminalSession *> sessions)
{
    for (const auto &c : _listening) disconnect(c);
    _listening.clear();
    _sessions.clear();
    for (terminal::TerminalSession *s : sessions) {
        _sessions.emplace_back(s);
        _listening.push_back(connect(s, &terminal::TerminalSession::changed, this, &TabProgress::rebuild));
    }
    rebuild();
}

void TabProgress::rebuild()
{
    std::optional<terminal::TermProgress> shown;
    for (const auto &s : _sessions)
        if (s && !s->disposed() && s->progress()) {
            shown = s->progress();
            break;
        }
    const bool resized = shown.has_value() != _shown.has_value() ||
        (_showText && shown && _shown && progressLabel(_language, *shown) != progressLabel(_language, *_shown));
    _shown = shown;
    setAccessibleName(_shown ? progressLabel(_language, *_shown) : QString());
    setToolTip(QString());
    const bool spin = _shown && _shown->kind == terminal::ProgressKind::busy && !kit::Motion::reduced() && isVisible();
    if (spin && _spin->state() != QAbstractAnimation::Running) _spin->start();
    if (!spin && _spin->state() == QAbstractAnimation::Running) _spin->stop();
    if (resized) updateGeometry();
    update();
}

bool TabProgress::spinning() const { return _spin->state() == QAbstractAnimation::Running; }

QString TabProgress::label() const { return _shown ? progressLabel(_language, *_shown) : QString(); }

QColor TabProgress::colour() const
{
    if (!_shown) return _normal();
    if (_shown->kind == terminal::ProgressKind::error) return _error();
    if (_shown->kind == terminal::ProgressKind::paused) return _paused();
    return _normal();
}

QSize TabProgress::sizeHint() const
{
    if (!_shown) return {0, 0};
    const int ring = int(std::ceil(_size + 0.5));
    if (!_showText) return {ring, ring};
    const QFontMetrics metrics(kit::T::font(_size, 500));
    return {ring + textGap + kit::textWidth(kit::T::font(_size, 500), label()), std::max(ring, metrics.height())};
}

void TabProgress::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rebuild();
}

void TabProgress::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _spin->stop();
}

void TabProgress::paintEvent(QPaintEvent *)
{
    if (!_shown) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = colour();
    const double side = _size + 0.5;
    const QRectF square(0, (height() - side) / 2, side, side);
    const QRectF ring = square.adjusted(ringStroke / 2, ringStroke / 2, -ringStroke / 2, -ringStroke / 2);
    QColor track = c;
    track.setAlphaF(0.22);
    p.setPen(QPen(track, ringStroke));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    p.setPen(QPen(c, ringStroke, Qt::SolidLine, Qt::FlatCap));
    if (const std::optional<double> fraction = _shown->fraction()) {
        if (*fraction > 0) p.drawArc(ring, 90 * 16, -int(std::round(*fraction * 360 * 16)));
    } else {
        // Busy: a quarter arc that turns without end (still under reduced motion).
        const double turned = _spin->state() == QAbstractAnimation::Running ? _spin->currentValue().toDouble() : 0;
        p.drawArc(ring, int((90 - turned) * 16), -90 * 16);
    }
    if (_showText) {
        p.setFont(kit::T::font(_size, 500));
        p.setPen(c);
        p.drawText(QRectF(side + textGap, 0, width() - side - textGap, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   label());
    }
}

} // namespace workspace
