#include "mobile/kit/FittedSheet.h"

#include "mobile/kit/Fit.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/SheetHolds.h"
#include "mobile/kit/Ws.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace mobile {

namespace {

// The card's own background and rounded clip.
class SheetCard final : public QWidget {
public:
    explicit SheetCard(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("sheet-card")); }
    bool rounded = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), rounded ? 14 : 0, rounded ? 14 : 0);
        p.fillPath(path, Ws::page.resolve(this));
    }
    void resizeEvent(QResizeEvent *) override
    {
        if (!rounded) {
            clearMask();
            return;
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

} // namespace

QRectF FittedSheet::cardRect(QSizeF window, double keyboardInset, double topInset)
{
    if (window.width() < kWideFrom) return QRectF(QPointF(0, 0), window);
    const double height = fitWithin(window.height() * 0.92 - keyboardInset - topInset * 0.92 - 24, 240, 720);
    const double top = topInset * 0.92;
    const double bottom = window.height() * 0.08 + keyboardInset;
    const double room = std::max(0.0, window.height() - top - bottom);
    return QRectF((window.width() - kCardWidth) / 2, top + (room - height) / 2, kCardWidth, height);
}

FittedSheet *FittedSheet::open(QWidget *context, QWidget *firstPage)
{
    auto *sheet = new FittedSheet(context ? context->window() : nullptr, firstPage);
    sheet->show();
    sheet->raise();
    sheet->setFocus(Qt::OtherFocusReason);
    return sheet;
}

FittedSheet::FittedSheet(QWidget *window, QWidget *firstPage) : QWidget(window)
{
    setObjectName(QStringLiteral("fitted-sheet"));
    setFocusPolicy(Qt::StrongFocus);
    _card = new SheetCard(this);
    _navigator = new PhoneNavigator;
    _holds = new SheetHolds(this);
    _frame = new SheetFrame(
        _navigator, [this] { close(); }, _holds, true, _card);
    auto *layout = new QVBoxLayout(_card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    _navigator->push(firstPage);
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    } else {
        resize(390, 844);
    }
    place();
}

void FittedSheet::close(std::function<void(bool)> closed)
{
    if (_closed) {
        if (closed) closed(false);
        return;
    }
    QPointer<FittedSheet> self(this);
    _holds->mayLeave([self, closed](bool yes) {
        const bool leave = yes && self && !self->_closed;
        if (leave) self->finish();
        if (closed) closed(leave);
    });
}

void FittedSheet::finish()
{
    _closed = true;
    // Given back before the finish is told: what the finish opens takes the keyboard from there.
    _focus.hide(this);
    Q_EMIT finished(QVariant());
    deleteLater();
}

bool FittedSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void FittedSheet::paintEvent(QPaintEvent *)
{
    if (width() < kWideFrom) return;
    QPainter p(this);
    p.fillRect(rect(), Ws::scrim.resolve(this));
    Ws::paintSurface(p, _card->geometry(),
                     Ws::surface(Ws::page.resolve(this), 14, std::nullopt, 1.0,
                                 {Shadow{QColor(0, 0, 0, 56), QPointF(0, 12), 36, 0}}));
}

void FittedSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (_navigator->canPop()) _navigator->pop();
        else close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FittedSheet::mousePressEvent(QMouseEvent *event)
{
    if (!_card->geometry().contains(event->position().toPoint())) close();
    event->accept();
}

void FittedSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void FittedSheet::place()
{
    const QRectF card = cardRect(size());
    static_cast<SheetCard *>(_card)->rounded = width() >= kWideFrom;
    _card->setGeometry(card.toAlignedRect());
}

} // namespace mobile
