#include "app/diagnostics/views/StarRow.h"

#include "app/kit/AnyIcon.h"
#include "app/kit/IconFont.h"
#include "app/kit/T.h"
#include "data/diagnostics/Feedback.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace diagnostics {

using kit::T;

namespace {

// One star: pressed, it tells the row its number.
class Star final : public QWidget {
public:
    Star(int n, double size, int tap, StarRow::Colour colour, QWidget *parent)
        : QWidget(parent), _n(n), _size(size), _colour(std::move(colour))
    {
        setFixedSize(tap, tap);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setObjectName(QStringLiteral("feedback-star-") + QString::number(n));
    }
    void setFilled(bool filled)
    {
        _filled = filled;
        update();
    }
    std::function<void(int)> onTap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const bool lit = _filled || underMouse() || hasFocus();
        const QRectF box((width() - _size) / 2, (height() - _size) / 2, _size, _size);
        kit::AnyIcon::paint(p, _filled ? kit::icons::star : kit::icons::starOutline, box,
                            _colour   ? _colour(this, lit)
                                : lit ? T::amber()
                                      : T::textMuted());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap(_n);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && onTap) onTap(_n);
        else QWidget::keyPressEvent(event);
    }

private:
    int _n;
    double _size;
    StarRow::Colour _colour;
    bool _filled = false;
};

} // namespace

StarRow::StarRow(double starSize, int tapSize, bool centred, const QString &language, Colour colour, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("feedback-stars"));
    const product::FeedbackTexts t(language);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (centred) row->addStretch();
    for (int n = 1; n <= 5; ++n) {
        auto *star = new Star(n, starSize, tapSize, colour, this);
        star->setAccessibleName(t.t("outOf5").replace(QStringLiteral("{n}"), QString::number(n)));
        star->onTap = [this](int tapped) { Q_EMIT this->tapped(tapped); };
        _stars[size_t(n - 1)] = star;
        row->addWidget(star);
    }
    row->addStretch();
    setRating(std::nullopt);
}

void StarRow::setRating(std::optional<int> rating)
{
    _rating = rating;
    for (int n = 1; n <= 5; ++n) {
        auto *star = static_cast<Star *>(_stars[size_t(n - 1)]);
        star->setFilled(rating && *rating >= n);
        star->setProperty("selected", rating == n);
    }
}

} // namespace diagnostics
