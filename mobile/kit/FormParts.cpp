#include "mobile/kit/FormParts.h"

#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneButton.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/PhoneTexts.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace mobile {

namespace {

constexpr int kPadTop = 13; // 10 under the desktop page scale
constexpr int kPadOpen = 5; // 4 under the desktop page scale
const TextStyle kSummary = Ws::footnote.sized(14);

class GenerateButton final : public PhonePress {
public:
    GenerateButton(const QString &key, QWidget *parent) : PhonePress(key, parent)
    {
        setHighlight(false);
        setFixedSize(40, 44);
        setAccessibleName(QStringLiteral("Suggest a strong password"));
    }

protected:
    void paintContent(QPainter &p) override
    {
        phoneicon::paint(p, phoneicon::lockReset, rect(), 21, Ws::accent.resolve(this));
    }
};

} // namespace

MoreRow::MoreRow(bool open, QStringList changed, std::function<void()> onToggle, const QString &hint, QWidget *parent)
    : PhonePress(QStringLiteral("form-more"), parent), _open(open), _changed(std::move(changed)), _hint(hint)
{
    setHighlight(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(44);
    connect(this, &QAbstractButton::clicked, this, [onToggle] {
        Haptic::select();
        if (onToggle) onToggle();
    });
}

QString MoreRow::summary() const
{
    if (_open) return {};
    if (!_changed.isEmpty()) return _changed.join(QStringLiteral(", "));
    if (!_hint.isEmpty()) return _hint;
    return PhoneTexts::of(this).defaultMoreHint;
}

QString MoreRow::pill() const
{
    if (_open || _changed.isEmpty()) return {};
    return PhoneTexts::of(this).changedCount(int(_changed.size()));
}

void MoreRow::showEvent(QShowEvent *event)
{
    const PhoneTexts &texts = PhoneTexts::of(this);
    setAccessibleName(_open ? texts.showLess : texts.showMore);
    setAccessibleDescription(summary());
    PhonePress::showEvent(event);
}

int MoreRow::heightForWidth(int width) const
{
    const int pad = _open ? kPadOpen : kPadTop;
    int height = 2 * pad + int(std::ceil(Ws::body.lineSpacing()));
    if (!_open) {
        const int lines = int(
            PhoneText::lines(summary(), kSummary.font(), std::max(1, width - 16 - 18 - 120), 3).size());
        height += 3 + int(std::ceil(std::max(1, lines) * kSummary.lineSpacing()));
    }
    return std::max(44, height);
}

QSize MoreRow::sizeHint() const { return {320, heightForWidth(320)}; }

void MoreRow::paintContent(QPainter &p)
{
    QColor accent = Ws::accent.resolve(this);
    if (isDown()) p.setOpacity(0.55);
    const int pad = _open ? kPadOpen : kPadTop;
    const QRectF line(16, pad, width() - 16 - 18, Ws::body.lineSpacing());
    const PhoneTexts &texts = PhoneTexts::of(this);
    p.setFont(Ws::body.font());
    p.setPen(accent);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, _open ? texts.showLess : texts.showMore);
    p.save();
    p.translate(line.right() - 8, line.center().y());
    p.rotate(_open ? 180 : 0);
    phoneicon::paint(p, phoneicon::expandMore, QRectF(-8, -8, 16, 16), 16, accent);
    p.restore();
    if (_open) return;
    double x = 16;
    const double top = line.bottom() + 3;
    const QString count = pill();
    if (!count.isEmpty()) {
        const QFont pillFont = Ws::caption.font(600);
        const double w = std::ceil(PhoneText::measure(count, pillFont)) + 16;
        const double h = std::ceil(Ws::caption.lineSpacing()) + 4;
        const QRectF box(x, top + (kSummary.lineSpacing() - h) / 2, w, h);
        QPainterPath shape;
        shape.addRoundedRect(box, 5, 5);
        QColor wash = accent;
        wash.setAlphaF(0.14f);
        p.fillPath(shape, wash);
        p.setFont(pillFont);
        p.setPen(accent);
        p.drawText(box, Qt::AlignCenter, count);
        x += w + PhoneText::measure(QStringLiteral("  "), kSummary.font());
    }
    PhoneText::paint(p, QRectF(x, top, width() - 18 - x, height() - top), summary(), kSummary, 0,
                     Ws::secondary.resolve(this), 3, Qt::AlignLeft);
}

FormActionBar::FormActionBar(PhoneButton *button, QWidget *link, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("form-action-bar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(0);
    column->addWidget(button);
    if (link) column->addWidget(link);
}

void FormActionBar::setKeyboardInset(double inset) { setVisible(inset <= 0); }

void FormActionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ws::page.resolve(this));
    p.fillRect(QRectF(0, 0, width(), 0.5), Ws::separator.resolve(this));
}

FormActionLink::FormActionLink(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : PhonePress(QStringLiteral("form-action-link"), parent)
{
    setText(label);
    setHighlight(false);
    setEnabled(bool(onPressed));
    setMinimumHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (onPressed) connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
}

QSize FormActionLink::sizeHint() const { return {320, 46}; }

void FormActionLink::paintContent(QPainter &p)
{
    QColor colour = (isEnabled() ? Ws::accent : Ws::tertiary).resolve(this);
    if (isDown()) colour.setAlphaF(0.55f);
    const QFont font = Ws::body.font(500);
    const double room = width() - 19 - 7;
    const QString label = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room);
    const double labelWidth = PhoneText::measure(label, font);
    double x = (width() - 19 - 7 - labelWidth) / 2;
    const QRectF area(0, 6, width(), height() - 6);
    phoneicon::paint(p, phoneicon::people, QRectF(x, area.center().y() - 9.5, 19, 19), 19, colour);
    x += 26;
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(x, area.top(), labelWidth + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

PhonePress *generatePasswordButton(const QString &key, std::function<void(const QString &)> onPicked,
                                   PasswordGenerator generator, QWidget *parent)
{
    auto *button = new GenerateButton(key, parent);
    QObject::connect(button, &QAbstractButton::clicked, button, [button, onPicked, generator] {
        if (!generator) return;
        QPointer<PhonePress> guard(button);
        generator(button, [guard, onPicked](std::optional<QString> password) {
            if (guard && password && onPicked) onPicked(*password);
        });
    });
    return button;
}

} // namespace mobile
