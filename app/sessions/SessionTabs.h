#pragma once

#include "app/sessions/LockState.h"
#include "app/sessions/Notifier.h"
#include "app/sessions/Tabs.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vault {
class Host;
}
namespace wire {
struct KnownSecret;
}

namespace app {

class ExtraWindows;
class SessionClock;

// The main window's terminal tabs and the page shown, as the screens that list, show and close
// them see the open vault's controller (which implements it). tabsNotifier() changes after every
// change of the tabs, their panes and layouts, or the page shown, and after any change the
// controller cannot narrow down; a change of the terminal look does not reach it. The app lock's
// state last acted upon (LockState) is part of it: while locked the tabs take no keys, and its
// changes reach the tabs' notifier.
class SessionTabs : public virtual LockState {
public:
    // The user's language ("en", "es", "fr" or "it").
    virtual const QString &language() const = 0;
    // Lives as long as the open vault: the context of connections and what awaits check (Guarded).
    virtual QObject &lifetime() = 0;
    // What the sessions' timers and idle times read (the system clock but in tests).
    virtual SessionClock &clock() const = 0;
    // The secrets a session of the host may echo (its logins', with a typed password), which
    // what records or shows its output covers.
    virtual std::vector<wire::KnownSecret> knownSecretsFor(const vault::Host &host,
                                                           const std::optional<QString> &password = {}) const = 0;

    virtual const std::vector<std::shared_ptr<TerminalTab>> &tabs() const = 0;
    // The main window's tabs, then those of detached windows.
    virtual std::vector<std::shared_ptr<TerminalTab>> allTabs() const = 0;
    // The detached windows beside the main window (the shell's window manager), none until the
    // shell sets them.
    virtual ExtraWindows *windows() const = 0;
    virtual void setWindows(ExtraWindows *windows) = 0;
    // 0 or more: the shown tab; else a Page.
    virtual int active() const = 0;
    virtual TerminalTab *currentTab() const = 0;
    // The current tab of the extra window in front, else the main window's shown tab.
    virtual TerminalTab *frontTab() const = 0;
    virtual TerminalTab *tabOf(const TerminalPane *pane) const = 0;
    virtual void showTab(int index) = 0;
    // Without a section the vault page keeps the one it showed last.
    virtual void showVault(std::optional<VaultSection> section = std::nullopt) = 0;
    virtual VaultSection section() const = 0;
    // The shell's rail beside the vault page, shown or hidden by the user.
    virtual bool railHidden() const = 0;
    virtual void toggleRail() = 0;
    virtual void showSftp() = 0;
    virtual void showNewTab() = 0;
    // How many times the new-tab page was asked for; each request resets the page, also while it
    // is in front.
    virtual int newTabRequests() const = 0;
    virtual void closeTab(TerminalTab *tab) = 0;
    virtual void closePane(TerminalTab *tab, TerminalPane *pane) = 0;
    virtual const std::vector<ClosedTab> &closedTabs() const = 0;
    virtual void reopenClosedTab() = 0;
    // The user's name for a tab (TerminalTab::rename); a workgroup's tab counts as a change of
    // its layout, so that the name is kept with the workgroup.
    virtual void renameTab(TerminalTab &tab, const QString &text) = 0;
    // A screen changed a tab or pane in place: tells the listeners of every aspect.
    virtual void refresh() = 0;

    Notifier &tabsNotifier() { return _tabsNotifier; }
    // A pane's request for the keyboard, for the windows that show it (see Openers::requestFocus).
    PaneFocus &paneFocus() { return _paneFocus; }

protected:
    SessionTabs() = default;
    ~SessionTabs() = default;
    SessionTabs(const SessionTabs &) = delete;
    SessionTabs &operator=(const SessionTabs &) = delete;

    Notifier _tabsNotifier;
    PaneFocus _paneFocus;
};

} // namespace app
