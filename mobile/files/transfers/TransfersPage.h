#pragma once

// The phone and tablet transfers page: every transfer of the queue with its direction, progress
// and status, swiped to cancel or try again, and "Clear finished" in the bar.

#include "app/kit/RowsModel.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace app {
class ToolConnections;
}
namespace transfers {
class TransferCenter;
struct TransferItem;
} // namespace transfers

namespace mobile {

class BarText;
class EmptyView;
class LargePage;
class Section;

class TransfersPage final : public QWidget {
    Q_OBJECT

public:
    // `back` is the title of the page it was opened from ("Files").
    TransfersPage(app::ToolConnections &connections, const QString &back, QWidget *parent = nullptr);
    TransfersPage(transfers::TransferCenter &center, const QString &language, const QString &back,
                  QWidget *parent = nullptr);

    BarText *clearButton() const { return _clear; }
    LargePage *page() const { return _page; }
    // Reads the queue again: a row whose transfer keeps its state takes the new texts and bar in
    // place, so a row swiped open stays open while its transfer moves; a row whose state changed is
    // made again once it shuts; transfers that come or go show once no row is open.
    void refresh();

private:
    // What a row shows.
    struct TransferLine {
        QString title;
        QString where;
        QString line;
        std::optional<double> fraction;
        int state = 0;
        bool upload = false;
        bool operator==(const TransferLine &) const = default;
    };

    QWidget *rowWidget(const kit::RowsModel &model, int at);
    bool updateRow(QWidget *widget, const kit::RowsModel &model, int at);
    // The keys of a row and its parts follow the place it is shown at.
    static void placeRow(QWidget *widget, int place);

    QPointer<transfers::TransferCenter> _center;
    QString _language;
    LargePage *_page = nullptr;
    BarText *_clear = nullptr;
    QWidget *_body = nullptr;
    EmptyView *_empty = nullptr;
    Section *_section = nullptr;
    kit::RowsModel _rows;
    // The transfers shown, by row id.
    QHash<QString, std::shared_ptr<transfers::TransferItem>> _items;
};

} // namespace mobile
