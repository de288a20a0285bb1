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

QSize UnencryptedBadge::sizeHint() const
{
    const QFontMetricsF m(T::font(10, 600));
    return {int(std::ceil(5 + 10 + 3 + m.horizontalAdvance(_text) + 5)), 16};
}

void UnencryptedBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor warning = T::warning();
    T::paintSurface(p, QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4),
                    kit::Surface::plain(5, kit::withAlpha(warning, 0.6), 0.8, kit::withAlpha(warning, 0.14)));
    p.setPen(warning);
    p.setFont(kit::iconFont(10));
    p.drawText(QRectF(5, 0, 10, height()), Qt::AlignCenter, kit::iconText(0xe898)); // lock_open
    p.setFont(T::font(10, 600));
    p.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter, _text);
}

} // namespace hosts
