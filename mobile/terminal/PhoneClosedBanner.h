#pragma once

#include "app/sessions/Guarded.h"
#include "app/sessions/Uses.h"
#include "app/workspace/views/ClosedBannerState.h"
#include "mobile/terminal/DockColors.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace app {
class OpenVault;
class Openers;
class ReconnectStatus;
class SessionTabs;
class TerminalPane;
class TerminalTab;
} // namespace app

namespace mobile {

// The phone's closed banner: a translucent rounded card across the bottom of the terminal of a
// pane whose session ended, with how it ended, the reconnection's status or the cleaned error
// under it, and one row of equal buttons (the primary one filled with the accent). Close is the
// page's own action (it leaves the page and closes the tab). It keeps nothing: each change of
// the session or the tabs builds it again from the pane.
class PhoneClosedBanner final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::SessionTabs, app::OpenVault, app::Openers>;

    PhoneClosedBanner(Services services, app::TerminalTab &tab, app::TerminalPane &pane, DockColors colors,
                      std::function<void()> close, workspace::ClosedBannerLink link, QWidget *parent = nullptr);
    void setColors(const DockColors &colors);
    void rebuild();
    const workspace::ClosedBannerState &state() const { return _state; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool alive() const;
    void run(workspace::BannerAction action);
    void place();

    Services _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    app::TerminalPane *_pane;
    DockColors _colors;
    std::function<void()> _close;
    workspace::ClosedBannerLink _link;
    workspace::ClosedBannerState _state;
    QLabel *_title;
    app::ReconnectStatus *_status;
    QLabel *_error;
    std::vector<QAbstractButton *> _buttons;
    std::vector<QString> _shownKeys;
};

} // namespace mobile
