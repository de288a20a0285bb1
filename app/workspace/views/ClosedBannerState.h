#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace app {
class SessionClock;
class TerminalPane;
} // namespace app
namespace vault {
class Host;
}

namespace workspace {

// Which of the two closed banners asks: the phone card or the desktop row. They decide alike and
// differ in a few texts.
enum class BannerForm { phone, desktop };

// What a closed banner's button does; each form maps it to its own operation.
enum class BannerAction { close, newSession, stopRetrying, retryNow, editServer, reconnect };

struct BannerButton {
    BannerAction action;
    QString key;
    QString label;
    bool primary = false;
};

// What a closed banner shows of a pane whose session ended, read afresh at every build: its
// title, whether the reconnection's status line or the cleaned error stands under it, and its
// buttons in order. The banner keeps nothing of its own.
struct ClosedBannerState {
    QString title;
    bool lost = false;
    bool failed = false;     // closed with an error that is not a lost connection
    bool statusLine = false; // the reconnection's status line (phone: second line; desktop: beside a lost title)
    QString errorLine;       // phone only: the cleaned error, when there is no status line
    std::vector<BannerButton> buttons;
};

// The controller's operations a banner's buttons reach beyond its narrow services, and the clock
// its countdown reads; the area's join fills them in from the open vault's controller.
struct ClosedBannerLink {
    std::function<void(app::TerminalPane *)> reconnectNow;
    std::function<void(app::TerminalPane *)> stopReconnecting;
    // Opens the saved host's editor (the hosts page on the desktop, the server form on a phone).
    std::function<void(QWidget *context, std::shared_ptr<vault::Host> saved)> editServer;
    std::shared_ptr<app::SessionClock> clock;
};

// Whether the banner shows for the pane: its session is closed, except for a failure that is not
// a lost connection while no reconnection runs (the connection curtain shows that one).
bool closedBannerShown(const app::TerminalPane &pane);

// `savedHost`: the vault still holds the pane's host.
ClosedBannerState closedBannerState(const app::TerminalPane &pane, bool savedHost, BannerForm form,
                                    const QString &language);

// The error as users see it: cleaned as server text is.
QString cleanSessionError(const QString &error);

} // namespace workspace
