#include "app/hosts/views/UnencryptedBadge.h"

#include "app/kit/IconFont.h"
#include "app/kit/T.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace hosts {

using kit::T;

namespace {

constexpr l10n::TextRow badgeRows[] = {
    l10n::rowOf("unencrypted", l10n::shared::unencrypted),
};

const l10n::TextTable &table()
{
    static const l10n::TextTable texts(badgeRows);
    return texts;
}

} // namespace

UnencryptedBadge::UnencryptedBadge(const QString &language, QWidget *parent)
    : QWidget(parent), _text(table().text(l10n::TextTable::language(language), QStringLiteral("unencrypted")))
{
    setObjectName(QStringLiteral("unencrypted-badge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(_text);
}

double UnencryptedBadge::widthFor(const QString &text)
{
    return 5 + 10 + 3 + QFontMetricsF(T::font(10, 600)).horizontalAdvance(text) + 5;
}

QSize UnencryptedBadge::sizeHint() const { return {int(std::ceil(widthFor(_text))), 16}; }

void UnencryptedBadge::paint(QPainter &p, const QRectF &box, const QString &text)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor warning = T::warning();
    T::paintSurface(p, box.adjusted(0.4, 0.4, -0.4, -0.4),
                    kit::Surface::plain(5, kit::withAlpha(warning, 0.6), 0.8, kit::withAlpha(warning, 0.14)));
    p.setPen(warning);
    p.setFont(kit::iconFont(10));
    p.drawText(QRectF(box.x() + 5, box.y(), 10, box.height()), Qt::AlignCenter, kit::iconText(0xe898)); // lock_open
    p.setFont(T::font(10, 600));
    p.drawText(QRectF(box.x() + 18, box.y(), box.width() - 18, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.restore();
}

void UnencryptedBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), _text);
}

} // namespace hosts
