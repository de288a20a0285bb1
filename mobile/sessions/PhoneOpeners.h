#pragma once

// The phone's session sheets as the terminal page and the servers page open them: one function
// each, over the open vault's services it needs. Opening the terminal page itself is the caller's.

#include "app/sessions/Uses.h"
#include "app/sessions/service/ShellSetup.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

namespace app {
class KeptSessions;
class Openers;
class SessionTabs;
class TerminalPane;
class TerminalTab;
} // namespace app
namespace vault {
class Host;
}

namespace mobile {

// "Active sessions" of a server: the sheet; `openTerminal` shows the terminal page on a tab (the
// kept session's first tab, else the last tab). Completes when the sheet closes.
QCoro::Task<void> showActiveSessionsSheet(QWidget *context,
                                          app::Uses<app::SessionTabs, app::Openers, app::KeptSessions> services,
                                          std::shared_ptr<vault::Host> host,
                                          std::function<void(app::TerminalTab *)> openTerminal);
// The terminal page's "shell-integration" action for its pane.
QCoro::Task<void> openShellIntegrationSheet(QWidget *context, app::SessionTabs &tabs, app::TerminalPane &pane);
// The terminal page's "import-history" action for its pane: the import shared with the desktop,
// asking with an action sheet (one action, Import) and telling in toasts. `add` is the command
// history's adder.
QCoro::Task<void> importShellHistoryPhone(QWidget *context, app::Openers &openers, app::TerminalPane &pane,
                                          app::HistoryAdd add);
// The phone's look of that import.
app::HistoryImportLook phoneHistoryImportLook();
// The command sheet of the prompt mark on a screen row of the pane.
QCoro::Task<void> showPaneCommandSheet(QWidget *context, app::SessionTabs &tabs, app::TerminalPane &pane, int row);

} // namespace mobile
