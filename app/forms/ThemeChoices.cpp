#include "app/forms/ThemeChoices.h"

#include "app/forms/FieldParts.h"
#include "app/forms/FieldTexts.h"
#include "app/kit/HoverBox.h"
#include "app/kit/T.h"
#include "app/sessions/TerminalLook.h"
#include "data/vault/AppData.h"
#include "data/vault/Snippet.h"

#include <QMouseEvent>
#include <QPainter>

namespace forms {

using kit::T;

namespace {

// After a pick every open pane takes the theme that now applies to it.
void retheme(app::TerminalLook &look) { look.setTheme(look.theme()); }

QString snippetTitle(const vault::Snippet &snippet) { return snippet.label.isEmpty() ? snippet.script : snippet.label; }

const terminal::TerminalTheme *themeNamed(const std::vector<terminal::TerminalTheme> &themes, const QString &name)
{
    for (const auto &theme : themes)
        if (theme.name == name) return &theme;
    return nullptr;
}

ThemeCard *cardFor(const terminal::TerminalTheme &theme, bool selected, std::function<void()> onClick, QWidget *parent)
{
    std::array<QColor, 6> bars;
    for (size_t i = 0; i < bars.size(); ++i) bars[i] = theme.palette[i + 1];
    return new ThemeCard(theme.background, theme.foreground, bars, selected, std::move(onClick), parent);
}

} // namespace

kit::Choice *themeChoice(const QString &language, app::TerminalLook &look, const std::optional<QString> &inherited,
                         TextChanged onChanged, const std::optional<QString> &value)
{
    const FieldTexts t(language);
    QList<kit::Choice::Option> options{{QVariant(), inherited ? t.fromGroup(*inherited) : t.t("appTheme")}};
    const auto themes = look.themes();
    for (const auto &theme : themes) options.append({QVariant(theme.name), theme.name});
    if (value && !themeNamed(themes, *value)) options.append({QVariant(*value), *value});
    app::TerminalLook *owner = &look;
    return keyed(new kit::Choice(t.t("theme"), value ? QVariant(*value) : QVariant(), options,
                                 [owner, onChanged](const QVariant &v) {
                                     if (onChanged)
                                         onChanged(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
                                     retheme(*owner);
                                 }),
                 QStringLiteral("theme-choice"));
}

kit::Choice *startupChoice(const QString &language, const vault::AppData &data,
                           const std::shared_ptr<vault::Snippet> &inherited, TextChanged onChanged,
                           const std::optional<QString> &value, const std::optional<QString> &vaultId)
{
    const FieldTexts t(language);
    QList<kit::Choice::Option> options{{QVariant(), inherited ? t.fromGroup(snippetTitle(*inherited)) : t.t("none")}};
    for (const auto &snippet : data.snippets)
        if (snippet->vaultId == vaultId) options.append({QVariant(snippet->id), snippetTitle(*snippet)});
    return keyed(new kit::Choice(t.t("startupCommand"), value ? QVariant(*value) : QVariant(), options,
                                 [onChanged](const QVariant &v) {
                                     if (onChanged)
                                         onChanged(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
                                 }),
                 QStringLiteral("startup-choice"));
}

ThemeCards::ThemeCards(const QString &language, app::TerminalLook &look, std::optional<QString> value,
                       std::optional<QString> inherited, TextChanged onChanged, const QString &keyPrefix, int count,
                       QWidget *parent)
    : QWidget(parent)
{
    const FieldTexts t(language);
    const auto themes = look.themes();
    const terminal::TerminalTheme *inheritedTheme = inherited ? themeNamed(themes, *inherited) : nullptr;
    const terminal::TerminalTheme follow = inheritedTheme ? *inheritedTheme : look.theme();

    std::vector<const terminal::TerminalTheme *> shown;
    for (int i = 0; i < count && i < int(themes.size()); ++i) shown.push_back(&themes[size_t(i)]);
    if (value)
        if (const auto *own = themeNamed(themes, *value);
            own && std::find(shown.begin(), shown.end(), own) == shown.end())
            shown.insert(shown.begin(), own);

    app::TerminalLook *owner = &look;
    auto *flow = new FlowLayout(this, 8, 8);
    auto pickWith = [owner, onChanged](std::optional<QString> name) {
        return [owner, onChanged, name] {
            if (onChanged) onChanged(name);
            retheme(*owner);
        };
    };
    auto *followCard = keyed(cardFor(follow, !value, pickWith(std::nullopt), this),
                             keyPrefix + QStringLiteral("-theme-card-follow"));
    followCard->setToolTip(inherited ? t.fromGroup(*inherited) : t.t("appTheme"));
    flow->addWidget(followCard);
    for (const auto *theme : shown) {
        auto *card = keyed(cardFor(*theme, value == theme->name, pickWith(theme->name), this),
                           keyPrefix + QStringLiteral("-theme-card-") + theme->name);
        card->setToolTip(theme->name);
        flow->addWidget(card);
    }
}

ThemeCard::ThemeCard(QColor background, QColor foreground, std::array<QColor, 6> bars, bool selected,
                     std::function<void()> onClick, QWidget *parent)
    : QWidget(parent), _background(background), _foreground(foreground), _bars(bars), _selected(selected),
      _onClick(std::move(onClick))
{
    setFixedSize(64, 40);
    setCursor(Qt::PointingHandCursor);
}

void ThemeCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double border = _selected ? 2 : 1;
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(_selected ? T::amber() : T::line(), border));
    p.setBrush(_background);
    p.drawRoundedRect(box, 6, 6);
    const QRectF inner = QRectF(rect()).adjusted(6, 5, -6, -5);
    QFont mono = T::monoFont(9);
    p.setFont(mono);
    p.setPen(_foreground);
    p.drawText(QRectF(inner.left(), inner.top(), inner.width(), 9 * 1.2), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("$ ls"));
    const double barWidth = (inner.width() - 2 * 5) / 6;
    p.setPen(Qt::NoPen);
    for (size_t i = 0; i < _bars.size(); ++i) {
        p.setBrush(_bars[i]);
        p.drawRect(QRectF(inner.left() + double(i) * (barWidth + 2), inner.bottom() - 4, barWidth, 4));
    }
}

void ThemeCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !_onClick) return;
    const auto onClick = _onClick; // the form may drop this card while it answers
    onClick();
}

} // namespace forms
