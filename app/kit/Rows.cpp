#include "app/kit/Rows.h"

#include "app/kit/KitTexts.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"

#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"

#include "app/kit/FocusHighlight.h"
#include <QHBoxLayout>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace kit {

Hairline::Hairline(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hairline"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::line());
}

// --- DenseRow ---

HoverBox::Actions DenseRow::actionsOf(const Options &options)
{
    Actions actions;
    actions.onTap = options.onTap;
    actions.onDoubleTap = options.onDoubleTap;
    if (options.onContextMenu)
        actions.onSecondaryTap = [f = options.onContextMenu](QPoint global, QPoint) { f(global); };
    return actions;
}

DenseRow::DenseRow(std::vector<std::pair<int, QWidget *>> cells, Options options, QWidget *parent)
    : HoverBox(actionsOf(options), parent), _options(std::move(options))
{
    auto *inner = new QWidget(this);
    inner->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(3 + 13, 0, 0, _options.header ? 1 : 0);
    row->setSpacing(0);
    if (_options.leading) {
        row->addWidget(_options.leading);
        row->addSpacing(8);
    }
    for (auto &[flex, cell] : cells) {
        auto *slot = new QWidget(inner);
        auto *slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 12, 0);
        slotLayout->addWidget(cell, 1, Qt::AlignVCenter | Qt::AlignLeft);
        slot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(slot, std::max(1, flex));
    }
    setContent(inner);
    setFixedHeight(_options.header ? 30 : 36);
    connect(this, &HoverBox::hoveredChanged, this, [this] { update(); });
}

void DenseRow::setSelected(bool selected)
{
    _options.selected = selected;
    update();
}

QColor DenseRow::background() const
{
    if (_options.selected) return T::amberWash();
    if (hovered() && !_options.header) return T::hover();
    if (_options.header) return T::sheet();
    return Qt::transparent;
}

QColor DenseRow::barColour() const
{
    if (_options.marker) return *_options.marker;
    if (_options.selected) return T::amber();
    return Qt::transparent;
}

void DenseRow::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(rect(), background());
    p.fillRect(QRectF(0, 0, 3, height()), barColour());
    if (_options.header) p.fillRect(QRectF(0, height() - 1, width(), 1), T::line());
    p.end();
    HoverBox::paintEvent(event);
}

// --- cells ---

namespace {
QFont cellFont(int look)
{
    const int weight = (look & CellText::strong) ? 500 : 400;
    return (look & CellText::mono) ? T::monoFont(12, weight) : T::font(12.5, weight);
}
} // namespace

CellText::CellText(const QString &text, int look, QWidget *parent)
    : ElidedText(text, cellFont(look), (look & muted) ? ColourRole(&T::textMuted) : ColourRole(&T::text), parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

HeaderText::HeaderText(const QString &text, QWidget *parent)
    : ElidedText(text, T::font(11.5, 500), &T::textMuted, parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

EntryIcon::EntryIcon(AnyIcon::Source icon, QWidget *parent) : EntryIcon(std::move(icon), &T::textMuted, parent) { }

EntryIcon::EntryIcon(AnyIcon::Source icon, ColourRole tint, QWidget *parent)
    : QWidget(parent), _icon(std::move(icon)), _tint(std::move(tint))
{
    setFixedSize(22, 22);
}

void EntryIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    AnyIcon::paint(p, _icon, QRectF(3.5, 3.5, 15, 15), _tint());
}

// --- SectionBar ---

SectionBar::SectionBar(const QString &title, const std::vector<QWidget *> &trailing, QWidget *parent)
    : QWidget(parent), _title(new ElidedText(title, T::font(15, 600), &T::text, this))
{
    setFixedHeight(52);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 1);
    row->setSpacing(0);
    _title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(_title, 0);
    row->addSpacing(16);
    row->addStretch(1);
    for (QWidget *w : trailing) row->addWidget(w);
    _title->installEventFilter(this);
    onZoom = [](QWidget *window) {
        if (window->isMaximized()) window->showNormal();
        else window->showMaximized();
    };
    onStartDrag = [](QWidget *window) {
        if (QWindow *handle = window->windowHandle()) handle->startSystemMove();
    };
}

void SectionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::paper());
    p.fillRect(QRectF(0, height() - 1, width(), 1), T::line());
}

void SectionBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) _pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void SectionBar::mouseMoveEvent(QMouseEvent *event)
{
    if (_pressAt && (event->position().toPoint() - *_pressAt).manhattanLength() > 3) {
        _pressAt.reset();
        if (onStartDrag) onStartDrag(window());
    }
    QWidget::mouseMoveEvent(event);
}

bool SectionBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _title && event->type() == QEvent::MouseButtonDblClick && onZoom) {
        onZoom(window());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- Switch and ToggleRow ---

Switch::Switch(bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent), _value(value), _onChanged(std::move(onChanged))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("switch"));
}

QSize Switch::sizeHint() const { return QSize(41 + 6, 25 + 6); } // the toolkit's switch at 0.8, with ring room

void Switch::setValue(bool value)
{
    _value = value;
    update();
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const QRectF track = QRectF(rect()).adjusted(3, 3, -3, -3);
    const double r = track.height() / 2;
    if (hasFocus() && focusHighlightShown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(T::amberRing(), 0.9));
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), r + 2, r + 2);
    }
    const QColor fill = _value ? withAlpha(QColor::fromRgba(T::switchOn), enabled ? 1.0 : 0.45) : T::glass(0.06);
    const QColor outline = _value ? T::amberEdge() : T::lineStrong();
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    p.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    const double d = track.height() - 4;
    const double x = _value ? track.right() - 2 - d : track.left() + 2;
    QColor thumb = _value ? (enabled ? QColor(Qt::white) : withAlpha(Qt::white, 0.6))
                          : (enabled ? T::textMuted() : withAlpha(T::textFaint(), 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(T::shadowOf(0.12));
    p.drawEllipse(QRectF(x, track.top() + 2.6, d, d));
    p.setBrush(thumb);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

void Switch::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()) && _onChanged) _onChanged(!_value);
    event->accept();
}

void Switch::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        _onChanged) {
        _onChanged(!_value);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Switch::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void Switch::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

ToggleRow::ToggleRow(const QString &label, const QString &detail, bool value, std::function<void(bool)> onChanged,
                     const QString &switchKey, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6 - 3, 0, 6 - 3);
    row->setSpacing(0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 3, 0, 3);
    auto *labelText = new KitLabel(label, T::font(13), &T::text, this);
    labelText->setWordWrap(true);
    texts->addWidget(labelText);
    if (!detail.isEmpty()) {
        auto *detailText = new KitLabel(detail, T::font(12), &T::textMuted, this);
        detailText->setWordWrap(true);
        detailText->setLineHeight(1.35);
        texts->addWidget(detailText);
    }
    row->addLayout(texts, 1);
    row->addSpacing(12 - 3);
    _switch = new Switch(value, std::move(onChanged), this);
    if (!switchKey.isEmpty()) _switch->setObjectName(switchKey);
    row->addWidget(_switch, 0, Qt::AlignVCenter);
    setAccessibleName(label);
    setAccessibleDescription(value ? QStringLiteral("on") : QStringLiteral("off"));
}

void ToggleRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A click on the text flips the value as a click on the switch does.
    if (rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton) {
        QMouseEvent forward(QEvent::MouseButtonRelease, QPointF(1, 1), event->globalPosition(), event->button(),
                            event->buttons(), event->modifiers());
        QCoreApplication::sendEvent(_switch, &forward);
    }
    event->accept();
}

// --- EmptyState ---

namespace {
class IconCard final : public QWidget {
public:
    explicit IconCard(AnyIcon::Source icon, QWidget *parent) : QWidget(parent), _icon(std::move(icon))
    {
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        T::paintSurface(p, QRectF(0, 0, 48, 48), Surface::plain(10, T::line(), 1, T::sheet()));
        AnyIcon::paint(p, _icon, QRectF(13, 13, 22, 22), T::textMuted());
    }

private:
    AnyIcon::Source _icon;
};
} // namespace

EmptyState::EmptyState(AnyIcon::Source icon, const QString &title, const QString &message, QWidget *action,
                       QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 48);
    outer->addStretch(1);
    auto *column = new QWidget(this);
    column->setMaximumWidth(460);
    auto *l = new QVBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(new IconCard(icon, column), 0, Qt::AlignHCenter);
    l->addSpacing(14);
    auto *titleText = new KitLabel(title, T::font(16, 600), &T::text, column);
    titleText->setAlignment(Qt::AlignHCenter);
    titleText->setWordWrap(true);
    l->addWidget(titleText);
    l->addSpacing(6);
    auto *messageText = new KitLabel(message, T::font(13), &T::textMuted, column);
    messageText->setWordWrap(true);
    messageText->setLineHeight(1.45);
    messageText->setAlignment(Qt::AlignHCenter);
    l->addWidget(messageText);
    if (action) {
        l->addSpacing(18);
        l->addWidget(action, 0, Qt::AlignHCenter);
    }
    // Centred between stretches rather than by alignment, so that the wrapped texts' height is
    // reckoned at the column's own width and nothing below them is squeezed.
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
}

// --- widgets ---

namespace widgets {

vault::Environment environmentOf(const vault::AppData &data, const vault::Host *host)
{
    if (!host) return vault::Environment::none;
    return vault::parseEnvironment(data.effectiveEnvironment(*host));
}

std::optional<QColor> environmentColour(vault::Environment environment)
{
    switch (environment) {
    case vault::Environment::production:
        return T::production();
    case vault::Environment::staging:
        return T::staging();
    case vault::Environment::development:
        return T::development();
    case vault::Environment::none:
        break;
    }
    return std::nullopt;
}

QString hostLine(const vault::AppData &data, const vault::Host &host, const QString &language)
{
    if (host.protocol == vault::HostProtocol::serial)
        return KitTexts::of(language).serial + QStringLiteral(" \u00b7 ") + host.serial.summary();
    const auto identity = data.effectiveIdentity(host);
    const QString user = identity ? identity->username : QString();
    QString line = user.isEmpty() ? host.address : user + QLatin1Char('@') + host.address;
    if (data.effectiveMosh(host).on) line = QStringLiteral("Mosh \u00b7 ") + line;
    return line;
}

QMarginsF macRowPadding(bool tall)
{
    const double vertical = (tall ? 10.0 : 4.0) / 0.77;
    return QMarginsF(16, vertical, 14.0 / 0.77, vertical);
}

} // namespace widgets

} // namespace kit
