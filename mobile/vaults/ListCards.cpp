#include "mobile/vaults/ListCards.h"

#include "app/kit/T.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Timers.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace mobile::vaults {

namespace {

constexpr double kCardRadius = 10;

QFont cardBadgeFont() { return Ws::caption.sized(11).font(600); }

} // namespace

// --- CardIcon ---

CardIcon::CardIcon(kit::AnyIcon::Source glyph, bool compact, QWidget *parent)
    : QWidget(parent), _glyph(std::move(glyph)), _compact(compact)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CardIcon::setBadge(std::optional<kit::AnyIcon::Source> badge, double size)
{
    _badge = std::move(badge);
    _badgeSize = size;
    update();
}

QSize CardIcon::sizeHint() const { return _compact ? QSize(36, 36) : QSize(40, 40); }

void CardIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height());
    const QColor accent = Ws::accent.resolve(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Ws::tone(accent, this));
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
    const double glyph = box.width() * 0.55;
    kit::AnyIcon::paint(p, _glyph, QRectF(box.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)), accent);
    if (_badge) {
        const double s = _badgeSize * (box.width() / 40.0) * 0.6;
        const QRectF b(box.right() - s, box.bottom() - s, s, s);
        p.setBrush(Ws::cell.resolve(this));
        p.drawEllipse(b.adjusted(-1.5, -1.5, 1.5, 1.5));
        kit::AnyIcon::paint(p, *_badge, b, Ws::secondary.resolve(this));
    }
    if (_dot) {
        const double d = 9;
        const QRectF dot(box.right() - d - 0.5, 0.5, d, d);
        p.setBrush(_dot->resolve(this));
        p.setPen(QPen(Ws::cell.resolve(this), 1.5));
        p.drawEllipse(dot);
    }
}

// --- CardBadge ---

CardBadge::CardBadge(const QString &text, RoleColor colour, bool outlined, QWidget *parent)
    : QWidget(parent), _text(text), _colour(std::move(colour)), _outlined(outlined)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize CardBadge::sizeHint() const { return {int(QFontMetricsF(cardBadgeFont()).horizontalAdvance(_text)) + 14, 18}; }

void CardBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = _colour.resolve(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Ws::tone(colour, this));
    if (_outlined) {
        QColor edge = colour;
        edge.setAlphaF(0.7f);
        p.setPen(QPen(edge, 1));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.drawRoundedRect(box, 6, 6);
    p.setFont(cardBadgeFont());
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, _text);
}

// --- GroupTag ---

GroupTag::GroupTag(const QString &name, int maxWidth, QWidget *parent)
    : QWidget(parent), _name(name), _maxWidth(maxWidth)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize GroupTag::sizeHint() const
{
    const int text = int(QFontMetricsF(cardBadgeFont()).horizontalAdvance(_name)) + 1;
    return {std::min(_maxWidth, text + 12 + 14), 18};
}

void GroupTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Ws::fill.resolve(this));
    p.drawRoundedRect(box, 6, 6);
    const QColor colour = Ws::secondary.resolve(this);
    kit::AnyIcon::paint(p, kit::QvGlyph::group, QRectF(4, 3, 12, 12), colour);
    p.setFont(cardBadgeFont());
    p.setPen(colour);
    const QRectF text = box.adjusted(18, 0, -5, 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(p.font()).elidedText(_name, Qt::ElideRight, text.width()));
}

// --- CardCheck ---

CardCheck::CardCheck(bool checked, QWidget *parent) : QWidget(parent), _checked(checked)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CardCheck::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(2, 2, 20, 20);
    if (_checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(Ws::accent.resolve(this));
        p.drawEllipse(circle);
        phoneicon::paint(p, phoneicon::check, circle, 16, Ws::onAccent.resolve(this));
    } else {
        p.setPen(QPen(Ws::tertiary.resolve(this), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    }
}

// --- VaultCard ---

VaultCard::VaultCard(Parts parts, QWidget *parent) : PhonePress(parts.key, parent), _parts(std::move(parts))
{
    setHighlight(true);
    // A button asks for its whole natural width; a card narrows to its list's width and cuts its
    // texts with an ellipsis, so a long name or fingerprint widens no page past the screen.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    // Its texts are painted: a screen reader hears the card by its title.
    setAccessibleName(_parts.title);
    if (_parts.onTap) {
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (_lifted) return;
            Haptic::select();
            if (_parts.onTap) _parts.onTap();
        });
    }
    auto *title = new TextBlock(_parts.title, Ws::body.sized(17), Ws::label, 1, 600);
    title->setObjectName(QStringLiteral("card-title"));
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    titleRow->addWidget(title, 0);
    for (QWidget *badge : _parts.badges) titleRow->addWidget(badge, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    TextStyle subtitleStyle = Ws::footnote.sized(13);
    auto *subtitle = new TextBlock(_parts.subtitle, subtitleStyle, Ws::secondary, 1);
    subtitle->setObjectName(QStringLiteral("card-subtitle"));
    if (_parts.monospaced) {
        QFont mono(QStringLiteral("JetBrains Mono"));
        mono.setPixelSize(12);
        subtitle->setFont(mono);
    }
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addLayout(titleRow);
    if (_parts.compact && !_parts.trailingText.isEmpty()) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(subtitle, 1);
        auto *trailing = new TextBlock(QStringLiteral("  ·  ") + _parts.trailingText, subtitleStyle, Ws::tertiary, 1);
        trailing->setObjectName(_parts.trailingKey);
        trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(trailing, 0);
        texts->addLayout(line);
    } else {
        texts->addWidget(subtitle);
    }
    for (QWidget *w : findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (_parts.compact) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        if (_parts.icon) row->addWidget(_parts.icon, 0, Qt::AlignVCenter);
        row->addLayout(texts, 1);
        if (_parts.trailingMark) row->addWidget(_parts.trailingMark, 0, Qt::AlignVCenter);
        else row->addSpacing(8);
        setMinimumHeight(57);
    } else {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 10);
        column->setSpacing(8);
        auto *top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        if (_parts.icon) top->addWidget(_parts.icon, 0, Qt::AlignLeft | Qt::AlignTop);
        top->addStretch(1);
        if (_parts.trailingMark) top->addWidget(_parts.trailingMark, 0, Qt::AlignRight | Qt::AlignTop);
        column->addLayout(top);
        column->addLayout(texts);
        if (_parts.bottomRow) column->addWidget(_parts.bottomRow);
        column->addStretch(1);
    }
    // A trailing control that takes its own taps (a switch) keeps them; the rest is the card's.
    const bool trailingTaps = _parts.trailingMark && _parts.trailingMark->property(kTakesTaps).toBool();
    for (QWidget *w : {_parts.icon, trailingTaps ? nullptr : _parts.trailingMark, _parts.bottomRow})
        if (w) w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize VaultCard::sizeHint() const
{
    const QSize base = PhonePress::sizeHint();
    return {std::max(base.width(), 160), std::max(base.height(), _parts.compact ? 57 : 112)};
}

void VaultCard::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QColor fill = Ws::cell.resolve(this);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, kCardRadius, kCardRadius);
    if (_parts.selected) {
        p.setBrush(Ws::tone(Ws::accent.resolve(this), this));
        p.drawRoundedRect(box, kCardRadius, kCardRadius);
    }
    if (_parts.outline) {
        p.setPen(QPen(_parts.outline->resolve(this), 1.5));
    } else {
        p.setPen(QPen(Ws::separator.resolve(this), 0.5));
    }
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, kCardRadius, kCardRadius);
}

void VaultCard::mousePressEvent(QMouseEvent *event)
{
    _lifted = false;
    _pressGlobal = _lastGlobal = event->globalPosition().toPoint();
    if (_liftable && event->button() == Qt::LeftButton) {
        QPointer<VaultCard> self(this);
        _timer = Timers::current().start(std::chrono::milliseconds(kPressDelayMs), [self] {
            if (self) self->lift();
        });
    }
    PhonePress::mousePressEvent(event);
}

void VaultCard::lift()
{
    _timer = 0;
    if (!isDown()) return;
    _lifted = true;
    Q_EMIT lifted(_lastGlobal);
}

void VaultCard::mouseMoveEvent(QMouseEvent *event)
{
    _lastGlobal = event->globalPosition().toPoint();
    if (_lifted) {
        Q_EMIT liftMoved(_lastGlobal);
        return;
    }
    if (_timer && (_lastGlobal - _pressGlobal).manhattanLength() > 10) {
        Timers::current().cancel(_timer);
        _timer = 0;
    }
    PhonePress::mouseMoveEvent(event);
}

void VaultCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (_timer) {
        Timers::current().cancel(_timer);
        _timer = 0;
    }
    const bool wasLifted = _lifted;
    const QPoint at = event->globalPosition().toPoint();
    if (wasLifted) {
        setDown(false);
        QPointer<VaultCard> self(this);
        Q_EMIT liftReleased(at);
        if (self) self->_lifted = false;
        return;
    }
    PhonePress::mouseReleaseEvent(event);
}

// --- VaultSectionHeader ---

VaultSectionHeader::VaultSectionHeader(const QString &title, int count, QWidget *parent)
    : QWidget(parent), _title(title), _count(count)
{
    setFixedHeight(36);
}

void VaultSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = Ws::footnote.sized(13).font(600);
    p.setFont(font);
    const QRectF box = QRectF(rect()).adjusted(20, 10, -20, -4);
    const QString title = _title.toUpper();
    p.setPen(Ws::secondary.resolve(this));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, title);
    const double used = QFontMetricsF(font).horizontalAdvance(title);
    p.setPen(Ws::tertiary.resolve(this));
    p.drawText(box.adjusted(used + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::number(_count));
}

} // namespace mobile::vaults
