#pragma once

// The open vault's workgroups as the controller sees them: the teams area's workgroup service,
// made through tabGroupsMaker() together with the controller and living as long as it. The
// controller tells it when the layout of a tab changes and when a tab is closed or merged away;
// everything else about workgroups is the service's own.

#include <functional>
#include <memory>

namespace app {

class AppController;
class TerminalTab;

class TabGroups {
public:
    virtual ~TabGroups() = default;
    // The tab's panes or layout changed (splits, merges, presets, even sizes, a pane closed).
    virtual void layoutTouched(TerminalTab &tab) = 0;
    // The tab is closed or merged into another one; it leaves its workgroup.
    virtual void tabClosed(TerminalTab &tab) = 0;
};

// Set by the teams area's join; unset, a controller has no workgroups.
std::function<std::unique_ptr<TabGroups>(AppController &)> &tabGroupsMaker();

} // namespace app
