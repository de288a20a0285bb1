#pragma once

// What every history screen does with one history entry: run it again on its own server, run it
// or put it on the line of a given pane, save it as a saved command, and find the pane the user
// last worked in. Every run first refuses a line with a control character (it would act as key
// presses in the terminal) and asks before a line goes to a production host or a line the user
// did not type (one read from a shell history file).

#include "app/connections/tools/CommandHistory.h"
#include "app/sessions/Uses.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
class TabLayouts;
class TerminalLook;
class TerminalPane;
class TerminalTab;
} // namespace app

namespace vault {
class Host;
class Snippet;
} // namespace vault

namespace connhistory {

// What the history pages work with: the history, runs of its entries and the history setting.
using HistoryServices = app::Uses<app::OpenVault, app::SessionTabs, app::TabLayouts, app::Openers, app::TerminalLook>;

// The open vault's command history (the one its sessions record into).
app::CommandHistory &historyOf(app::OpenVault &vault);

// The pane that last took keyboard focus; written by the suggestion views, never cleared.
std::weak_ptr<app::TerminalPane> &lastFocusedPane();

// Seams over the core: the command check of the production question (title and detail of a
// finding, none without one; throws when the check cannot run).
struct HistorySeams {
    std::function<std::optional<QString>(const QString &command)> checkCommand;
};
HistorySeams &historySeams();

// The server id the history keeps for the local terminal.
inline const QString localServerId = QStringLiteral("local");
// localServerId for a pane without a host, else the host's id.
QString paneServerId(const app::TerminalPane &pane);
// Keeps command history again and has every open session watch typed commands.
void turnHistoryOn(app::TerminalLook &look);

// How a run ended, for the screen to tell the user.
enum class RunOutcome { sent, refused, declined, notConnected };

namespace HistoryActions {

// What a run asks first with, and what a run in a new tab works with.
using AskServices = app::Uses<app::OpenVault, app::TabLayouts>;
using RunServices = app::Uses<app::OpenVault, app::SessionTabs, app::TabLayouts, app::Openers>;

std::shared_ptr<vault::Host> hostOf(app::OpenVault &vault, const app::HistoryEntry &entry);
bool canRerun(app::OpenVault &vault, const app::HistoryEntry &entry);
// False for a line that would act as key presses: any C0 or C1 control, DEL or bidi control.
bool runnable(const QString &command);
// The question before a run; true when the command may be sent. Asks for a production host and for
// a line the user did not type; false without a window to ask in.
QCoro::Task<bool> mayRerun(AskServices services, std::shared_ptr<vault::Host> host, QString command, bool typed = true);
// Runs the entry on its own server: a connected pane of the main window's tabs, else a new tab;
// completes with the tab used (none when nothing was opened).
QCoro::Task<std::shared_ptr<app::TerminalTab>> rerun(RunServices services, app::HistoryEntry entry,
                                                     RunOutcome *outcome = nullptr);
QCoro::Task<RunOutcome> rerunHere(AskServices services, std::weak_ptr<app::TerminalPane> pane, QString command,
                                  bool typed = true);
// Pastes the command on the pane's line without Return and asks focus for the pane. The controller
// carries the focus request to the pane's view.
RunOutcome insertHere(app::Openers &openers, app::TerminalPane &pane, const QString &command);
std::shared_ptr<vault::Snippet> saveAsCommand(app::OpenVault &vault, const QString &command, const QString &name);
QString commandNameFrom(const QString &command);

// How long a re-run into a new tab waits for the session to leave connecting.
inline int &connectWaitMs()
{
    static int ms = 60000;
    return ms;
}

} // namespace HistoryActions

namespace LastTerminal {
std::shared_ptr<app::TerminalPane> lastTerminal(app::SessionTabs &tabs);
app::TerminalTab *tabOfPane(app::SessionTabs &tabs, const app::TerminalPane *pane);
} // namespace LastTerminal

} // namespace connhistory
