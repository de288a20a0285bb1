#include "app/kit/MotionViews.h"

#include "app/kit/Motion.h"
#include "app/kit/T.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace kit {

PanelGeometry panelLayout(QSizeF area, double panelWidth, double v, PanelFit fit, bool leading, double top, bool cover,
                          bool narrow)
{
    // Bounds below zero would invert the clamps below: an empty area has none.
    const double w = std::max(0.0, area.width()), h = std::max(0.0, area.height());
    const double p = cover ? w : std::clamp(panelWidth, 0.0, w);
    const double panelHeight = cover ? h : std::clamp(h - top, 0.0, h);
    const double pageWidth = narrow ? std::clamp(w - p, 0.0, w) : w;
    const double shift = v * p;
    const double pageX = fit == PanelFit::push && leading ? shift : 0;
    const double panelX = leading ? shift - p : w - shift;
    return PanelGeometry{QRectF(pageX, 0, pageWidth, h), QRectF(panelX, cover ? 0 : top, p, panelHeight)};
}

// --- SidePanel ---

SidePanel::SidePanel(QWidget *page, Options options, QWidget *parent)
    : QWidget(parent), _page(page), _options(options), _c(new QVariantAnimation(this)),
      _swap(new QVariantAnimation(this))
{
    page->setParent(this);
    connect(_c, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _value = v.toDouble();
        relayout();
    });
    connect(_c, &QVariantAnimation::finished, this, [this] { relayout(); });
    connect(_swap, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (!_panelFade) return;
        _panelFade->setOpacity(v.toDouble());
        // Only while the swap fades: an effect always on made every effect inside the panel (the
        // auto-save mark's fade) a nested one, which Qt cannot paint and warns about each frame.
        _panelFade->setEnabled(v.toDouble() < 1.0);
    });
}

double SidePanel::panelOpacity() const { return _panelFade ? _panelFade->opacity() : 1.0; }

void SidePanel::setPanel(QWidget *panel, const QString &key)
{
    const bool swapping = _panel && panel && _open && _c->state() != QAbstractAnimation::Running && _value == 1.0 &&
        key != _key;
    if (_panel && _panel != panel) _panel->deleteLater();
    _panel = panel;
    _key = key;
    if (panel) {
        panel->setParent(this);
        _panelFade = new QGraphicsOpacityEffect(panel);
        _panelFade->setOpacity(1.0);
        _panelFade->setEnabled(false);
        panel->setGraphicsEffect(_panelFade);
        if (swapping && !Motion::reduced()) {
            _swap->setStartValue(0.4);
            _swap->setEndValue(1.0);
            Motion::start(_swap, Motion::standard, Motion::easing());
        }
    }
    relayout();
}

void SidePanel::animateTo(double target)
{
    _c->stop();
    _c->setStartValue(_value);
    _c->setEndValue(target);
    if (target == 1.0) Motion::start(_c, std::chrono::milliseconds(300), Motion::easing());
    else
        Motion::start(_c, std::chrono::milliseconds(200),
                      _options.fit == PanelFit::push ? Motion::easing() : Motion::exit());
}

void SidePanel::setOpen(bool open)
{
    if (open == _open) return;
    _open = open;
    if (!_show) return relayout();
    animateTo(open ? 1.0 : 0.0);
    relayout();
}

void SidePanel::setShow(bool show)
{
    if (show == _show) return;
    _show = show;
    // Coming or going with `show` is immediate.
    _c->stop();
    _value = show && _open ? 1.0 : 0.0;
    relayout();
}

void SidePanel::setOptions(Options options)
{
    _options = options;
    relayout();
}

bool SidePanel::narrow() const
{
    const bool visible = _show && _panel && (_value > 0 || _open);
    if (!visible) return false;
    switch (_options.fit) {
    case PanelFit::over:
        return false;
    case PanelFit::push:
        return _open;
    case PanelFit::beside:
        return _open && _c->state() != QAbstractAnimation::Running && _value == 1.0;
    }
    return false;
}

void SidePanel::resizeEvent(QResizeEvent *) { relayout(); }

void SidePanel::relayout()
{
    const bool visible = _show && _panel && (_value > 0 || _open);
    const double width = _panel ? std::max(_panel->sizeHint().width(), _panel->minimumWidth()) : 0;
    const PanelGeometry g = panelLayout(QSizeF(size()), visible ? width : 0, _value, _options.fit, _options.leading,
                                        _options.top, _options.cover, narrow());
    _page->setGeometry(g.page.toRect());
    // A covering panel shuts the page off while it shows.
    _page->setEnabled(!(visible && _options.cover));
    if (!_panel) return;
    const bool kept = !visible && _options.keepAlive && _show;
    _panel->setGeometry(g.panel.toRect());
    _panel->setVisible(visible);
    _panel->setAttribute(Qt::WA_TransparentForMouseEvents, !_open);
    if (kept) _panel->hide();
    _panel->raise();
}

// --- MoreReveal ---

MoreReveal::MoreReveal(QWidget *child, bool shown, bool spring, QWidget *parent)
    : QWidget(parent), _child(child), _spring(spring), _value(shown ? 1 : 0), _c(new QVariantAnimation(this)),
      _fade(new QGraphicsOpacityEffect(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignTop);
    layout->addWidget(child);
    setGraphicsEffect(_fade);
    connect(_c, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // The spring's overshoot is held at full height: the fields never draw taller than they are.
        _value = std::clamp(v.toDouble(), 0.0, 1.0);
        apply();
    });
    apply();
}

void MoreReveal::setShown(bool shown)
{
    _c->stop();
    _c->setStartValue(_value);
    _c->setEndValue(shown ? 1.0 : 0.0);
    if (!shown) Motion::start(_c, Motion::standard, Motion::exit());
    else if (_spring) Motion::start(_c, std::chrono::milliseconds(420), SpringCurve::curve());
    else Motion::start(_c, Motion::dialog, Motion::easing());
}

QSize MoreReveal::sizeHint() const
{
    const QSize full = _child->sizeHint().expandedTo(_child->minimumSize());
    return QSize(full.width(), int(std::round(full.height() * _value)));
}

QSize MoreReveal::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void MoreReveal::apply()
{
    _child->setVisible(_value > 0);
    _fade->setOpacity(_value);
    _fade->setEnabled(_value < 1.0);
    setFixedHeight(sizeHint().height());
    updateGeometry();
}

// --- FadeOnChange ---

FadeOnChange::FadeOnChange(QWidget *child, QVariant value, QWidget *parent)
    : QWidget(parent), _value(std::move(value)), _c(new QVariantAnimation(this)),
      _fade(new QGraphicsOpacityEffect(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    _fade->setOpacity(1.0);
    _fade->setEnabled(false);
    setGraphicsEffect(_fade);
    connect(_c, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _fade->setOpacity(v.toDouble());
        _fade->setEnabled(v.toDouble() < 1.0);
    });
}

double FadeOnChange::opacity() const { return _fade->isEnabled() ? _fade->opacity() : 1.0; }

void FadeOnChange::setValue(const QVariant &value)
{
    if (value == _value) return;
    _value = value;
    if (Motion::reduced()) return;
    _c->stop();
    _c->setStartValue(0.3);
    _c->setEndValue(1.0);
    _fade->setEnabled(true);
    _fade->setOpacity(0.3);
    Motion::start(_c, Motion::standard, Motion::easing());
}

} // namespace kit
