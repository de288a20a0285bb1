#include "app/kit/HoverBox.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/IconFont.h"
#include "app/kit/KitText.h"
#include "app/kit/Motion.h"
#include "app/kit/T.h"

#include "app/kit/FocusHighlight.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace kit {

namespace {

// Runs an action from a copy, so that the action may delete the box that holds it.
template<class F> void runCopy(const F &action)
{
    const F run = action;
    run();
}

} // namespace

namespace {
bool tabletLayoutActive = false;
}

void HoverBox::setTabletLayout(bool active) { tabletLayoutActive = active; }
bool HoverBox::tabletLayout() { return tabletLayoutActive; }

HoverBox::HoverBox(Actions actions, QWidget *parent) : QWidget(parent), _actions(std::move(actions))
{
    setAttribute(Qt::WA_Hover);
    if (_actions.onTap || _actions.onDoubleTap) setCursor(Qt::PointingHandCursor);
    setFocusPolicy(_actions.focusable && _actions.onTap ? Qt::StrongFocus : Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    focusHighlightShown();
}

bool HoverBox::focusShown() const { return hasFocus() && focusHighlightShown(); }

void HoverBox::setContent(QWidget *content)
{
    if (_content) delete _content;
    _content = content;
    if (content) layout()->addWidget(content);
}

void HoverBox::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    Q_EMIT hoveredChanged(true);
    update();
    QWidget::enterEvent(event);
}

void HoverBox::leaveEvent(QEvent *event)
{
    _hovered = false;
    Q_EMIT hoveredChanged(false);
    update();
    QWidget::leaveEvent(event);
}

void HoverBox::mousePressEvent(QMouseEvent *event)
{
    _pressedInside = true;
    if (event->button() == Qt::RightButton && _actions.onSecondaryTap) {
        _actions.onSecondaryTap(event->globalPosition().toPoint(), event->position().toPoint());
        _pressedInside = false;
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && tabletLayoutActive && _actions.onSecondaryTap) {
        const QPoint global = event->globalPosition().toPoint(), local = event->position().toPoint();
        QTimer::singleShot(500, this, [this, global, local] {
            if (_pressedInside) {
                _pressedInside = false;
                _actions.onSecondaryTap(global, local);
            }
        });
    }
    event->accept();
}

void HoverBox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(event->position().toPoint());
    const bool tap = event->button() == Qt::LeftButton && _pressedInside && inside && _actions.onTap;
    _pressedInside = false;
    event->accept();
    // Last, and from a copy: the tap may delete this box (a row that closes its list).
    if (tap) runCopy(_actions.onTap);
}

void HoverBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && _actions.onDoubleTap) runCopy(_actions.onDoubleTap);
}

void HoverBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (focusPolicy() != Qt::NoFocus && _actions.onTap &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        runCopy(_actions.onTap);
        return;
    }
    QWidget::keyPressEvent(event);
}

void HoverBox::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void HoverBox::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void HoverBox::paintEvent(QPaintEvent *)
{
    if (!hasFocus() || !focusHighlightShown()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(T::amberRing(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(T::shape(QRectF(rect()).adjusted(1, 1, -1, -1), 7));
}

// --- Choice ---

std::pair<int, int> Choice::menuWidthFor(int buttonWidth)
{
    return {buttonWidth, buttonWidth >= 260 ? buttonWidth : 320};
}

Choice::Choice(const QString &label, QVariant value, QList<Option> options,
               std::function<void(const QVariant &)> onChanged, QWidget *parent)
    : QWidget(parent), _value(std::move(value)), _options(std::move(options)), _onChanged(std::move(onChanged)),
      _button(new ButtonFrame(ButtonTone::secondary, nullptr, 32, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!label.isEmpty()) {
        auto *formLabel = new FormLabel(label, this);
        formLabel->setContentsMargins(3, 0, 0, 0);
        column->addWidget(formLabel);
    }
    _button->setExpand(true);
    _button->setPadding(QMarginsF(10, 0, 6, 0));
    _button->setObjectName(QStringLiteral("choice-button"));
    _button->setContentPainter(
        [this](QPainter &p, const QRectF &box, const QColor &) {
            const QRectF full(_button->rect().adjusted(3 + 10, 3, -3 - 6, -3));
            QRectF textBox = full.adjusted(0, 0, -16 - 4, 0);
            p.setFont(T::font(13));
            p.setPen(_onChanged ? T::text() : T::textMuted());
            p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetricsF(p.font()).elidedText(shownText(), Qt::ElideRight, textBox.width()));
            AnyIcon::paint(p, icons::unfoldMore, QRectF(full.right() - 16, full.center().y() - 8, 16, 16),
                           T::textMuted());
            Q_UNUSED(box);
        },
        QSizeF(60, 16));
    const QString shown = shownText();
    _button->setSemanticLabel(label.isEmpty() ? shown : label + QStringLiteral(", ") + shown);
    if (_onChanged) _button->setOnPressed([this] { open(); });
    column->addWidget(_button);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString Choice::shownText() const
{
    for (const Option &o : _options)
        if (o.first == _value) return o.second;
    return {};
}

void Choice::setValue(const QVariant &value)
{
    _value = value;
    _button->update();
}

QMenu *Choice::open()
{
    if (!_button->isVisible() || _button->width() <= 0) return nullptr;
    if (_menu) _menu->deleteLater();
    _menu = makeMenu(this);
    _menu->setObjectName(QStringLiteral("choice-menu"));
    const auto onChanged = _onChanged;
    for (const Option &o : _options) {
        QAction *a = _menu->addAction(o.second);
        a->setCheckable(true);
        const bool current = o.first == _value;
        a->setChecked(current);
        QFont f = T::font(13, current ? 600 : 400);
        a->setFont(f);
        const QVariant v = o.first;
        connect(a, &QAction::triggered, this, [this, v, onChanged] {
            if (onChanged) onChanged(v);
            setValue(v);
        });
    }
    // The frame is drawn 3 px inside the button for its ring: line the menu up with the frame.
    const QRect frame = _button->rect().adjusted(3, 3, -3, -3);
    const auto [minWidth, maxWidth] = menuWidthFor(frame.width());
    _menu->setMinimumWidth(minWidth);
    _menu->setMaximumWidth(maxWidth);
    _menu->popup(_button->mapToGlobal(QPoint(frame.left(), frame.bottom() + 1 + 2)));
    return _menu;
}

// --- menus ---

namespace {
class MenuHeadingView final : public QWidget {
public:
    MenuHeadingView(const QString &text, QWidget *parent) : QWidget(parent), _text(text) { setFixedHeight(26); }
    // A menu leaves out a widget line whose size hint has no width.
    QSize sizeHint() const override
    {
        return {12 + 5 + QFontMetrics(T::font(11.5, 600)).horizontalAdvance(_text) + 12 + 5, 26};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(T::font(11.5, 600));
        p.setPen(T::textMuted());
        p.drawText(QRectF(12 + 5, 0, width() - 24 - 10, height() - 4), Qt::AlignBottom | Qt::AlignLeft, _text);
    }

private:
    QString _text;
};
} // namespace

void addMenuHeading(QMenu *menu, const QString &text)
{
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(new MenuHeadingView(text, menu));
    action->setEnabled(false);
    menu->addAction(action);
}

QAction *addMenuItem(QMenu *menu, const QString &value, const QString &label, bool enabled, const QString &key,
                     const QString &keys)
{
    QAction *action = menu->addAction(keys.isEmpty() ? label : label + QLatin1Char('\t') + keys);
    action->setData(value);
    action->setEnabled(enabled);
    if (!key.isEmpty()) action->setObjectName(key);
    return action;
}

QMenu *makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setWindowFlag(Qt::FramelessWindowHint);
    menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    const Motion::MenuStyle style = Motion::menu();
    if (style.animated) {
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, style] {
            menu->setWindowOpacity(0.0);
            auto *fade = new QPropertyAnimation(menu, "windowOpacity", menu);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            fade->setDuration(int(style.open.count()));
            fade->setEasingCurve(style.openCurve);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
    return menu;
}

} // namespace kit
