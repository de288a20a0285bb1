#pragma once

// The phone and tablet transfers page: every transfer of the queue with its direction, progress
// and status, swiped to cancel or try again, and "Clear finished" in the bar.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace app {
class ToolConnections;
}
namespace transfers {
class TransferCenter;
}

namespace mobile {

class BarText;
class LargePage;
class SwipeHold;

class TransfersPage final : public QWidget {
    Q_OBJECT

public:
    // `back` is the title of the page it was opened from ("Files").
    TransfersPage(app::ToolConnections &connections, const QString &back, QWidget *parent = nullptr);
    TransfersPage(transfers::TransferCenter &center, const QString &language, const QString &back,
                  QWidget *parent = nullptr);

    BarText *clearButton() const { return _clear; }
    LargePage *page() const { return _page; }
    // Rows whose items and states are as before only take the new texts and bars, so a row
    // swiped open stays open while its transfer moves; any other change builds them anew.
    void rebuild();

private:
    QPointer<transfers::TransferCenter> _center;
    QString _language;
    LargePage *_page = nullptr;
    BarText *_clear = nullptr;
    QWidget *_body = nullptr;
    std::vector<std::pair<const void *, int>> _shown;
    SwipeHold *_hold = nullptr;
};

} // namespace mobile
