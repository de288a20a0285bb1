#include "app/forms/views/FormMoreBar.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"
#include "l10n/Plural.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

constexpr char32_t kChevron = 0xe5cf; // Material "expand_more"
constexpr int kLeft = 14, kRight = 12, kVertical = 11;

QFont titleFont() { return kit::T::font(13, 600); }
QFont summaryFont() { return kit::T::font(12); }
QFont badgeFont() { return kit::T::font(11.5, 600); }
constexpr double kSummaryLine = 12 * 1.45; // the summary's line height
constexpr double kBadgeInset = 7, kBadgeRise = 1.5;

// Lays the summary out in lines of the given width, the first line starting after the badge;
// answers the lines' height.
double layoutSummary(QTextLayout &layout, double badgeRoom, double width)
{
    layout.setFont(summaryFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        const double indent = y == 0 ? std::min(badgeRoom, width) : 0;
        line.setLineWidth(std::max(1.0, width - indent));
        line.setPosition(QPointF(indent, y + (kSummaryLine - line.height()) / 2));
        y += kSummaryLine;
    }
    layout.endLayout();
    return std::max(y, kSummaryLine);
}

const l10n::TextRow rows[] = {
    {"showMore", "Show more", "Mostrar más", "Afficher plus", "Mostra altro"},
    {"showLess", "Show less", "Mostrar menos", "Afficher moins", "Mostra meno"},
    l10n::rowOf("settingsChanged.one", l10n::shared::oneSettingChanged),
    {"settingsChanged.other", "{n} settings changed", "{n} ajustes cambiados", "{n} réglages modifiés",
     "{n} impostazioni cambiate"},
    l10n::rowOf("moreSummary", l10n::shared::moreSummary),
};

const l10n::TextTable &table()
{
    static const l10n::TextTable t(rows);
    return t;
}

QString barText(const QString &language, const char *key, l10n::TextTable::Pairs values = {})
{
    return table().text(language, QString::fromLatin1(key), values);
}

QString changedCount(const QString &language, qint64 n)
{
    const bool one = l10n::pluralCategory(language, n) == l10n::PluralCategory::One;
    return barText(language, one ? "settingsChanged.one" : "settingsChanged.other",
                   {{QStringLiteral("n"), QString::number(n)}});
}

} // namespace

QString FormMoreBar::formMoreSummary(const QString &language, const QStringList &changed,
                                     const std::optional<QString> &summary)
{
    if (!changed.isEmpty()) return changed.join(QStringLiteral(", "));
    if (summary) return *summary;
    return barText(language, "moreSummary");
}

FormMoreBar::FormMoreBar(const QString &language, bool open, QStringList changed, std::function<void()> onTap,
                         std::optional<QString> summary, QWidget *parent)
    : QWidget(parent), _language(language), _open(open), _changed(std::move(changed)), _onTap(std::move(onTap)),
      _summary(std::move(summary)), _turn(open ? 0.5 : 0.0), _motion(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _turn = value.toDouble();
        update();
    });
}

void FormMoreBar::setState(bool open, QStringList changed)
{
    if (open == _open && changed == _changed) return;
    if (open != _open && _motion->state() != QAbstractAnimation::Running) _turn = open ? 0.5 : 0.0;
    _open = open;
    _changed = std::move(changed);
    updateGeometry();
    update();
}

QString FormMoreBar::title() const { return barText(_language, _open ? "showLess" : "showMore"); }

QString FormMoreBar::summaryText() const { return _open ? QString() : formMoreSummary(_language, _changed, _summary); }

QString FormMoreBar::badgeText() const
{
    if (_open || _changed.isEmpty()) return {};
    return changedCount(_language, _changed.size());
}

double FormMoreBar::badgeRoom() const
{
    const QString badge = badgeText();
    if (badge.isEmpty()) return 0;
    return QFontMetricsF(badgeFont()).horizontalAdvance(badge) + 2 * kBadgeInset +
        QFontMetricsF(summaryFont()).horizontalAdvance(QStringLiteral("  "));
}

int FormMoreBar::heightForWidth(int width) const
{
    const int title = std::max(QFontMetrics(titleFont()).height(), 18);
    if (_open) return kVertical * 2 + title;
    QTextLayout layout(summaryText());
    const double lines = layoutSummary(layout, badgeRoom(), std::max(40, width - kLeft - kRight));
    return kVertical * 2 + title + 4 + int(std::ceil(lines));
}

QSize FormMoreBar::sizeHint() const { return {320, heightForWidth(width() > 0 ? width() : 320)}; }

void FormMoreBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(kit::T::line(), 1));
    p.setBrush(_hover ? kit::mix(kit::T::sheet(), kit::T::hover(), 0.6) : kit::T::sheet());
    p.drawRoundedRect(card, 10, 10);
    const int titleHeight = std::max(QFontMetrics(titleFont()).height(), 18);
    const QRect titleRow(kLeft, kVertical, width() - kLeft - kRight, titleHeight);
    p.setFont(titleFont());
    p.setPen(kit::T::text());
    p.drawText(titleRow.adjusted(0, 0, -24, 0), Qt::AlignLeft | Qt::AlignVCenter, title());
    // The chevron turns half a turn while open.
    p.save();
    const QRectF chevron(titleRow.right() - 18, titleRow.center().y() - 9 + 1, 18, 18);
    p.translate(chevron.center());
    p.rotate(_turn * 360.0);
    p.translate(-chevron.center());
    kit::AnyIcon::paint(p, kChevron, chevron, kit::T::textMuted());
    p.restore();
    if (_open) return;
    const double y = titleRow.bottom() + 1 + 4;
    if (const QString badge = badgeText(); !badge.isEmpty()) {
        const QFontMetricsF badgeMetrics(badgeFont());
        const double height = badgeMetrics.height() + 2 * kBadgeRise;
        const QRectF pill(kLeft, y + (kSummaryLine - height) / 2,
                          badgeMetrics.horizontalAdvance(badge) + 2 * kBadgeInset, height);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(kit::T::amber(), 0.14));
        p.drawRoundedRect(pill, 6, 6);
        p.setFont(badgeFont());
        p.setPen(kit::T::amber());
        p.drawText(pill, Qt::AlignCenter, badge);
    }
    // The summary wraps, its first line after the badge, as heightForWidth measured it.
    QTextLayout layout(summaryText());
    layoutSummary(layout, badgeRoom(), std::max(40, width() - kLeft - kRight));
    p.setPen(kit::T::textMuted());
    layout.draw(&p, QPointF(kLeft, y));
}

void FormMoreBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    const double target = _open ? 0.0 : 0.5;
    const auto duration = kit::Motion::of(std::chrono::milliseconds(240));
    if (duration.count() > 0) {
        _motion->stop();
        _motion->setStartValue(_turn);
        _motion->setEndValue(target);
        _motion->setDuration(int(duration.count()));
        _motion->setEasingCurve(kit::Motion::easing());
        _motion->start();
    }
    if (auto tap = _onTap) tap();
}

void FormMoreBar::enterEvent(QEnterEvent *)
{
    _hover = true;
    update();
}

void FormMoreBar::leaveEvent(QEvent *)
{
    _hover = false;
    update();
}

} // namespace forms
