#include "app/kit/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

namespace kit {

namespace {
QColor rgba(QRgb value) { return QColor::fromRgba(value); }

// An entry that deletes or removes (its action marked "destructive", or "danger" by the host
// menus) is written in the danger colour.
bool destructiveEntry(const QWidget *widget, const QRect &rect)
{
    const auto *menu = qobject_cast<const QMenu *>(widget);
    const QAction *action = menu ? menu->actionAt(rect.center()) : nullptr;
    return action && (action->property("destructive").toBool() || action->property("danger").toBool());
}
} // namespace

QColor inversePrimaryOf(const Palette &palette)
{
    const Palette &other = palette.brightness == Brightness::dark ? Palette::light() : Palette::dark();
    return rgba(other.amber);
}

QPalette schemeOf(const Palette &p)
{
    QPalette scheme;
    const auto all = [&scheme](QPalette::ColorRole role, const QColor &colour) {
        scheme.setColor(QPalette::All, role, colour);
    };
    all(QPalette::Window, rgba(p.paper));
    all(QPalette::WindowText, rgba(p.text));
    all(QPalette::Base, rgba(p.field));
    all(QPalette::AlternateBase, rgba(p.sheet));
    all(QPalette::Text, rgba(p.text));
    all(QPalette::PlaceholderText, rgba(p.textFaint));
    all(QPalette::Button, rgba(p.raised));
    all(QPalette::ButtonText, rgba(p.text));
    all(QPalette::BrightText, rgba(p.onAccent));
    all(QPalette::Highlight, withAlpha(rgba(p.amber), 0.33));
    all(QPalette::HighlightedText, rgba(p.text));
    all(QPalette::ToolTipBase, rgba(p.raised));
    all(QPalette::ToolTipText, rgba(p.text));
    all(QPalette::Link, rgba(p.amber));
    all(QPalette::LinkVisited, rgba(p.amber));
    all(QPalette::Light, rgba(p.raised));
    all(QPalette::Midlight, rgba(p.line));
    all(QPalette::Mid, rgba(p.lineStrong));
    all(QPalette::Dark, rgba(p.ink));
    all(QPalette::Shadow, rgba(p.shadow));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        scheme.setColor(QPalette::Disabled, role, rgba(p.textFaint));
    return scheme;
}

void buildTheme()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) return;
    if (!qobject_cast<KitStyle *>(QApplication::style())) QApplication::setStyle(new KitStyle);
    const QPalette scheme = schemeOf(T::palette());
    QApplication::setPalette(scheme);
    QToolTip::setPalette(scheme);
    QApplication::setFont(T::font(13));
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
}

KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) { }

void KitStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QMenu *>(widget) || widget->inherits("QTipLabel")) {
        widget->setAttribute(Qt::WA_TranslucentBackground);
        widget->setWindowFlag(Qt::FramelessWindowHint);
    }
    if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget) ||
        qobject_cast<QLineEdit *>(widget))
        widget->setAttribute(Qt::WA_Hover);
    // A server's banner, a shared host's name, a file name or an error that starts with a tag must
    // show as typed, not as markup (hidden text, local images, links): labels read markup only where
    // they ask for rich text themselves, and tooltips, which the app never writes as markup, never do.
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->textFormat() == Qt::AutoText || widget->inherits("QTipLabel")) label->setTextFormat(Qt::PlainText);
    }
}

void KitStyle::unpolish(QWidget *widget) { QProxyStyle::unpolish(widget); }

int KitStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return 500;
    case SH_LineEdit_PasswordCharacter:
        return 0x2022;
    case SH_Menu_Scrollable:
        return 1;
    case SH_ScrollBar_Transient:
        return 0;
    case SH_DialogButtonBox_ButtonsHaveIcons:
        return 0;
    case SH_FocusFrame_AboveWidget:
        return 1;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return 10;
    case PM_ScrollBarSliderMin:
        return 28;
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuVMargin:
        return 5;
    case PM_MenuHMargin:
        return 0;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return 16;
    case PM_DefaultFrameWidth:
        return 1;
    case PM_ToolTipLabelFrameWidth:
        return 6;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize KitStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                 const QWidget *widget) const
{
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    switch (type) {
    case CT_PushButton:
        return QSize(std::max(size.width() + 28, 32), std::max(size.height(), 32));
    case CT_LineEdit:
        return QSize(s.width(), std::max(s.height(), 34));
    case CT_MenuItem:
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
            item && item->menuItemType != QStyleOptionMenuItem::Separator)
            return QSize(s.width() + 12, 30);
        return QSize(s.width(), 9);
    default:
        return s;
    }
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    const bool enabled = option->state & State_Enabled;
    const bool focused = option->state & State_HasFocus;
    const bool hovered = option->state & State_MouseOver;
    const QRectF r = QRectF(option->rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (element) {
    case PE_FrameFocusRect:
        break; // controls draw their own rings
    case PE_PanelLineEdit:
    case PE_FrameLineEdit: {
        if (element == PE_PanelLineEdit) {
            const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            if (frame && frame->lineWidth <= 0) break; // a frameless edit inside a kit field
        }
        const Surface surface = Surface::plain(
            8, enabled ? (focused ? T::amberRing() : T::lineStrong()) : T::line(), focused ? 1.5 : 1.0,
            hovered && enabled && !focused ? mix(T::field(), T::text(), 0.025) : T::field());
        T::paintSurface(*painter, r, surface);
        break;
    }
    case PE_IndicatorCheckBox: {
        const bool on = option->state & State_On;
        const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = on ? withAlpha(rgba(T::switchOn), enabled ? 1.0 : 0.45) : T::field();
        const QColor side = on ? T::amberEdge() : (focused || hovered ? T::amberRing() : T::lineStrong());
        T::paintSurface(*painter, box, Surface::plain(5, side, on ? 1.0 : 1.2, fill));
        if (on || (option->state & State_NoChange)) {
            QPen pen(rgba(T::onAmber), 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(pen);
            if (option->state & State_NoChange) {
                painter->drawLine(QPointF(box.left() + 4, box.center().y()),
                                  QPointF(box.right() - 4, box.center().y()));
            } else {
                QPainterPath tick;
                tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
                tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.7);
                tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
                painter->drawPath(tick);
            }
        }
        break;
    }
    case PE_IndicatorRadioButton: {
        const bool on = option->state & State_On;
        const QRectF box = r.adjusted(1, 1, -1, -1);
        painter->setPen(QPen(on ? T::amberRing() : T::lineStrong(), 1.5));
        painter->setBrush(T::field());
        painter->drawEllipse(box);
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(T::amberRing());
            painter->drawEllipse(box.center(), box.width() * 0.25, box.height() * 0.25);
        }
        break;
    }
    case PE_PanelMenu:
    case PE_FrameMenu: {
        if (element == PE_FrameMenu) break;
        T::paintSurface(*painter, r.adjusted(1, 1, -1, -1), Surface::plain(10, T::lineStrong(), 1, T::raised()));
        break;
    }
    case PE_PanelTipLabel: {
        T::paintSurface(*painter, r.adjusted(0.5, 0.5, -0.5, -0.5), Surface::plain(6, T::lineStrong(), 1, T::raised()));
        break;
    }
    case PE_PanelButtonCommand: {
        const bool down = option->state & (State_Sunken | State_On);
        const QColor fill = T::glass(down ? 0.12 : hovered ? 0.09 : 0.05);
        const QColor side = (hovered || focused) && enabled ? T::amberRing() : T::glassEdge();
        T::paintSurface(*painter, r.adjusted(0.5, 0.5, -0.5, -0.5),
                        Surface::plain(8, side, focused && enabled ? 2.0 : 1.0, fill));
        break;
    }
    case PE_FrameButtonBevel:
    case PE_FrameDefaultButton:
        break;
    default:
        painter->restore();
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->restore();
}

void KitStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    switch (element) {
    case CE_MenuItem: {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (!item) break;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            painter->setPen(QPen(T::line(), 1));
            const double y = item->rect.center().y() + 0.5;
            painter->drawLine(QPointF(item->rect.left() + 6, y), QPointF(item->rect.right() - 6, y));
            painter->restore();
            return;
        }
        const bool enabled = item->state & State_Enabled;
        const bool selected = (item->state & State_Selected) && enabled;
        const QRectF row = QRectF(item->rect).adjusted(5, 0, -5, 0);
        if (selected) painter->fillPath(T::shape(row, 6), T::glass(0.08));
        QRectF textBox = row.adjusted(12, 0, -12, 0);
        if (item->checked) {
            QPen pen(T::amber(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(pen);
            const QPointF c(row.left() + 13, row.center().y());
            QPainterPath tick;
            tick.moveTo(c + QPointF(-4, 0));
            tick.lineTo(c + QPointF(-1, 3));
            tick.lineTo(c + QPointF(4.5, -3.5));
            painter->drawPath(tick);
        }
        if (item->checkType != QStyleOptionMenuItem::NotCheckable || item->maxIconWidth > 0)
            textBox.setLeft(row.left() + 26);
        QString label = item->text;
        QString keys;
        if (const int tab = label.indexOf(QLatin1Char('\t')); tab >= 0) {
            keys = label.mid(tab + 1);
            label = label.left(tab);
        }
        painter->setFont(T::font(13));
        painter->setPen(!enabled ? T::textFaint() : destructiveEntry(widget, item->rect) ? T::danger() : T::text());
        painter->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, label);
        if (!keys.isEmpty()) {
            painter->setFont(T::font(12));
            painter->setPen(T::textMuted());
            painter->drawText(textBox, Qt::AlignVCenter | Qt::AlignRight, keys);
        }
        painter->restore();
        return;
    }
    case CE_MenuEmptyArea:
    case CE_MenuBarEmptyArea:
        return;
    case CE_PushButtonLabel: {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (!button) break;
        painter->save();
        painter->setFont(T::font(13, 600));
        painter->setPen((button->state & State_Enabled) ? T::text() : T::textFaint());
        painter->drawText(button->rect, Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
        painter->restore();
        return;
    }
    case CE_ProgressBarGroove: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(T::shape(QRectF(option->rect), 3), T::glass(0.08));
        painter->restore();
        return;
    }
    case CE_ProgressBarContents: {
        const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
        if (!bar) break;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const double span = std::max(1, bar->maximum - bar->minimum);
        const double share = std::clamp((bar->progress - bar->minimum) / span, 0.0, 1.0);
        QRectF full(option->rect);
        full.setWidth(full.width() * share);
        painter->fillPath(T::shape(full, 3), T::amberRing());
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                               const QWidget *widget) const
{
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (!bar) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        const bool hovered = bar->state & State_MouseOver;
        QRectF thumb = QRectF(slider).adjusted(2, 2, -2, -2);
        if (bar->orientation == Qt::Vertical && !hovered) thumb.adjust(1, 0, -1, 0);
        if (bar->orientation == Qt::Horizontal && !hovered) thumb.adjust(0, 1, 0, -1);
        const double radius = std::min(thumb.width(), thumb.height()) / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(T::glass(hovered ? 0.35 : 0.25));
        painter->drawRoundedRect(thumb, radius, radius);
        painter->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

} // namespace kit

namespace kit {

Appearance *Appearance::instance()
{
    static Appearance *one = new Appearance;
    return one;
}

} // namespace kit
