#pragma once

#include "app/kit/HoverBox.h"
#include "app/kit/RowsModel.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kit {

class DeskTileGrid;
class Field;

// The search test of every desk list: every word of the query (trimmed, lower-cased, split at
// white space) occurs somewhere in the item's present fields joined by spaces.
bool deskMatches(const QString &query, const std::vector<std::optional<QString>> &fields);

// The tile height for a text scale: 92 grown by one and a half times the scale's growth, kept
// between 92 and 202.4.
double deskTileHeight(double textScale);
// How many tile columns of at least 260 px fit a width with 12 px between them, 1 to 8:
// floor((width + 12) / 272), so 532 holds two and 804 three.
int deskTileColumns(double width);

// The edit pencil at the right end of a table row; an empty box without an edit action. It
// keeps its place and shows only while the row is hovered.
QWidget *deskRowPencil(const QString &key, std::function<void()> onEdit, bool shown);

// The breadcrumb above a list: back, the list's own name, a chevron and the opened group.
class DeskPath final : public QWidget {
    Q_OBJECT

public:
    DeskPath(const QString &top, const QString &current, std::function<void()> onUp, QWidget *parent = nullptr);
};

// A tile's footer line: optional leading view, the text (11 px medium), optional trailing view.
class DeskTileFooter final : public QWidget {
    Q_OBJECT

public:
    DeskTileFooter(QWidget *leading, const QString &text, std::optional<QColor> colour, QWidget *trailing,
                   QWidget *parent = nullptr);
};

// A text action inside a tile: amber, underlined while hovered, a keyboard stop.
class DeskFooterAction final : public HoverBox {
    Q_OBJECT

public:
    DeskFooterAction(const QString &text, std::function<void()> onTap, QWidget *parent = nullptr);
};

// The list's search field: "Search" with the search icon, at most 300 wide, at the row's left.
class DeskSearchField final : public QWidget {
    Q_OBJECT

public:
    explicit DeskSearchField(std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);
    Field *field() const { return _field; }

private:
    Field *_field;
};

// The panel a search that leaves nothing shows.
QWidget *deskNoMatch(QWidget *parent = nullptr);

// Shows `shown` alone in the box layout of `holder` (a page's place for its list or empty
// state); the widgets it held go on the next turn.
void deskHold(QWidget *holder, QWidget *shown, int stretch = 0);

// The list frame of the desktop's item pages: on sheet, items as tiles (a grid of 272-wide
// columns) or as table rows under a header row, grouped in sections with titled headers and
// counts, an optional breadcrumb, and a clickable empty area below.
//
// The sections are a RowsModel of their own and each section's items another, so that handing
// the list what it shows now (setSections) touches only the sections and items that differ: an
// item's tile or row is made when it comes into view, made again where it stands when its value
// changes, and otherwise kept with its focus and hover, at the place the list is scrolled to. A
// section whose title or count changes gets a new header over the same items.
class DeskSections final : public QScrollArea {
    Q_OBJECT

public:
    enum class View { tiles, list };
    struct Part {
        QString id;
        // The header's title, and whether the section is titled at all (a single untitled
        // section of rows shows no header).
        QString title;
        bool titled = true;
        std::vector<RowsModel::Row> rows;
    };
    struct Options {
        using Make = std::function<QWidget *(const RowsModel &items, int row)>;
        View view = View::list;
        // Makes the tile or the row (by the view) of an item of a section's model.
        Make make;
        std::function<QWidget *()> headerRow;
        std::function<void()> onEmptyTap;
        double textScale = 1.0;
        std::optional<QString> pathTop;
        QString pathCurrent;
        std::function<void()> onUp;
        // Items are built only as they come into view (long lists stay cheap to show), table
        // rows `rowHeight` high.
        int rowHeight = 36;
    };

    explicit DeskSections(Options options, QWidget *parent = nullptr);
    ~DeskSections() override;

    // The sections to show, in order, with their items; none shows the no-match panel.
    void setSections(std::vector<Part> parts);
    bool showsHeaders() const;
    double tileHeight() const;
    View view() const { return _options.view; }
    RowsModel &sections() { return _sections; }
    // The items of a shown section, or null.
    RowsModel *itemsOf(const QString &sectionId) const { return _items.value(sectionId); }
    // The tile or row built for an item of any section, or null.
    QWidget *itemWidget(const QString &id) const;

private:
    struct Head {
        QString title;
        int count = 0;
        bool shown = true;
        bool operator==(const Head &) const = default;
    };
    QWidget *sectionWidget(const RowsModel &sections, int row);
    bool showHead(QWidget *section, const RowsModel &sections, int row) const;

    Options _options;
    RowsModel _sections;
    QHash<QString, RowsModel *> _items;
    QHash<QString, QPointer<DeskTileGrid>> _grids;
    QWidget *_content = nullptr;
    QWidget *_noMatch = nullptr;
    bool _headers = false;
};

// Return opens the selected item and Ctrl+E edits it, while the list is in front: the app is
// not locked, no modal surface covers it, it is visible in the active window, and (for Return)
// keyboard focus is not in a text input or a focusable control.
class DeskEditShortcut final : public QObject {
    Q_OBJECT

public:
    DeskEditShortcut(QWidget *list, std::function<void()> onOpen, std::function<void()> onEdit,
                     std::function<bool()> locked = {});
    ~DeskEditShortcut() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inFront() const;
    QWidget *_list;
    std::function<void()> _onOpen;
    std::function<void()> _onEdit;
    std::function<bool()> _locked;
};

} // namespace kit
