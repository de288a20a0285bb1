#include "mobile/kit/SheetBar.h"

#include "mobile/kit/BarButtons.h"
#include "mobile/kit/PhoneTexts.h"
#include "mobile/kit/Ws.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace mobile {

SheetBar::SheetBar(const QString &title, Options options, QWidget *parent) : QWidget(parent), _title(title)
{
    setObjectName(QStringLiteral("sheet-bar"));
    // The title is painted: a screen reader reads it from the name.
    setAccessibleName(title);
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const PhoneTexts &texts = PhoneTexts::of(parent);
    if (options.onCancel)
        _cancel = new BarText(options.cancelLabel.isEmpty() ? texts.cancel : options.cancelLabel, options.onCancel,
                              false, options.cancelKey, this);
    if (options.onDone || !options.doneLabel.isEmpty())
        _done = new BarText(options.doneLabel.isEmpty() ? texts.done : options.doneLabel, options.onDone, true,
                            options.doneKey, this);
}

void SheetBar::resizeEvent(QResizeEvent *)
{
    if (_cancel) _cancel->setGeometry(16, 0, _cancel->sizeHint().width(), 44);
    if (_done) {
        const int w = _done->sizeHint().width();
        _done->setGeometry(width() - 16 - w, 0, w, 44);
    }
}

void SheetBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor background = Ws::page.resolve(this);
    background.setAlphaF(0.82f);
    p.fillRect(rect(), background);
    QColor line = Ws::separator.resolve(this);
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), line);
    const int side = std::max(_cancel ? _cancel->width() : 0, _done ? _done->width() : 0) + 16 + 8;
    const QRectF middle(side, 0, width() - 2 * side, height());
    const QFont font = Ws::body.font(600);
    p.setFont(font);
    p.setPen(Ws::label.resolve(this));
    p.drawText(middle, Qt::AlignCenter, QFontMetricsF(font).elidedText(_title, Qt::ElideRight, middle.width()));
}

ProgressLine::ProgressLine(std::optional<double> value, QWidget *parent) : QWidget(parent), _value(value)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressLine::setValue(std::optional<double> value)
{
    _value = value;
    update();
}

double ProgressLine::shownFraction() const { return _value ? std::clamp(*_value, 0.0, 1.0) : 0.08; }

void ProgressLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 2, 2);
    p.setClipPath(track);
    p.fillPath(track, Ws::fill.resolve(this));
    p.fillRect(QRectF(0, 0, width() * shownFraction(), height()), Ws::accent.resolve(this));
}

} // namespace mobile
