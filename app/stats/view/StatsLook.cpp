#include "app/stats/view/StatsLook.h"

#include "app/kit/T.h"
#include "mobile/kit/Ws.h"

#include <cmath>

namespace stats {

StatsLook StatsLook::make(bool phone, const QWidget *context)
{
    StatsLook look;
    look.phone = phone;
    if (phone) {
        using mobile::Ws;
        look.label = Ws::label.resolve(context);
        look.secondary = Ws::secondary.resolve(context);
        look.tertiary = Ws::tertiary.resolve(context);
        look.accent = Ws::accent.resolve(context);
        look.fill = Ws::fill.resolve(context);
        look.separator = Ws::separator.resolve(context);
        look.warning = Ws::warning.resolve(context);
        look.danger = Ws::danger.resolve(context);
        look.inset = 16;
        look.body = 15;
        look.note = 13;
    } else {
        look.label = kit::T::text();
        look.secondary = kit::T::textMuted();
        look.tertiary = kit::T::textFaint();
        look.accent = kit::T::amber();
        look.fill = kit::T::glass(0.08);
        look.separator = kit::T::line();
        look.warning = kit::T::warning();
        look.danger = kit::T::danger();
    }
    return look;
}

QColor StatsLook::loadColour(double fraction) const
{
    if (fraction >= 0.9) return danger;
    if (fraction >= 0.8) return warning;
    return accent;
}

QFont StatsLook::labelFont() const { return kit::T::font(body, 600); }

// Qt 6.4 cannot ask a font for tabular figures; Inter's default figures are close to even.
QFont StatsLook::valueFont() const { return kit::T::font(body); }

QFont StatsLook::noteFont() const { return kit::T::font(note); }

QString pct(double fraction)
{
    if (!std::isfinite(fraction)) return QStringLiteral("\u2013");
    return QString::number(std::round(fraction * 100), 'f', 0) + QLatin1Char('%');
}

QString processCpu(const std::optional<double> &percent)
{
    if (!percent || !std::isfinite(*percent)) return QStringLiteral("\u2013");
    return QString::number(*percent, 'f', *percent < 10 ? 1 : 0) + QLatin1Char('%');
}

} // namespace stats
