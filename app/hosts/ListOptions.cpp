#include "app/hosts/ListOptions.h"

#include "app/hosts/TilesTexts.h"
#include "app/kit/HoverBox.h"
#include "app/kit/IconFont.h"
#include "app/kit/T.h"
#include "data/DevicePrefs.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace hosts {

using kit::T;

namespace {

constexpr char32_t gridIcon = 0xe8f0;   // view_module
constexpr char32_t listIcon = 0xe241;   // format_list_bulleted
constexpr char32_t laptopIcon = 0xe31e; // laptop
constexpr char32_t folderIcon = 0xe2c8; // folder_open

const QString showLocalKey = QStringLiteral("list-show-this-mac");
const QString inGroupsKey = QStringLiteral("list-servers-in-groups");

ListOptionLine heading(const QString &label) { return {ListOptionLine::Kind::heading, {}, label}; }
ListOptionLine divider() { return {ListOptionLine::Kind::divider}; }

} // namespace

QString deskSortLabel(const QString &language, vault::ItemSort sort)
{
    return TilesTexts(language).t(QStringLiteral("sort.") + vault::ListChoices::nameOf(sort));
}

std::vector<ListOptionLine> listOptionLines(const vault::ListKind &kind,
                                            const std::optional<std::vector<vault::ItemGroupBy>> &groupBys,
                                            const QString &language, const appdata::DevicePrefs &prefs)
{
    const TilesTexts t(language);
    const vault::ListChoice choice = vault::ListChoices::of(kind, prefs);
    std::vector<ListOptionLine> lines;
    lines.push_back(heading(t.t(QStringLiteral("view"))));
    lines.push_back({ListOptionLine::Kind::entry, QStringLiteral("list-view-tiles"), t.t(QStringLiteral("tiles")),
                     choice.view == vault::ItemView::tiles, gridIcon});
    lines.push_back({ListOptionLine::Kind::entry, QStringLiteral("list-view-list"), t.t(QStringLiteral("list")),
                     choice.view == vault::ItemView::list, listIcon});
    lines.push_back(divider());
    lines.push_back(heading(t.t(QStringLiteral("sortBy"))));
    for (vault::ItemSort sort : kind.sorts)
        lines.push_back({ListOptionLine::Kind::entry, QStringLiteral("list-sort-") + vault::ListChoices::nameOf(sort),
                         deskSortLabel(language, sort), choice.sort == sort});
    const std::vector<vault::ItemGroupBy> groupings = groupBys.value_or(kind.groupings);
    if (groupings.size() > 1) {
        lines.push_back(divider());
        lines.push_back(heading(t.t(QStringLiteral("groupBy"))));
        for (vault::ItemGroupBy grouping : groupings) {
            const QString name = vault::ListChoices::nameOf(grouping);
            lines.push_back({ListOptionLine::Kind::entry, QStringLiteral("list-group-") + name,
                             t.t(QStringLiteral("group.") + name), choice.groupBy == grouping});
        }
    }
    if (kind.id == vault::ListKind::servers().id) {
        lines.push_back(divider());
        lines.push_back(heading(t.t(QStringLiteral("show"))));
        lines.push_back({ListOptionLine::Kind::entry, showLocalKey, t.t(QStringLiteral("showThisComputer")),
                         prefs.showThisMac, laptopIcon});
        if (choice.groupBy == vault::ItemGroupBy::group)
            lines.push_back({ListOptionLine::Kind::entry, inGroupsKey, t.t(QStringLiteral("serversInGroups")),
                             prefs.serversInGroups, folderIcon});
    }
    return lines;
}

void chooseListOption(const vault::ListKind &kind, const QString &key, appdata::DevicePrefs &prefs)
{
    if (key == showLocalKey) {
        prefs.change([](appdata::DevicePrefs &p) { p.showThisMac = !p.showThisMac; });
        return;
    }
    if (key == inGroupsKey) {
        prefs.change([](appdata::DevicePrefs &p) { p.serversInGroups = !p.serversInGroups; });
        return;
    }
    for (vault::ItemView view : {vault::ItemView::tiles, vault::ItemView::list})
        if (key == QStringLiteral("list-view-") + vault::ListChoices::nameOf(view))
            return vault::ListChoices::set(kind, view, std::nullopt, std::nullopt, prefs);
    for (vault::ItemSort sort : kind.sorts)
        if (key == QStringLiteral("list-sort-") + vault::ListChoices::nameOf(sort))
            return vault::ListChoices::set(kind, std::nullopt, sort, std::nullopt, prefs);
    for (vault::ItemGroupBy grouping :
         {vault::ItemGroupBy::none, vault::ItemGroupBy::group, vault::ItemGroupBy::environment, vault::ItemGroupBy::tag,
          vault::ItemGroupBy::type, vault::ItemGroupBy::server})
        if (key == QStringLiteral("list-group-") + vault::ListChoices::nameOf(grouping))
            return vault::ListChoices::set(kind, std::nullopt, std::nullopt, grouping, prefs);
}

ListOptionsMenu::ListOptionsMenu(vault::ListKind kind, std::optional<std::vector<vault::ItemGroupBy>> groupBys,
                                 const QString &language, appdata::DevicePrefs &prefs, QWidget *parent)
    : QWidget(parent), _kind(std::move(kind)), _groupBys(std::move(groupBys)), _language(language), _prefs(prefs)
{
    setObjectName(QStringLiteral("list-options-") + _kind.id);
    setFixedSize(46, 28);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setToolTip(TilesTexts(language).t(QStringLiteral("viewAndSort")));
    setAccessibleName(toolTip());
    connect(&prefs, &appdata::DevicePrefs::changed, this, [this] { update(); });
}

QMenu *ListOptionsMenu::open()
{
    if (_menu) _menu->close();
    _menu = kit::makeMenu(this);
    _menu->setObjectName(QStringLiteral("list-options-menu"));
    for (const ListOptionLine &line : listOptionLines(_kind, _groupBys, _language, _prefs)) {
        switch (line.kind) {
        case ListOptionLine::Kind::heading:
            kit::addMenuHeading(_menu, line.label.toUpper());
            break;
        case ListOptionLine::Kind::divider:
            _menu->addSeparator();
            break;
        case ListOptionLine::Kind::entry: {
            QAction *action = _menu->addAction(line.label);
            action->setObjectName(line.key);
            action->setCheckable(true);
            action->setChecked(line.ticked);
            action->setFont(T::font(13, line.ticked ? 600 : 400));
            if (line.icon) {
                QPixmap icon(QSize(15, 15) * devicePixelRatio());
                icon.setDevicePixelRatio(devicePixelRatio());
                icon.fill(Qt::transparent);
                QPainter p(&icon);
                p.setFont(kit::iconFont(15));
                p.setPen(T::textMuted());
                p.drawText(QRectF(0, 0, 15, 15), Qt::AlignCenter, kit::iconText(*line.icon));
                p.end();
                action->setIcon(QIcon(icon));
            }
            // The menu is gone when this runs, and the choice is carried out only if the button
            // still exists.
            QPointer<ListOptionsMenu> self(this);
            const QString key = line.key;
            connect(action, &QAction::triggered, this, [self, key] {
                if (self) chooseListOption(self->_kind, key, self->_prefs);
            });
            break;
        }
        }
    }
    _menu->popup(mapToGlobal(QPoint(0, height() + 4)));
    return _menu;
}

void ListOptionsMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    T::paintSurface(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                    kit::Surface::plain(7, T::line(), 1, _hovered ? T::hover() : QColor(Qt::transparent)));
    const bool tiles = vault::ListChoices::of(_kind, _prefs).view == vault::ItemView::tiles;
    p.setPen(T::textMuted());
    p.setFont(kit::iconFont(16));
    p.drawText(QRectF(6, 0, 18, height()), Qt::AlignCenter, kit::iconText(tiles ? gridIcon : listIcon));
    p.setFont(kit::iconFont(14));
    p.drawText(QRectF(24, 0, 16, height()), Qt::AlignCenter, kit::iconText(kit::icons::expandMore));
}

void ListOptionsMenu::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ListOptionsMenu::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void ListOptionsMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
    event->accept();
}

QMenu *ListOptionsMenu::menu() const { return _menu; }

} // namespace hosts
