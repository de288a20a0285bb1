#pragma once

// The agents hub of one open vault: every AI coding agent that runs in a terminal pane, in any
// tab of the main window or of a detached window, as one list ordered by urgency (waiting, error,
// working, done, the rest), with the count of agents waiting for the user and the agent the user
// chose to see. It types answers, messages and control keys into an agent's session, refusing
// (false, nothing typed) while the app lock is due, the session is not connected, the agent went
// away or is not at its prompt, or the user declines the production confirmation. Also what the
// app can change in each tool (AgentControls) and the byte strings it types.

#include "app/sessions/Uses.h"
#include "terminal/agent/AgentState.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace app {
class KeptSessions;
class OpenVault;
class Openers;
class SessionTabs;
class TabLayouts;
class TerminalPane;
class TerminalTab;
} // namespace app
namespace terminal {
class TerminalSession;
}

namespace agents {

using HubServices = app::Uses<app::SessionTabs, app::Openers, app::TabLayouts, app::KeptSessions, app::OpenVault>;

// What the app can change in a tool from outside its terminal.
struct AgentControls {
    std::optional<QString> model;       // slash command that opens the model choice
    QStringList efforts;                // levels the "/effort" command takes
    std::optional<QString> permissions; // slash command that opens the permission settings
    bool modes = false;                 // Shift+Tab moves to the next mode

    bool any() const { return model || permissions || !efforts.isEmpty() || modes; }
    static AgentControls of(const QString &tool);

    // A message as typed: CR LF becomes LF, control characters go (tab and LF stay), trailing
    // white space is trimmed; bracketed, it is wrapped in the paste brackets with its line feeds,
    // else each line feed becomes a space; then one CR.
    static QByteArray message(const QString &text, bool bracketed);
    static QByteArray command(const QString &text);
    static QByteArray effort(const QString &level) { return command(QStringLiteral("/effort ") + level); }
    static QByteArray nextMode() { return QByteArrayLiteral("\x1b[Z"); }
};

// The tool's mode read from the last rows of its screen ("plan", "acceptEdits", …), or none.
std::optional<QString> agentModeOnScreen(const QString &tool, const QStringList &rows);

// One agent in one pane. A plain value: every refresh builds new ones.
struct AgentEntry {
    QPointer<terminal::TerminalSession> session;
    std::weak_ptr<app::TerminalPane> pane;
    std::weak_ptr<app::TerminalTab> tab;
    terminal::AgentState state;
    QString server;                          // the host's title, or the session's own name
    QString barName;                         // the tab's title as the tab bar shows it
    QDateTime since;                         // when the hub first saw the agent in this state
    bool kept = false;                       // the pane is kept by tmux
    std::optional<wire::AgentWaitInfo> wait; // the question, while waiting (not for "input")
    bool inMainWindow = true;

    bool waiting() const { return state.state == QLatin1String("waiting"); }
    int rank() const;
    bool atPrompt() const;
    const std::optional<wire::AgentWaitInfo> &question() const { return wait; }
    QString mark() const;
    // The tool's present mode as its screen shows it now, or none.
    std::optional<QString> mode() const;
    AgentControls controls() const { return AgentControls::of(state.tool); }
    // Seconds of the running turn while working: the agent's own figure, else since `since`.
    std::optional<qint64> turnSecs(const QDateTime &now) const;
};

class AgentsHub final : public QObject {
    Q_OBJECT

public:
    // The open vault's hub, made on first use and living as long as the vault's controller.
    static AgentsHub &of(HubServices services);
    // The same from the tabs alone, for screens lent only them: the open vault's controller
    // implements every service the hub takes; none when these tabs come without them.
    static AgentsHub *of(app::SessionTabs &tabs);
    explicit AgentsHub(HubServices services, QObject *parent = nullptr);
    ~AgentsHub() override;

    // Seams: the wall clock, the writer into a session (the core's terminal write, not the
    // session's typing path) and the host's "front" for the main window.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<void(terminal::TerminalSession &, const QByteArray &)> write;
    std::function<void()> front;
    // Sets the host's "front" for every hub made from now on.
    static std::function<void()> &defaultFront();

    const std::vector<AgentEntry> &entries() const { return _entries; }
    int waitingCount() const { return _waiting; }
    // The selected agent's entry, else the first; none without agents.
    const AgentEntry *shown() const;
    const AgentEntry *entryOf(const terminal::TerminalSession *session) const;
    terminal::TerminalSession *selected() const;
    QString language() const;
    // The tool's name, "The AI tool" in the app's language when it has none.
    QString toolName(const AgentEntry &entry) const;
    // The tab's title, and " on {server}" when the server differs from it.
    QString where(const AgentEntry &entry) const;

    void select(terminal::TerminalSession *session);
    void openFromTab(const AgentEntry &entry);
    void goToTerminal(const AgentEntry &entry);
    QCoro::Task<bool> choose(AgentEntry entry, QString label);
    QCoro::Task<bool> message(AgentEntry entry, QString text);
    QCoro::Task<bool> send(AgentEntry entry, QByteArray bytes, QString label, bool anyTime = false);
    QCoro::Task<bool> nextMode(AgentEntry entry);
    void refresh();

Q_SIGNALS:
    void changed();

private:
    AgentsHub(app::SessionTabs &tabs, app::Openers &openers, app::TabLayouts &layouts, app::KeptSessions &kept,
              app::OpenVault &vault, QObject *parent);
    void sync();
    bool lockDue() const;
    std::shared_ptr<app::TerminalPane> paneOf(const terminal::TerminalSession *session) const;

    app::SessionTabs &_tabs;
    app::Openers &_openers;
    app::TabLayouts &_layouts;
    app::KeptSessions &_kept;
    app::OpenVault &_vault;
    std::vector<AgentEntry> _entries;
    std::map<uint64_t, std::pair<QPointer<terminal::TerminalSession>, QMetaObject::Connection>> _watched;
    std::map<uint64_t, std::pair<QString, QDateTime>> _since;
    QPointer<terminal::TerminalSession> _selected;
    size_t _signature = 0;
    int _waiting = 0;
    bool _disposed = false;
};

} // namespace agents
