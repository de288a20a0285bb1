#pragma once

#include "data/vault/ListChoices.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QMenu;

namespace appdata {
class DevicePrefs;
}

namespace hosts {

// The label of a sort order ("Name, A to Z", "Last connected", ...).
QString deskSortLabel(const QString &language, vault::ItemSort sort);

// One line of the list options menu: a heading, a divider or an entry with its key ("list-view-
// tiles", "list-sort-nameAsc", "list-group-tag", "list-show-this-mac", "list-servers-in-groups").
struct ListOptionLine {
    enum class Kind { heading, divider, entry };
    Kind kind = Kind::entry;
    QString key;
    QString label;
    bool ticked = false;
    std::optional<char32_t> icon;
};

// The menu's lines for a list kind as the device's choices stand; `groupBys` replaces the kind's
// groupings when given.
std::vector<ListOptionLine> listOptionLines(const vault::ListKind &kind,
                                            const std::optional<std::vector<vault::ItemGroupBy>> &groupBys,
                                            const QString &language, const appdata::DevicePrefs &prefs);
// Carries out the entry of that key; a choice that changes nothing stores nothing.
void chooseListOption(const vault::ListKind &kind, const QString &key, appdata::DevicePrefs &prefs);

// The "View and sort" button of a list: the current view's icon and a chevron; its menu sets the
// view, the sort, the grouping and, for the hosts, the two "Show" switches. It follows the
// device's choices.
class ListOptionsMenu final : public QWidget {
    Q_OBJECT

public:
    ListOptionsMenu(vault::ListKind kind, std::optional<std::vector<vault::ItemGroupBy>> groupBys,
                    const QString &language, appdata::DevicePrefs &prefs, QWidget *parent = nullptr);
    // Opens the menu under the button.
    QMenu *open();
    QMenu *menu() const;
    QSize sizeHint() const override { return {46, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    vault::ListKind _kind;
    std::optional<std::vector<vault::ItemGroupBy>> _groupBys;
    QString _language;
    appdata::DevicePrefs &_prefs;
    QPointer<QMenu> _menu;
    bool _hovered = false;
};

} // namespace hosts
