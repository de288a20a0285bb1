#include "mobile/kit/InfoMark.h"

#include "mobile/kit/Fit.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/TextBlock.h"
#include "mobile/kit/Timers.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QPainter>

namespace mobile {

namespace {

class Tip final : public QWidget {
public:
    Tip(const QString &text, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("info-tip"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12 + 8, 9 + 4, 12 + 8, 9 + 12);
        layout->addWidget(new TextBlock(text, Ws::footnote, Ws::label, 12));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        Ws::paintSurface(p, QRectF(rect()).adjusted(8, 4, -8, -12),
                         Ws::surface(Ws::raised.resolve(this), 10, Ws::separator.resolve(this), 0.5,
                                     {Shadow{QColor(0, 0, 0, 46), QPointF(0, 6), 18, 0}}));
    }
};

} // namespace

InfoMark::InfoMark(const QString &text, bool compact, QWidget *parent) : PhonePress({}, parent), _compact(compact)
{
    setText(text);
    setAccessibleName(text);
    setHighlight(false);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, &InfoMark::showTip);
}

QSize InfoMark::sizeHint() const { return _compact ? QSize(27, 21) : QSize(27, 27); }

void InfoMark::paintContent(QPainter &p)
{
    phoneicon::paint(p, phoneicon::info, rect(), 17, Ws::secondary.resolve(this));
}

void InfoMark::showTip()
{
    QWidget *window = this->window();
    if (!_tip) {
        _tip = new Tip(text(), window);
        Ws::setBrightness(_tip, Ws::isDark(this) ? kit::Brightness::dark : kit::Brightness::light);
    }
    const int width = int(fitWithin(window->width() - 32 + 16, 0, 320 + 16));
    const int height = _tip->layout()->totalHeightForWidth(width);
    const QPoint below = mapTo(window, QPoint(width / -2 + this->width() / 2, this->height()));
    const int x = int(fitWithin(below.x(), 16 - 8, window->width() - 16 + 8 - width));
    _tip->setGeometry(x, below.y(), width, height);
    _tip->show();
    _tip->raise();
    if (_hideTimer) Timers::current().cancel(_hideTimer);
    QPointer<InfoMark> self(this);
    _hideTimer = Timers::current().start(std::chrono::seconds(10), [self] {
        if (!self) return;
        self->_hideTimer = 0;
        self->hideTip();
    });
}

void InfoMark::hideTip()
{
    if (_tip) _tip->deleteLater();
}

void InfoMark::enterEvent(QEnterEvent *event)
{
    QPointer<InfoMark> self(this);
    _hoverTimer = Timers::current().start(std::chrono::milliseconds(300), [self] {
        if (!self) return;
        self->_hoverTimer = 0;
        self->showTip();
    });
    PhonePress::enterEvent(event);
}

void InfoMark::leaveEvent(QEvent *event)
{
    if (_hoverTimer) Timers::current().cancel(_hoverTimer);
    _hoverTimer = 0;
    PhonePress::leaveEvent(event);
}

} // namespace mobile
