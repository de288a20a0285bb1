#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace terminal {
class TerminalSession;
}
namespace vault {
class Host;
}

namespace app {

class SessionAlerts;
class TmuxService;
struct TmuxTab;

// The notice strip over a pane about keeping its session: the held agent command's question,
// tmux missing or ready, the user's own tmux, keeping under way, failed, done, or what stayed
// in the tab beside. It follows the session alerts and shows the first notice that applies.
class KeepNotice final : public QFrame {
    Q_OBJECT

public:
    KeepNotice(SessionAlerts &alerts, TmuxService *tmux, std::shared_ptr<terminal::TerminalSession> session,
               std::shared_ptr<vault::Host> host, QWidget *parent = nullptr);
    // The tmux tab the pane now shows, for the kept-now notice.
    void setTab(TmuxTab *tab);
    // Keeps the pane's tab in place (the controller's keep action).
    std::function<void()> keepTab;
    QString text() const;
    std::vector<QString> buttons() const;

private:
    struct Action {
        QString key, label;
        std::function<void()> run;
        bool primary = false;
    };
    void rebuild();
    void setNotice(const QString &text, std::vector<Action> actions, bool busy = false);

    SessionAlerts &_alerts;
    TmuxService *_tmux;
    std::shared_ptr<terminal::TerminalSession> _session;
    std::shared_ptr<vault::Host> _host;
    TmuxTab *_tab = nullptr;
    QLabel *_text;
    QHBoxLayout *_buttons;
};

} // namespace app
