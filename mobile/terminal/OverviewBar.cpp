#include "mobile/terminal/OverviewBar.h"

#include "app/kit/T.h"
#include "mobile/kit/Haptic.h"
#include "mobile/terminal/OverviewTexts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>

namespace mobile {

namespace {

// A text button of the bar: 16 points, at least 44 by 44; a press plays a light haptic.
class OverviewBarButton final : public QAbstractButton {
public:
    OverviewBarButton(const QString &key, bool strong, QWidget *parent) : QAbstractButton(parent), _strong(strong)
    {
        setObjectName(key);
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, [] { Haptic::light(); });
    }
    QColor colour;
    QColor muted;
    QSize sizeHint() const override
    {
        return {std::max(44, QFontMetrics(kit::T::font(16, _strong ? 600 : 400)).horizontalAdvance(text()) + 20), 44};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(kit::T::font(16, _strong ? 600 : 400));
        QColor c = isEnabled() ? colour : muted;
        if (!isEnabled()) c.setAlphaF(c.alphaF() * 0.6f);
        if (isDown()) c.setAlphaF(c.alphaF() * 0.6f);
        p.setPen(c);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool _strong;
};

} // namespace

OverviewBar::OverviewBar(const QString &language, Inputs inputs, QWidget *parent)
    : QWidget(parent), _language(language), _in(std::move(inputs))
{
    setObjectName(QStringLiteral("overview-bar"));
    const OverviewTexts t(language);
    auto *select = new OverviewBarButton(QStringLiteral("overview-select"), false, this);
    select->setText(t.t(QStringLiteral("select")));
    auto *cancel = new OverviewBarButton(QStringLiteral("overview-cancel"), false, this);
    cancel->setText(t.t(QStringLiteral("cancel")));
    auto *typeAll = new OverviewBarButton(QStringLiteral("overview-type-all"), true, this);
    typeAll->setText(t.t(QStringLiteral("typeToAll")));
    _select = select;
    _cancel = cancel;
    _typeAll = typeAll;
    connect(_select, &QAbstractButton::clicked, this, [this] {
        if (_in.onSelect) _in.onSelect();
    });
    connect(_cancel, &QAbstractButton::clicked, this, [this] {
        if (_in.onCancel) _in.onCancel();
    });
    connect(_typeAll, &QAbstractButton::clicked, this, [this] {
        if (_in.onTypeToAll) _in.onTypeToAll();
    });
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("overview-choose-title"));
    _title->setAlignment(Qt::AlignCenter);
    _title->setFont(kit::T::font(15, 600));
    _hint = new QLabel(this);
    _hint->setObjectName(QStringLiteral("overview-writing-hint"));
    _hint->setAlignment(Qt::AlignCenter);
    _hint->setFont(kit::T::font(13));
    setFixedHeight(kHeight);
    rebuild();
}

void OverviewBar::setInputs(Inputs inputs)
{
    _in = std::move(inputs);
    rebuild();
}

void OverviewBar::rebuild()
{
    const OverviewTexts t(_language);
    const bool choosing = _in.chosen.has_value() && !_in.writing;
    _hint->setVisible(_in.writing);
    _select->setVisible(!_in.writing && !choosing);
    _cancel->setVisible(choosing);
    _typeAll->setVisible(choosing);
    _title->setVisible(choosing);
    const int n = _in.chosen.value_or(0);
    _title->setText(n >= 1 ? t.count(QStringLiteral("selected"), n) : t.t(QStringLiteral("chooseSessions")));
    _typeAll->setEnabled(n >= 2);
    for (QAbstractButton *b : {_select, _cancel, _typeAll}) {
        auto *button = static_cast<OverviewBarButton *>(b);
        button->colour = b == _typeAll && _in.production ? _in.colors.danger : _in.colors.accent;
        button->muted = _in.colors.muted;
        button->update();
    }
    for (QLabel *label : {_title, _hint}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, label == _hint ? _in.colors.muted : _in.colors.text);
        label->setPalette(palette);
    }
    _hint->setText(
        fontMetrics().elidedText(t.t(QStringLiteral("writingHint")), Qt::ElideRight, std::max(40, width() - 24)));
    resizeEvent(nullptr);
    update();
}

void OverviewBar::resizeEvent(QResizeEvent *)
{
    const int h = height();
    const QSize s = _select->sizeHint();
    _select->setGeometry(width() - 8 - s.width(), 0, s.width(), h);
    const QSize c = _cancel->sizeHint();
    _cancel->setGeometry(8, 0, c.width(), h);
    const QSize a = _typeAll->sizeHint();
    _typeAll->setGeometry(width() - 8 - a.width(), 0, a.width(), h);
    const int side = std::max(c.width(), a.width()) + 12;
    _title->setGeometry(side, 0, std::max(0, width() - 2 * side), h);
    _hint->setGeometry(12, 0, std::max(0, width() - 24), h);
    _hint->setText(QFontMetrics(_hint->font())
                       .elidedText(OverviewTexts(_language).t(QStringLiteral("writingHint")), Qt::ElideRight,
                                   std::max(40, width() - 24)));
}

void OverviewBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), _in.colors.background);
}

} // namespace mobile
