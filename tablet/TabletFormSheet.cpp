#include "tablet/TabletFormSheet.h"

#include "mobile/kit/BarButtons.h"
#include "mobile/kit/Fit.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneTexts.h"
#include "mobile/kit/SheetFrame.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace tablet {

using mobile::Ws;

namespace {

QHash<QWidget *, QPointer<TabletFormSheet>> &openSheets()
{
    static QHash<QWidget *, QPointer<TabletFormSheet>> sheets;
    return sheets;
}

class Card final : public QWidget {
public:
    explicit Card(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("tablet-sheet")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 14, 14);
        p.fillPath(shape, Ws::page.resolve(this));
    }
    void resizeEvent(QResizeEvent *) override
    {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 14, 14);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
};

} // namespace

QRectF TabletFormSheet::cardRect(QSizeF screen, double topPadding, double keyboard, double maxWidth, double maxHeight)
{
    const double width = mobile::fitWithin(screen.width() - 48, kMinWidth, maxWidth);
    const double height = mobile::fitWithin(screen.height() - topPadding - 40 - keyboard, kMinHeight, maxHeight);
    const double x = (screen.width() - width) / 2;
    const double y = keyboard > 0 ? topPadding + 20 : (screen.height() - height) / 2;
    return QRectF(x, y, width, height);
}

TabletFormSheet *TabletFormSheet::open(QWidget *opener, QWidget *firstPage, double width, double height)
{
    if (auto existing = openSheets().value(opener); existing && !existing->_closed) {
        delete firstPage;
        return existing;
    }
    auto *sheet = new TabletFormSheet(opener ? opener->window() : nullptr, firstPage, width, height);
    openSheets().insert(opener, sheet);
    QObject::connect(sheet, &QObject::destroyed, [opener] { openSheets().remove(opener); });
    sheet->show();
    sheet->raise();
    sheet->setFocus(Qt::OtherFocusReason);
    return sheet;
}

TabletFormSheet::TabletFormSheet(QWidget *window, QWidget *firstPage, double width, double height)
    : QWidget(window), _maxWidth(width), _maxHeight(height)
{
    setObjectName(QStringLiteral("tablet-form-sheet"));
    setFocusPolicy(Qt::StrongFocus);
    _card = new Card(this);
    _navigator = new mobile::PhoneNavigator;
    _frame = new mobile::SheetFrame(
        _navigator, [this] { close(); }, nullptr, false, _card);
    auto *layout = new QVBoxLayout(_card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    connect(_navigator, &mobile::PhoneNavigator::pushed, this, [this] { count(+1); });
    connect(_navigator, &mobile::PhoneNavigator::popped, this, [this] { count(-1); });
    _grab = new QWidget(_card);
    _grab->setObjectName(QStringLiteral("tablet-sheet-grab"));
    _grab->setAttribute(Qt::WA_TransparentForMouseEvents);
    _done = new mobile::BarText(
        mobile::PhoneTexts::of(window).done, [this] { close(); }, true, QStringLiteral("tablet-sheet-done"), _card);
    _done->setContentsMargins(12, 0, 12, 0);
    _card->installEventFilter(this);
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    } else {
        resize(1000, 760);
    }
    _navigator->push(firstPage);
    place();
}

void TabletFormSheet::count(int delta)
{
    _count = std::clamp(_count + delta, 0, 1048576);
    const int now = _count;
    QPointer<TabletFormSheet> self(this);
    // Published after the current turn of the event loop, as the count stood at this change.
    QTimer::singleShot(0, this, [self, now] {
        if (!self || self->_closed) return;
        self->_depth = now;
        self->_done->setVisible(now <= 1);
        if (now == 0) self->close();
    });
}

void TabletFormSheet::close()
{
    if (_closed) return;
    _closed = true;
    hide();
    Q_EMIT closed();
    deleteLater();
}

void TabletFormSheet::pullBy(double dy)
{
    _dragging = true;
    _offset = std::max(-12.0, _offset + dy);
    place();
}

void TabletFormSheet::letGo(double velocity)
{
    _dragging = false;
    const bool away = _offset > 120 || velocity > 700;
    if (away) {
        close();
        return;
    }
    _offset = 0;
    place();
}

void TabletFormSheet::place()
{
    const QRectF card = cardRect(size(), 0, 0, _maxWidth, _maxHeight).translated(0, _offset);
    _card->setGeometry(card.toAlignedRect());
    _grab->setGeometry(0, 0, _card->width(), 52);
    _done->setGeometry(4, 0, std::max(44, _done->sizeHint().width() + 24), 44);
    _done->raise();
}

bool TabletFormSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void TabletFormSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Ws::scrim.resolve(this));
    const QRectF card = _card->geometry();
    mobile::Ws::paintSurface(
        p, card,
        Ws::surface(Ws::page.resolve(this), 14,
                    Ws::isDark(this) ? std::optional<QColor>(Ws::separator.resolve(this)) : std::nullopt, 0.5,
                    {mobile::Shadow{QColor(0, 0, 0, 64), QPointF(0, 12), 40, 0}}));
}

void TabletFormSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (_navigator->canPop()) _navigator->pop();
        else close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TabletFormSheet::mousePressEvent(QMouseEvent *event)
{
    if (!_card->geometry().contains(event->position().toPoint())) close();
    event->accept();
}

void TabletFormSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

} // namespace tablet
