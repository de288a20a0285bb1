#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class QWidget;

namespace app {
class SessionTabs;
class TerminalTab;
} // namespace app

namespace workspace {

// A question asked before tabs close (guests watching a shared terminal, a workgroup not saved):
// it gets the tabs about to close and answers whether to go on. The areas that own such state
// add theirs at start-up.
using CloseQuestion =
    std::function<QCoro::Task<bool>(QWidget *context, app::SessionTabs &, std::vector<app::TerminalTab *>)>;
std::vector<CloseQuestion> &closeQuestions();

// Asks before the app quits while tabs hold a live connection to a server (a pane connected over
// SSH, Mosh, Telnet or a serial line; a kept tmux session goes on running and is not asked about),
// in any window; false stops quitting.
QCoro::Task<bool> askBeforeQuittingLiveSessions(QWidget *context, app::SessionTabs &sessions);

// Closes the tabs (in any window) after every close question agreed; false when one refused.
// Tabs closed meanwhile by something else are passed over.
QCoro::Task<bool> closeTabsAsking(QWidget *context, app::SessionTabs &sessions, std::vector<app::TerminalTab *> tabs);
QCoro::Task<bool> closeTabAsking(QWidget *context, app::SessionTabs &sessions, app::TerminalTab *tab);

} // namespace workspace
