#include "app/teams/TeamParts.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Dialogs.h"
#include "app/kit/KitText.h"
#include "app/kit/T.h"
#include "app/kit/Toast.h"
#include "app/teams/views/TeamIcons.h"
#include "data/teams/TeamTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace teams {

namespace {

// A small rounded chip: an icon and a step's name, in the colours of its state.
class StepChip final : public QWidget {
public:
    StepChip(const QString &name, StepState state, QWidget *parent = nullptr) : QWidget(parent), _state(state)
    {
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(6, 3, 8, 3);
        line->setSpacing(4);
        const char32_t glyph = state == StepState::done ? icon::checkCircle
            : state == StepState::now                   ? icon::radioOn
                                                        : icon::radioOff;
        const kit::ColourRole iconColour = state == StepState::done ? kit::ColourRole(&kit::T::good)
            : state == StepState::now                               ? kit::ColourRole(&kit::T::amber)
                                                                    : kit::ColourRole(&kit::T::textFaint);
        line->addWidget(new kit::AnyIcon(kit::AnyIcon::Source(glyph), 13, iconColour));
        line->addWidget(new kit::ElidedText(name, kit::T::font(12),
                                            state == StepState::later ? kit::ColourRole(&kit::T::textFaint)
                                                                      : kit::ColourRole(&kit::T::text)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(_state == StepState::now ? kit::T::amberWash() : kit::T::field());
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    StepState _state;
};

// A round badge of 18 with the step's number.
class NumberBadge final : public QWidget {
public:
    NumberBadge(int number, QWidget *parent = nullptr) : QWidget(parent), _number(number) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kit::T::amberWash());
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        p.setPen(kit::T::text());
        p.setFont(kit::T::font(11, 600));
        p.drawText(rect(), Qt::AlignCenter, QString::number(_number));
    }

private:
    int _number;
};

// A row that wraps its children onto further lines.
class WrapRow final : public QWidget {
public:
    WrapRow(std::vector<QWidget *> children, int across, int down, QWidget *parent = nullptr)
        : QWidget(parent), _children(std::move(children)), _across(across), _down(down)
    {
        for (QWidget *child : _children) child->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }
    QSize minimumSizeHint() const override { return {120, heightForWidth(120)}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    int place(int width, bool move) const
    {
        int x = 0, y = 0, lineHeight = 0;
        for (QWidget *child : _children) {
            const QSize size = child->sizeHint();
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += lineHeight + _down;
                lineHeight = 0;
            }
            if (move) child->setGeometry(x, y, std::min(size.width(), std::max(width, 1)), size.height());
            x += size.width() + _across;
            lineHeight = std::max(lineHeight, size.height());
        }
        return y + lineHeight;
    }

    std::vector<QWidget *> _children;
    int _across, _down;
};

} // namespace

kit::KitLabel *formLine(const QString &text, kit::ColourRole colour, double size)
{
    auto *label = new kit::KitLabel(text, kit::T::font(size), std::move(colour));
    label->setWordWrap(true);
    label->setLineHeight(1.4);
    return label;
}

kit::KitLabel *formErrorLine(const QString &key, double size)
{
    auto *line = formLine(QString(), &kit::T::danger, size);
    line->setObjectName(key);
    line->hide();
    return line;
}

void showFormError(kit::KitLabel *line, const std::optional<QString> &error)
{
    line->setText(error.value_or(QString()));
    line->setVisible(error && !error->isEmpty());
}

kit::FlatButton *formCancel(QWidget *form, const QString &text, const QString &key, const QVariant &result)
{
    auto *cancel = new kit::FlatButton(text, nullptr);
    cancel->setObjectName(key);
    cancel->setOnPressed([form, result] { kit::closeDialogWith(form, result); });
    return cancel;
}

TeamBox::TeamBox(QWidget *parent) : QWidget(parent) { }

void TeamBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kit::T::line(), 1));
    p.setBrush(kit::T::field());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

TeamNote::TeamNote(kit::AnyIcon::Source iconSource, const QString &text, const QString &key,
                   std::optional<kit::ColourRole> iconColour, QWidget *action, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(key);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 14);
    auto *box = new TeamBox;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(14, 10, 12, 10);
    line->setSpacing(10);
    line->addWidget(new kit::AnyIcon(iconSource, 16, iconColour.value_or(&kit::T::textMuted)), 0, Qt::AlignTop);
    auto *words = formLine(text, &kit::T::text, 13);
    words->setObjectName(key + QStringLiteral("-text"));
    line->addWidget(words, 1);
    if (action) line->addWidget(action, 0, Qt::AlignVCenter);
    outer->addWidget(box);
}

OwnFingerprint::OwnFingerprint(const QString &label, const QString &fingerprint, const QString &language,
                               QWidget *parent)
    : QWidget(parent)
{
    const TeamTexts t(language);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    column->addWidget(new kit::FormLabel(label));
    auto *line = new QHBoxLayout;
    QFont mono(QStringLiteral("Source Code Pro"));
    mono.setPixelSize(13);
    mono.setStyleHint(QFont::Monospace);
    auto *print = new kit::KitLabel(fingerprint, mono, &kit::T::text);
    print->setObjectName(QStringLiteral("team-own-fingerprint"));
    print->setTextInteractionFlags(Qt::TextSelectableByMouse);
    print->setWordWrap(true);
    line->addWidget(print, 1);
    QPointer<QWidget> self(this);
    const QString copied = t.t("copied");
    auto *copy = new kit::FlatButton(
        QString(),
        [self, fingerprint, copied] {
            QApplication::clipboard()->setText(fingerprint);
            if (self) kit::showToast(self, copied);
        },
        kit::FlatButton::Options{kit::AnyIcon::Source(icon::copy), {}, {}, 28, {}, false});
    copy->setObjectName(QStringLiteral("team-copy-fingerprint"));
    copy->setToolTip(t.t("copy"));
    line->addWidget(copy);
    column->addLayout(line);
}

StepNames::StepNames(const QStringList &names, QWidget *parent) : QWidget(parent)
{
    std::vector<QWidget *> items;
    for (int i = 0; i < names.size(); ++i) {
        auto *item = new QWidget;
        auto *line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new NumberBadge(i + 1));
        line->addWidget(new kit::ElidedText(names[i], kit::T::font(12), &kit::T::textMuted));
        item->setObjectName(QStringLiteral("guide-step-name-") + QString::number(i + 1));
        items.push_back(item);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 6);
    column->addWidget(new WrapRow(std::move(items), 14, 6));
}

GuideRow::GuideRow(const TeamGuideStep &step, const QStringList &names, const TeamTexts &texts,
                   std::function<void()> compare, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("guide-") + step.name);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 10, 0, 4);
    line->setSpacing(12);
    auto *words = new QVBoxLayout;
    words->setSpacing(6);
    words->addWidget(new kit::ElidedText(step.name, kit::T::font(13, 600), &kit::T::text));
    std::vector<QWidget *> chips;
    for (int i = 0; i < 4; ++i) {
        const StepState state = stepState(step, i);
        auto *chip = new StepChip(names.value(i), state);
        chip->setObjectName(QStringLiteral("guide-") + step.name + QStringLiteral("-step-") + QString::number(i + 1) +
                            QLatin1Char('-') + stepStateName(state));
        chips.push_back(chip);
    }
    words->addWidget(new WrapRow(std::move(chips), 6, 4));
    auto *sentence = formLine(guideText(texts, step), &kit::T::textMuted, 12);
    sentence->setObjectName(QStringLiteral("guide-") + step.name + QStringLiteral("-text"));
    words->addWidget(sentence);
    line->addLayout(words, 1);
    if (compare) {
        auto *button = new kit::PrimaryButton(texts.t("compareFingerprint"), std::move(compare), std::nullopt,
                                              kit::AnyIcon::Source(icon::fingerprint), 32);
        button->setObjectName(QStringLiteral("guide-compare-") + step.name);
        line->addWidget(button, 0, Qt::AlignVCenter);
    }
}

void GuideRow::paintEvent(QPaintEvent *)
{
    // The thin line along the row's top.
    QPainter p(this);
    p.fillRect(QRectF(0, 0, width(), 1), kit::T::line());
}

} // namespace teams
