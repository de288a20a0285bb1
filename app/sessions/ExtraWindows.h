#pragma once

#include <memory>
#include <vector>

namespace app {

class TerminalTab;

// The terminal windows beside the main window (the shell's window manager), which the controller
// owns as a child once the shell has made them. The controller reads their tabs with its own and
// tells them of a closed tab.
class ExtraWindows {
public:
    virtual ~ExtraWindows() = default;
    // The tabs of every extra window, window by window.
    virtual std::vector<std::shared_ptr<TerminalTab>> windowTabs() const = 0;
    // The current tab of the extra window in front; none when the main window is in front.
    virtual TerminalTab *tabInFront() const = 0;
    // The current tab of each extra window.
    virtual std::vector<TerminalTab *> currentTabs() const { return {}; }
    // Shows the tab in its window and brings the window to the front.
    virtual void showTab(TerminalTab *tab) { (void)tab; }
    virtual void tabClosed(TerminalTab *tab) = 0;
    // Destroys every extra window at once, asking nothing.
    virtual void closeAllNow() = 0;
};

} // namespace app
