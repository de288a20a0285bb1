#include "mobile/vaults/VaultBar.h"

#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace mobile::vaults {

namespace {

// The title over the scope, both cut with an ellipsis; a press target when it has an action.
class TitleBlock final : public PhonePress {
public:
    TitleBlock(QString title, QString subtitle, bool tappable, QWidget *parent)
        : PhonePress(tappable ? QStringLiteral("vault-switcher") : QString(), parent), _title(std::move(title)),
          _subtitle(std::move(subtitle))
    {
        setHighlight(false);
        setEnabled(tappable);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(44);
    }
    QSize sizeHint() const override { return {120, 44}; }

protected:
    void paintContent(QPainter &p) override
    {
        const QFont titleFont = Ws::body.sized(17).font(700);
        const QFont subFont = Ws::footnote.sized(13).font(400);
        const QFontMetrics tm(titleFont), sm(subFont);
        const int titleHeight = int(17 * 1.15 + 0.5);
        const int subHeight = _subtitle.isEmpty() ? 0 : int(13 * 1.2 + 0.5);
        const int top = (height() - titleHeight - subHeight) / 2;
        p.setFont(titleFont);
        p.setPen(Ws::label.resolve(this));
        p.drawText(QRect(0, top, width(), titleHeight), Qt::AlignCenter,
                   tm.elidedText(_title, Qt::ElideRight, width()));
        if (subHeight) {
            p.setFont(subFont);
            p.setPen(Ws::secondary.resolve(this));
            p.drawText(QRect(0, top + titleHeight, width(), subHeight), Qt::AlignCenter,
                       sm.elidedText(_subtitle, Qt::ElideRight, width()));
        }
    }

private:
    QString _title;
    QString _subtitle;
};

} // namespace

RoundBarButton::RoundBarButton(kit::AnyIcon::Source icon, const QString &label, std::function<void()> onTap,
                               std::optional<RoleColor> colour, const QString &key, QWidget *parent)
    : PhonePress(key, parent), _icon(std::move(icon)), _colour(std::move(colour))
{
    setHighlight(false);
    setAccessibleName(label);
    setFixedSize(44, 44);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        Haptic::select();
        if (onTap) onTap();
    });
}

void RoundBarButton::setShown(kit::AnyIcon::Source icon, const QString &label)
{
    _icon = std::move(icon);
    setAccessibleName(label);
    update();
}

void RoundBarButton::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(3, 3, 38, 38);
    QColor fill = Ws::fill.resolve(this);
    if (isDown()) fill = fill.darker(112);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    const QColor ink = (_colour ? *_colour : Ws::accent).resolve(this);
    phoneicon::paint(p, _icon, QRectF(12, 12, 20, 20), ink);
}

VaultBar::VaultBar(Content content, QWidget *parent)
    : QWidget(parent), _title(content.title), _subtitle(content.subtitle)
{
    setObjectName(QStringLiteral("vaults-bar"));
    setFixedHeight(54);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(8);
    auto *leading = new QWidget(this);
    auto *trailing = new QWidget(this);
    auto *leadRow = new QHBoxLayout(leading);
    leadRow->setContentsMargins(0, 0, 0, 0);
    if (content.leading) leadRow->addWidget(content.leading);
    leadRow->addStretch(1);
    auto *endRow = new QHBoxLayout(trailing);
    endRow->setContentsMargins(0, 0, 0, 0);
    endRow->setSpacing(6);
    endRow->addStretch(1);
    for (QWidget *button : content.buttons) endRow->addWidget(button);
    _leading = leading;
    _trailing = trailing;
    fitEnds();
    // A button shown or hidden later (the servers' "Select") widens or narrows the ends again.
    leading->installEventFilter(this);
    trailing->installEventFilter(this);
    auto *block = new TitleBlock(content.title, content.subtitle, bool(content.onTap), this);
    if (!content.titleKey.isEmpty()) block->setProperty("qv-title-key", content.titleKey);
    if (!content.subtitleKey.isEmpty()) block->setProperty("qv-subtitle-key", content.subtitleKey);
    block->setAccessibleName(
        content.spokenLabel.isEmpty()
            ? (content.subtitle.isEmpty() ? content.title : content.title + QStringLiteral(", ") + content.subtitle)
            : content.spokenLabel);
    if (content.onTap) connect(block, &QAbstractButton::clicked, this, [tap = content.onTap] { tap(); });
    _block = block;
    row->addWidget(leading);
    row->addWidget(block, 1);
    row->addWidget(trailing);
}

void VaultBar::fitEnds()
{
    // Both ends as wide as the wider one, so the title stays in the middle of the bar.
    const auto natural = [](QWidget *end) { return end->layout()->sizeHint().width(); };
    const int ends = std::max(natural(_leading), natural(_trailing));
    if (_leading->minimumWidth() == ends && _trailing->minimumWidth() == ends) return;
    _leading->setFixedWidth(ends);
    _trailing->setFixedWidth(ends);
}

bool VaultBar::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == _leading || watched == _trailing) && event->type() == QEvent::LayoutRequest) fitEnds();
    return QWidget::eventFilter(watched, event);
}

void VaultBar::setScrolled(bool scrolled)
{
    if (_scrolled == scrolled) return;
    _scrolled = scrolled;
    update();
}

void VaultBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The bar sits above its page rather than over it, so nothing shows through it: the page
    // colour stays opaque and only the separator tells that the page has scrolled under it.
    p.fillRect(rect(), Ws::page.resolve(this));
    if (!_scrolled) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Ws::separator.resolve(this), 0.5));
    p.drawLine(QPointF(0, height() - 0.25), QPointF(width(), height() - 0.25));
}

} // namespace mobile::vaults
