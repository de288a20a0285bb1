#include "mobile/kit/SwipeRow.h"

#include "app/kit/Motion.h"
#include "app/kit/QvIcons.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhonePress.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/RolePalette.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace mobile {

namespace {

QPointer<SwipeRow> &openRowRef()
{
    static QPointer<SwipeRow> row;
    return row;
}

class ActionButton final : public PhonePress {
public:
    ActionButton(const SwipeAction &action, QWidget *parent)
        : PhonePress(action.key, parent), _icon(action.icon), _colour(action.color)
    {
        setText(action.label);
        setAccessibleName(action.label);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintContent(QPainter &p) override
    {
        p.fillRect(rect(), _colour.resolve(this));
        const double slot = std::min<double>(width(), SwipeRow::kActionWidth);
        const QRectF column(width() / 2.0 - slot / 2, 0, slot, height());
        const double block = 20 + 3 + Ws::caption.lineSpacing();
        const double top = (height() - block) / 2;
        if (const auto *glyph = std::get_if<kit::QvGlyph>(&_icon))
            kit::QvIcons::paint(p, *glyph, QRectF(column.center().x() - 10, top, 20, 20), Qt::white);
        else
            phoneicon::paint(p, std::get<char32_t>(_icon), QRectF(column.center().x() - 10, top, 20, 20), 20,
                             Qt::white);
        p.setFont(Ws::caption.font(500));
        p.setPen(Qt::white);
        p.drawText(QRectF(column.left() + 2, top + 23, column.width() - 4, Ws::caption.lineSpacing()), Qt::AlignCenter,
                   QFontMetricsF(p.font()).elidedText(text(), Qt::ElideRight, column.width() - 4));
    }

private:
    kit::AnyIcon::Source _icon;
    RoleColor _colour;
};

} // namespace

SwipeRow *SwipeRow::openRow() { return openRowRef().data(); }

SwipeRow::SwipeRow(QWidget *child, std::vector<SwipeAction> actions, QWidget *parent)
    : QWidget(parent), _child(child), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("swipe-row"));
    for (const SwipeAction &action : _actions) {
        auto *button = new ActionButton(action, this);
        auto run = action.onPressed;
        connect(button, &QAbstractButton::clicked, this, [this, run] {
            close();
            if (run) run();
        });
        _buttons.push_back(button);
    }
    child->setParent(this);
    child->setAutoFillBackground(true);
    followRoles(child, {{QPalette::Window, Ws::cell}});
    child->raise();
    child->installEventFilter(this);
    for (QWidget *inner : child->findChildren<QWidget *>()) inner->installEventFilter(this);
    setMinimumHeight(child->minimumSizeHint().height());
    _slide = new QVariantAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0.2, 0.8}, {0.2, 1.0}, {1.0, 1.0});
    _slide->setEasingCurve(curve);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setValue(v.toDouble()); });
    _clock.start();
}

SwipeRow::~SwipeRow()
{
    if (openRowRef() == this) openRowRef().clear();
}

void SwipeRow::dragStart()
{
    if (SwipeRow *other = openRow(); other && other != this) other->close();
    _slide->stop();
    _wasOpen = _value > 0.5;
}

void SwipeRow::dragUpdate(double dx)
{
    const double width = actionsWidth();
    if (width <= 0) {
        setValue(std::clamp(_value - (dx < 0 ? 1.3 : 0), 0.0, 1.3));
        return;
    }
    setValue(std::clamp(_value - dx / width, 0.0, 1.3));
}

void SwipeRow::dragEnd(double v)
{
    if (v < -350) open();
    else if (v > 350) close();
    else if (_value > (_wasOpen ? 0.7 : 0.35)) open();
    else close();
}

void SwipeRow::open()
{
    openRowRef() = this;
    Haptic::select();
    animateTo(1.0);
}

void SwipeRow::close()
{
    if (openRowRef() == this) openRowRef().clear();
    animateTo(0.0);
}

void SwipeRow::animateTo(double target)
{
    _slide->stop();
    const auto duration = kit::Motion::of(std::chrono::milliseconds(240));
    if (duration.count() == 0) {
        setValue(target);
        return;
    }
    _slide->setStartValue(_value);
    _slide->setEndValue(target);
    _slide->setDuration(int(duration.count()));
    _slide->start();
}

void SwipeRow::setValue(double value)
{
    const bool wasOut = _value > 0;
    _value = value;
    place();
    if (wasOut && value <= 0) Q_EMIT shut();
}

void SwipeRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SwipeRow::place()
{
    const double shown = _value * actionsWidth();
    _child->setGeometry(int(-shown), 0, width(), height());
    if (_buttons.empty()) return;
    const double each = shown / double(_buttons.size());
    for (size_t i = 0; i < _buttons.size(); ++i) {
        const int left = int(width() - shown + each * double(i));
        _buttons[i]->setGeometry(left, 0, int(std::ceil(each)), height());
        _buttons[i]->setVisible(each >= 1);
    }
}

bool SwipeRow::eventFilter(QObject *watched, QEvent *event)
{
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (!mouse) return QWidget::eventFilter(watched, event);
    const QPointF at = mouse->globalPosition();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        _press = at;
        _lastX = at.x();
        _dragging = false;
        _velocity = 0;
        _clock.restart();
        if (_value > 0) return true; // an open row takes the tap for itself
        break;
    case QEvent::MouseMove: {
        if (!(mouse->buttons() & Qt::LeftButton)) break;
        if (!_dragging && std::abs(at.x() - _press.x()) > 8 &&
            std::abs(at.x() - _press.x()) > std::abs(at.y() - _press.y())) {
            _dragging = true;
            dragStart();
        }
        if (_dragging) {
            const double dx = at.x() - _lastX;
            const double seconds = std::max<qint64>(1, _clock.restart()) / 1000.0;
            _velocity = dx / seconds;
            dragUpdate(dx);
            _lastX = at.x();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (_dragging) {
            _dragging = false;
            dragEnd(_velocity);
            return true;
        }
        if (_value > 0) {
            close();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mobile
