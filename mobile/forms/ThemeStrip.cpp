#include "mobile/forms/ThemeStrip.h"

#include "app/kit/T.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/TerminalLook.h"
#include "mobile/forms/PagesKit.h"
#include "mobile/forms/PagesTexts.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace mobile::forms {

namespace {

const QString kBuiltInPrefix = QStringLiteral("Quorvane ");

// One card: the theme's colours with "$ ls" and six palette bars, its name under it.
class ThemeCard final : public PhonePress {
public:
    ThemeCard(const QString &key, terminal::TerminalTheme theme, QString label, bool selected,
              std::function<void()> onTap)
        : PhonePress(key), _theme(std::move(theme)), _label(std::move(label)), _selected(selected)
    {
        setFixedSize(84, 96);
        setHighlight(false);
        setAccessibleName(_label);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
            Haptic::select();
            if (onTap) onTap();
        });
    }
    bool selected() const { return _selected; }

protected:
    void paintContent(QPainter &p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(1.5, 1.5, 81, 49);
        QPainterPath clip;
        clip.addRoundedRect(box, 10, 10);
        p.fillPath(clip, _theme.background);
        p.save();
        p.setClipPath(clip);
        p.setFont(kit::T::monoFont(10));
        p.setPen(_theme.foreground);
        p.drawText(box.adjusted(8, 6, -4, -12), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("$ ls"));
        const double barWidth = box.width() / 6;
        for (int i = 0; i < 6; ++i)
            p.fillRect(QRectF(box.left() + i * barWidth, box.bottom() - 5, barWidth + 0.5, 5),
                       _theme.palette[size_t(i + 1)]);
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(_selected ? QPen(Ws::accent.resolve(this), 2) : QPen(Ws::separator.resolve(this), 0.5));
        p.drawRoundedRect(box, 10, 10);
        QFont font = Ws::caption.font();
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(_selected ? Ws::label.resolve(this) : Ws::secondary.resolve(this));
        const QRectF labelRect(0, 56, width(), 18);
        p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetricsF(font).elidedText(_label, Qt::ElideRight, labelRect.width()));
    }

private:
    terminal::TerminalTheme _theme;
    QString _label;
    bool _selected;
};

// "All themes": a box in the page colour with a grid icon, the text under it, both in the accent.
class AllThemesTile final : public PhonePress {
public:
    AllThemesTile(const QString &key, QString label, std::function<void()> onTap)
        : PhonePress(key), _label(std::move(label))
    {
        setFixedSize(84, 96);
        setHighlight(false);
        setAccessibleName(_label);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
            if (onTap) onTap();
        });
    }

protected:
    void paintContent(QPainter &p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(1.5, 1.5, 81, 49);
        p.setBrush(Ws::page.resolve(this));
        p.setPen(QPen(Ws::separator.resolve(this), 0.5));
        p.drawRoundedRect(box, 10, 10);
        phoneicon::paint(p, icons::grid, box, 22, Ws::accent.resolve(this));
        QFont font = Ws::caption.font();
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(Ws::accent.resolve(this));
        const QRectF labelRect(0, 56, width(), 18);
        p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetricsF(font).elidedText(_label, Qt::ElideRight, labelRect.width()));
    }

private:
    QString _label;
};

} // namespace

QString ThemeStrip::cardName(const QString &name)
{
    return name.startsWith(kBuiltInPrefix) ? name.mid(kBuiltInPrefix.size()) : name;
}

std::vector<terminal::TerminalTheme> ThemeStrip::shown(const std::vector<terminal::TerminalTheme> &themes,
                                                       const std::optional<QString> &chosen)
{
    std::vector<terminal::TerminalTheme> out(themes.begin(), themes.begin() + std::min<size_t>(themes.size(), 7));
    if (!chosen) return out;
    const auto inFirst = std::find_if(out.begin(), out.end(), [&](const auto &t) { return t.name == *chosen; });
    if (inFirst != out.end()) return out;
    const auto later = std::find_if(themes.begin(), themes.end(), [&](const auto &t) { return t.name == *chosen; });
    if (later != themes.end()) out.insert(out.begin(), *later);
    return out;
}

ThemeStrip::ThemeStrip(Services services, std::optional<QString> themeName, std::optional<QString> inheritedName,
                       std::function<void(std::optional<QString>)> onPick, std::function<void()> onAll,
                       const QString &keyPrefix, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(keyPrefix + QStringLiteral("-theme-strip"));
    const PagesTexts t(services.get<app::OpenVault>().language());
    const app::TerminalLook &look = services.get<app::TerminalLook>();
    const std::vector<terminal::TerminalTheme> themes = look.themes();
    const auto named = [&](const std::optional<QString> &name) -> std::optional<terminal::TerminalTheme> {
        if (!name) return std::nullopt;
        for (const auto &theme : themes)
            if (theme.name == *name) return theme;
        return std::nullopt;
    };
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    line->setSpacing(10);
    const terminal::TerminalTheme followPreview = named(inheritedName).value_or(look.theme());
    line->addWidget(new ThemeCard(keyPrefix + QStringLiteral("-theme-strip-follow"), followPreview,
                                  inheritedName ? cardName(*inheritedName) : t.t("appTheme"), !themeName,
                                  [onPick] { onPick(std::nullopt); }));
    for (const auto &theme : shown(themes, themeName)) {
        const QString name = theme.name;
        line->addWidget(new ThemeCard(keyPrefix + QStringLiteral("-theme-strip-") + name, theme, cardName(name),
                                      themeName == name, [onPick, name] { onPick(name); }));
    }
    line->addWidget(new AllThemesTile(keyPrefix + QStringLiteral("-theme-strip-all"), t.t("allThemes"), onAll));
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(row);
    scroll->viewport()->setAutoFillBackground(false);
    row->setAutoFillBackground(false);
    scroll->setFixedHeight(96);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    setFixedHeight(96);
}

} // namespace mobile::forms
