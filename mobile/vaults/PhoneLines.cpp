#include "mobile/vaults/PhoneLines.h"

#include "mobile/kit/PhoneText.h"

#include <QLayoutItem>
#include <QPainter>
#include <QVBoxLayout>

namespace mobile::vaults {

void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->setProperty("qv-deleted", true);
            widget->deleteLater();
        }
        delete item;
    }
}

namespace {

constexpr double kPadX = 16;
constexpr double kPadY = 11;
constexpr double kTrailing = 30;

} // namespace

PhoneItemRow::PhoneItemRow(const QString &title, const QString &subtitle, std::optional<kit::AnyIcon::Source> trailing,
                           std::function<void()> onTap, QWidget *parent)
    : PhonePress({}, parent), _title(title), _subtitle(subtitle), _trailing(std::move(trailing))
{
    // Painted: a screen reader reads the title as its name and the subtitle as its description.
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setHighlight(bool(onTap));
    setEnabled(bool(onTap));
    if (onTap) connect(this, &QAbstractButton::clicked, this, [tap = std::move(onTap)] { tap(); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

double PhoneItemRow::textWidth(int width) const
{
    return std::max(40.0, double(width) - 2 * kPadX - (_trailing ? kTrailing : 0));
}

int PhoneItemRow::heightForWidth(int width) const
{
    const int titleLines = int(PhoneText::lines(_title, Ws::body.font(), textWidth(width), 2).size());
    double height = 2 * kPadY + PhoneText::blockHeight(std::max(1, titleLines), Ws::body);
    if (!_subtitle.isEmpty()) height += 2 + PhoneText::blockHeight(1, Ws::footnote);
    return int(std::ceil(std::max(44.0, height)));
}

QSize PhoneItemRow::sizeHint() const { return QSize(358, heightForWidth(358)); }

void PhoneItemRow::paintContent(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = textWidth(this->width());
    const int titleLines = int(std::max<qsizetype>(1, PhoneText::lines(_title, Ws::body.font(), width, 2).size()));
    const double titleHeight = PhoneText::blockHeight(titleLines, Ws::body);
    const double subHeight = _subtitle.isEmpty() ? 0 : 2 + PhoneText::blockHeight(1, Ws::footnote);
    const double top = (height() - titleHeight - subHeight) / 2;
    PhoneText::paint(painter, QRectF(kPadX, top, width, titleHeight), _title, Ws::body, 0, Ws::label.resolve(this), 2,
                     Qt::AlignLeft);
    if (!_subtitle.isEmpty())
        PhoneText::paint(painter, QRectF(kPadX, top + titleHeight + 2, width, subHeight), _subtitle, Ws::footnote, 0,
                         Ws::secondary.resolve(this), 1, Qt::AlignLeft);
    if (_trailing) {
        // The trailing mark: the glyph inside a ring, in the accent colour.
        const QRectF ring(this->width() - kPadX - 22, (height() - 22) / 2.0, 22, 22);
        painter.setPen(QPen(Ws::accent.resolve(this), 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring.adjusted(1, 1, -1, -1));
        kit::AnyIcon::paint(painter, *_trailing, ring.adjusted(4, 4, -4, -4), Ws::accent.resolve(this));
    }
}

} // namespace mobile::vaults
