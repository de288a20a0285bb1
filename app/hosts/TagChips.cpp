#include "app/hosts/TagChips.h"

#include "app/hosts/TilesTexts.h"
#include "app/kit/IconFont.h"
#include "app/kit/QvIcons.h"
#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "data/vault/SyncService.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace hosts {

using kit::T;

namespace {

QColor withAlphaOf(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

// --- ListHeading ---

ListHeading::ListHeading(Kind kind, const QString &title, std::optional<int> count, QWidget *parent)
    : QWidget(parent), _kind(kind), _title(title), _count(kind == Kind::picker ? count : std::nullopt)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kind == Kind::newTab ? 18 : 16);
    setAccessibleName(shownTitle());
    if (kind == Kind::picker) setAccessibleDescription(QStringLiteral("heading"));
}

QString ListHeading::shownTitle() const { return _kind == Kind::newTab ? _title : _title.toUpper(); }

QFont ListHeading::titleFont() const
{
    if (_kind == Kind::newTab) return T::font(12, 600);
    QFont font = T::font(10.5, 600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, _kind == Kind::picker ? 0.6 : 0.4);
    return font;
}

QSize ListHeading::sizeHint() const
{
    return {int(std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(shownTitle()))) + 40, height()};
}

void ListHeading::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFont font = titleFont();
    p.setFont(font);
    p.setPen(_kind == Kind::newTab ? T::textMuted() : T::textFaint());
    const QFontMetricsF m(font);
    double room = width();
    QString countText;
    const QFont countFont = T::font(10.5);
    if (_count) {
        countText = QString::number(*_count);
        room -= 6 + QFontMetricsF(countFont).horizontalAdvance(countText);
    }
    const QString title = _kind == Kind::picker ? m.elidedText(shownTitle(), Qt::ElideRight, std::max(0.0, room))
                                                : shownTitle();
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (_count) {
        p.setFont(countFont);
        p.drawText(QRectF(m.horizontalAdvance(title) + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                   countText);
    }
}

// --- ConflictsNotice ---

ConflictsNotice::ConflictsNotice(app::OpenVault &vault, std::function<void()> onOpen, QWidget *parent)
    : HoverBox(Actions{std::move(onOpen), {}, {}, false}, parent), _vault(vault)
{
    setObjectName(QStringLiteral("hosts-conflicts"));
    setFixedHeight(34);
    connect(&vault.sync(), &vault::SyncService::changed, this, [this] { refresh(); });
    connect(this, &HoverBox::hoveredChanged, this, [this] { update(); });
    refresh();
}

void ConflictsNotice::refresh()
{
    const int conflicts = _vault ? _vault->sync().conflictCount() : 0;
    _text = conflicts > 0 ? TilesTexts(_vault->language()).count(QStringLiteral("conflicts"), conflicts) : QString();
    setVisible(conflicts > 0);
    setAccessibleName(_text);
    update();
}

void ConflictsNotice::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), hovered() ? T::hover() : withAlphaOf(T::amber(), 0.08));
    p.fillRect(QRectF(0, height() - 1, width(), 1), T::line());
    kit::QvIcons::paint(p, kit::QvGlyph::conflict, QRectF(16, (height() - 14) / 2.0, 14, 14), T::amber());
    p.setFont(kit::iconFont(16));
    p.setPen(T::textMuted());
    p.drawText(QRectF(width() - 32, 0, 16, height()), Qt::AlignCenter, kit::iconText(kit::icons::chevronRight));
    p.setFont(T::font(13, 500));
    p.setPen(T::amber());
    const QRectF text(38, 0, std::max(0, width() - 38 - 40), height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(_text, Qt::ElideRight, text.width()));
    p.end();
    HoverBox::paintEvent(event);
}

} // namespace hosts
