#pragma once

#include "app/kit/AnyIcon.h"

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace workspace {

// The sizes of every desktop context menu, in logical pixels.
struct DeskMenuSizes {
    static constexpr double font = 13;
    static constexpr double keys = 12.5;
    static constexpr double icon = 14;
    static constexpr int row = 22;
    static constexpr int minWidth = 220;
    static constexpr int inset = 5;
    // Room around the panel for its shadow; the panel itself starts this far inside the menu.
    static constexpr int shadowRoom = 10;
    // Rows that carry a hint line under their title: taller, with a larger icon, in a panel of
    // bounded width (the hint is cut to it).
    static constexpr int hintedRow = 56;
    static constexpr double hintedIcon = 18;
    static constexpr double hint = 12;
    static constexpr int hintedMinWidth = 280;
    static constexpr int hintedMaxWidth = 380;
};

struct DeskMenuEntry;

// An entry that does something. The shortcut text is only shown: the menu binds no key. A check
// mark is shown on the right when there is no shortcut text.
struct DeskMenuItem {
    QString label;
    std::function<void()> onPressed;
    std::optional<kit::AnyIcon::Source> icon;
    QString shortcut;
    bool checked = false;
    bool enabled = true;
    bool danger = false;
    QString key;
    // A muted line under the label; the label is then drawn semi-bold.
    QString hint;
};

// An entry that opens a further menu of entries.
struct DeskSubmenu {
    QString label;
    std::vector<DeskMenuEntry> children;
    std::optional<kit::AnyIcon::Source> icon;
    QString key;
};

// A group title: cannot be chosen, takes no keyboard focus.
struct DeskMenuHeading {
    QString label;
    QString key;
};

// The status line of a shared terminal: the guest summary in the shared colour and the badges
// (initials) of the first four guests inside.
struct DeskMenuShareStatus {
    QString summary;
    QStringList guests;
    std::function<void()> onPressed;
    QString key;
};

struct DeskMenuDivider { };

struct DeskMenuEntry : std::variant<DeskMenuItem, DeskSubmenu, DeskMenuHeading, DeskMenuShareStatus, DeskMenuDivider> {
    using variant::variant;
};

using DeskEntries = std::vector<DeskMenuEntry>;

// One menu (or submenu) of desk entries: a raised panel with a strong border, radius 10, rows 22
// high and at least 220 wide, casting the theme's shadow, painted here; the menu facility (QMenu) places it, navigates it by
// keyboard, opens submenus and closes it. The click outside that closes it is taken.
class DeskMenu final : public QMenu {
    Q_OBJECT

public:
    DeskMenu(const DeskEntries &entries, QWidget *parent);
    // The action of an entry by its element key, searching submenus too; none when absent.
    QAction *entry(const QString &key) const;
    // The panel inside the menu's widget, which also holds the room for the shadow.
    QRect panel() const;
    // Whether the entry with this label carries a hint line (its row is taller).
    bool hinted(const QString &label) const { return _hinted.contains(label); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void add(const DeskMenuEntry &entry);
    const kit::AnyIcon::Source *iconOf(const QAction *action) const;

    std::vector<std::pair<const QAction *, kit::AnyIcon::Source>> _icons;
    QSet<QString> _hinted;
};

// One open desk menu and its life: made (waiting for the next turn of the event loop), open,
// closed (the facility reports it), removed (two turns later; removed() is emitted once). At
// most one is open in the process: opening another closes the one before.
class DeskMenuAt final : public QObject {
    Q_OBJECT

public:
    DeskMenuAt(QWidget *context, QPoint global, DeskEntries entries);
    ~DeskMenuAt() override;

    // The menu open now, if any.
    static DeskMenuAt *current();
    DeskMenu *menu() const { return _menu; }
    bool opened() const { return _opened; }
    bool removed() const { return _removed; }
    void close();

Q_SIGNALS:
    // Emitted once, when the menu is gone whichever way it closed; an entry's action has run by then.
    void gone();

private:
    void openNow();
    void closed();
    void remove();

    QPointer<DeskMenu> _menu;
    QPoint _global;
    bool _opened = false;
    bool _closing = false;
    bool _removed = false;
};

// Opens a desk menu at a point in global coordinates (the pointer's position of the secondary
// click), closing any desk menu open before. The returned object emits gone() when the menu has
// been removed; it deletes itself after that.
DeskMenuAt *showDeskMenu(QWidget *context, QPoint global, DeskEntries entries);

} // namespace workspace
