#pragma once

#include "app/sessions/Guarded.h"
#include "app/workspace/TabView.h"
#include "app/workspace/views/ClosedBannerState.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;

namespace app {
class ReconnectStatus;
}
namespace kit {
class ButtonFrame;
}

namespace workspace {

// The desktop's closed banner at the bottom of a pane whose session ended: one compact row, at
// most 720 wide, with how the session ended (and the reconnection's countdown beside a lost
// title) and the buttons that close the pane, reconnect, try again now, stop retrying, start a
// new session or edit the server. It keeps nothing: every change of the session or the tabs
// builds it again from the pane.
class ClosedBanner final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 720;

    ClosedBanner(TabViewServices services, app::TerminalTab &tab, app::TerminalPane &pane, ClosedBannerLink link,
                 QWidget *parent = nullptr);
    void rebuild();
    const ClosedBannerState &state() const { return _state; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool alive() const;
    void run(BannerAction action);

    TabViewServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    app::TerminalPane *_pane;
    ClosedBannerLink _link;
    ClosedBannerState _state;
    QLabel *_title;
    app::ReconnectStatus *_status;
    QHBoxLayout *_buttonRow;
    std::vector<kit::ButtonFrame *> _buttons;
    std::vector<QString> _shownKeys;
};

} // namespace workspace
