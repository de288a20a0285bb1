#pragma once

#include "data/vault/ListChoices.h"
#include "data/vault/VaultView.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

class QScrollArea;

namespace app {
class OpenVault;
}

namespace kit {
class Field;
class ModelColumn;
class RowsModel;
} // namespace kit

namespace workspace {

class PanelTexts;

// A choice of the picker: this computer ("local") or a saved host.
using PickedServer = std::variant<QString, std::shared_ptr<vault::Host>>;

// Every host of every open vault with an address and a protocol other than Telnet, in stored
// order.
vault::ItemList<vault::Host> pickableHosts(const vault::AppData &data);
// Every word of the query is found in the title, the address, the effective user or a tag.
bool pickerMatches(const vault::AppData &data, const vault::Host &host, const QString &query);
QString pickerUser(const vault::AppData &data, const vault::Host &host);
// The names of the host's group and its ancestors, outermost first, joined with " / ".
std::optional<QString> pickerGroupPath(const vault::AppData &data, const vault::Host &host);
// The first tag holding the whole query when neither title nor address does.
std::optional<QString> pickerTagHit(const vault::Host &host, const QString &query);
struct PickableArrangement {
    vault::ItemList<vault::Host> recent;
    std::vector<vault::ItemSection<std::shared_ptr<vault::Host>>> sections;
};
PickableArrangement arrangePickable(const vault::AppData &data, const QString &query, const vault::ListChoice &choice);
std::vector<vault::ItemGroupBy> pickerGroupBys(const vault::AppData &data);
QString pickerSectionTitle(const PanelTexts &texts, vault::ItemGroupBy groupBy, const std::optional<QString> &key);

// Where the popover goes for an anchor on a screen: below it when there is room (300 px, or
// more than above), at most 460 wide (500 in the tablet layout) and 520 high.
struct PopoverPlace {
    bool down = true;
    int x = 0, y = 0, width = 0, maxHeight = 0;
};
PopoverPlace placeBelowAnchor(QSize screen, QRect anchor, bool tablet, int panelHeight);

// The picker's panel: a search field with a sort-and-group button, then "This computer", the recent
// hosts and the hosts sorted and grouped as the host lists are, with a mark moved by the arrows
// and the pointer; Return or a click picks, Escape closes.
class ServerPickerPanel final : public QWidget {
    Q_OBJECT

public:
    ServerPickerPanel(app::OpenVault &openVault, std::function<void(const PickedServer &)> onPick,
                      std::function<void()> onClose, bool localSelected, std::optional<QString> selectedHostId,
                      QWidget *parent = nullptr);

    kit::Field *search() const { return _search; }
    int mark() const { return _mark; }
    const std::vector<PickedServer> &lines() const { return _lines; }
    void move(int delta);
    void open();
    void rebuild();
    // The height that shows every line without scrolling: the search row, the divider and the
    // whole list (a scroll area's own size hint is capped and knows nothing of its rows).
    int contentHeight() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void reveal(bool atStart);
    void openSortMenu();
    QWidget *lineView(const kit::RowsModel &rows, int at);
    // Moves the mark to the line, in place.
    void markLine(int index);

    app::OpenVault &_vault;
    std::function<void(const PickedServer &)> _onPick;
    std::function<void()> _onClose;
    bool _localSelected;
    std::optional<QString> _selectedHostId;
    kit::Field *_search;
    QScrollArea *_scroll;
    // Headings and lines, each row kept while the vault changes around it.
    kit::RowsModel *_rows;
    kit::ModelColumn *_column;
    QWidget *_empty;
    std::optional<int> _pointerMark;
    std::vector<PickedServer> _lines;
    // The model's id of each line, in the order of _lines.
    std::vector<QString> _lineIds;
    int _mark = 0;
    bool _composing = false;
};

// The pop-up window that holds the panel while the picker is open; it tells when it is hidden,
// by a choice, Escape or a click outside it.
class ServerPickerPopover final : public QWidget {
    Q_OBJECT

public:
    explicit ServerPickerPopover(QWidget *window);
    // Tells the waiting caller when the window goes with the popover still open.
    ~ServerPickerPopover() override;
    bool ending() const { return _ending; }

Q_SIGNALS:
    void finished();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    bool _told = false;
    bool _ending = false;
};

// Opens the picker under (or above) the anchor and completes with the choice, or none when it
// was closed without one.
QCoro::Task<std::optional<PickedServer>> showServerPicker(QWidget *anchor, app::OpenVault &openVault,
                                                          std::optional<QString> selectedHostId, bool localSelected);

} // namespace workspace
