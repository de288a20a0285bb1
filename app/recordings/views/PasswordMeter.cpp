#include "app/recordings/views/PasswordMeter.h"

#include "app/kit/T.h"
#include "app/recordings/views/ExportTexts.h"

#include <QPainter>

namespace recordings {

using kit::T;

PasswordMeter::PasswordMeter(QString language, QWidget *parent) : QWidget(parent), _language(std::move(language))
{
    setMinimumHeight(18);
}

void PasswordMeter::show(const QString &password, int score)
{
    if (password.size() < 8 || score < 2) {
        _level = 0;
        _bars = 1;
        _word = exportText(_language, "weak");
    } else if (score < 4) {
        _level = 1;
        _bars = score;
        _word = exportText(_language, "good");
    } else {
        _level = 2;
        _bars = 4;
        _word = exportText(_language, "strong");
    }
    update();
}

void PasswordMeter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = _level == 0 ? T::danger() : _level == 1 ? T::amber() : T::good();
    const QFont font = T::font(12, 500);
    p.setFont(font);
    const int wordWidth = QFontMetrics(font).horizontalAdvance(_word) + 8;
    const double barsWidth = std::max(40, width() - wordWidth);
    const double gap = 4;
    const double bar = (barsWidth - 3 * gap) / 4;
    for (int i = 0; i < 4; ++i) {
        const QRectF r(i * (bar + gap), height() / 2.0 - 2, bar, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(i < _bars ? colour : T::line());
        p.drawRoundedRect(r, 2, 2);
    }
    p.setPen(colour);
    p.drawText(QRectF(barsWidth + 8, 0, wordWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, _word);
}

} // namespace recordings
