#pragma once

#include "data/vault/SavedWindow.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace app {

class TerminalTab;

// The terminal windows beside the main window (the shell's window manager), which the controller
// owns as a child once the shell has made them. The controller reads their tabs with its own and
// tells them of a closed tab; the workgroups open tabs in windows of their own and save where
// the windows stand.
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

    // The tabs of each extra window, one list a window, in the windows' order.
    virtual std::vector<std::vector<std::shared_ptr<TerminalTab>>> tabsByWindow() const = 0;
    // `count` frames that tile the first screen; none when the host lists no screen.
    virtual QCoro::Task<std::vector<vault::SavedFrame>> tiledFrames(int count) = 0;
    // Opens the tabs together in a new window placed at the frame.
    virtual QCoro::Task<void> openInWindow(std::vector<std::shared_ptr<TerminalTab>> tabs, vault::SavedFrame frame) = 0;
    // Where the extra window holding the tab stands, with its screen; none when no extra window
    // holds it any longer or the host cannot tell.
    virtual QCoro::Task<std::optional<vault::SavedFrame>> savedFrameOfWindowWith(const TerminalTab *tab) = 0;
    // Each window's title anew, after a label its tabs are shown under changed.
    virtual void retitle() = 0;
};

} // namespace app
