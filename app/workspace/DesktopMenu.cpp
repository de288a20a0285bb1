#include "app/workspace/DesktopMenu.h"

#include "app/kit/T.h"
#include "app/workspace/TabStates.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWidgetAction>

#include <algorithm>

namespace workspace {

namespace {

constexpr int rowPad = 7;       // space left and right inside a row
constexpr int iconPlace = 16;   // the leading place, with or without an icon
constexpr int labelGap = 7;     // between the leading place and the label
constexpr int keysGap = 22;     // before the shortcut text
constexpr int trailingGap = 14; // before a check mark, a submenu arrow or share badges
constexpr int badge = 15;
constexpr char32_t checkSymbol = 0xe5ca;   // Material Icons "check"
constexpr char32_t chevronSymbol = 0xe5cc; // Material Icons "chevron_right"

enum class Kind { item, submenu, share };
const char *const kindProperty = "deskKind";

QFont rowFont(int weight = 400) { return kit::T::font(DeskMenuSizes::font, weight); }

// Row heights and margins of desk menus; their painting is DeskMenu's own.
class DeskMenuStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return DeskMenuSizes::inset;
        case PM_MenuPanelWidth:
        case PM_MenuDesktopFrameWidth:
            return 0;
        case PM_SubMenuOverlap:
            // Over both menus' shadow room: a submenu's panel overlaps its parent's as it did
            // before menus had that room.
            return -2 - DeskMenuSizes::shadowRoom;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type == CT_MenuItem) {
            const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
            if (item && item->menuItemType == QStyleOptionMenuItem::Separator) return {size.width(), 9};
            const auto *menu = qobject_cast<const DeskMenu *>(widget);
            const bool hinted = item && menu && menu->hinted(item->text);
            return {std::max(size.width(), 10), hinted ? DeskMenuSizes::hintedRow : DeskMenuSizes::row};
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *answer) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled) return 0;
        if (hint == SH_Menu_FadeOutOnHide) return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

QStyle *deskMenuStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new DeskMenuStyle;
        style->setParent(qApp);
    }
    return style;
}

class HeadingRow final : public QWidget {
public:
    HeadingRow(const QString &text, QWidget *parent) : QWidget(parent), _text(text)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics m(kit::T::font(11, 600));
        return {35 - DeskMenuSizes::inset + textWidth(kit::T::font(11, 600), _text) + rowPad, 4 + m.height() + 2};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(kit::T::font(11, 600));
        p.setPen(kit::T::textFaint());
        const int left = 35 - DeskMenuSizes::inset;
        p.drawText(QRect(left, 4, width() - left - rowPad, height() - 6), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(_text, Qt::ElideRight, width() - left - rowPad));
    }

private:
    QString _text;
};

QString initialsOf(const QString &name)
{
    QString out;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        out += word.front().toUpper();
        if (out.size() == 2) break;
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

} // namespace

DeskMenu::DeskMenu(const DeskEntries &entries, QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("desk-menu"));
    setStyle(deskMenuStyle());
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoMouseReplay);
    setWindowFlag(Qt::FramelessWindowHint);
    // The shadow is painted here, the same on every platform, in the room around the panel.
    setWindowFlag(Qt::NoDropShadowWindowHint);
    const int room = DeskMenuSizes::shadowRoom;
    setContentsMargins(room, room, room, room);
    setSeparatorsCollapsible(false);
    int widest = DeskMenuSizes::minWidth;
    bool anyHint = false;
    for (const DeskMenuEntry &e : entries) {
        add(e);
        int width = 0;
        if (const auto *item = std::get_if<DeskMenuItem>(&e); item && !item->hint.isEmpty()) {
            anyHint = true;
            width = std::max(textWidth(rowFont(600), item->label),
                             textWidth(kit::T::font(DeskMenuSizes::hint), item->hint));
        } else if (item) {
            width = textWidth(rowFont(), item->label);
            if (!item->shortcut.isEmpty())
                width += keysGap + textWidth(kit::T::font(DeskMenuSizes::keys), item->shortcut);
            else if (item->checked) width += trailingGap + int(DeskMenuSizes::icon);
        } else if (const auto *sub = std::get_if<DeskSubmenu>(&e)) {
            width = textWidth(rowFont(), sub->label) + trailingGap + int(DeskMenuSizes::icon);
        } else if (const auto *share = std::get_if<DeskMenuShareStatus>(&e)) {
            width = textWidth(rowFont(600), share->summary);
            if (!share->guests.isEmpty())
                width += trailingGap + int(std::min<qsizetype>(4, share->guests.size())) * (2 + badge);
        }
        widest = std::max(widest, rowPad + iconPlace + labelGap + width + rowPad);
    }
    // A few pixels to spare: the facility's own margins come off the rows' width.
    int panelWidth = widest + 2 * DeskMenuSizes::inset + 12;
    if (anyHint) {
        panelWidth = std::clamp(panelWidth, DeskMenuSizes::hintedMinWidth, DeskMenuSizes::hintedMaxWidth);
        setMaximumWidth(panelWidth + 2 * room);
    }
    setMinimumWidth(panelWidth + 2 * room);
}

void DeskMenu::add(const DeskMenuEntry &entry)
{
    std::visit(
        [this](const auto &e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, DeskMenuItem>) {
                QAction *a = addAction(e.label);
                a->setObjectName(e.key);
                a->setEnabled(e.enabled);
                a->setProperty(kindProperty, int(Kind::item));
                a->setProperty("deskShortcut", e.shortcut);
                a->setProperty("deskChecked", e.checked);
                a->setProperty("deskDanger", e.danger);
                if (!e.hint.isEmpty()) {
                    a->setProperty("deskHint", e.hint);
                    a->setStatusTip(e.hint);
                    _hinted.insert(e.label);
                }
                if (e.icon) _icons.emplace_back(a, *e.icon);
                if (e.enabled && e.onPressed) connect(a, &QAction::triggered, this, e.onPressed);
            } else if constexpr (std::is_same_v<E, DeskSubmenu>) {
                auto *sub = new DeskMenu(e.children, this);
                sub->setTitle(e.label);
                sub->setObjectName(e.key + QStringLiteral("-menu"));
                QAction *a = addMenu(sub);
                a->setObjectName(e.key);
                a->setProperty(kindProperty, int(Kind::submenu));
                if (e.icon) _icons.emplace_back(a, *e.icon);
            } else if constexpr (std::is_same_v<E, DeskMenuHeading>) {
                auto *a = new QWidgetAction(this);
                auto *row = new HeadingRow(e.label, this);
                row->setObjectName(e.key);
                a->setDefaultWidget(row);
                a->setObjectName(e.key);
                a->setEnabled(false);
                addAction(a);
            } else if constexpr (std::is_same_v<E, DeskMenuShareStatus>) {
                QAction *a = addAction(e.summary);
                a->setObjectName(e.key);
                a->setProperty(kindProperty, int(Kind::share));
                a->setProperty("deskGuests", e.guests);
                if (e.onPressed) connect(a, &QAction::triggered, this, e.onPressed);
            } else {
                addSeparator();
            }
        },
        static_cast<const DeskMenuEntry::variant &>(entry));
}

const kit::AnyIcon::Source *DeskMenu::iconOf(const QAction *action) const
{
    for (const auto &[a, icon] : _icons)
        if (a == action) return &icon;
    return nullptr;
}

QAction *DeskMenu::entry(const QString &key) const
{
    for (QAction *a : actions()) {
        if (a->objectName() == key) return a;
        if (auto *sub = qobject_cast<DeskMenu *>(a->menu()))
            if (QAction *inside = sub->entry(key)) return inside;
    }
    return nullptr;
}

QRect DeskMenu::panel() const { return contentsRect(); }

void DeskMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The panel: raised colour, strong border, radius 10, over its shadow at elevation 6.
    const QRectF box = QRectF(panel()).adjusted(0.5, 0.5, -0.5, -0.5);
    kit::T::paintShadow(p, box, 10, kit::Shadow{kit::T::shadow(), QPointF(0, 3), 12, 0});
    QPainterPath outline;
    outline.addRoundedRect(box, 10, 10);
    p.fillPath(outline, kit::T::raised());
    p.setPen(QPen(kit::T::lineStrong(), 1));
    p.drawPath(outline);

    for (QAction *a : actions()) {
        const QRect r = actionGeometry(a);
        if (!r.isValid() || !a->isVisible()) continue;
        if (a->isSeparator()) {
            p.fillRect(QRectF(r.left() + 6, r.center().y(), r.width() - 12, 1), kit::T::line());
            continue;
        }
        if (!a->property(kindProperty).isValid()) continue; // a heading paints itself
        const auto kind = Kind(a->property(kindProperty).toInt());
        const bool enabled = a->isEnabled();
        if (enabled && activeAction() == a) {
            QPainterPath hover;
            hover.addRoundedRect(QRectF(r), 4, 4);
            p.fillPath(hover, kit::T::hover());
        }
        const QColor shared = kit::T::shared();
        const QColor iconColour = kind == Kind::share ? shared : kit::T::textMuted();
        const QString hint = a->property("deskHint").toString();
        const double s = hint.isEmpty() ? DeskMenuSizes::icon : DeskMenuSizes::hintedIcon;
        const QRectF place(r.left() + rowPad, r.top(), std::max<double>(iconPlace, s), r.height());
        const QRectF iconBox(place.center().x() - s / 2, place.center().y() - s / 2, s, s);
        if (kind == Kind::share) kit::AnyIcon::paint(p, kit::QvGlyph::share, iconBox, iconColour);
        else if (const kit::AnyIcon::Source *icon = iconOf(a)) kit::AnyIcon::paint(p, *icon, iconBox, iconColour);

        int right = r.right() - rowPad;
        const QString shortcut = a->property("deskShortcut").toString();
        if (kind == Kind::item && !shortcut.isEmpty()) {
            p.setFont(kit::T::font(DeskMenuSizes::keys));
            p.setPen(enabled ? kit::T::textMuted() : kit::T::textFaint());
            const int w = textWidth(p.font(), shortcut);
            p.drawText(QRect(right - w, r.top(), w + 1, r.height()), Qt::AlignVCenter | Qt::AlignRight, shortcut);
            right -= w + keysGap;
        } else if (kind == Kind::item && a->property("deskChecked").toBool()) {
            kit::AnyIcon::paint(p, checkSymbol, QRectF(right - s, r.center().y() - s / 2 + 0.5, s, s), kit::T::amber());
            right -= int(s) + trailingGap;
        } else if (kind == Kind::submenu) {
            kit::AnyIcon::paint(p, chevronSymbol, QRectF(right - s, r.center().y() - s / 2 + 0.5, s, s),
                                kit::T::textMuted());
            right -= int(s) + trailingGap;
        } else if (kind == Kind::share) {
            const QStringList guests = a->property("deskGuests").toStringList();
            const int shown = int(std::min<qsizetype>(4, guests.size()));
            int x = right - shown * (2 + badge) + 2;
            for (int i = 0; i < shown; ++i, x += 2 + badge) {
                const QRectF circle(x, r.center().y() - badge / 2.0 + 0.5, badge, badge);
                p.setPen(Qt::NoPen);
                p.setBrush(shared);
                p.drawEllipse(circle);
                p.setFont(kit::T::font(7.5, 700));
                p.setPen(kit::T::onAccent());
                p.drawText(circle, Qt::AlignCenter, initialsOf(guests[i]));
            }
            if (shown > 0) right = x - shown * (2 + badge) - trailingGap;
        }
        const int left = int(place.right()) + labelGap + (hint.isEmpty() ? 0 : 3);
        if (!hint.isEmpty()) {
            // Title over hint, the pair centred in the row.
            const QFont titleFont = rowFont(600);
            const QFont hintFont = kit::T::font(DeskMenuSizes::hint);
            const int titleHeight = QFontMetrics(titleFont).height();
            const int hintHeight = QFontMetrics(hintFont).height();
            const int top = r.top() + (r.height() - titleHeight - 2 - hintHeight) / 2;
            p.setFont(titleFont);
            p.setPen(enabled ? kit::T::text() : kit::T::textFaint());
            p.drawText(QRect(left, top, right - left, titleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(titleFont).elidedText(a->text(), Qt::ElideRight, right - left));
            p.setFont(hintFont);
            p.setPen(enabled ? kit::T::textMuted() : kit::T::textFaint());
            p.drawText(QRect(left, top + titleHeight + 2, right - left, hintHeight), Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(hintFont).elidedText(hint, Qt::ElideRight, right - left));
            continue;
        }
        p.setFont(rowFont(kind == Kind::share ? 600 : 400));
        QColor text = kit::T::text();
        if (!enabled) text = kit::T::textFaint();
        else if (kind == Kind::share) text = shared;
        else if (a->property("deskDanger").toBool()) text = kit::T::danger();
        p.setPen(text);
        const QString label = a->menu() ? a->menu()->title() : a->text();
        p.drawText(QRect(left, r.top(), right - left, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(p.font()).elidedText(label, Qt::ElideRight, right - left));
    }
}

namespace {
QPointer<DeskMenuAt> &openMenu()
{
    static QPointer<DeskMenuAt> menu;
    return menu;
}
} // namespace

DeskMenuAt::DeskMenuAt(QWidget *context, QPoint global, DeskEntries entries) : _global(global)
{
    if (DeskMenuAt *before = openMenu()) before->close();
    QWidget *parent = context ? context->window() : nullptr;
    _menu = new DeskMenu(entries, parent);
    connect(_menu, &QMenu::aboutToHide, this, &DeskMenuAt::closed);
    openMenu() = this;
    // Open once the event that asked for the menu is done: a second request in the same turn
    // replaces this one before it ever shows.
    QTimer::singleShot(0, this, &DeskMenuAt::openNow);
}

DeskMenuAt::~DeskMenuAt()
{
    if (openMenu() == this) openMenu() = nullptr;
    if (_menu) _menu->deleteLater();
}

DeskMenuAt *DeskMenuAt::current() { return openMenu(); }

void DeskMenuAt::openNow()
{
    if (_removed || _closing || !_menu) return;
    _opened = true;
    // The panel's corner, not the shadow room's, lies at the point.
    const int room = DeskMenuSizes::shadowRoom;
    _menu->popup(_global - QPoint(room, room));
}

void DeskMenuAt::close()
{
    if (_removed) return;
    if (_opened && !_closing && _menu && _menu->isVisible()) {
        _menu->hide();
        return;
    }
    if (!_opened) remove();
}

void DeskMenuAt::closed()
{
    if (_closing) return;
    _closing = true;
    if (openMenu() == this) openMenu() = nullptr;
    // Let the facility finish closing (and the chosen entry's action run) before the menu goes.
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, &DeskMenuAt::remove); });
}

void DeskMenuAt::remove()
{
    if (_removed) return;
    _removed = true;
    if (openMenu() == this) openMenu() = nullptr;
    if (_menu) {
        _menu->disconnect(this);
        _menu->deleteLater();
    }
    Q_EMIT gone();
    deleteLater();
}

DeskMenuAt *showDeskMenu(QWidget *context, QPoint global, DeskEntries entries)
{
    return new DeskMenuAt(context, global, std::move(entries));
}

} // namespace workspace
