#pragma once

// The user's actions around workgroups and the questions that guard them: unsaved changes when
// a workgroup's last tab closes or the app quits, the name of a workgroup being saved, production
// servers and servers of unverified vaults before a saved workgroup reopens, and production panes
// before typing to all. Plain functions over the workgroup service, called by the tab menu, the
// pane headers, the close questions, the quit handler, the palette, the new-tab page, the hosts
// page and the desktop's workgroups page; the checks before a reopening are WorkgroupOpenChecks.

#include "app/teams/service/WorkgroupOpenChecks.h"
#include "app/teams/service/WorkgroupService.h"
#include "data/teams/WorkgroupTexts.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace teams {

// The answer to the unsaved-changes question; closing the dialog otherwise is cancel.
enum class Unsaved { save, discard, cancel };

QCoro::Task<Unsaved> askUnsaved(QWidget *context, QString label, QString language);
// The name dialog: the trimmed name, or none when cancelled.
QCoro::Task<std::optional<QString>> askWorkgroupName(QWidget *context, QString language);

// Whether to go on after the workgroup's unsaved changes are settled (saved, discarded, or none).
QCoro::Task<bool> settleUnsaved(QWidget *context, WorkgroupService &service, WorkgroupService::Open workgroup);
// Saves under the workgroup's label, or a name asked for; false when no name was given.
QCoro::Task<bool> saveWorkgroupAsking(QWidget *context, WorkgroupService &service, WorkgroupService::Open workgroup);
// The tab's workgroup, or a new one holding it, saved with a name.
QCoro::Task<void> saveTabAsWorkgroup(QWidget *context, WorkgroupService &service, app::TerminalTab *tab);
// Shows the open workgroup's first tab, else reopens the saved one after the questions.
QCoro::Task<void> openWorkgroupAsking(QWidget *context, WorkgroupService &service,
                                      std::shared_ptr<vault::Workgroup> workgroup);
// False stops quitting: a workgroup's unsaved changes were not settled.
QCoro::Task<bool> mayQuitWithWorkgroups(WorkgroupService &service);
// Turns the tab's typing to all off, or on after asking about production panes.
QCoro::Task<void> toggleLiveBroadcast(QWidget *context, WorkgroupService &service, app::TerminalTab *tab);
// Closes a pane after asking about guests watching it; the last pane of a workgroup's last tab
// settles its changes first.
QCoro::Task<void> closePaneAsking(QWidget *context, WorkgroupService &service, app::TerminalTab *tab,
                                  app::TerminalPane *pane);
// The close question of workgroups: each workgroup all of whose tabs are closing settles its
// unsaved changes, once.
QCoro::Task<bool> askBeforeClosingWorkgroups(QWidget *context, WorkgroupService &service,
                                             std::vector<app::TerminalTab *> tabs);

// The frame of a window made from a tab dropped at `p` inside the context's window: that
// window's content frame as the host reports it, moved by p, 900 × 560. None without an open
// vault's windows or when the host cannot tell.
QCoro::Task<std::optional<vault::SavedFrame>> dropFrameAt(QWidget *context, QPoint p);

// Lends the tab bar its save button: shown for a tab whose open workgroup was never saved or
// changed since, it saves under the workgroup's label or a name asked for.
void offerSavingInTabBar();

// Before several tabs close at once: when a pane runs a command that reports its progress, or
// is shared with guests, one question for all their panes. A single tab closing is not asked.
QCoro::Task<bool> askBeforeClosingBusyTabs(QWidget *context, WorkgroupService &service,
                                           std::vector<app::TerminalTab *> tabs);
// Whether a pane of the tabs runs such a command or is shared.
bool busyOrShared(const std::vector<app::TerminalTab *> &tabs);

} // namespace teams
