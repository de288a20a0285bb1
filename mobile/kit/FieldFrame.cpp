#include "mobile/kit/FieldFrame.h"

#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>

namespace mobile {

FieldFrame::FieldFrame(QWidget *field, bool error, QWidget *parent) : QWidget(parent), _field(field), _error(error)
{
    setObjectName(QStringLiteral("field-frame"));
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(field);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
}

void FieldFrame::setError(bool error)
{
    if (_error == error) return;
    _error = error;
    update();
}

void FieldFrame::focusMoved(QWidget *now)
{
    const bool inside = now && (now == this || isAncestorOf(now));
    if (inside == _focused) return;
    _focused = inside;
    update();
}

double FieldFrame::borderWidth() const { return (_focused || _error) ? 1.25 : 1.0; }

QColor FieldFrame::borderColour() const
{
    if (_error) return Ws::danger.resolve(this);
    if (_focused) return Ws::focusRing.resolve(this);
    return Ws::fieldBorder.resolve(this);
}

void FieldFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    if (_focused) {
        QColor ring = (_error ? Ws::danger : Ws::focusRing).resolve(this);
        ring.setAlphaF(0.16f);
        QPainterPath halo;
        halo.addRoundedRect(box.adjusted(-3, -3, 3, 3), kRadius + 3, kRadius + 3);
        p.fillPath(halo, ring);
    }
    Ws::paintSurface(p, box, Ws::surface(Ws::field.resolve(this), kRadius, borderColour(), borderWidth()));
}

void plainTextInput(QLineEdit *edit, bool secret)
{
    edit->setFrame(false);
    Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhNoTextHandles;
    if (secret) hints |= Qt::ImhSensitiveData | Qt::ImhHiddenText;
    edit->setInputMethodHints(hints);
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(palette);
}

void plainTextInput(QPlainTextEdit *edit)
{
    edit->setFrameShape(QFrame::NoFrame);
    edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhMultiLine);
    edit->setTabChangesFocus(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(palette);
}

} // namespace mobile
