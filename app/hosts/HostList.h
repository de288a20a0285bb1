#pragma once

#include "app/hosts/HostArrange.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QMimeData>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

namespace kit {
class Arrivals;
}

namespace hosts {

// One row of the hosts list.
// Host and group rows carry only their item: their key and texts are worked out when needed.
struct ListRow {
    enum Kind { backRow, localRow, groupRow, sectionRow, hostRow, noMatchRow };
    Kind kind = hostRow;
    QString key; // rows other than hosts and groups
    GroupPtr group;
    HostPtr host;
    QString title;  // back, section and the local row
    QString detail; // the local row's address column
    int count = 0;  // a section's hosts
};

// The key that identifies a row ("server-" or "group-row-" plus the id for items).
QString rowKey(const ListRow &row);

// What a host or group row shows, worked out only for rows on screen.
struct RowCells {
    QString name;
    std::optional<QColor> accent;
    QString environment;
    std::optional<QColor> environmentColour;
    bool production = false;
    QString address;
    QString user;
    QString security;
    std::optional<QColor> securityColour;
    bool securityOpens = false; // a finished audit: a click on its count opens the findings
    QString lastConnected;
    QStringList badges;
    bool unencrypted = false; // the first badge is the telnet host's "Unencrypted"
    // The group a host lies in when it is listed inside a parent of that group.
    std::optional<QString> groupTag;
    // The vault's label while shared vaults are listed (or that its keys are not verified).
    std::optional<QString> vaultChip;
    bool serial = false;
    int mark = 0;     // connection mark: 1 connected, 2 reconnecting
    QString markText; // what the mark says on hover
    bool writable = false;
};

// Where the badges of a name cell go, from `x` on, one after another on a row of that height,
// then the group tag, at most the tag's default width wide and narrowed (its name elided) to
// end by `right`; a tag with no room for its glyph and a few letters is left out. The vault
// chip comes last, after the tag's place.
std::vector<QRectF> badgeBoxes(const RowCells &cells, double x, double y, double height, double right);

// How the rows stand at one build.
struct ListState {
    std::optional<QString> selectedId;
    bool localSelected = false;
    QSet<QString> picked;
    std::optional<QString> editingId;
    bool picking = false;
    vault::ItemSort sort = vault::ItemSort::nameAsc;
    QStringList headers; // Name, Environment, Address, User, Security, Last connected
};

// The dense table of the hosts page: a header row, then the rows, then a filler. Only the rows
// on screen are painted, so a list of tens of thousands of hosts costs what one screenful does.
class HostList final : public QAbstractScrollArea {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const ListRow &, Qt::KeyboardModifiers)> click;
        std::function<void(const ListRow &)> doubleClick;
        std::function<void(const ListRow &, QPoint global)> menu;
        std::function<void(const ListRow &)> togglePick;
        std::function<void(const ListRow &)> edit;
        // A click on the count of a finished audit.
        std::function<void(const ListRow &)> audit;
        std::function<void()> emptyArea;
        std::function<void(vault::ItemSort)> sortBy;
        std::function<RowCells(const ListRow &)> cells;
        // Hosts dragged onto a group row.
        std::function<bool(const QStringList &hostIds, const vault::HostGroup &)> accepts;
        std::function<void(const QStringList &hostIds, const QString &groupId)> drop;
        std::function<bool(const vault::Host &)> draggable;
    };

    explicit HostList(Actions actions, QWidget *parent = nullptr);

    void setRows(std::vector<ListRow> rows, ListState state);
    const std::vector<ListRow> &rows() const { return _rows; }
    // Where a row of that key is drawn in the viewport; empty when there is none. "header-"
    // plus a sort's name gives its header cell, "list-empty-area" the filler, "pick-" and
    // "edit-" plus a row key its pick box and pencil, "security-" plus a row key the
    // security cell's text, "icon-" plus a row key the icon that carries the connection mark.
    QRect rectOf(const QString &key) const;
    // The hover text at a viewport point: a host's connection mark over its icon, a name cut
    // short over the name.
    QString toolTipAt(QPoint at) const;
    // The columns shown at a width, as indexes 0 (Name) to 5 (Last connected).
    static std::vector<int> columnsAt(int width);
    // The entrance of groups and hosts new since the last build (keys "g" and "h" plus the id).
    const kit::Arrivals &arrivals() const { return *_arrivals; }
    static QString arrivalKey(const ListRow &row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Column {
        int index;
        double x, width;
    };
    int rowHeight(const ListRow &row) const;
    int rowAt(int y) const; // -1 none; y in content coordinates
    int top(int row) const;
    int contentHeight() const;
    std::vector<Column> columns() const;
    QRectF pickBox(int row) const;
    QRectF pencil(int row) const;
    // The security text of a host row; empty while its column is not shown.
    QRectF securityText(int row) const;
    QRectF iconBox(int row) const;

    void relayout();
    void paintHeader(QPainter &p, const std::vector<Column> &cols);
    void paintRow(QPainter &p, int index, const QRectF &box, const std::vector<Column> &cols);
    QStringList dragIds(const QMimeData *mime) const;
    const vault::HostGroup *groupUnder(QPoint viewportPos) const;

    Actions _actions;
    std::vector<ListRow> _rows;
    std::vector<int> _tops;
    ListState _state;
    int _hover = -1;
    bool _hoverHeader = false;
    int _pressRow = -1;
    QPoint _pressAt;
    int _dropRow = -1;
    kit::Arrivals *_arrivals;
};

} // namespace hosts
